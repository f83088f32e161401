#pragma once
// The profile's data: the signed-in user, the city, degree and job lists,
// the sessions and the transactions, asked for together; the stored user
// when the machine is offline. Creating the holder starts a load.
#include "core/cubit.h"
#include "screens/profile/cubit/profile_state.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class ProfileCubit final : public Cubit<ProfileState> {
  Q_OBJECT
public:
  explicit ProfileCubit(QObject *parent = nullptr);

  // Emits loading at once, then success, offline or failure. Loads may
  // overlap (retry, pull, the credit line): only the newest one started
  // emits its outcome and writes "user"; so does nothing started before a
  // sign-out. Never fails towards the caller.
  QCoro::Task<void> getData();

  // The six paths of one load, in the order of the state's fields.
  static const QStringList &paths();

  [[nodiscard]] quint64 loadsStarted() const { return generation_; }

private:
  // The stored user as an offline state; a failure when none is stored or
  // it is not a JSON object.
  void emitStored();

  quint64 generation_ = 0;
};
