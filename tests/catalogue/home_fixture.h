#pragma once
// What the home page's tests share: a router frame over the real route
// table whose shell is a bare outlet and whose "/dashboard" is the real home
// page, and pointer gestures sent through the window as a user makes them.
#include "core/injector.h"
#include "core/router.h"
#include "core/router_view.h"
#include "common/pointer.h"

#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <memory>

class DashboardScreen;
class QWidget;

namespace hometest {

struct Frame {
  // A window of the given size; the route table of the application.
  explicit Frame(QSize size = QSize(1280, 800));
  ~Frame();
  bool go(const QString &path);
  bool push(const QString &path);
  // The page in the shell's outlet.
  [[nodiscard]] QWidget *page() const;
  [[nodiscard]] DashboardScreen *home() const;

  std::unique_ptr<Injector> injector;
  std::unique_ptr<Router> router;
  std::unique_ptr<RouterView> view;
};

using pointer::drag;
// The same with a finger.
void touchDrag(QWidget *w, QPoint from, QPoint delta, int steps = 6);
using pointer::click;

// Waits until the home page on screen has drawn the state named
// ("loading", "success", "error").
bool waitForBody(const Frame &frame, const char *state, int timeoutMs = 10000);

}  // namespace hometest
