#pragma once
// The store's reading competitions, loaded once per competitions page:
// creating the holder starts the load.
#include "core/cubit.h"
#include "screens/competitions/cubit/competitions_state.h"

#include <QCoro/QCoroTask>

class CompetitionsCubit final : public Cubit<CompetitionsState> {
  Q_OBJECT
public:
  explicit CompetitionsCubit(QObject *parent = nullptr);

  // Emits loading, then success or failure; nothing once the holder is gone.
  QCoro::Task<void> getData();
};
