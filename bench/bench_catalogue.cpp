// The document list holding the whole catalogue (a thousand and more
// documents, paged by the local test store) at 1280 x 800: scrolled from the
// top to the bottom and back in steps of 120, each step one turn of the event
// loop as a running application has it (the window painted once, the widgets
// let go of deleted), with the covers encoded by the store before the scroll.
//   BENCH list_scroll_frame_ms          the slowest frame (wall clock)
//   BENCH list_scroll_frame_p95_ms      the 95th percentile of the frames
//   BENCH list_scroll_frame_cpu_ms      the interface thread's processor time
//                                       in the costliest frame
//   BENCH list_scroll_frame_cpu_p95_ms  its 95th percentile
//   BENCH list_peak_mb                  peak resident memory of the process
//   BENCH list_items                    documents listed when the scroll began
//   BENCH list_cover_repeats            cover addresses the store saw more than once
#include "core/fonts.h"
#include "core/localization.h"
#include "screens/catalogue/list_page.h"
#include "screens/catalogue/paged_grid.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/documents_list/documents_list_screen.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "utils/shared_preferences_manager.h"

#include "bench_ui_watch.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef LORVENDA_HAS_STORE
#include "catalogue_generator.h"
#include "local_store.h"
#include "store_routes.h"
#include "store_thread.h"
#endif

int main(int argc, char **argv) {
#ifndef LORVENDA_HAS_STORE
  (void)argc;
  (void)argv;
  std::printf("bench_catalogue: built without the local test store; nothing measured\n");
  return 0;
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  QApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));
  Localization::instance().init();

  StoreThread storeThread;
  LocalStore *store = storeThread.start();
  if (!store) {
    std::fprintf(stderr, "bench_catalogue: the local test store cannot listen\n");
    return 1;
  }
  storeThread.run([store] { storecatalogue::setPageSize(*store, 50); });
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  SharedPreferencesManager::instance().setString(QStringLiteral("token"), LocalStore::demoToken());

  const QString params = QStringLiteral("title:");
  DocumentsListCubit cubit;
  QWidget window;
  window.resize(1280, 800);
  auto *box = new QVBoxLayout(&window);
  box->setContentsMargins(0, 0, 0, 0);
  auto *screen = new DocumentsListScreen(params, &cubit, &window);
  box->addWidget(screen);
  window.show();

  // Every page, as a reader leafing to the end would have them.
  QElapsedTimer loading;
  loading.start();
  while (!(cubit.list().hasList() && cubit.list().atEnd()) && loading.elapsed() < 120000) {
    if (!cubit.isLoading()) QCoro::waitFor(cubit.loadMoreData(params));
    bench::turn();
  }
  bench::turn();
  ListBody *body = screen->body();
  if (!body || cubit.data().size() < 1000) {
    std::fprintf(stderr, "bench_catalogue: the list did not fill (%lld items)\n", static_cast<long long>(cubit.data().size()));
    return 1;
  }
  const long long items = cubit.data().size();
  QScrollBar *bar = body->scroll()->verticalScrollBar();

  // The covers as the service keeps them: encoded already, only sent.
  QStringList covers;
  for (const QJsonValue &d : cubit.data()) {
    const QString image = d.toObject().value(QStringLiteral("image")).toString();
    const qsizetype at = image.indexOf(QLatin1String("/images/"));
    if (at >= 0) covers << image.mid(at + 8);
  }
  storeThread.run([store, covers] {
    for (const QString &path : covers) storeroutes::prepareImage(*store, path);
  });

  std::vector<double> frames;
  std::vector<double> cpu;
  auto step = [&](int value) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = bench::threadCpuMs();
    bar->setValue(value);
    bench::turn();
    cpu.push_back(bench::threadCpuMs() - cpuStart);
    frames.push_back(timer.nsecsElapsed() / 1e6);
  };
  for (int v = 0; v <= bar->maximum(); v += 120) step(v);
  step(bar->maximum());
  for (int v = bar->maximum(); v >= 0; v -= 120) step(v);
  step(0);

  // Covers come once each, however often their rows were made again.
  int repeats = 0;
  storeThread.run([store, &repeats] {
    QHash<QString, int> seen;
    for (const StoreRequest &r : store->requests())
      if (r.path.startsWith(QLatin1String("/images/")) && ++seen[r.path] == 2) ++repeats;
  });

  std::printf("BENCH list_scroll_frame_ms %.1f ms\n", bench::percentile(frames, 100));
  std::printf("BENCH list_scroll_frame_p95_ms %.1f ms\n", bench::percentile(frames, 95));
  std::printf("BENCH list_scroll_frame_cpu_ms %.2f ms\n", bench::percentile(cpu, 100));
  std::printf("BENCH list_scroll_frame_cpu_p95_ms %.2f ms\n", bench::percentile(cpu, 95));
  std::printf("BENCH list_peak_mb %.0f MB\n", bench::peakMb());
  std::printf("BENCH list_items %lld items\n", items);
  std::printf("BENCH list_cover_repeats %d addresses\n", repeats);
  return 0;
#endif
}
