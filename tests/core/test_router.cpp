/*
 * Tests a router that matches paths against a nested route table, runs asynchronous guards before
 * landing, keeps a history stack and emits changed when it moves. Each test builds its own
 * Fixture, whose table mirrors the application's and whose constructor starts the router at
 * /welcome, so every test begins from the same one-entry history. Gate keeps a guard's coroutine
 * suspended until the test emits an answer, which lets tests start several navigations and release
 * them in a chosen order. Data-driven slots pair a _data function of rows with a test that reads
 * them through QFETCH.
 */
#include "common/test_registry.h"
#include "core/router.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace {
// Holds a guard's answer until the test releases it.
class Gate : public QObject {
  Q_OBJECT
public:
  // Emitting opened resumes every coroutine currently awaiting this gate through qCoro, handing
  // each the same answer.
  void open(bool allowed) { Q_EMIT opened(allowed); }
Q_SIGNALS:
  void opened(bool allowed);
};

// The guard's check suspends until the gate emits opened and returns that bool. The default
// redirect /login is why a gate that answers false lands on /login. The lambda keeps only the raw
// pointer, so the gate must still exist when the guard is awaited.
RouteGuard gateGuard(Gate *gate, const QString &redirect = QStringLiteral("/login")) {
  return {[gate]() -> QCoro::Task<bool> { co_return co_await qCoro(gate, &Gate::opened); }, redirect};
}

// A table shaped like the application's: a guarded shell with children,
// guarded readers, open entry screens, and a few rows only the tests need.
struct Fixture {
  // Guards read this when they run, not when they are built, so a test can change it after the
  // Fixture exists and before it navigates.
  bool signedIn = true;
  bool profileAllows = true;
  // Guard names in call order, used to prove that parent guards run before a child's own guards.
  QStringList guardCalls;
  // Two separate gates let two guarded navigations be pending at once and be answered in either
  // order.
  Gate slowGate;
  Gate otherGate;
  // Declared last, so it is built after the gates and destroyed before them, while any guard still
  // holding a gate pointer can reach it.
  Router router;

  Fixture() {
    const RouteGuard auth{[this]() -> QCoro::Task<bool> {
                            guardCalls << QStringLiteral("auth");
                            co_return signedIn;
                          },
                          QStringLiteral("/login")};
    // Redirects to /dashboard, a shell child, so a denial here runs the shell's auth guard again;
    // that is the third "auth" in the "own guard denies" row.
    const RouteGuard profileGuard{[this]() -> QCoro::Task<bool> {
                                    guardCalls << QStringLiteral("profile");
                                    co_return profileAllows;
                                  },
                                  QStringLiteral("/dashboard")};
    // The unreachable co_return turns the lambda into a coroutine, so the exception is stored in
    // the task and raised when the router awaits it, instead of when the guard is called.
    const RouteGuard throwing{[]() -> QCoro::Task<bool> {
                                throw std::runtime_error("guard broke");
                                co_return true;
                              },
                              QStringLiteral("/login")};
    // No test builds a screen, so a page factory that returns null is enough.
    auto page = [](const RouteContext &) -> QWidget * { return nullptr; };
    // Builds a Route with no children; any transition left unset stays empty so the router's
    // inheritance can be tested.
    auto r = [&](const char *path, QList<RouteGuard> guards = {},
                 std::optional<RouteTransition> t = std::nullopt) {
      return Route{QString::fromUtf8(path), page, guards, t, {}};
    };
    Route shell = r("/", {auth}, RouteTransition::Default);
    // "x/:a/b" has no leading slash and joins to "/x/:a/b", as in the "root and bare" join row.
    // Together with "/x/a/:b" it checks which literal segment decides a match.
    shell.children = {
        r("/handler", {}, RouteTransition::Default),
        r("/dashboard"),
        r("/news"),
        r("/document/:id"),
        r("/document/all/:params"),
        r("/tags/:id"),
        r("/tags/popular"),  // declared after the parameter route on purpose
        r("/categories"),
        r("/categories/:id"),
        r("/show-more/:staff/:id"),
        r("x/:a/b"),
        r("/x/a/:b"),
        r("/profile", {profileGuard}),
    };
    // /profile is left without a transition so it inherits the shell's Default. /handler already
    // has Default, so it is skipped and keeps its own value.
    for (Route &child : shell.children)
      if (!child.transition && child.path != QLatin1String("/profile")) child.transition = RouteTransition::LeftToRight;
    // loopA and loopB deny and redirect to each other, and /closed denies with an empty redirect.
    // Both let tests check that a denial with nowhere valid to go leaves the history as it was.
    router.setRoutes({
        shell,
        r("/txtViewer", {auth}),
        r("/txtViewer/sample", {auth}),
        r("/slow", {gateGuard(&slowGate)}),
        r("/other", {gateGuard(&otherGate)}),
        r("/throwing", {throwing}),
        r("/loopA", {RouteGuard{[]() -> QCoro::Task<bool> { co_return false; }, QStringLiteral("/loopB")}}),
        r("/loopB", {RouteGuard{[]() -> QCoro::Task<bool> { co_return false; }, QStringLiteral("/loopA")}}),
        r("/closed", {RouteGuard{[]() -> QCoro::Task<bool> { co_return false; }, QString()}}),
        r("/initialRoute", {}, RouteTransition::LeftToRight),
        r("/welcome", {}, RouteTransition::LeftToRight),
        r("/login", {}, RouteTransition::LeftToRight),
    });
    router.setInitialRoute(QStringLiteral("/welcome"));
    // waitFor runs the event loop until start completes, so each test sees history [/welcome]
    // before its own steps.
    QCoro::waitFor(router.start());
  }

  // A step is "op path". section(' ', 1) keeps everything after the first space, so a query stays
  // in the path. "clear" maps to pushAndRemoveAll, and pop is synchronous.
  void run(const QString &step) {
    const QString op = step.section(QLatin1Char(' '), 0, 0);
    const QString path = step.section(QLatin1Char(' '), 1);
    if (op == QLatin1String("push"))
      QCoro::waitFor(router.push(path));
    else if (op == QLatin1String("replace"))
      QCoro::waitFor(router.replace(path));
    else if (op == QLatin1String("clear"))
      QCoro::waitFor(router.pushAndRemoveAll(path));
    else if (op == QLatin1String("pop"))
      router.pop();
    else
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
  }
};

// A QMap iterates in key order, so rows list params alphabetically: staff=author and id=9 come out
// as "id=9", "staff=author".
QStringList paramList(const QMap<QString, QString> &params) {
  QStringList out;
  for (auto it = params.begin(); it != params.end(); ++it) out << it.key() + QLatin1Char('=') + it.value();
  return out;
}
}  // namespace

class TestRouter : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Rows expect slashes at both joints to collapse, a lone "/" to stay "/", and an empty parent to
  // give a top-level path with a leading slash.
  void joinsChildPaths_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("joined");
    QTest::newRow("root and slash") << "/" << "/dashboard" << "/dashboard";
    QTest::newRow("root and bare") << "/" << "dashboard" << "/dashboard";
    QTest::newRow("slashes on both sides") << "/a/" << "/b/" << "/a/b";
    QTest::newRow("root only") << "/" << "/" << "/";
    QTest::newRow("top level") << "" << "login" << "/login";
  }
  void joinsChildPaths() {
    QFETCH(QString, parent);
    QFETCH(QString, child);
    QFETCH(QString, joined);
    QCOMPARE(routing::joinPaths(parent, child), joined);
  }

  // An empty pattern means no match is expected, and an empty parent means a top-level route. Rows
  // expect a literal segment to beat a parameter whatever the declaration order. They expect each
  // segment to be percent-decoded once, after splitting, so %2F is data and never a separator, and
  // a malformed escape is kept as written.
  void matchesPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pattern");  // empty: no route
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("parent");
    const QString persian = QStringLiteral("۱-قرآن");
    // toPercentEncoding gives the UTF-8 percent form, so this row expects the router to decode it
    // back to the same Persian text.
    const QString encodedPersian = QString::fromLatin1(QUrl::toPercentEncoding(persian));
    QTest::newRow("literal child") << "/dashboard" << "/dashboard" << QStringList{} << "/";
    QTest::newRow("bare shell") << "/" << "/" << QStringList{} << "";
    QTest::newRow("top level") << "/login" << "/login" << QStringList{} << "";
    QTest::newRow("param") << "/document/12-abc" << "/document/:id" << QStringList{"id=12-abc"} << "/";
    QTest::newRow("longer literal route") << "/document/all/title:x" << "/document/all/:params"
                                          << QStringList{"params=title:x"} << "/";
    QTest::newRow("literal value in a param") << "/document/all" << "/document/:id" << QStringList{"id=all"} << "/";
    QTest::newRow("literal beats param declared first") << "/tags/popular" << "/tags/popular" << QStringList{} << "/";
    QTest::newRow("param beside a literal") << "/tags/7" << "/tags/:id" << QStringList{"id=7"} << "/";
    QTest::newRow("leftmost literal wins") << "/x/a/b" << "/x/a/:b" << QStringList{"b=b"} << "/";
    QTest::newRow("reader sample") << "/txtViewer/sample" << "/txtViewer/sample" << QStringList{} << "";
    QTest::newRow("reader") << "/txtViewer" << "/txtViewer" << QStringList{} << "";
    QTest::newRow("encoded slash decoded once") << "/document/a%2Fb" << "/document/:id" << QStringList{"id=a/b"} << "/";
    QTest::newRow("double encoding decoded once") << "/document/a%252Fb" << "/document/:id"
                                                  << QStringList{"id=a%2Fb"} << "/";
    QTest::newRow("broken escape kept") << "/document/%zz" << "/document/:id" << QStringList{"id=%zz"} << "/";
    QTest::newRow("persian") << "/categories/" + persian << "/categories/:id" << QStringList{"id=" + persian} << "/";
    QTest::newRow("persian encoded") << "/categories/" + encodedPersian << "/categories/:id"
                                     << QStringList{"id=" + persian} << "/";
    QTest::newRow("query and fragment ignored") << "/document/5?from=home#top" << "/document/:id"
                                                << QStringList{"id=5"} << "/";
    QTest::newRow("trailing slash") << "/dashboard/" << "/dashboard" << QStringList{} << "/";
    QTest::newRow("trailing slash before a param route") << "/categories/" << "/categories" << QStringList{} << "/";
    // A trailing slash leaves the parameter segment empty, and the row expects a match with no
    // entry for id at all instead of an empty value.
    QTest::newRow("missing param") << "/document/" << "/document/:id" << QStringList{} << "/";
    QTest::newRow("list route with a trailing slash") << "/document/all/" << "/document/all/:params" << QStringList{}
                                                      << "/";
    QTest::newRow("list route with an empty param") << "/document/all//" << "/document/all/:params" << QStringList{}
                                                    << "/";
    QTest::newRow("missing second param") << "/show-more/author/" << "/show-more/:staff/:id"
                                          << QStringList{"staff=author"} << "/";
    QTest::newRow("both params") << "/show-more/author/9" << "/show-more/:staff/:id"
                                 << QStringList{"id=9", "staff=author"} << "/";
    QTest::newRow("no route") << "/nowhere" << "" << QStringList{} << "";
    QTest::newRow("extra segment") << "/document/5/extra" << "" << QStringList{} << "";
    QTest::newRow("case matters") << "/Dashboard" << "" << QStringList{} << "";
    QTest::newRow("encoded slash is no separator") << "/document%2Fall/x" << "" << QStringList{} << "";
  }
  // m->path is compared with the input as given, query included, so matching must not rewrite the
  // stored path.
  void matchesPaths() {
    QFETCH(QString, path);
    QFETCH(QString, pattern);
    QFETCH(QStringList, params);
    QFETCH(QString, parent);
    Fixture f;
    const auto m = f.router.match(path);
    if (pattern.isEmpty()) {
      QVERIFY(!m);
      return;
    }
    QVERIFY(m);
    QCOMPARE(m->pattern, pattern);
    QCOMPARE(paramList(m->params), params);
    QCOMPARE(m->parentPattern, parent);
    QCOMPARE(m->path, path);
  }

  // Covers an explicit child value, a child taking the shell's value, and top-level routes with
  // and without their own transition.
  void childTransitions_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<RouteTransition>("transition");
    QTest::newRow("own") << "/dashboard" << RouteTransition::LeftToRight;
    QTest::newRow("own default") << "/handler" << RouteTransition::Default;
    QTest::newRow("inherited from the parent") << "/profile" << RouteTransition::Default;
    QTest::newRow("top level") << "/login" << RouteTransition::LeftToRight;
    QTest::newRow("none given") << "/txtViewer" << RouteTransition::Default;
  }
  void childTransitions() {
    QFETCH(QString, path);
    QFETCH(RouteTransition, transition);
    Fixture f;
    const auto m = f.router.match(path);
    QVERIFY(m);
    QCOMPARE(m->transition, transition);
  }

  // history is the expected stack after one push. A redirect lands instead of the target, while a
  // loop, an empty redirect or an unknown path leave only /welcome.
  void guards_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("history");
    const QString w = QStringLiteral("/welcome");
    QTest::newRow("guarded child, signed in") << "/dashboard" << true << true << QStringList{w, "/dashboard"};
    QTest::newRow("guarded child, signed out") << "/dashboard" << false << false << QStringList{w, "/login"};
    QTest::newRow("document signed out") << "/document/12-x" << false << false << QStringList{w, "/login"};
    QTest::newRow("document signed in") << "/document/12-x" << true << true << QStringList{w, "/document/12-x"};
    QTest::newRow("shell itself") << "/" << false << false << QStringList{w, "/login"};
    QTest::newRow("reader signed out") << "/txtViewer" << false << false << QStringList{w, "/login"};
    QTest::newRow("unguarded signed out") << "/login" << false << true << QStringList{w, "/login"};
    QTest::newRow("throwing guard denies") << "/throwing" << true << false << QStringList{w, "/login"};
    QTest::newRow("redirect loop stays") << "/loopA" << true << false << QStringList{w};
    QTest::newRow("denied without redirect stays") << "/closed" << true << false << QStringList{w};
    QTest::newRow("no route stays") << "/nowhere" << true << false << QStringList{w};
  }
  void guards() {
    QFETCH(QString, path);
    QFETCH(bool, signedIn);
    QFETCH(bool, result);
    QFETCH(QStringList, history);
    Fixture f;
    f.signedIn = signedIn;
    // The args {k: 1} are meant for /dashboard etc.; the check below expects them to be dropped
    // whenever a redirect lands instead.
    QCOMPARE(QCoro::waitFor(f.router.push(path, {{QStringLiteral("k"), 1}})), result);
    QCOMPARE(f.router.history(), history);
    QCOMPARE(f.router.currentPath(), history.last());
    // The arguments belong to the page asked for, not to a redirect.
    QCOMPARE(f.router.current()->args.isEmpty(), !result || history.size() == 1);
  }

  // The parent's auth guard always runs first. When it denies, the router goes to /login without
  // asking the child's profile guard.
  void childRunsParentGuardsFirst_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("profileAllows");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("landed");
    QTest::newRow("both allow") << true << true << QStringList{"auth", "profile"} << "/profile";
    QTest::newRow("own guard denies") << true << false << QStringList{"auth", "profile", "auth"} << "/dashboard";
    QTest::newRow("parent denies, own not asked") << false << true << QStringList{"auth"} << "/login";
  }
  void childRunsParentGuardsFirst() {
    QFETCH(bool, signedIn);
    QFETCH(bool, profileAllows);
    QFETCH(QStringList, calls);
    QFETCH(QString, landed);
    Fixture f;
    f.signedIn = signedIn;
    f.profileAllows = profileAllows;
    // Cleared so only the calls made by this push are compared.
    f.guardCalls.clear();
    QCoro::waitFor(f.router.push(QStringLiteral("/profile")));
    QCOMPARE(f.guardCalls, calls);
    QCOMPARE(f.router.currentPath(), landed);
  }

  // changes is the expected number of changed signals. A pop with one page left emits none,
  // pushAndRemoveAll emits one, and pushing the same path twice adds two entries.
  void history_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<int>("changes");
    const QString w = QStringLiteral("/welcome");
    QTest::newRow("push") << QStringList{"push /dashboard"} << QStringList{w, "/dashboard"} << 1;
    QTest::newRow("push twice") << QStringList{"push /dashboard", "push /document/5"}
                                << QStringList{w, "/dashboard", "/document/5"} << 2;
    QTest::newRow("same path twice") << QStringList{"push /news", "push /news"} << QStringList{w, "/news", "/news"} << 2;
    QTest::newRow("pop") << QStringList{"push /dashboard", "pop"} << QStringList{w} << 2;
    QTest::newRow("pop keeps the last page") << QStringList{"pop"} << QStringList{w} << 0;
    QTest::newRow("replace") << QStringList{"push /dashboard", "replace /news"} << QStringList{w, "/news"} << 2;
    QTest::newRow("push and remove all") << QStringList{"push /dashboard", "push /document/5", "clear /handler"}
                                         << QStringList{"/handler"} << 3;
    QTest::newRow("back to the page before") << QStringList{"push /dashboard", "push /document/5", "pop", "replace /dashboard"}
                                             << QStringList{w, "/dashboard"} << 4;
    QTest::newRow("query kept in the history") << QStringList{"push /document/5?tab=2"}
                                               << QStringList{w, "/document/5?tab=2"} << 1;
    QTest::newRow("unknown path changes nothing") << QStringList{"push /nowhere"} << QStringList{w} << 0;
  }
  void history() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, history);
    QFETCH(int, changes);
    Fixture f;
    // The spy is connected after the Fixture has started, so the move to /welcome is not counted.
    QSignalSpy spy(&f.router, &Router::changed);
    for (const QString &s : steps) f.run(s);
    QCOMPARE(f.router.history(), history);
    QCOMPARE(spy.count(), changes);
  }

  void redirectedNavigationChangesOnce() {
    Fixture f;
    f.signedIn = false;
    QSignalSpy spy(&f.router, &Router::changed);
    // The denied replace lands on /login in place of /welcome. The redirect must not emit a second
    // change on top of the first.
    QCoro::waitFor(f.router.replace(QStringLiteral("/document/5")));
    QCOMPARE(f.router.history(), QStringList{QStringLiteral("/login")});
    QCOMPARE(spy.count(), 1);
  }

  void contextCarriesParamsAndArguments() {
    Fixture f;
    const QVariantMap args{{QStringLiteral("bookId"), QStringLiteral("12")}, {QStringLiteral("data"), QVariantMap{}}};
    QVERIFY(QCoro::waitFor(f.router.push(QStringLiteral("/show-more/author/9?x=1"), args)));
    const RouteContext ctx = f.router.current()->context();
    QCOMPARE(ctx.path, QStringLiteral("/show-more/author/9?x=1"));
    QCOMPARE(ctx.pattern, QStringLiteral("/show-more/:staff/:id"));
    QCOMPARE(ctx.param(QStringLiteral("staff")), QStringLiteral("author"));
    QCOMPARE(ctx.param(QStringLiteral("id")), QStringLiteral("9"));
    QCOMPARE(ctx.args, args);
    // Serials are compared to show the pushed entry is distinct from the initial /welcome entry.
    QVERIFY(f.router.current()->serial != f.router.stack().first().serial);
  }

  // Last one wins: a navigation started while another awaits its guard
  // supersedes it, whichever guard answers first.
  void laterNavigationSupersedesPendingOne_data() {
    QTest::addColumn<bool>("openSlowFirst");
    QTest::newRow("earlier guard answers first") << true;
    QTest::newRow("later guard answers first") << false;
  }
  // Both pushes return tasks that are not awaited yet, so both stay suspended in their guards and
  // the history is unchanged until a gate opens. In either order the earlier push resolves false
  // and only one change is emitted.
  void laterNavigationSupersedesPendingOne() {
    QFETCH(bool, openSlowFirst);
    Fixture f;
    QSignalSpy spy(&f.router, &Router::changed);
    auto slow = f.router.push(QStringLiteral("/slow"));
    auto other = f.router.push(QStringLiteral("/other"));
    QCOMPARE(f.router.currentPath(), QStringLiteral("/welcome"));
    if (openSlowFirst) {
      f.slowGate.open(true);
      f.otherGate.open(true);
    } else {
      f.otherGate.open(true);
      f.slowGate.open(true);
    }
    QCOMPARE(QCoro::waitFor(slow), false);
    QCOMPARE(QCoro::waitFor(other), true);
    QCOMPARE(f.router.history(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/other")}));
    QCOMPARE(spy.count(), 1);
  }

  // /login has no guard, so its push completes inside waitFor and must cancel the still-pending
  // /slow navigation.
  void unguardedNavigationSupersedesPendingOne() {
    Fixture f;
    auto slow = f.router.push(QStringLiteral("/slow"));
    QVERIFY(QCoro::waitFor(f.router.push(QStringLiteral("/login"))));  // lands at once
    f.slowGate.open(true);
    QCOMPARE(QCoro::waitFor(slow), false);
    QCOMPARE(f.router.history(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/login")}));
  }

  // The expected result is that pop works on the stack at once while the pending /slow push still
  // lands on top afterwards.
  void popDoesNotCancelPendingNavigation() {
    Fixture f;
    QCoro::waitFor(f.router.push(QStringLiteral("/dashboard")));
    auto slow = f.router.push(QStringLiteral("/slow"));
    f.router.pop();
    QCOMPARE(f.router.history(), QStringList{QStringLiteral("/welcome")});
    f.slowGate.open(true);
    QVERIFY(QCoro::waitFor(slow));
    QCOMPARE(f.router.history(), (QStringList{QStringLiteral("/welcome"), QStringLiteral("/slow")}));
  }

  void discardedTaskStillNavigates_data() {
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("landed");
    QTest::newRow("guard allows") << true << "/slow";
    QTest::newRow("guard denies") << false << "/login";
  }
  // The returned task is dropped at once. The 10 ms timer answers from the event loop that
  // QTRY_COMPARE spins, after push has returned.
  void discardedTaskStillNavigates() {
    QFETCH(bool, allowed);
    QFETCH(QString, landed);
    Fixture f;
    // Fire and forget, with a path that is gone before the guard answers.
    f.router.push(QString(QStringLiteral("/sl")) + QStringLiteral("ow"), {{QStringLiteral("a"), QString(64, 'x')}});
    QCOMPARE(f.router.currentPath(), QStringLiteral("/welcome"));
    QTimer::singleShot(10, &f.slowGate, [&f, allowed] { f.slowGate.open(allowed); });
    QTRY_COMPARE(f.router.currentPath(), landed);
  }

  // QPointer nulls itself when the router is deleted. The pending task must still finish, and
  // return false, once the gate answers after the router is gone.
  void routerGoneWhileGuardPends() {
    Gate gate;
    QPointer<Router> router = new Router;
    QCOMPARE(Router::instance(), router.data());
    router->setRoutes({Route{QStringLiteral("/slow"), {}, {gateGuard(&gate)}, {}, {}}});
    auto task = router->push(QStringLiteral("/slow"));
    delete router;
    QCOMPARE(Router::instance(), nullptr);
    gate.open(true);
    QCOMPARE(QCoro::waitFor(task), false);
  }

  // The new table has /slow without guards, yet the push started under the old table still waits
  // on the old gate and then lands.
  void replacingTheTableKeepsPendingGuardAlive() {
    Fixture f;
    auto slow = f.router.push(QStringLiteral("/slow"));
    f.router.setRoutes({Route{QStringLiteral("/slow"), {}, {}, {}, {}}});
    f.slowGate.open(true);
    QVERIFY(QCoro::waitFor(slow));
    QCOMPARE(f.router.currentPath(), QStringLiteral("/slow"));
  }
};

LORVENDA_TEST(TestRouter)
#include "test_router.moc"
