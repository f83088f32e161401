/*
 * Checks the application's route table through the recording factories. Every route has to build
 * the right screen with the arguments taken from its path. The table has to hold exactly the
 * routes the rows cover. The sign-in guard has to send pages to login unless both a token and a
 * user are stored. A missing parameter or reader text has to lead through HandlerScreen back to
 * the dashboard alone. Each test builds a fresh Frame after the shared Environment has been reset.
 * The exit test starts this same binary as a child running ShellExitChild and reads the preference
 * file it leaves behind.
 */
#include "common/test_registry.h"
#include "my_app.h"
#include "routing/app_exit.h"
#include "screens/dashboard/handler_screen.h"
#include "shell_fixture.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cstdlib>

using shelltest::Frame;
using shelltest::RecordedScreen;

namespace {
// Walks the table depth first and joins each child's path onto its parent's full path. The result
// is a set, so a pattern reached twice counts once.
QSet<QString> patternsOf(const QList<Route> &routes, const QString &parent = {}) {
  QSet<QString> out;
  for (const Route &r : routes) {
    const QString full = routing::joinPaths(parent, r.path);
    out.insert(full);
    out += patternsOf(QList<Route>(r.children.begin(), r.children.end()), full);
  }
  return out;
}
}  // namespace

namespace {
// One navigation: the path and arguments pushed, the pattern it must match, the screen expected,
// and the arguments that screen must have recorded.
struct RouteRow {
  const char *path;
  QVariantMap args;
  const char *pattern;
  const char *screen;
  QVariantMap expected;
};

// One path per route of the table, with what its screen must be handed.
QList<RouteRow> routeRows() {
  const QVariantMap doc{{QStringLiteral("id"), QStringLiteral("0012")}, {QStringLiteral("title"), QStringLiteral("کتاب")}};
  // textFilePath is passed but is not in readerSeen, since the recording factory keeps only
  // filePath, bookId and data.
  const QVariantMap reader{{QStringLiteral("filePath"), QStringLiteral("/tmp/temp_file.pdf")},
                           {QStringLiteral("bookId"), QStringLiteral("12")},
                           {QStringLiteral("data"), doc},
                           {QStringLiteral("textFilePath"), QStringLiteral("/tmp/temp_file.txt")}};
  const QVariantMap readerSeen{{QStringLiteral("filePath"), QStringLiteral("/tmp/temp_file.pdf")},
                               {QStringLiteral("bookId"), QStringLiteral("12")},
                               {QStringLiteral("data"), doc}};
  // Text routes get no filePath. The expected value is still the key holding an empty string, so
  // the screen must receive an empty path, not a missing one.
  QVariantMap textReader = reader;
  textReader.remove(QStringLiteral("filePath"));
  QVariantMap textSeen = readerSeen;
  textSeen[QStringLiteral("filePath")] = QString();
  auto id = [](const char *v) { return QVariantMap{{QStringLiteral("id"), QString::fromUtf8(v)}}; };
  auto params = [](const char *v) { return QVariantMap{{QStringLiteral("params"), QString::fromUtf8(v)}}; };
  // Percent-encoded paths must reach the screen decoded, as the expected id and params values
  // show. "/aboutus" must hand isRTL as true.
  return {
      {"/", {}, "/", "shell", {}},
      {"/epubViewer", reader, "/epubViewer", "EpubViewerScreen", readerSeen},
      {"/pdfViewer", reader, "/pdfViewer", "PDFViewer2Page", readerSeen},
      {"/pdfViewer2", reader, "/pdfViewer2", "PDFViewerPage", readerSeen},
      {"/txtViewer", textReader, "/txtViewer", "TextViewerScreen", textSeen},
      {"/txtViewer/sample", textReader, "/txtViewer/sample", "SampleTextScreen", textSeen},
      {"/pdfViewer/sample", reader, "/pdfViewer/sample", "SamplePDFViewerPage", readerSeen},
      {"/epubViewer/sample", reader, "/epubViewer/sample", "SampleEpubScreen", readerSeen},
      {"/initialRoute", {}, "/initialRoute", "InitialScreen", {}},
      {"/welcome", {}, "/welcome", "WelcomeScreen", {}},
      {"/login", {}, "/login", "LoginScreen", {}},
      {"/register", {}, "/register", "RegisterScreen", {}},
      {"/handler", {}, "/handler", "handler", {}},
      {"/dashboard", {}, "/dashboard", "DashboardScreen", {}},
      {"/library", {}, "/library", "LibraryScreen", {}},
      {"/profile", {}, "/profile", "ProfileScreen", {}},
      {"/categories", {}, "/categories", "CategoriesScreen", {}},
      {"/lorvendane", {}, "/lorvendane", "LorvendaneScreen", {}},
      {"/competitions", {}, "/competitions", "CompetitionsScreen", {}},
      {"/competitions/7", {}, "/competitions/:id", "CompetitionDetailScreen", id("7")},
      {"/news", {}, "/news", "NewsScreen", {}},
      {"/aboutus", {}, "/aboutus", "AboutUsScreen", {{QStringLiteral("isRTL"), true}}},
      {"/faq", {}, "/faq", "FAQScreen", {}},
      {"/cart", {}, "/cart", "CartScreen", {}},
      {"/document/12-%D8%A8%D9%88%D9%81", {}, "/document/:id", "DocumentDetailsScreen", id("12-بوف")},
      {"/tags/3-tag", {}, "/tags/:id", "SectionsDetailsScreen", id("3-tag")},
      {"/languages/2-fa", {}, "/languages/:id", "SectionsDetailsScreen", id("2-fa")},
      {"/categories/1-x", {}, "/categories/:id", "SectionsDetailsScreen", id("1-x")},
      {"/category/1-x", {}, "/category/:id", "SectionsDetailsScreen", id("1-x")},
      {"/groups/9-g", {}, "/groups/:id", "SectionsDetailsScreen", id("9-g")},
      {"/document/all/title:%D8%A8", {}, "/document/all/:params", "DocumentsListScreen", params("title:ب")},
      {"/publishers/all/title:a", {}, "/publishers/all/:params", "PublishersListScreen", params("title:a")},
      {"/authors/all/title:a", {}, "/authors/all/:params", "AuthorsListScreen", params("title:a")},
      {"/producers/all/title:a", {}, "/producers/all/:params", "ProducersListScreen", params("title:a")},
      {"/publishers/5-p", {}, "/publishers/:id", "StaffsDetailsScreen", id("5-p")},
      {"/publisher/5-p", {}, "/publisher/:id", "StaffsDetailsScreen", id("5-p")},
      {"/producers/6-q", {}, "/producers/:id", "StaffsDetailsScreen", id("6-q")},
      {"/producer/6-q", {}, "/producer/:id", "StaffsDetailsScreen", id("6-q")},
      {"/authors/8-r", {}, "/authors/:id", "StaffsDetailsScreen", id("8-r")},
      {"/author/8-r", {}, "/author/:id", "StaffsDetailsScreen", id("8-r")},
      {"/show-more/authors/8-r", {}, "/show-more/:staff/:id", "ShowMoreScreen",
       {{QStringLiteral("id"), QStringLiteral("8-r")}, {QStringLiteral("staff"), QStringLiteral("authors")}}},
  };
}
}  // namespace

class TestAppModule : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;

private Q_SLOTS:
  // One Environment for the whole class. init() resets it before every test function.
  void initTestCase() {
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
  }
  void init() { env_->reset(); }

  // Every route builds its screen with what the path and the arguments hold.
  void everyRouteBuildsItsScreen_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QVariantMap>("expected");
    for (const RouteRow &r : routeRows())
      QTest::newRow(r.path) << QString::fromUtf8(r.path) << r.args << QString::fromLatin1(r.pattern)
                            << QString::fromLatin1(r.screen) << r.expected;
  }
  // Signs in so the guard lets each path through. The recorded arguments are compared as a whole
  // map, so an extra or missing key fails the row.
  void everyRouteBuildsItsScreen() {
    QFETCH(QString, path);
    QFETCH(QVariantMap, args);
    QFETCH(QString, pattern);
    QFETCH(QString, screen);
    QFETCH(QVariantMap, expected);
    env_->signIn();
    Frame f;
    QVERIFY(f.go(path, args));
    // The matched pattern is checked before the page, so a path caught by the wrong route fails
    // here.
    QCOMPARE(f.router->current()->pattern, pattern);
    QWidget *page = f.page();
    QVERIFY(page);
    // "shell" and "handler" rows check only the page's kind, since neither page is a
    // RecordedScreen.
    if (screen == QLatin1String("shell")) {
      QCOMPARE(page->objectName(), QStringLiteral("recordedShell"));
      return;
    }
    if (screen == QLatin1String("handler")) {
      QVERIFY(qobject_cast<HandlerScreen *>(page));
      return;
    }
    auto *recorded = qobject_cast<RecordedScreen *>(page);
    QVERIFY2(recorded, qPrintable(page->objectName()));
    QCOMPARE(recorded->screen, screen);
    QCOMPARE(recorded->args, expected);
    // Children are framed by the shell.
    const bool child = f.router->current()->hasParent();
    QCOMPARE(child, f.view->currentPage()->objectName() == QLatin1String("recordedShell"));
  }

  // Together with the rows above: the table holds exactly these routes (12
  // top-level, 31 below "/"), the two exit routes being the ones not built.
  void tableIsCovered() {
    // A fresh table from the same factories. The counts pin its shape: 12 top-level routes, with
    // 31 children under the first.
    const QList<Route> routes = AppModule(shelltest::recordingFactories()).routes();
    QCOMPARE(routes.size(), 12);
    QCOMPARE(int(routes.first().children.size()), 31);
    QSet<QString> expected = patternsOf(routes);
    // Neither exit route has a row, so they are taken out of what the rows must cover.
    expected.remove(QStringLiteral("/exit"));
    expected.remove(QStringLiteral("/update"));
    Router router;
    router.setRoutes(routes);
    QSet<QString> covered;
    // Comparing sets means each remaining pattern needs at least one row, and no row may land on a
    // pattern outside the table.
    for (const RouteRow &r : routeRows()) covered.insert(router.match(QString::fromUtf8(r.path))->pattern);
    QCOMPARE(covered, expected);
  }

  // Only a stored token together with a stored user counts as signed in. Signed out, only the
  // start, welcome and register routes are reached.
  void guard_data() {
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("user");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lands");
    const QString login = QStringLiteral("/login");
    const QString doc = QStringLiteral("/document/12-book");
    QTest::newRow("signed out, document") << false << false << doc << login;
    QTest::newRow("signed in, document") << true << true << doc << doc;
    QTest::newRow("token without user") << true << false << doc << login;
    QTest::newRow("user without token") << false << true << doc << login;
    QTest::newRow("signed out, shell") << false << false << QStringLiteral("/") << login;
    QTest::newRow("signed out, handler") << false << false << QStringLiteral("/handler") << login;
    QTest::newRow("signed out, missing parameter") << false << false << QStringLiteral("/document/") << login;
    QTest::newRow("signed out, text reader") << false << false << QStringLiteral("/txtViewer") << login;
    QTest::newRow("signed out, pdf sample") << false << false << QStringLiteral("/pdfViewer/sample") << login;
    QTest::newRow("signed out, exit") << false << false << QStringLiteral("/exit") << login;
    QTest::newRow("signed out, start") << false << false << QStringLiteral("/initialRoute") << QStringLiteral("/initialRoute");
    QTest::newRow("signed out, welcome") << false << false << QStringLiteral("/welcome") << QStringLiteral("/welcome");
    QTest::newRow("signed out, register") << false << false << QStringLiteral("/register") << QStringLiteral("/register");
    QTest::newRow("signed in, welcome") << true << true << QStringLiteral("/welcome") << QStringLiteral("/welcome");
  }
  void guard() {
    QFETCH(bool, token);
    QFETCH(bool, user);
    QFETCH(QString, path);
    QFETCH(QString, lands);
    // Sets only whether each of the two keys is present, just before the frame is built.
    env_->setPrefs(token, user);
    Frame f;
    // Every row pushes the same arguments. Where a page lands is checked against the sign-in state
    // alone.
    const QVariantMap args{{QStringLiteral("bookId"), QStringLiteral("1")}, {QStringLiteral("filePath"), QStringLiteral("x.pdf")}};
    QCoro::waitFor(f.router->push(path, args));
    QCOMPARE(f.router->currentPath(), lands);
    // A redirect leaves one entry, so the login page has nothing below it.
    QCOMPARE(f.history().size(), 1);
    // The path asked for is not kept below the login page.
  }

  // A token stored as an empty string and a user of "{}" still pass the guard, which tests
  // presence rather than content.
  void emptyTokenStillCountsAsPresent() {
    auto &prefs = SharedPreferencesManager::instance();
    prefs.setString(QStringLiteral("token"), QString());
    prefs.setString(QStringLiteral("user"), QStringLiteral("{}"));
    Frame f;
    QVERIFY(f.go(QStringLiteral("/library")));
    QCOMPARE(f.router->currentPath(), QStringLiteral("/library"));
  }

  // A route whose parameter is missing leads through HandlerScreen to the
  // home page, which is then the only page.
  void missingParameterLeadsHome_data() {
    QTest::addColumn<QString>("path");
    // "/document/all//" is listed besides the bare prefixes, so a doubled slash counts as a
    // missing parameter too.
    for (const char *p : {"/document/", "/tags/", "/languages/", "/category/", "/groups/", "/author/", "/producer/",
                          "/show-more/authors/", "/handler", "/document/all/", "/publishers/all/", "/authors/all/",
                          "/producers/all/", "/document/all//"})
      QTest::newRow(p) << QString::fromLatin1(p);
  }
  void missingParameterLeadsHome() {
    QFETCH(QString, path);
    env_->signIn();
    Frame f;
    // Dashboard, then news, then the bad path. The history ends as the dashboard alone, so news is
    // dropped too.
    QVERIFY(f.go(QStringLiteral("/dashboard")));
    QVERIFY(f.pushPath(QStringLiteral("/news")));
    QVERIFY(f.pushPath(path));
    // HandlerScreen is on screen right after the push. The move home comes later, which is why
    // QTRY_COMPARE polls for it.
    QVERIFY(qobject_cast<HandlerScreen *>(f.page()));
    QTRY_COMPARE(f.history(), QStringList{QStringLiteral("/dashboard")});
    auto *home = qobject_cast<RecordedScreen *>(f.page());
    QVERIFY(home);
    QCOMPARE(home->screen, QStringLiteral("DashboardScreen"));
  }

  // Without the texts a reader needs, the reader is not built.
  void readerWithoutItsTextsLeadsHome_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("args");
    QTest::newRow("pdf without file") << QStringLiteral("/pdfViewer") << QVariantMap{{QStringLiteral("bookId"), QStringLiteral("1")}};
    // A numeric bookId is refused just like a missing one: the reader must be handed the id as
    // text.
    QTest::newRow("epub with numeric book") << QStringLiteral("/epubViewer")
                                            << QVariantMap{{QStringLiteral("bookId"), 1}, {QStringLiteral("filePath"), QStringLiteral("a.epub")}};
    QTest::newRow("text without book") << QStringLiteral("/txtViewer") << QVariantMap{};
  }
  void readerWithoutItsTextsLeadsHome() {
    QFETCH(QString, path);
    QFETCH(QVariantMap, args);
    env_->signIn();
    Frame f;
    QVERIFY(f.go(path, args));
    QVERIFY(qobject_cast<HandlerScreen *>(f.page()));
    // As with a missing parameter, the reader route ends with the dashboard as the only page.
    QTRY_COMPARE(f.history(), QStringList{QStringLiteral("/dashboard")});
  }

  // "/exit" ends a child process with status 0, and a preference written
  // just before is on disk.
  void exitKeepsPendingWrite() {
    // Starts this same executable with an environment naming ShellExitChild and the folder it must
    // write into.
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LORVENDA_TEST_CLASS"), QStringLiteral("ShellExitChild"));
    e.insert(QStringLiteral("LORVENDA_EXIT_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(e);
    // The child's error output is forwarded, so its failures show in this run's log.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // Thirty seconds, after which the test fails rather than hangs.
    QVERIFY2(child.waitForFinished(30000), "the child did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Read straight from disk, so only what the store wrote before the child ended counts.
    QFile f(dir.path() + QStringLiteral("/preferences.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
    QCOMPARE(stored.value(QStringLiteral("written_before_exit")).toString(), QStringLiteral("kept"));
  }
};

// The child of exitKeepsPendingWrite: signs in, writes a preference and goes
// to "/exit" in the same turn of the loop, then lets the loop end the process.
class ShellExitChild : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Does nothing except under exitKeepsPendingWrite. Started on its own, it skips.
  void run() {
    const QString dir = qEnvironmentVariable("LORVENDA_EXIT_CHILD_DIR");
    if (dir.isEmpty()) QSKIP("runs only as the child of TestAppModule::exitKeepsPendingWrite");
    // The service base is set before the frame is built.
    qputenv("LORVENDA_API_BASE", "http://127.0.0.1:9");
    auto &prefs = SharedPreferencesManager::instance();
    // Resets the singleton and opens it in the folder the parent will read.
    prefs.resetForTests();
    QCoro::waitFor(prefs.init(dir));
    prefs.setString(QStringLiteral("token"), QStringLiteral("t"));
    prefs.setString(QStringLiteral("user"), QStringLiteral("{}"));
    // The sign-in is flushed before the frame is built, so the guard allows "/exit" and only the
    // later write is still pending.
    QCoro::waitFor(prefs.flush());
    Frame f;
    // Runs once exec() has started the loop. The write and the push happen in the same callback,
    // so the write is still pending when the exit route runs.
    QTimer::singleShot(0, [&f, &prefs] {
      prefs.setString(QStringLiteral("written_before_exit"), QStringLiteral("kept"));
      f.router->push(QStringLiteral("/exit"));
    });
    // Returns once the exit route has ended the loop. Its code is the status the parent compares
    // with 0.
    const int code = QCoreApplication::exec();
    // Ends here, as main would: nothing after the loop may save for us.
    std::_Exit(code);
  }
};

// Both classes are registered in the same binary, which is what lets the child run from the
// parent's own executable.
LORVENDA_TEST(TestAppModule)
LORVENDA_TEST(ShellExitChild)
#include "test_app_module.moc"
