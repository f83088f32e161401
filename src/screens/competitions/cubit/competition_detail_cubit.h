#pragma once
// One competition, loaded for its page. The holder loads only when asked.
#include "core/cubit.h"
#include "screens/competitions/cubit/competition_detail_state.h"

#include <QCoro/QCoroTask>
#include <QString>

class CompetitionDetailCubit final : public Cubit<CompetitionDetailState> {
  Q_OBJECT
public:
  explicit CompetitionDetailCubit(QObject *parent = nullptr);

  // `id`: the competition's "web_id", sent as one path segment. Emits
  // loading, then success or failure; nothing once the holder is gone.
  QCoro::Task<void> getData(QString id);
};
