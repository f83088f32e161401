// The text sample: from the tap on the sample button, its archive already
// stored, to the first drawn page of its first opening (unzip, import under
// the sample key, the route, the viewer's reads and layout).
#include "core/fonts.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/router_view.h"
#include "routing/app_module.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/file_downloader.h"

#ifdef LORVENDA_HAS_STORE
#include "book_generator.h"
#include "local_store.h"
#endif

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const QString kId = QStringLiteral("2004");

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool waitUntil(const std::function<bool()> &done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

double ms(const QElapsedTimer &t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

QVariantMap documentMap() {
  return {{QStringLiteral("id"), kId},
          {QStringLiteral("web_id"), kId + QStringLiteral("-bench-sample")},
          {QStringLiteral("title"), QStringLiteral("نمونهٔ آزمایشی")},
          {QStringLiteral("file_type"), 1}};
}
}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
#ifndef LORVENDA_HAS_STORE
  std::printf("bench_sample_text: built without the book generator; nothing measured\n");
  return 0;
#else
  QTemporaryDir dir;
  const QString dataDir = dir.filePath(QStringLiteral("data"));
  QDir().mkpath(dataDir);
  qputenv("LORVENDA_DATA_DIR", dataDir.toUtf8());
  qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
  QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
  fonts::registerAll();
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(dataDir));
  Localization::instance().init();
  auto &prefs = SharedPreferencesManager::instance();
  prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  prefs.setString(QStringLiteral("user"), QStringLiteral("{\"id\":1,\"name\":\"bench\"}"));

  // The archive the test store serves for a text sample.
  bookgen::TextBookOptions o;
  o.bookKey = kId;
  o.pages = 12;
  o.pageChars = 700;
  o.pagesPerChapter = 4;
  o.firstPage = 5;
  o.treeDepth = 3;
  const QByteArray archive = bookgen::textBookArchive(o);
  const QString archivePath = QDir(dataDir).filePath(kId + QStringLiteral(".zip000000"));

  RouterView::setAnimationsEnabled(false);
  Injector injector;
  const AppModule module(ScreenFactories::defaults());
  module.binds(injector);
  Router router;
  router.setRoutes(module.routes());
  QWidget window;
  window.resize(1280, 800);
  auto *view = new RouterView(&router, &window);
  view->resize(window.size());
  window.show();
  BookDatabase *shared = QCoro::waitFor(BookDatabase::getInstance());
  std::vector<double> firstOpen;
  for (int i = 0; i < 7; ++i) {
    QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/")));
    QCoro::waitFor(shared->flushDatabase());
    shared->drain();
    QFile f(archivePath);
    if (!f.open(QIODevice::WriteOnly) || f.write(archive) != archive.size()) {
      std::fprintf(stderr, "bench_sample_text: the archive cannot be stored\n");
      return 1;
    }
    f.close();
    auto *downloader = DynamicFileDownloader::forDocument(documentMap(), true, new QWidget, false, &window);
    downloader->resize(120, 40);
    downloader->show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QMetaObject::invokeMethod(downloader, [downloader] { downloader->downloadOrOpenFile(); }, Qt::DirectConnection);
    const bool shown = waitUntil([&] {
      auto *sample = qobject_cast<SampleTextScreen *>(view->currentPage());
      return sample && sample->isPageShown();
    });
    if (!shown) {
      std::fprintf(stderr, "bench_sample_text: the sample did not open\n");
      return 1;
    }
    window.repaint();
    firstOpen.push_back(ms(t));
    shared->drain();
    delete downloader;
    QCoreApplication::processEvents();
  }
  std::printf("BENCH sample_text_open_ms %.1f ms\n", median(firstOpen));
  return 0;
#endif
}
