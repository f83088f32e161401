#pragma once
// "/library": the signed-in reader's own books in three tabs (all bought
// books, the downloaded ones, the favourites) under a strip of the books
// being read, with a search over the bought books. While the connection is
// gone it shows the offline view of the books stored on this machine; when
// the service did not answer, that view offers a retry. Back from a reader,
// the counts and the reading list are brought up to date; the shell's sync
// reloads the lists.
#include "screens/library/cubit/library_cubit.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QStackedLayout;
class Responsive;
class OfflineLibraryScreen;

namespace library {
class FitWidthScroll;
class LibraryTabs;
class LibrarySearchBar;
}  // namespace library

class LibraryScreen final : public QWidget {
  Q_OBJECT
public:
  // Works with `cubit` (the route hands over the injector's); without one,
  // with the application's.
  explicit LibraryScreen(LibraryCubit *cubit = nullptr, QWidget *parent = nullptr);
  ~LibraryScreen() override;

  [[nodiscard]] LibraryCubit *cubit() const { return cubit_; }
  [[nodiscard]] bool isOffline() const { return isOffline_; }
  // The offline view is shown: no connection, or the service could not be
  // reached at all by the last load.
  [[nodiscard]] bool showsOffline() const;
  [[nodiscard]] QStringList downloadedBookKeys() const { return downloadedBookKeys_; }
  [[nodiscard]] const QList<DbRow> &offlineBooks() const { return offlineBooks_; }
  [[nodiscard]] bool isOfflineLoading() const { return isOfflineLoading_; }
  // True once the opening steps (load, sign-in test, local reads) have run.
  [[nodiscard]] bool isSettled() const { return settled_; }
  [[nodiscard]] int selectedTab() const { return selectedTab_; }
  [[nodiscard]] QString searchText() const { return searchText_; }

  // The lists of the tabs for a success state: the bought books narrowed by
  // the search, the bought books with a local book row, the favourites.
  [[nodiscard]] QJsonArray filteredLibrary(const LibrarySuccessState &s) const;
  [[nodiscard]] QJsonArray downloadedLibrary(const LibrarySuccessState &s) const;

Q_SIGNALS:
  // After every rebuild (tests wait on it).
  void rebuilt();
  void settledChanged();

protected:
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  QCoro::Task<void> initState_();
  QCoro::Task<bool> checkIsLogin_();
  void syncLibData();
  // A new load of the holder; the retry and the pull to refresh wait on it.
  QCoro::Task<void> reload_();
  // The retry of the offline view: it stays until the load has ended.
  QCoro::Task<void> retryOnline_();
  // The shell's sync: the lists again, from whichever view is shown.
  void syncRequested_();
  // Back on screen after a page above it (a reader) went.
  QCoro::Task<void> returned_();
  QCoro::Task<void> loadDownloadedBooks_();
  QCoro::Task<void> loadDownloadedBooksData_();
  void setOffline_(bool offline);

  void build_();
  QWidget *desktopWidget_();
  QWidget *tabletWidget_();
  QWidget *mobileWidget_();
  // The content shared by the three layouts, by the cubit's state.
  QWidget *stateView_(bool pullToRefresh, int form);
  library::FitWidthScroll *successView_(const LibrarySuccessState &s, int form);
  QWidget *buildSearchBar_();
  QWidget *unreadBooks(const QJsonArray &study);
  QWidget *tabs(const LibrarySuccessState &s);
  void searchChanged_(const QString &text);
  void refreshTabs_();

  QPointer<LibraryCubit> cubit_;
  QStackedLayout *stack_ = nullptr;
  Responsive *responsive_ = nullptr;
  QPointer<OfflineLibraryScreen> offline_;
  QPointer<library::LibraryTabs> tabs_;
  QPointer<library::LibrarySearchBar> searchBar_;

  std::optional<LibraryState> shown_;  // the holder's state the online layout shows
  std::optional<bool> isLogin_;  // the mobile layout's sign-in test; empty while it runs
  QString searchText_;
  QStringList downloadedBookKeys_;
  bool isLoggedIn_ = false;
  bool loginAnswered_ = false;
  bool isRtl_ = true;
  bool isOffline_ = false;
  QList<DbRow> offlineBooks_;
  bool isOfflineLoading_ = true;
  std::optional<QString> offlineError_;
  int selectedTab_ = 0;
  bool settled_ = false;
  bool retryingOnline_ = false;
  bool offlineOffersRetry_ = false;  // what the offline view on screen was built with
  bool hiddenSinceShown_ = false;
};
