#pragma once
// The home page's data: the home sections and the publishers, asked for
// together. Creating the holder starts a load.
#include "core/cubit.h"
#include "screens/dashboard/cubit/dashboard_state.h"

#include <QCoro/QCoroTask>

class DashboardCubit final : public Cubit<DashboardState> {
  Q_OBJECT
public:
  explicit DashboardCubit(QObject *parent = nullptr);

  // Emits loading, then success or failure. Loads may overlap (a pull while
  // the language check reloads): only the latest one started emits its
  // outcome, so an older reply never replaces a newer one. Never fails
  // towards the caller.
  QCoro::Task<void> getData();

  [[nodiscard]] quint64 loadsStarted() const { return generation_; }

private:
  quint64 generation_ = 0;
};
