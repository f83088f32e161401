/*
 * Drives a Router through push, pushAndRemoveAll and pop, and checks how a RouterView turns its
 * history into widgets. A parent route's page, the Shell, is built once and kept while child
 * routes change inside its RouterOutlet. Pages that are left behind are deleted later, which is
 * why those checks poll with QTRY. Only a few entries deep in the history keep live pages. Each
 * test makes its own Fixture and view, and init turns slide animations off so page changes land at
 * once; the last test turns them back on to watch a slide.
 */
#include "common/test_registry.h"
#include "core/router.h"
#include "core/router_view.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Builder for every leaf route: the label shows the concrete path and is named after the route
// pattern, so tests can tell the matched route ("/document/:id") from the path ("/document/5").
QWidget *label(const RouteContext &ctx) {
  auto *l = new QLabel(ctx.path);
  l->setObjectName(ctx.pattern);
  return l;
}

// A shell whose layout can be rebuilt, as a responsive screen does when its
// width crosses a breakpoint.
class Shell : public QWidget {
public:
  Shell() {
    setObjectName(QStringLiteral("shell"));
    // The outer layout belongs to the shell; each rebuild adds a fresh frame to it.
    new QVBoxLayout(this);
    rebuild();
  }
  // Deletes the old frame and its outlet, then makes a new frame and outlet. On the first call
  // frame is still null, so the delete does nothing.
  void rebuild() {
    delete frame;
    frame = new QWidget(this);
    auto *col = new QVBoxLayout(frame);
    outlet = new RouterOutlet(frame);
    col->addWidget(outlet);
    layout()->addWidget(frame);
  }
  // QPointer members read null once their widget is deleted; tests reach the current outlet
  // through them.
  QPointer<QWidget> frame;
  QPointer<RouterOutlet> outlet;
};

// Route table shared by the tests. "/" is a shell whose children render inside its outlet,
// "/login" is a top-level page outside the shell, and "/exit" has a builder that returns no
// widget. shellsBuilt counts shell builds so tests can prove the shell was reused.
struct Fixture {
  Router router;
  int shellsBuilt = 0;
  Fixture() {
    Route shell{QStringLiteral("/"), [this](const RouteContext &) -> QWidget * {
                  ++shellsBuilt;
                  return new Shell;
                }, {}, RouteTransition::Default, {}};
    // Children slide LeftToRight; the shell itself uses the default transition.
    for (const char *child : {"/dashboard", "/news", "/document/:id", "/handler"})
      shell.children.push_back(Route{QString::fromLatin1(child), label, {}, RouteTransition::LeftToRight, {}});
    router.setRoutes({shell, Route{QStringLiteral("/login"), label, {}, RouteTransition::LeftToRight, {}},
                      Route{QStringLiteral("/exit"), [](const RouteContext &) -> QWidget * { return nullptr; }, {}, {}, {}}});
  }
  // Runs a navigation to completion by blocking on the coroutine with QCoro::waitFor. "clear" maps
  // to pushAndRemoveAll, which replaces the whole history; any op other than "push" and "clear"
  // does nothing.
  void go(const char *op, const char *path) {
    const QString p = QString::fromLatin1(path);
    if (qstrcmp(op, "push") == 0) QCoro::waitFor(router.push(p));
    if (qstrcmp(op, "clear") == 0) QCoro::waitFor(router.pushAndRemoveAll(p));
  }
};
}  // namespace

class TestRouterView : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The animation switch is static, so cleanup restores it after every test, including
  // slidesInFromTheLeft, which turns it on.
  void init() { RouterView::setAnimationsEnabled(false); }
  void cleanup() { RouterView::setAnimationsEnabled(true); }

  void childChangeKeepsParentAndPopDeletesPage() {
    Fixture f;
    RouterView view(&f.router);
    view.resize(400, 300);
    view.show();
    f.go("clear", "/dashboard");
    // currentPage is the top-level page (the shell), and currentChild is the leaf inside its
    // outlet.
    auto *shell = static_cast<Shell *>(view.currentPage());
    QCOMPARE(shell->objectName(), QStringLiteral("shell"));
    QPointer<QWidget> dashboard = view.currentChild();
    QCOMPARE(dashboard->objectName(), QStringLiteral("/dashboard"));
    QCOMPARE(dashboard->parentWidget(), shell->outlet.data());

    f.go("push", "/document/5");
    QCOMPARE(view.currentPage(), shell);
    QPointer<QWidget> document = view.currentChild();
    QCOMPARE(document->objectName(), QStringLiteral("/document/:id"));
    QVERIFY(document->isVisible());
    QVERIFY(dashboard && !dashboard->isVisible());  // alive below

    f.router.pop();
    QCOMPARE(view.currentPage(), shell);
    QCOMPARE(view.currentChild(), dashboard.data());
    QVERIFY(dashboard->isVisible());
    // The popped page is deleted later, not at once, so this check polls instead of testing once.
    QTRY_VERIFY(document.isNull());
    QCOMPARE(f.shellsBuilt, 1);

    // Replacing everything with another child keeps the shell too.
    f.go("clear", "/handler");
    QCOMPARE(view.currentPage(), shell);
    // pushAndRemoveAll drops the dashboard's entry, so its page goes too, while the shell stays
    // because the new path is still one of its children.
    QTRY_VERIFY(dashboard.isNull());
    QCOMPARE(f.shellsBuilt, 1);
  }

  void leavingTheShellDeletesIt() {
    Fixture f;
    RouterView view(&f.router);
    f.go("clear", "/dashboard");
    QPointer<QWidget> shell = view.currentPage();
    QPointer<QWidget> dashboard = view.currentChild();
    f.go("push", "/login");
    QCOMPARE(view.currentPage()->objectName(), QStringLiteral("/login"));
    QVERIFY(shell && dashboard);  // below the login page
    f.router.pop();
    QCOMPARE(view.currentPage(), shell.data());
    QCOMPARE(view.currentChild(), dashboard.data());
    // Clearing to a page outside the shell removes the shell's entry; its child goes with it, and
    // currentChild becomes null.
    f.go("clear", "/login");
    QTRY_VERIFY(shell.isNull());
    QVERIFY(dashboard.isNull());
    QCOMPARE(view.currentChild(), nullptr);
  }

  // After rebuild the old outlet is gone. The view must place the visible child (news) in the new
  // outlet and keep the hidden dashboard alive, so that pop can show the dashboard there.
  void rebuiltOutletGetsTheChildBack() {
    Fixture f;
    RouterView view(&f.router);
    view.resize(400, 300);
    view.show();
    f.go("clear", "/dashboard");
    f.go("push", "/news");
    auto *shell = static_cast<Shell *>(view.currentPage());
    QPointer<QWidget> news = view.currentChild();
    QPointer<QWidget> dashboard = shell->outlet->findChild<QWidget *>(QStringLiteral("/dashboard"));
    QVERIFY(dashboard);
    shell->rebuild();
    // Polled, since the move to the new outlet may happen only after rebuild returns.
    QTRY_VERIFY(news && news->parentWidget() == shell->outlet.data());
    QVERIFY(news->isVisible());
    QVERIFY(dashboard);  // parked, not lost
    f.router.pop();
    QCOMPARE(view.currentChild(), dashboard.data());
    QCOMPARE(dashboard->parentWidget(), shell->outlet.data());
  }

  // A long walk keeps the pages of the last few entries only: the others
  // are built again from their entries when a step back reaches them.
  void pagesDeepInTheHistoryAreBuiltAgain() {
    Fixture f;
    RouterView view(&f.router);
    view.resize(400, 300);
    view.show();
    f.go("clear", "/dashboard");
    QPointer<QWidget> first = view.currentChild();
    // Twelve pushes leave 13 entries under the shell: /dashboard, then /document/1 to
    // /document/12.
    for (int i = 1; i <= 12; ++i) QCoro::waitFor(f.router.push(QStringLiteral("/document/%1").arg(i)));
    auto *shell = static_cast<Shell *>(view.currentPage());
    // The oldest child page is destroyed, not merely hidden.
    QTRY_VERIFY(first.isNull());
    // No more than three label pages stay alive under the shell.
    QTRY_VERIFY(shell->findChildren<QLabel *>().size() <= 3);
    // The page just below is kept: a step back shows that same page.
    QPointer<QWidget> below;
    for (QLabel *l : shell->findChildren<QLabel *>())
      if (l->text() == QStringLiteral("/document/11")) below = l;
    QVERIFY(below);
    // Popping from 12 down to 1 must rebuild each dropped page from its entry and show the right
    // path each time; only entry 11 must be the kept object itself.
    for (int i = 12; i >= 1; --i) {
      if (i == 11) QCOMPARE(view.currentChild(), below.data());
      auto *shown = qobject_cast<QLabel *>(view.currentChild());
      QVERIFY(shown && shown->isVisible());
      QCOMPARE(shown->text(), QStringLiteral("/document/%1").arg(i));
      f.router.pop();
    }
    auto *home = qobject_cast<QLabel *>(view.currentChild());
    QVERIFY(home && home->isVisible());
    QCOMPARE(home->text(), QStringLiteral("/dashboard"));
    // Rebuilding children never rebuilds the shell, and after the 12 pops the history holds only
    // the dashboard entry.
    QCOMPARE(f.shellsBuilt, 1);
    QCOMPARE(f.router.history().size(), 1);
  }

  // A builder that returns null still leaves some page in the view, and the router still moves to
  // that path.
  void builderWithoutPageShowsBlank() {
    Fixture f;
    RouterView view(&f.router);
    f.go("clear", "/exit");
    QVERIFY(view.currentPage());
    QCOMPARE(f.router.currentPath(), QStringLiteral("/exit"));
  }

  // Pushing /login twice gives two distinct pages. The second, using LeftToRight, starts left of
  // the view at a negative x and slides to (0,0). The first stays visible under it and is hidden
  // once the slide ends.
  void slidesInFromTheLeft() {
    RouterView::setAnimationsEnabled(true);
    Fixture f;
    RouterView view(&f.router);
    view.resize(400, 300);
    view.show();
    f.go("clear", "/login");
    QPointer<QWidget> first = view.currentPage();
    f.go("push", "/login");
    QWidget *second = view.currentPage();
    QVERIFY(view.isSliding());
    QVERIFY(second->x() < 0);
    QVERIFY(first->isVisible());  // under the sliding page
    QTRY_VERIFY(!view.isSliding());
    QCOMPARE(second->pos(), QPoint(0, 0));
    QVERIFY(!first->isVisible());
  }
};

LORVENDA_TEST(TestRouterView)
#include "test_router_view.moc"
