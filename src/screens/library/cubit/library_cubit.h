#pragma once
// The signed-in reader's library: bought books, reading list and favourites,
// fetched together.
#include "core/cubit.h"
#include "screens/library/cubit/library_state.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

class LibraryCubit final : public Cubit<LibraryState> {
  Q_OBJECT
public:
  // Starts loadInitialData at once.
  explicit LibraryCubit(QObject *parent = nullptr);

  // Sends the three requests in parallel. Only the latest load decides the
  // state it ends in, and a load begun before a sign-out ends in the error
  // state rather than show the old account's books.
  QCoro::Task<void> loadInitialData();
  // The same requests without the loading state; a failure keeps the state
  // as it is (the lists on screen stay).
  QCoro::Task<void> refresh();

  // The stored user record, read at each load.
  QJsonObject user;

private:
  QCoro::Task<void> load(bool quiet);
  // A favourite removed anywhere leaves the shown list without a reload.
  void followFavorites(const QJsonArray &favorites);
  quint64 generation_ = 0;
  QJsonArray favoriteCopy_;  // the stored favourite ids as last seen
};
