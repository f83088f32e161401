#pragma once
// What the reader benchmarks share: the process and its data folder, the
// median and the waits, the app's route table in a 1280 x 800 window, and the
// tap on a book's read or sample button up to its first drawn page.
#include "core/fonts.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/file_downloader.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline bool waitUntil(const std::function<bool()> &done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

inline double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }
inline double ms(const QElapsedTimer &t) { return ms(t.nsecsElapsed()); }

// Before the application: offscreen, and no keyring to wait for.
inline void prepareProcess() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
}

// After the application: the data and temporary folders inside `dir`, the
// preferences there, the fonts and the light theme. The data folder.
inline QString useFolder(QApplication &app, const QTemporaryDir &dir) {
  QStandardPaths::setTestModeEnabled(true);
  const QString dataDir = dir.filePath(QStringLiteral("data"));
  QDir().mkpath(dataDir);
  QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
  qputenv("LORVENDA_DATA_DIR", dataDir.toUtf8());
  qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
  fonts::registerAll();
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(dataDir));
  Localization::instance().init();
  return dataDir;
}

// A signed-in account: the token and the user record (JSON).
inline void signIn(const QString &token, const QString &user) {
  auto &prefs = SharedPreferencesManager::instance();
  prefs.setString(QStringLiteral("token"), token);
  prefs.setString(QStringLiteral("user"), user);
}

// The app's route table shown in a 1280 x 800 window, route animations off.
class RoutedWindow {
public:
  explicit RoutedWindow(ScreenFactories factories = ScreenFactories::defaults()) : module_(std::move(factories)) {
    RouterView::setAnimationsEnabled(false);
    module_.binds(injector_);
    router.setRoutes(module_.routes());
    window.resize(1280, 800);
    view = new RouterView(&router, &window);
    view->resize(window.size());
    window.show();
  }

private:
  Injector injector_;
  const AppModule module_;

public:
  Router router;
  QWidget window;
  RouterView *view = nullptr;
};

// Milliseconds from the tap on the read (or, with `sample`, the sample)
// button of `document` to the first drawn page of the `Screen` it opens;
// negative when none opened. The book store's writes end before it returns.
template <class Screen>
double tapToFirstPage(RoutedWindow &app, BookDatabase *shared, const QVariantMap &document, bool sample) {
  auto *downloader = DynamicFileDownloader::forDocument(document, sample, new QWidget, false, &app.window);
  downloader->resize(120, 40);
  downloader->show();
  QCoreApplication::processEvents();
  QElapsedTimer t;
  t.start();
  QMetaObject::invokeMethod(downloader, [downloader] { downloader->downloadOrOpenFile(); }, Qt::DirectConnection);
  const bool shown = waitUntil([&] {
    auto *screen = qobject_cast<Screen *>(app.view->currentPage());
    return screen && screen->isPageShown();
  });
  if (!shown) return -1;
  app.window.repaint();
  const double took = ms(t);
  shared->drain();
  delete downloader;
  QCoreApplication::processEvents();
  return took;
}

}  // namespace bench
