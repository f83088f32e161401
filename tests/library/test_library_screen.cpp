// The library's state holder, screen and offline view against the local
// test store, with a book store of its own in a temporary folder.
#include "common/test_env.h"
#include "common/drawn_text.h"
#include "common/pointer.h"
#include "common/test_registry.h"
#include "library/book_env.h"
#include "core/connectivity.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/library/cubit/library_cubit.h"
#include "screens/library/library_grids.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_sections.h"
#include "screens/library/offline_library_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "services/auth_session.h"
#include "services/book_database.h"
#include "services/reading_positions.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/login_needed_widget.h"
#include "widgets/pull_to_refresh.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <QTest>

namespace {
const QString kLibrary = QStringLiteral("/v1/user/library");
const QString kStudy = QStringLiteral("/v1/user/study");
const QString kFavorite = QStringLiteral("/v1/user/doc/favorite");

bool settledState(const LibraryCubit &cubit) {
  return std::holds_alternative<LibrarySuccessState>(cubit.state()) ||
         std::holds_alternative<LibraryErrorState>(cubit.state());
}

QJsonArray records(int n) {
  QJsonArray out;
  for (int i = 0; i < n; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QString::number(900 + i)},
                           {QStringLiteral("web_id"), QStringLiteral("%1-x").arg(900 + i)},
                           {QStringLiteral("title"), QStringLiteral("کتاب %1").arg(i)}});
  return out;
}

template <typename T>
bool showing(const QWidget *root) {
  for (T *w : root->findChildren<T *>())
    if (w->isVisibleTo(root)) return true;
  return false;
}
}  // namespace

class TestLibraryScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  BookDatabase *db_ = nullptr;

  LocalStore &store() { return env_->store(); }

  void sql(const QString &text, const QVariantList &args = {}) {
    const DbResult<int> r = QCoro::waitFor(db_->rawUpdate(text, args));
    QVERIFY2(r.ok(), qPrintable(r.error()));
  }

  // A stored book as a download leaves it: its row and its archive (a
  // sample's archive carries the sample suffix).
  void storeBook(const QString &key, const QString &name, const QString &realId) {
    QVERIFY(QCoro::waitFor(db_->insertBook(key, name, realId)).ok());
    const bool sample = key.endsWith(QLatin1String("000000"));
    const QString file = sample ? realId.chopped(6) + QStringLiteral(".zip000000") : realId + QStringLiteral(".zip");
    QFile archive(QDir(booktest::Environment::dataDir()).filePath(file));
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write("PK");
  }

  // A screen of the given width, opened and settled.
  std::unique_ptr<LibraryScreen> open(int width, LibraryCubit *cubit) {
    auto screen = std::make_unique<LibraryScreen>(cubit);
    screen->resize(width, 1000);
    screen->show();
    if (!QTest::qWaitFor([&] { return screen->isSettled(); }, 30000)) qWarning("the library did not settle");
    QTest::qWait(50);
    return screen;
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    // The process-wide book store lives in the book tests' private folder.
    booktest::usePrivateTemp();
    QDir().mkpath(booktest::Environment::dataDir());
    qputenv("LORVENDA_DATA_DIR", booktest::Environment::dataDir().toUtf8());
    db_ = QCoro::waitFor(BookDatabase::getInstance());
    QVERIFY(db_ && db_->isOpen());
  }
  void init() {
    env_->reset();
    env_->signIn();
    store().clearScripts();
    store().clearRequests();
    store().setState(QStringLiteral("bought"), QJsonArray{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")});
    store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("103"), QStringLiteral("105")});
    store().setState(QStringLiteral("study"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("101")},
                                                                     {QStringLiteral("page"), 57}}});
    QVERIFY(QCoro::waitFor(db_->flushDatabase()).ok());
    const QDir data(booktest::Environment::dataDir());
    for (const QString &f : data.entryList({QStringLiteral("*.zip*")}, QDir::Files)) QFile::remove(data.filePath(f));
    Connectivity::instance().setOverride(true);
  }
  void cleanup() {
    Connectivity::instance().setOverride(std::nullopt);
    ReadingPositions::forget();
  }
  void cleanupTestCase() { env_.reset(); }

  // ---------------------------------------------------------------- loading
  void load_data() {
    QTest::addColumn<QString>("failing");  // the path that fails; empty: none
    QTest::addColumn<int>("how");          // a status, 0 malformed, -1 dropped
    QTest::addColumn<bool>("success");
    QTest::newRow("all three answer 200") << QString() << 200 << true;
    for (const QString &path : {kLibrary, kStudy, kFavorite}) {
      QTest::addRow("%s answers 500", qPrintable(path)) << path << 500 << false;
      QTest::addRow("%s answers 201", qPrintable(path)) << path << 201 << false;
    }
    QTest::newRow("library dropped") << kLibrary << -1 << false;
    QTest::newRow("study malformed") << kStudy << 0 << false;
    QTest::newRow("favourites data not a list") << kFavorite << 1 << false;
  }
  void load() {
    QFETCH(QString, failing);
    QFETCH(int, how);
    QFETCH(bool, success);
    if (how == -1) store().drop("GET", failing);
    else if (how == 0) store().sendMalformed("GET", failing);
    else if (how == 1) store().failWith("GET", failing, 200, R"({"data":{"id":1}})");
    else if (!failing.isEmpty()) store().failWith("GET", failing, how, R"({"data":[]})");

    LibraryCubit cubit;
    QTRY_VERIFY(settledState(cubit));
    QCOMPARE(std::holds_alternative<LibrarySuccessState>(cubit.state()), success);
    for (const QString &path : {kLibrary, kStudy, kFavorite}) {
      const QList<StoreRequest> sent = store().requestsTo("GET", path);
      QVERIFY(!sent.isEmpty());
      QCOMPARE(sent.first().header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
      QCOMPARE(sent.first().header("accept"), QByteArray("application/json"));
      QCOMPARE(sent.first().queryValue(QStringLiteral("limit")), path == kStudy ? QString() : QStringLiteral("0"));
    }
    if (!success) return;
    const auto &s = std::get<LibrarySuccessState>(cubit.state());
    QCOMPARE(s.library.size(), 3);
    QCOMPARE(s.library.first()[QStringLiteral("page")].toInt(), 57);
    QCOMPARE(s.study.size(), 1);
    QCOMPARE(s.study.first()[QStringLiteral("document")][QStringLiteral("id")].toString(), QStringLiteral("101"));
    QCOMPARE(s.favorites.size(), 2);
    QCOMPARE(s.userId, QStringLiteral("501"));
    // The readers open a book that has no position here where these lists have it.
    QCOMPARE(ReadingPositions::servicePosition(QStringLiteral("101")), std::optional<int>(57));
    QVERIFY(ReadingPositions::opening(std::nullopt, QStringLiteral("102")).recordsStart);
  }

  // The user is read at each load, and only the latest load decides.
  void latestLoadDecides() {
    store().hold("GET", kLibrary, 1);
    LibraryCubit cubit;
    QTRY_COMPARE(store().heldCount(), 1);
    QJsonObject user = store().state(QStringLiteral("user")).toObject();
    user.insert(QStringLiteral("id"), QStringLiteral("777"));
    SharedPreferencesManager::instance().setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(user).toJson()));
    QCoro::waitFor(cubit.loadInitialData());
    QTRY_VERIFY(settledState(cubit));
    QCOMPARE(std::get<LibrarySuccessState>(cubit.state()).userId, QStringLiteral("777"));
    store().releaseHeld();
    QTest::qWait(200);
    QCOMPARE(std::get<LibrarySuccessState>(cubit.state()).userId, QStringLiteral("777"));
  }

  // A load begun before a sign-out never shows the old account's books.
  void signOutDuringLoad() {
    store().hold("GET", kStudy, 1);
    LibraryCubit cubit;
    QTRY_COMPARE(store().heldCount(), 1);
    AuthSession::end();
    SharedPreferencesManager::instance().clear();
    store().releaseHeld();
    QTRY_VERIFY(settledState(cubit));
    QVERIFY(std::holds_alternative<LibraryErrorState>(cubit.state()));
  }

  // ----------------------------------------------------------------- screen
  void screenShowsTheLists() {
    // A bought book stored here, its sample, and a book not bought.
    storeBook(QStringLiteral("104"), QStringLiteral("b"), QStringLiteral("104"));
    storeBook(QStringLiteral("101000000"), QStringLiteral("s"), QStringLiteral("101000000"));
    storeBook(QStringLiteral("105"), QStringLiteral("c"), QStringLiteral("105"));
    QVERIFY(QCoro::waitFor(db_->addToMizTable(QStringLiteral("104"), QStringLiteral("104"), 12)).ok());
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    QVERIFY(screen->isSettled());
    // Opening sent the waiting progress, and only that; the reading list
    // asked again afterwards holds the book it was for.
    QTRY_COMPARE(store().count("POST", kStudy), 1);
    QTRY_COMPARE(screen->findChild<library::StudyStrip *>()->itemCount(), 2);
    QCOMPARE(store().count("GET", QStringLiteral("/v1/user/doc/note")), 0);
    // The screen loads on opening although the holder's own first load ran too.
    QVERIFY(store().count("GET", kLibrary) >= 2);
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->grid(0)->count(), 3);
    QCOMPARE(tabs->grid(1)->count(), 1);  // samples and books not bought never count
    QCOMPARE(tabs->grid(2)->count(), 2);
    QVERIFY(tabs->tabBar()->label(1).endsWith(QStringLiteral(" (1)")));

    // The search narrows the first tab only, ignoring letter case.
    QPointer<QLineEdit> field = screen->findChild<QLineEdit *>(QStringLiteral("librarySearchField"));
    QVERIFY(field);
    field->setText(QStringLiteral("خاموش"));
    QCOMPARE(tabs->grid(0)->count(), 1);
    QCOMPARE(tabs->grid(2)->count(), 2);
    field->setText(QStringLiteral("nothing like it"));
    QCOMPARE(tabs->grid(0)->count(), 0);
    QVERIFY(tabs->tabBar()->label(0).endsWith(QStringLiteral(" (0)")));
    // Typing never builds the field anew, so it keeps the focus.
    QTest::qWait(50);
    QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("librarySearchField")), field.data());
  }

  // The desktop and mobile layouts load again on a pull; the tablet's has none.
  void pullToRefreshByLayout_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("pulls");
    QTest::newRow("desktop") << 1280 << true;
    QTest::newRow("tablet") << 900 << false;
    QTest::newRow("mobile") << 420 << true;
  }
  void pullToRefreshByLayout() {
    QFETCH(int, width);
    QFETCH(bool, pulls);
    LibraryCubit cubit;
    auto screen = open(width, &cubit);
    QVERIFY(showing<library::LibraryTabs>(screen.get()));
    auto *pull = screen->findChild<PullToRefresh *>();
    QCOMPARE(pull != nullptr, pulls);
    if (!pull) return;
    const int loads = store().count("GET", kLibrary);
    QCoro::waitFor(pull->refresh());
    QCOMPARE(store().count("GET", kLibrary), loads + 1);
    QTRY_VERIFY(showing<library::LibraryTabs>(screen.get()));
  }

  // The tab area takes the height of the selected tab's own grid at its real
  // column count, so no tile is cut off.
  void tabAreaFitsTheSelectedGrid_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("books");
    QTest::addColumn<int>("favorites");
    QTest::addColumn<int>("columns");
    QTest::newRow("eleven books, 5 columns") << 1000 << 11 << 3 << 5;
    QTest::newRow("eleven books, 7 columns") << 1300 << 11 << 0 << 7;
    QTest::newRow("no books, three favourites") << 700 << 0 << 3 << 3;
    QTest::newRow("801 is five columns") << 801 << 4 << 9 << 5;
    QTest::newRow("800 is three columns") << 800 << 4 << 9 << 3;
  }
  void tabAreaFitsTheSelectedGrid() {
    QFETCH(int, width);
    QFETCH(int, books);
    QFETCH(int, favorites);
    QFETCH(int, columns);
    QCOMPARE(library::BookGrid::columnsForWidth(width), columns);
    for (int tab : {0, 2}) {
      library::LibraryTabs tabs(tab);
      tabs.setLists(records(books), {}, records(favorites));
      tabs.resize(width, tabs.heightForWidth(width));
      tabs.show();
      QCoreApplication::processEvents();
      library::BookGrid *grid = tabs.currentGrid();
      const int count = tab == 0 ? books : favorites;
      QCOMPARE(grid->count(), count);
      const qreal cellWidth = (width - (columns - 1) * 10.0) / columns;
      const int rows = (count + columns - 1) / columns;
      const int expected = int(std::ceil(15 + rows * cellWidth / 0.6 + qMax(rows - 1, 0) * 15));
      QCOMPARE(grid->height(), expected);
      for (QWidget *cell : grid->cells()) {
        QVERIFY(cell->geometry().bottom() < grid->height());
        QVERIFY(cell->mapTo(&tabs, QPoint(0, cell->height() - 1)).y() < tabs.height());
      }
    }
  }

  void studyStripShowsFive() {
    QJsonArray eight;
    for (int i = 0; i < 8; ++i)
      eight.append(QJsonObject{{QStringLiteral("page"), i * 20},
                               {QStringLiteral("document"), QJsonObject{{QStringLiteral("id"), QString::number(i)}}}});
    library::StudyStrip strip(eight);
    QCOMPARE(strip.itemCount(), 5);
    QCOMPARE(strip.height(), 380);
    QCOMPARE(library::readShare(QJsonObject{{QStringLiteral("page"), 57}}), 0.57);
    QCOMPARE(library::readShare(QJsonObject{{QStringLiteral("page"), 150}}), 1.0);
    QCOMPARE(library::readShare(QJsonObject{}), 0.0);
  }

  // Signed out: the tablet and mobile layouts show the sign-in card.
  void signedOutSeesTheSignInCard_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("card");
    QTest::newRow("desktop") << 1280 << false;
    QTest::newRow("tablet") << 900 << true;
    QTest::newRow("mobile") << 420 << true;
  }
  void signedOutSeesTheSignInCard() {
    QFETCH(int, width);
    QFETCH(bool, card);
    env_->setPrefs(false, false);
    LibraryCubit cubit;
    auto screen = open(width, &cubit);
    QCOMPARE(showing<LoginNeededWidget>(screen.get()), card);
    if (!card) QVERIFY(showing<AppErrorWidget>(screen.get()));
  }

  // Losing the connection shows the stored books; regaining it shows the
  // lists again without loading them anew.
  void connectivitySwitchesViews() {
    storeBook(QStringLiteral("104"), QStringLiteral("تاریخ"), QStringLiteral("104"));
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    const int loads = store().count("GET", kLibrary);
    Connectivity::instance().setOverride(false);
    QTRY_VERIFY(screen->isOffline());
    auto *offline = screen->findChild<OfflineBookBuilderWidget *>();
    QVERIFY(offline);
    QCOMPARE(offline->bookRows().size(), 1);
    QVERIFY(!showing<library::LibraryTabs>(screen.get()));
    Connectivity::instance().setOverride(true);
    QTRY_VERIFY(!screen->isOffline());
    QTRY_VERIFY(showing<library::LibraryTabs>(screen.get()));
    QCOMPARE(store().count("GET", kLibrary), loads);
  }

  // A book whose archive went (found damaged and removed) is no longer
  // downloaded: not counted, not offered offline; its row and position stay.
  void aBookWithoutItsArchiveIsNotDownloaded() {
    storeBook(QStringLiteral("104"), QStringLiteral("تاریخ"), QStringLiteral("104"));
    storeBook(QStringLiteral("102"), QStringLiteral("b"), QStringLiteral("102"));
    storeBook(QStringLiteral("101000000"), QStringLiteral("s"), QStringLiteral("101000000"));
    QVERIFY(QCoro::waitFor(db_->addToMizTable(QStringLiteral("102"), QStringLiteral("102"), 33)).ok());
    const QDir data(booktest::Environment::dataDir());
    QVERIFY(QFile::remove(data.filePath(QStringLiteral("102.zip"))));
    QVERIFY(QFile::remove(data.filePath(QStringLiteral("101.zip000000"))));
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    QVERIFY(tabs);
    QVERIFY(tabs->tabBar()->label(1).endsWith(QStringLiteral(" (1)")));
    QCOMPARE(tabs->grid(1)->count(), 1);
    Connectivity::instance().setOverride(false);
    QTRY_VERIFY(screen->isOffline());
    auto *offline = screen->findChild<OfflineBookBuilderWidget *>();
    QVERIFY(offline);
    QCOMPARE(offline->bookRows().size(), 1);
    QCOMPARE(offline->bookRows().first().value(QStringLiteral("id")).toString(), QStringLiteral("104"));
    const auto row = QCoro::waitFor(db_->getBook(QStringLiteral("102")));
    QVERIFY(row.ok() && row.value().has_value());
  }

  // A service that cannot be reached at all shows the stored books; one that
  // answers with a failure shows the error with its retry.
  void unreachableServiceShowsStoredBooks_data() {
    QTest::addColumn<int>("status");  // -1: every connection dropped
    QTest::addColumn<bool>("offline");
    QTest::newRow("no reply") << -1 << true;
    QTest::newRow("500") << 500 << false;
  }
  void unreachableServiceShowsStoredBooks() {
    QFETCH(int, status);
    QFETCH(bool, offline);
    storeBook(QStringLiteral("104"), QStringLiteral("تاریخ"), QStringLiteral("104"));
    if (status < 0) store().drop("GET", kStudy);
    else store().failWith("GET", kStudy, status);
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    QTRY_VERIFY(!screen->isOfflineLoading());
    QCOMPARE(screen->isOffline(), false);
    QCOMPARE(screen->showsOffline(), offline);
    QTRY_COMPARE(showing<OfflineBookBuilderWidget>(screen.get()), offline);
    QCOMPARE(showing<AppErrorWidget>(screen.get()), !offline);

    // The service back and the library loaded again: the lists return.
    store().clearScripts();
    QCoro::waitFor(cubit.loadInitialData());
    QTRY_VERIFY(showing<library::LibraryTabs>(screen.get()));
    QVERIFY(!screen->showsOffline());
  }

  // The stored books shown because the service did not answer offer a retry
  // (their bar's button, a pull, the shell's sync); a load that succeeds
  // returns to the lists, one that fails again keeps the stored books.
  void offlineViewRetries_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("storedBook");
    QTest::addColumn<bool>("serviceBack");
    QTest::newRow("the bar's button") << "button" << true << true;
    QTest::newRow("a pull on the stored books") << "pull" << true << true;
    QTest::newRow("a pull on no stored books") << "pull" << false << true;
    QTest::newRow("the shell's sync") << "sync" << true << true;
    QTest::newRow("still no answer") << "button" << true << false;
  }
  void offlineViewRetries() {
    QFETCH(QString, how);
    QFETCH(bool, storedBook);
    QFETCH(bool, serviceBack);
    if (storedBook) {
      storeBook(QStringLiteral("104"), QStringLiteral("تاریخ"), QStringLiteral("104"));
      // Read while the service was away.
      QVERIFY(QCoro::waitFor(db_->addToMizTable(QStringLiteral("104"), QStringLiteral("104"), 12)).ok());
    }
    store().drop("GET", kStudy);
    store().drop("POST", kStudy);
    // The library follows the sync of the shell around it.
    std::unique_ptr<MainViewScreen> shell;
    if (how == QLatin1String("sync")) shell = std::make_unique<MainViewScreen>();
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    QTRY_VERIFY(showing<OfflineLibraryScreen>(screen.get()));
    QCOMPARE(showing<OfflineBookBuilderWidget>(screen.get()), storedBook);
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("offlineRetryBar"))->isVisibleTo(screen.get()));

    if (serviceBack) store().clearScripts();
    const int loads = store().count("GET", kLibrary);
    const int studyLoads = store().count("GET", kStudy);
    const qsizetype before = store().requests().size();
    if (how == QLatin1String("button")) {
      auto *retry = screen->findChild<QWidget *>(QStringLiteral("offlineRetryBar"))->findChild<RetryButton *>();
      QVERIFY(retry && retry->isVisible());
      QTest::mouseClick(retry, Qt::LeftButton);
    } else if (how == QLatin1String("pull")) {
      auto *pull = screen->findChild<OfflineLibraryScreen *>()->findChild<PullToRefresh *>();
      QVERIFY(pull);
      QCoro::waitFor(pull->refresh());
    } else {
      QCoro::waitFor(shell->syncData());
    }
    QTRY_COMPARE(store().count("GET", kLibrary), loads + 1);
    if (serviceBack && storedBook) {
      // The waiting progress went up before the reading list was asked again
      // (asked beside the library, so it may arrive after it).
      QTRY_VERIFY(store().count("GET", kStudy) > studyLoads);
      qsizetype posted = -1, listed = -1;
      const QList<StoreRequest> requests = store().requests();
      for (qsizetype i = before; i < requests.size(); ++i) {
        if (requests.at(i).path != kStudy) continue;
        if (requests.at(i).method == "POST" && posted < 0) posted = i;
        if (requests.at(i).method == "GET") listed = i;
      }
      QVERIFY(posted >= 0);
      QVERIFY2(posted < listed, qPrintable(QStringLiteral("%1 %2").arg(posted).arg(listed)));
    }
    if (serviceBack) {
      QTRY_VERIFY(showing<library::LibraryTabs>(screen.get()));
      QVERIFY(!screen->showsOffline());
      QVERIFY(!screen->findChild<OfflineLibraryScreen *>() || !screen->findChild<OfflineLibraryScreen *>()->isVisible());
    } else {
      QTRY_VERIFY(std::holds_alternative<LibraryErrorState>(cubit.state()));
      QTRY_VERIFY(showing<OfflineBookBuilderWidget>(screen.get()));
      QVERIFY(screen->showsOffline());
      QVERIFY(!showing<library::LibraryTabs>(screen.get()));
    }
  }

  // Back from a reader opened over it, the library counts the book now
  // stored and shows the reading list with the progress just made, without
  // a loading view in between; a service failing meanwhile leaves the lists,
  // one out of reach gives way to the stored books and their retry.
  // From the search field's bottom to the tab bar's top, in the shown view;
  // the tabs take the height they ask for at their width.
  static int tabsBelowSearch(QWidget *screen) {
    auto shown = [screen](auto *w) { return w && w->isVisibleTo(screen); };
    library::LibrarySearchBar *search = nullptr;
    for (auto *b : screen->findChildren<library::LibrarySearchBar *>())
      if (shown(b)) search = b;
    library::LibraryTabs *tabs = nullptr;
    for (auto *t : screen->findChildren<library::LibraryTabs *>())
      if (shown(t)) tabs = t;
    if (!search || !tabs) return -1;
    if (tabs->height() != tabs->heightForWidth(tabs->width())) return -2;
    return tabs->tabBar()->mapTo(screen, QPoint()).y() - search->mapTo(screen, QPoint(0, search->height())).y();
  }

  void returnFromAReaderRefreshes_data() {
    QTest::addColumn<QString>("service");
    QTest::newRow("the service answers") << "answers";
    QTest::newRow("the service fails") << "fails";
    QTest::newRow("the service cannot be reached") << "unreachable";
  }
  void returnFromAReaderRefreshes() {
    QFETCH(QString, service);
    const bool serviceAnswers = service == QLatin1String("answers");
    QWidget page;  // what the router hides under a reader and shows again
    page.resize(1280, 1000);
    LibraryCubit cubit;
    auto *screen = new LibraryScreen(&cubit, &page);
    screen->resize(1280, 1000);
    page.show();
    QTRY_VERIFY(screen->isSettled());
    QTRY_VERIFY(showing<library::LibraryTabs>(screen));
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    QVERIFY(tabs->tabBar()->label(1).endsWith(QStringLiteral(" (0)")));
    QCOMPARE(screen->findChild<library::StudyStrip *>()->itemCount(), 1);
    QCOMPARE(tabsBelowSearch(screen), 0);
    QStringList states;
    cubit.listen([&states](const LibraryState &s) { states << QString::number(s.index()); }, screen);

    page.hide();
    // Read meanwhile: the bought book 102 was opened and its page 33 reached.
    storeBook(QStringLiteral("102"), QStringLiteral("b"), QStringLiteral("102"));
    QVERIFY(QCoro::waitFor(db_->addToMizTable(QStringLiteral("102"), QStringLiteral("102"), 33)).ok());
    if (service == QLatin1String("fails")) {
      store().failWith("POST", kStudy, 503);
      store().failWith("GET", kStudy, 503);
    } else if (service == QLatin1String("unreachable")) {
      store().drop("POST", kStudy);
      store().drop("GET", kStudy);
    }
    const int loads = store().count("GET", kStudy);
    page.show();

    QTRY_VERIFY(screen->findChild<library::LibraryTabs *>()->tabBar()->label(1).endsWith(QStringLiteral(" (1)")));
    // The tabs stand right under the search field, as they did before.
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    if (service != QLatin1String("unreachable")) QCOMPARE(tabsBelowSearch(screen), 0);
    QTRY_COMPARE(store().count("POST", kStudy), 1);
    // A read the service never answered may be asked again.
    if (service == QLatin1String("unreachable")) QTRY_VERIFY(store().count("GET", kStudy) > loads);
    else QTRY_COMPARE(store().count("GET", kStudy), loads + 1);
    const auto strip = [screen] {
      for (library::StudyStrip *s : screen->findChildren<library::StudyStrip *>())
        if (s->isVisibleTo(screen)) return s->itemCount();
      return -1;
    };
    if (serviceAnswers) {
      QTRY_COMPARE(strip(), 2);
    } else if (service == QLatin1String("unreachable")) {
      QTRY_VERIFY(showing<OfflineBookBuilderWidget>(screen));
      QVERIFY(screen->showsOffline());
      QVERIFY(screen->findChild<QWidget *>(QStringLiteral("offlineRetryBar"))->isVisibleTo(screen));
      QVERIFY(!showing<library::LibraryTabs>(screen));
    } else {
      testenv::settleNetwork();
      QCoreApplication::processEvents();
      QCOMPARE(strip(), 1);
      QVERIFY(std::holds_alternative<LibrarySuccessState>(cubit.state()));
      QVERIFY(showing<library::LibraryTabs>(screen));
    }
    QVERIFY(!states.contains(QString::number(LibraryState(LibraryLoadingState{}).index())));
  }

  // A favourite opens its document page; its bookmark toggles the favourite
  // without reloading the lists.
  void favoriteTileActions() {
    Router router;
    router.setRoutes({Route{QStringLiteral("/document/:id"), [](const RouteContext &) { return new QWidget; }, {}, {}, {}},
                      Route{QStringLiteral("/library"), [](const RouteContext &) { return new QWidget; }, {}, {}, {}}});
    QVERIFY(QCoro::waitFor(router.push(QStringLiteral("/library"))));
    SharedPreferencesManager::instance().setString(QStringLiteral("favorites"), QStringLiteral(R"(["103"])"));
    const QJsonObject record{{QStringLiteral("id"), 1}, {QStringLiteral("document"), store().document(QStringLiteral("103"))}};
    library::FavoriteBuilderWidget grid(QJsonArray{record});
    grid.setLayoutDirection(Qt::LeftToRight);
    grid.resize(600, grid.heightForWidth(600));
    grid.show();
    QWidget *tile = grid.cells().first();
    // A free book reads free, as on every other card.
    QVERIFY(static_cast<library::BookTile *>(tile)->texts().contains(loc::t("free")));

    const QPoint bookmark(int(tile->width() * 0.05) + 12, tile->height() - 30 + 12);
    QTest::mouseClick(tile, Qt::LeftButton, {}, bookmark);
    QTRY_COMPARE(store().count("DELETE", QStringLiteral("/v1/user/doc/favorite/:id/document")), 1);
    QCOMPARE(router.currentPath(), QStringLiteral("/library"));
    QCOMPARE(store().count("GET", kFavorite), 0);

    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 20));
    QTRY_COMPARE(router.currentPath(), QStringLiteral("/document/") + store().document(QStringLiteral("103"))
                                                                          .value(QStringLiteral("web_id")).toString());
  }

  // A favourite removed from its tile leaves the tab and its count without a
  // reload, and the other tabs stay as they are; a removal the service
  // refused, or a tile the stored copy never held, keeps its place.
  void removedFavoriteLeavesItsTab_data() {
    QTest::addColumn<QString>("copy");  // the stored favourite ids
    QTest::addColumn<int>("status");    // the service's answer to the toggle
    QTest::addColumn<QString>("sent");  // the toggle's method
    QTest::addColumn<int>("left");      // favourites shown afterwards
    QTest::newRow("removed") << R"(["103","105"])" << 200 << "DELETE" << 1;
    QTest::newRow("removal refused") << R"(["103","105"])" << 422 << "DELETE" << 2;
    QTest::newRow("copy without the book: added") << R"(["105"])" << 200 << "POST" << 2;
  }
  void removedFavoriteLeavesItsTab() {
    QFETCH(QString, copy);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(int, left);
    SharedPreferencesManager::instance().setString(QStringLiteral("favorites"), copy);
    const QString path = sent == QLatin1String("DELETE") ? QStringLiteral("/v1/user/doc/favorite/:id/document") : kFavorite;
    if (status != 200) store().failWith(sent.toLatin1(), path, status, R"({"message":"no"})");
    LibraryCubit cubit;
    auto screen = open(1280, &cubit);
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    QVERIFY(tabs);
    tabs->tabBar()->setCurrentIndex(2);
    QTRY_COMPARE(tabs->currentGrid()->cells().size(), 2);
    const QPointer<library::BookGrid> all = tabs->grid(0);
    const int loads = store().count("GET", kFavorite);

    QWidget *tile = tabs->currentGrid()->cells().first();
    QCOMPARE(static_cast<library::BookTile *>(tile)->texts().first(),
             store().document(QStringLiteral("103")).value(QStringLiteral("title")).toString());
    const QRectF bar(tile->width() * 0.05, tile->height() - 30, tile->width() * 0.9, 24);
    const QPoint bookmark = (tile->isRightToLeft() ? QPointF(bar.right() - 12, bar.top() + 12) : bar.topLeft() + QPointF(12, 12)).toPoint();
    QTest::mouseClick(tile, Qt::LeftButton, {}, bookmark);
    QTRY_COMPARE(store().count(sent.toLatin1(), path), 1);
    testenv::settleNetwork();
    QTRY_COMPARE(tabs->grid(2)->count(), left);
    QTest::qWait(50);
    QCOMPARE(tabs->grid(2)->count(), left);
    QVERIFY(tabs->tabBar()->label(2).endsWith(QStringLiteral(" (%1)").arg(left)));
    QCOMPARE(tabs->tabBar()->currentIndex(), 2);
    QCOMPARE(tabs->grid(0), all.data());  // the other lists were not built again
    QCOMPARE(store().count("GET", kFavorite), loads);
  }

  // On the tablet and mobile layouts each favourite keeps its star, rate,
  // publisher and whole price on the tile, none drawn over another.
  void favoriteTileStaysReadable_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("locale");
    QTest::newRow("wide tablet, Persian") << 1000 << "fa_IR";
    QTest::newRow("tablet, Persian") << 900 << "fa_IR";
    QTest::newRow("narrow tablet, English") << 700 << "en_US";
    QTest::newRow("mobile, Persian") << 420 << "fa_IR";
    QTest::newRow("mobile, English") << 420 << "en_US";
    QTest::newRow("small phone, Persian") << 360 << "fa_IR";
  }
  void favoriteTileStaysReadable() {
    QFETCH(int, width);
    QFETCH(QString, locale);
    // The faces the application draws with, whatever ran before.
    fonts::registerInterfaceFaces();
    const testenv::InLocale inLocale(locale);
    // A long publisher and a seven-digit price beside the store's own.
    QJsonObject odd = store().document(QStringLiteral("105"));
    odd.insert(QStringLiteral("id"), QStringLiteral("4094"));
    odd.insert(QStringLiteral("web_id"), QStringLiteral("4094-x"));
    odd.insert(QStringLiteral("digital_price"), 1250000);
    odd.insert(QStringLiteral("publisher"), QJsonObject{{QStringLiteral("title"), QStringLiteral("انتشارات بسیار بزرگ و نامدار شهر کتاب Long Name")}});
    store().addDocumentSource([odd](const LocalStore &) { return QJsonArray{odd}; });
    store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("103"), QStringLiteral("105"), QStringLiteral("4094")});

    LibraryCubit cubit;
    auto screen = open(width, &cubit);
    auto *tabs = screen->findChild<library::LibraryTabs *>();
    QVERIFY(tabs && tabs->isVisible());
    tabs->tabBar()->setCurrentIndex(2);
    QTRY_COMPARE(tabs->currentGrid()->count(), 3);
    QTRY_COMPARE(tabs->currentGrid()->cells().size(), 3);
    for (QWidget *cell : tabs->currentGrid()->cells()) {
      auto *tile = static_cast<library::BookTile *>(cell);
      QCOMPARE(tile->objectName(), QStringLiteral("favoriteBookTile"));
      const QStringList texts = tile->texts();  // title, ..., publisher, rate, price
      const QString price = texts.last();
      const QString rate = texts.at(texts.size() - 2);
      const QString publisher = texts.at(texts.size() - 3);
      QVERIFY(!price.isEmpty() && !rate.isEmpty() && !publisher.isEmpty());
      const QString at = QStringLiteral(" on the tile of %1 (%2 x %3)").arg(texts.first()).arg(tile->width()).arg(tile->height());

      std::optional<drawn::Item> star, rateText, publisherText, priceText;
      // The amount of a price, whole: the unit may be cut on a narrow tile.
      QString amount = price;
      for (const QString &word : price.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); })) amount = word;
      // Every piece drawn is part of `whole` (a cut one without its ellipsis).
      auto piecesOf = [](const drawn::Item &item, const QString &whole) {
        for (QString run : item.runs) {
          run = run.remove(QChar(0x200D)).remove(QChar(0x2026)).trimmed();
          if (!run.isEmpty() && !whole.contains(run)) return false;
        }
        return true;
      };
      for (const drawn::Item &item : drawn::joinedRuns(drawn::items(tile))) {
        if (item.text.isEmpty()) {
          if (item.color == QColor(0xFFFFC107) && !star) star = item;
        } else if (item.text == rate) {
          rateText = item;
        } else if (item.text.contains(amount) && piecesOf(item, price)) {
          priceText = item;
        } else if (item.color == QColor(0xFF555555) && !item.text.trimmed().isEmpty()) {
          QVERIFY2(!publisherText, qPrintable(QStringLiteral("two publishers") + at));
          publisherText = item;
        }
      }
      QVERIFY2(star, qPrintable(QStringLiteral("no star") + at));
      QVERIFY2(rateText, qPrintable(QStringLiteral("no rate") + at));
      QVERIFY2(priceText, qPrintable(QStringLiteral("no whole amount") + at));
      QVERIFY2(publisherText, qPrintable(QStringLiteral("no publisher") + at));
      // A cut publisher keeps a word of it at least.
      QVERIFY2(piecesOf(*publisherText, publisher), qPrintable(publisherText->text + at));
      const auto letters = std::count_if(publisherText->text.begin(), publisherText->text.end(), [](QChar c) { return c.isLetter(); });
      QVERIFY2(letters >= 3, qPrintable(publisherText->text + at));
      const QList<std::pair<const char *, QRectF>> parts{
          {"star", star->rect}, {"rate", rateText->rect}, {"publisher", publisherText->rect}, {"price", priceText->rect}};
      const QRectF inside = QRectF(tile->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
      for (qsizetype i = 0; i < parts.size(); ++i) {
        QVERIFY2(inside.contains(parts.at(i).second), qPrintable(QString::fromLatin1(parts.at(i).first) + QStringLiteral(" leaves") + at));
        for (qsizetype j = i + 1; j < parts.size(); ++j)
          QVERIFY2(!parts.at(i).second.adjusted(0.5, 0.5, -0.5, -0.5).intersects(parts.at(j).second),
                   qPrintable(QStringLiteral("%1 over %2").arg(parts.at(i).first, parts.at(j).first) + at +
                              QStringLiteral(": %1,%2 %3x%4 and %5,%6 %7x%8")
                                  .arg(parts.at(i).second.x()).arg(parts.at(i).second.y()).arg(parts.at(i).second.width()).arg(parts.at(i).second.height())
                                  .arg(parts.at(j).second.x()).arg(parts.at(j).second.y()).arg(parts.at(j).second.width()).arg(parts.at(j).second.height())));
      }
    }
  }

  // Every view of the library follows a mouse drag: the tile under the press
  // moves with the pointer and is not opened by it; a plain click opens it.
  void viewsDragWithTheMouse_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("width");
    QTest::newRow("offline grid") << "offline" << 420;
    QTest::newRow("offline grid with a retry") << "offline retry" << 420;
    QTest::newRow("tablet library") << "online" << 900;
    QTest::newRow("mobile library") << "online" << 420;
  }
  void viewsDragWithTheMouse() {
    QFETCH(QString, view);
    QFETCH(int, width);
    QJsonArray bought;
    for (int i = 101; i <= 110; ++i) bought.append(QString::number(i));
    store().setState(QStringLiteral("bought"), bought);
    QList<DbRow> rows;
    for (int i = 0; i < 12; ++i)
      rows.append(DbRow{{QStringLiteral("id"), 10 + i}, {QStringLiteral("real_id"), QString::number(10 + i)},
                        {QStringLiteral("name"), QStringLiteral("کتاب %1").arg(i)}});
    LibraryCubit cubit;
    std::unique_ptr<QWidget> screen;
    if (view == QLatin1String("online")) {
      screen = open(width, &cubit);
      QVERIFY(showing<library::LibraryTabs>(screen.get()));
    } else {
      PullToRefresh::Action retry;
      if (view.endsWith(QLatin1String("retry"))) retry = []() -> QCoro::Task<void> { co_return; };
      screen = std::make_unique<OfflineLibraryScreen>(rows, false, std::nullopt, retry);
      screen->show();
    }
    screen->resize(width, 600);
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));

    // The page's vertical scroll view and a tile well inside it.
    QScrollArea *area = nullptr;
    for (QScrollArea *a : screen->findChildren<QScrollArea *>())
      if (a->isVisible() && a->verticalScrollBar()->maximum() > 0 && (!area || a->isAncestorOf(area))) area = a;
    QVERIFY(area);
    QTRY_VERIFY(area->verticalScrollBar()->maximum() >= 150);
    // Laid out with its scroll bar, so nothing moves but what the drag moves.
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QWidget *vp = area->viewport();
    library::BookTile *tile = nullptr;
    for (library::BookTile *t : area->findChildren<library::BookTile *>()) {
      if (t->objectName() == QLatin1String("favoriteBookTile") || !t->isVisible()) continue;
      const QRect r(t->mapTo(vp, QPoint(0, 0)), t->size());
      if (vp->rect().contains(r.center()) && r.center().y() < vp->height() - 20) {
        tile = t;
        break;
      }
    }
    QVERIFY(tile);
    // Nothing opens a book here; the spy alone sees the taps.
    QObject::disconnect(tile, &library::BookTile::tapped, nullptr, nullptr);
    QSignalSpy taps(tile, &library::BookTile::tapped);
    const int before = area->verticalScrollBar()->value();
    const QPoint tileBefore = tile->mapTo(vp, QPoint(0, 0));
    const QPoint centre = tile->mapTo(vp, tile->rect().center());
    pointer::drag(vp, centre, QPoint(0, -150));
    QCOMPARE(area->verticalScrollBar()->value(), before + 150);
    QCOMPARE(tile->mapTo(vp, QPoint(0, 0)), tileBefore - QPoint(0, 150));
    QCOMPARE(taps.count(), 0);

    const QRect shown = QRect(tile->mapTo(vp, QPoint(0, 0)), tile->size()) & vp->rect();
    QVERIFY(shown.height() > 20);
    pointer::click(vp, shown.center());
    QCOMPARE(taps.count(), 1);
    QCOMPARE(area->verticalScrollBar()->value(), before + 150);
  }

  // ----------------------------------------------------------- offline view
  void offlineViewStates_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("shows");
    QTest::newRow("loading") << true << false << 0 << "loading";
    QTest::newRow("read failed") << false << true << 0 << "error";
    QTest::newRow("no rows") << false << false << 0 << "empty";
    QTest::newRow("rows") << false << false << 2 << "grid";
  }
  void offlineViewStates() {
    QFETCH(bool, loading);
    QFETCH(bool, failed);
    QFETCH(int, rows);
    QFETCH(QString, shows);
    QList<DbRow> list;
    for (int i = 0; i < rows; ++i) list.append(DbRow{{QStringLiteral("id"), 10 + i}, {QStringLiteral("real_id"), QString::number(10 + i)}});
    OfflineLibraryScreen view(list, loading, failed ? std::optional<QString>(QStringLiteral("disk")) : std::nullopt);
    view.resize(1000, 800);
    view.show();
    QCOMPARE(showing<LoadingWidget>(&view), shows == QLatin1String("loading"));
    QCOMPARE(showing<AppErrorWidget>(&view), shows == QLatin1String("error"));
    auto *empty = view.findChild<QLabel *>(QStringLiteral("offlineEmpty"));
    QCOMPARE(empty != nullptr, shows == QLatin1String("empty"));
    if (empty) QCOMPARE(empty->text(), QStringLiteral("شما کتاب دانلود شده\u200Cای ندارید."));
    auto *grid = view.findChild<library::BookGrid *>();
    QCOMPARE(grid != nullptr, shows == QLatin1String("grid"));
    if (!grid) return;
    QTRY_COMPARE(grid->count(), rows);
    // Rows without a name or publisher show empty lines, not "null".
    for (QWidget *cell : grid->cells()) QVERIFY(static_cast<library::BookTile *>(cell)->texts().isEmpty());
  }
};

LORVENDA_TEST(TestLibraryScreen)
#include "test_library_screen.moc"
