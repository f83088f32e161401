#pragma once
// The application root and the start-up that comes before it.
#include "routing/screen_factories.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class AppScope;
class Injector;
class QStackedLayout;
class Router;
class RouterView;

// The root view: the route module's injector and router, the view that
// draws the router, and the application-wide state holders.
class MyApp final : public QWidget {
  Q_OBJECT
public:
  static constexpr const char *initialRoute = "/initialRoute";

  explicit MyApp(ScreenFactories factories = ScreenFactories::defaults(), QWidget *parent = nullptr);
  ~MyApp() override;

  // The application-wide state holders, in their fixed order, each made on
  // its first look-up. Registers once per process.
  static void provideStateHolders(AppScope &scope);

  [[nodiscard]] Router *router() const { return router_; }
  [[nodiscard]] Injector *injector() const { return injector_.get(); }
  [[nodiscard]] RouterView *view() const { return view_; }

private:
  void applyTheme_();
  std::unique_ptr<Injector> injector_;
  Router *router_ = nullptr;
  RouterView *view_ = nullptr;
};

// The top-level window: titled and sized before anything else, then the
// start-up steps, then the root (or a clear message when a step fails).
class AppWindow final : public QWidget {
  Q_OBJECT
public:
  static constexpr const char *title = "Lorvenda 7.0";
  static constexpr const char *applicationName = "Lorvenda";
  static constexpr int minimumWidth = 1280;
  static constexpr int minimumHeight = 720;

  explicit AppWindow(QWidget *parent = nullptr);

  // Before the application object exists: private file modes for all the
  // application writes, and what the embedded web view needs.
  static void prepareProcess();
  // The application's name and version, for the desktop and the system's
  // dialogs. The window title stays as it is: only the name is set, as a
  // display name of its own would be appended to every window title.
  static void configureApplication();
  // Sizes the window and starts the steps of start(), which show it with its
  // first screen; what main does once the application exists.
  void launch();

  // Opens the book database while it loads the preferences, the translations,
  // the first screen's fonts and the theme and shows the root. A failing step
  // shows its message instead (the root goes when the database fails).
  QCoro::Task<void> start();
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] QString failure() const { return failure_; }
  [[nodiscard]] MyApp *root() const { return root_; }

  // Shows why the application cannot start; closing the window then ends it
  // with a non-zero status.
  void showFailure(const QString &message);

  // Runs `work` on the loop once the window's first frame is out (or, for a
  // window that is never drawn, a little later): start-up work that the
  // first screen does not need.
  void afterFirstFrame(std::function<void()> work);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  static constexpr int kShowAtLatestMs = 250;
  static constexpr int kAfterFirstFrameAtLatestMs = 2000;
  void runAfterFirstFrame_();
  std::vector<std::function<void()>> afterFirstFrame_;
  bool firstFramePainted_ = false;
  bool firstFrameDone_ = false;
  QStackedLayout *stack_;
  QPointer<MyApp> root_;
  bool failed_ = false;
  QString failure_;
};
