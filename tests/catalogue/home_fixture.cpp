/*
 * A Frame builds the app's injector, routes and RouterView from the default screen factories,
 * except that the main view becomes a BareShell. Pages routed under the shell therefore appear in
 * a plain outlet with no shell parts around them. go and push wait for the router's navigation
 * task to finish. page prefers the outlet's child over the top-level page, and waitForBody and
 * touchDrag build on it.
 */
#include "catalogue/home_fixture.h"

#include "routing/app_module.h"
#include "routing/screen_factories.h"
#include "screens/dashboard/dashboard_screen.h"

#include <QCoro/QCoroTask>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace hometest {
namespace {
// The shell's place: only the outlet the child pages show in.
class BareShell final : public QWidget {
public:
  BareShell() {
    setObjectName(QStringLiteral("bareShell"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The outlet is the shell's only content, and the child routes render into it.
    box->addWidget(new RouterOutlet(this));
  }
};

using pointer::inWindow;

QPointingDevice *touchScreen() {
  // The device is created once, on the first call, and every later drag reuses it.
  static QPointingDevice *device = QTest::createTouchDevice();
  return device;
}
}  // namespace

Frame::Frame(QSize size) : injector(std::make_unique<Injector>()), router(std::make_unique<Router>()) {
  ScreenFactories f = ScreenFactories::defaults();
  f.mainView = [] { return static_cast<QWidget *>(new BareShell); };
  const AppModule module(std::move(f));
  module.binds(*injector);
  router->setRoutes(module.routes());
  // The view receives a raw pointer to the router, which the frame owns.
  view = std::make_unique<RouterView>(router.get());
  view->resize(size);
  view->show();
}

Frame::~Frame() {
  // The view goes first because it holds that raw router pointer, and the router goes before the
  // injector.
  view.reset();
  router.reset();
  injector.reset();
}

// go drops the whole history before navigating, whereas push adds to it.
bool Frame::go(const QString &path) { return QCoro::waitFor(router->pushAndRemoveAll(path)); }

bool Frame::push(const QString &path) { return QCoro::waitFor(router->push(path)); }

QWidget *Frame::page() const {
  if (QWidget *child = view->currentChild()) return child;
  return view->currentPage();
}

DashboardScreen *Frame::home() const { return qobject_cast<DashboardScreen *>(page()); }

// This returns false if the home body has not reached the wanted state within timeoutMs.
bool waitForBody(const Frame &frame, const char *state, int timeoutMs) {
  return QTest::qWaitFor(
      [&] {
        DashboardScreen *home = frame.home();
        return home && home->body() && home->body()->property("state").toString() == QLatin1String(state);
      },
      timeoutMs);
}

// Moves land at start + delta·i/steps; for example, delta (0,100) over 4 steps gives y offsets of
// 25, 50, 75 and 100, each 8 ms apart.
void touchDrag(QWidget *w, QPoint from, QPoint delta, int steps) {
  QWindow *win = w->window()->windowHandle();
  const QPoint start = inWindow(w, from);
  QTest::touchEvent(win, touchScreen()).press(0, start, win);
  for (int i = 1; i <= steps; ++i) {
    QTest::qWait(8);
    QTest::touchEvent(win, touchScreen()).move(0, start + delta * i / steps, win);
  }
  QTest::qWait(120);
  // The release, after a 120 ms pause, lands on the same point as the last move.
  QTest::touchEvent(win, touchScreen()).release(0, start + delta, win);
}

}  // namespace hometest
