#pragma once
// What the shell's tests share: a preference store in a temporary folder,
// the local test store as the service, sign-in states, screen factories
// that record what the route table handed them, and a router frame built
// from the real route table.
#include "common/test_env.h"
#include "core/injector.h"
#include "core/router.h"
#include "core/router_view.h"
#include "local_store.h"
#include "routing/app_module.h"
#include "routing/screen_factories.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace shelltest {

// Points the process at a fresh preference store and at the local store.
using Environment = testenv::Environment;

// A page made by a recording factory: which screen, with what.
class RecordedScreen final : public QLabel {
  Q_OBJECT
public:
  RecordedScreen(const QString &screen, const QVariantMap &args);
  QString screen;
  QVariantMap args;
};

// Every factory records; the shell is a plain frame with an outlet.
ScreenFactories recordingFactories();
// The shell frame of recordingFactories().
class RecordedShell final : public QWidget {
  Q_OBJECT
public:
  RecordedShell();
};

// Injector, router and view over the real route table.
struct Frame {
  explicit Frame(ScreenFactories factories = recordingFactories());
  ~Frame();
  bool go(const QString &path, const QVariantMap &args = {});
  bool pushPath(const QString &path, const QVariantMap &args = {});
  // The page on screen: the child in the shell's outlet, else the top page.
  [[nodiscard]] QWidget *page() const;
  [[nodiscard]] QStringList history() const { return router->history(); }

  std::unique_ptr<Injector> injector;
  std::unique_ptr<Router> router;
  std::unique_ptr<RouterView> view;
};

}  // namespace shelltest
