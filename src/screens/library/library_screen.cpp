#include "screens/library/library_screen.h"

#include "core/app_scope.h"
#include "core/connectivity.h"
#include "core/json.h"
#include "screens/library/cubit/library_cubit.h"
#include "screens/library/library_grids.h"
#include "screens/library/library_sections.h"
#include "screens/library/offline_library_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "services/auth_service.h"
#include "services/lib_service.h"
#include "utils/utils.h"
#include "widgets/drag_scroll.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/login_needed_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QDebug>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
enum Form { Desktop, Tablet, Mobile };

// Book keys compare as numbers: "00101" and "101" are one book.
QString keyForCompare(QString key) {
  key = key.trimmed();
  while (key.size() > 1 && key.startsWith(QLatin1Char('0'))) key.remove(0, 1);
  return key;
}

bool sameView(const LibraryState &a, const LibraryState &b) {
  if (a.index() != b.index()) return false;
  if (const auto *e = std::get_if<LibraryErrorState>(&a)) return e->unreachable == std::get<LibraryErrorState>(b).unreachable;
  const auto *x = std::get_if<LibrarySuccessState>(&a);
  const auto *y = std::get_if<LibrarySuccessState>(&b);
  if (!x || !y) return true;
  return x->library == y->library && x->study == y->study && x->favorites == y->favorites && x->userId == y->userId;
}

// The same lists but for the favourites: only that tab changes.
bool onlyFavoritesDiffer(const LibraryState &a, const LibraryState &b) {
  const auto *x = std::get_if<LibrarySuccessState>(&a);
  const auto *y = std::get_if<LibrarySuccessState>(&b);
  return x && y && x->library == y->library && x->study == y->study && x->userId == y->userId;
}

QWidget *page(const char *name, QWidget *content) {
  auto *w = new QWidget;
  w->setObjectName(QString::fromLatin1(name));
  auto *box = new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(content);
  return w;
}
}  // namespace

LibraryScreen::LibraryScreen(LibraryCubit *cubit, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("libraryScreen"));
  cubit_ = cubit ? cubit : AppScope::instance().get<LibraryCubit>();
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return tabletWidget_(); },
                               [this] { return desktopWidget_(); }, this);
  stack_->addWidget(responsive_);
  // States arrive after the fact: one that shows what is on screen already
  // builds nothing, so a tile's download under way is not cut short.
  if (cubit_)
    cubit_->listen([this](const LibraryState &) {
      if (showsOffline()) {
        // The offline view draws no state of the holder.
        if (offline_ && offlineOffersRetry_ == !isOffline_) return;
      } else if (shown_ && sameView(*shown_, cubit_->state())) {
        return;
      } else if (shown_ && tabs_ && onlyFavoritesDiffer(*shown_, cubit_->state())) {
        // The other tabs and the scroll place stay as they are.
        shown_ = cubit_->state();
        tabs_->setFavorites(std::get<LibrarySuccessState>(*shown_).favorites);
        return;
      }
      build_();
    }, this);
  if (MainViewScreen *shell = MainViewScreen::globalKey)
    connect(shell, &MainViewScreen::synced, this, &LibraryScreen::syncRequested_);

  // The mobile layout's sign-in test starts at once.
  QCoro::Task<bool> login = checkIsLogin_();
  Q_UNUSED(login);
  // The rest after the first frame.
  QTimer::singleShot(0, this, [this] {
    QCoro::Task<void> opening = initState_();
    Q_UNUSED(opening);
  });
}

LibraryScreen::~LibraryScreen() = default;

QCoro::Task<bool> LibraryScreen::checkIsLogin_() {
  QPointer self(this);
  const bool loggedIn = co_await AuthService::checkWithInjected();
  if (!self) co_return loggedIn;
  isLogin_ = loggedIn;
  if (responsive_->form() == Responsive::Form::Mobile) build_();
  co_return loggedIn;
}

QCoro::Task<void> LibraryScreen::initState_() {
  QPointer self(this);
  // Loads on every opening, also while the holder's own first load runs.
  if (cubit_) {
    QCoro::Task<void> load = cubit_->loadInitialData();
    co_await std::move(load);
    if (!self) co_return;
  }
  syncLibData();
  const bool loggedIn = co_await AuthService::checkWithInjected();
  if (!self) co_return;
  loginAnswered_ = true;
  isLoggedIn_ = loggedIn;
  if (!loggedIn) {
    settled_ = true;
    build_();
    Q_EMIT settledChanged();
    co_return;
  }
  QCoro::Task<void> keys = loadDownloadedBooks_();
  connect(&Connectivity::instance(), &Connectivity::onlineChanged, this, [this](bool online) {
    qInfo() << "library: connectivity changed, online:" << online;
    setOffline_(!online);
  });
  setOffline_(!Connectivity::instance().isOnline());
  QCoro::Task<void> rows = loadDownloadedBooksData_();
  co_await std::move(keys);
  if (!self) co_return;
  co_await std::move(rows);
  if (!self) co_return;
  settled_ = true;
  Q_EMIT settledChanged();
}

void LibraryScreen::syncLibData() {
  // Started, not awaited: only the reading progress goes up from here.
  QCoro::Task<void> sync = [](QPointer<LibraryScreen> self) -> QCoro::Task<void> {
    BookDatabase *db = co_await BookDatabase::getInstance();
    if (!db) co_return;
    const DbResult<QList<DbRow>> unsent = co_await db->getUnsentProgress();
    co_await LibService::synchronise(db, LibService::Progress);
    // Progress left from an earlier run went up after the lists were read:
    // the reading list is asked again, quietly.
    if (!self || !unsent.ok() || unsent.value().isEmpty() || self->showsOffline()) co_return;
    if (const QPointer<LibraryCubit> cubit = self->cubit_) co_await cubit->refresh();
  }(this);
  Q_UNUSED(sync);
}

namespace {
// The stored books whose archive is on this machine.
QList<DbRow> withFileHere(const std::optional<QList<DbRow>> &rows) {
  QList<DbRow> out;
  for (const DbRow &row : rows.value_or(QList<DbRow>()))
    if (bookFileHere(row)) out.append(row);
  return out;
}
}  // namespace

QCoro::Task<void> LibraryScreen::loadDownloadedBooks_() {
  QPointer self(this);
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!self) co_return;
  // The rows, not only their keys: a book counts as downloaded while its
  // archive is here.
  const DbResult<std::optional<QList<DbRow>>> rows = co_await db->getBooks();
  if (!self) co_return;
  if (!rows.ok()) qWarning().noquote() << "library: the downloaded books cannot be read:" << rows.error();
  downloadedBookKeys_.clear();
  for (const DbRow &row : withFileHere(rows.valueOr(std::nullopt)))
    downloadedBookKeys_.append(row.value(QStringLiteral("id")).toString());
  refreshTabs_();
}

QCoro::Task<void> LibraryScreen::loadDownloadedBooksData_() {
  QPointer self(this);
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!self) co_return;
  const DbResult<std::optional<QList<DbRow>>> rows = co_await db->getBooks();
  if (!self) co_return;
  if (rows.ok()) {
    offlineBooks_ = withFileHere(rows.value());
  } else {
    offlineError_ = rows.error();
  }
  isOfflineLoading_ = false;
  if (showsOffline()) build_();
}

bool LibraryScreen::showsOffline() const {
  if (isOffline_) return true;
  if (!cubit_ || !isLoggedIn_) return false;
  // The service cannot be reached: the books stored here are still readable.
  const LibraryState &state = cubit_->state();
  if (const auto *error = std::get_if<LibraryErrorState>(&state)) return error->unreachable;
  return retryingOnline_ && std::holds_alternative<LibraryLoadingState>(state);
}

void LibraryScreen::setOffline_(bool offline) {
  const bool changed = offline != isOffline_;
  isOffline_ = offline;
  if (changed) build_();
}

// ---------------------------------------------------------------- building

void LibraryScreen::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) build_();
}

void LibraryScreen::build_() {
  isRtl_ = Utils::isAppDirectionRTL();
  if (showsOffline()) {
    shown_.reset();  // the online layout is built again when it returns
    if (offline_) offline_->deleteLater();
    // A retry only where the service did not answer: a lost connection
    // brings the lists back by itself.
    offlineOffersRetry_ = !isOffline_;
    PullToRefresh::Action retry;
    if (offlineOffersRetry_) retry = [this] { return retryOnline_(); };
    offline_ = new OfflineLibraryScreen(offlineBooks_, isOfflineLoading_, offlineError_, std::move(retry), this);
    stack_->addWidget(offline_);
    stack_->setCurrentWidget(offline_);
  } else {
    if (offline_) offline_->deleteLater();
    stack_->setCurrentWidget(responsive_);
    // Typing goes on in the new search field.
    const bool typing = searchBar_ && searchBar_->field()->hasFocus();
    const int cursor = searchBar_ ? searchBar_->field()->cursorPosition() : 0;
    shown_.reset();
    if (cubit_) shown_ = cubit_->state();
    responsive_->rebuild();
    if (typing && searchBar_) {
      searchBar_->field()->setFocus();
      searchBar_->field()->setCursorPosition(cursor);
    }
  }
  Q_EMIT rebuilt();
}

QWidget *LibraryScreen::desktopWidget_() { return page("libraryDesktop", stateView_(true, Desktop)); }

QWidget *LibraryScreen::tabletWidget_() {
  // Until the sign-in test has answered, the loading view; then the sign-in card
  // for a signed-out reader.
  if (!loginAnswered_) return page("libraryTablet", statebody::centred(new LoadingWidget));
  if (!isLoggedIn_) return page("libraryTablet", new LoginNeededWidget);
  return page("libraryTablet", stateView_(false, Tablet));
}

QWidget *LibraryScreen::mobileWidget_() {
  if (!isLogin_) return page("libraryMobile", statebody::centred(new LoadingWidget));
  if (!*isLogin_) return page("libraryMobile", new LoginNeededWidget);
  return page("libraryMobile", stateView_(true, Mobile));
}

QWidget *LibraryScreen::stateView_(bool pullToRefresh, int form) {
  searchBar_ = nullptr;
  tabs_ = nullptr;
  if (!cubit_) return statebody::centred(new LoadingWidget);
  const LibraryState &state = cubit_->state();
  if (const auto *success = std::get_if<LibrarySuccessState>(&state)) {
    library::FitWidthScroll *scroll = successView_(*success, form);
    if (!pullToRefresh) {
      // Dragged with the mouse too, as the pull's view is.
      new DragScroll(scroll, Qt::Vertical);
      return scroll;
    }
    return new PullToRefresh(scroll, [this] { return reload_(); });
  }
  if (std::holds_alternative<LibraryErrorState>(state)) {
    return statebody::centred(new AppErrorWidget([this] { reload_(); }));
  }
  return statebody::centred(new LoadingWidget);
}

QCoro::Task<void> LibraryScreen::reload_() {
  const QPointer<LibraryCubit> cubit = cubit_;
  if (!cubit) co_return;
  // Progress read while the service was away goes up first, so the reading
  // list comes back with it.
  BookDatabase *db = co_await BookDatabase::getInstance();
  QCoro::Task<void> upload = LibService::synchronise(db, LibService::Progress);
  co_await std::move(upload);
  if (!cubit) co_return;
  QCoro::Task<void> load = cubit->loadInitialData();
  co_await load;
}

QCoro::Task<void> LibraryScreen::retryOnline_() {
  QPointer self(this);
  if (retryingOnline_) co_return;
  retryingOnline_ = true;
  QCoro::Task<void> load = reload_();
  co_await std::move(load);
  if (!self) co_return;
  retryingOnline_ = false;
  // A later load that overtook this one is still running: drawn as any load.
  if (cubit_ && std::holds_alternative<LibraryLoadingState>(cubit_->state())) build_();
}

void LibraryScreen::syncRequested_() {
  QCoro::Task<void> load = showsOffline() && !isOffline_ ? retryOnline_() : reload_();
  Q_UNUSED(load);  // runs on; the holder's states redraw the screen
}

void LibraryScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (event->spontaneous() || !hiddenSinceShown_) return;
  hiddenSinceShown_ = false;
  QCoro::Task<void> update = returned_();
  Q_UNUSED(update);
}

void LibraryScreen::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) hiddenSinceShown_ = true;
}

QCoro::Task<void> LibraryScreen::returned_() {
  QPointer self(this);
  if (!settled_ || !isLoggedIn_) co_return;
  // A book opened from here has a row now, and maybe a new place.
  QCoro::Task<void> keys = loadDownloadedBooks_();
  QCoro::Task<void> rows = loadDownloadedBooksData_();
  co_await std::move(keys);
  co_await std::move(rows);
  if (!self) co_return;
  // The reading list is the service's: asked again once the progress the
  // reader left has gone up (synchronisations run in the order asked).
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!self) co_return;
  QCoro::Task<void> upload = LibService::synchronise(db, LibService::Progress);
  co_await std::move(upload);
  if (!self || !cubit_ || showsOffline()) co_return;
  QCoro::Task<void> refresh = cubit_->refresh();
  co_await std::move(refresh);
}

library::FitWidthScroll *LibraryScreen::successView_(const LibrarySuccessState &s, int form) {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("libraryContent"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  QWidget *strip = unreadBooks(s.study);
  QWidget *search = buildSearchBar_();
  if (form == Tablet) {
    column->addWidget(search);
    column->addWidget(strip);
    column->addSpacing(20);
  } else {
    column->addWidget(strip);
    column->addSpacing(20);
    column->addWidget(search);
    if (form == Mobile) column->addSpacing(10);
  }
  column->addWidget(tabs(s));
  column->addStretch(1);
  return new library::FitWidthScroll(content);
}

QWidget *LibraryScreen::buildSearchBar_() {
  auto *bar = new library::LibrarySearchBar(searchText_);
  connect(bar, &library::LibrarySearchBar::textChanged, this, &LibraryScreen::searchChanged_);
  searchBar_ = bar;
  return bar;
}

QWidget *LibraryScreen::unreadBooks(const QJsonArray &study) { return new library::StudyStrip(study); }

QWidget *LibraryScreen::tabs(const LibrarySuccessState &s) {
  auto *t = new library::LibraryTabs(selectedTab_);
  t->setLists(filteredLibrary(s), downloadedLibrary(s), s.favorites);
  connect(t, &library::LibraryTabs::currentChanged, this, [this](int index) { selectedTab_ = index; });
  tabs_ = t;
  return t;
}

void LibraryScreen::searchChanged_(const QString &text) {
  searchText_ = text;
  if (!tabs_ || !cubit_) return;
  if (const auto *success = std::get_if<LibrarySuccessState>(&cubit_->state())) tabs_->setFiltered(filteredLibrary(*success));
}

void LibraryScreen::refreshTabs_() {
  if (!tabs_ || !cubit_) {
    build_();
    return;
  }
  if (const auto *success = std::get_if<LibrarySuccessState>(&cubit_->state()))
    tabs_->setLists(filteredLibrary(*success), downloadedLibrary(*success), success->favorites);
  Q_EMIT rebuilt();
}

QJsonArray LibraryScreen::filteredLibrary(const LibrarySuccessState &s) const {
  if (searchText_.isEmpty()) return s.library;
  const QString wanted = searchText_.toLower();
  QJsonArray out;
  for (const QJsonValue &v : s.library)
    if (json::text(v.toObject(), QStringLiteral("title")).toLower().contains(wanted)) out.append(v);
  return out;
}

QJsonArray LibraryScreen::downloadedLibrary(const LibrarySuccessState &s) const {
  QSet<QString> keys;
  for (const QString &k : downloadedBookKeys_) keys.insert(keyForCompare(k));
  QJsonArray out;
  for (const QJsonValue &v : s.library)
    if (keys.contains(keyForCompare(library::bookKeyOf(v.toObject())))) out.append(v);
  return out;
}
