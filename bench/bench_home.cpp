// The home page: from the two replies arriving to the first fully laid-out
// and painted home screen at 1280 x 800, with the local test store's home
// (14 sections of about 20 documents, 150 publishers).
//   BENCH home_layout_ms       median of the runs after the first
//   BENCH home_layout_first_ms the first run (fonts and caches cold)
//   BENCH home_layout_cpu_ms   median processor time of the user-interface
//                              thread, which other load on the machine
//                              disturbs less than the wall clock
#include "core/api_client.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "utils/shared_preferences_manager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#ifdef LORVENDA_HAS_STORE
#include "local_store.h"
#include "store_thread.h"
#endif

namespace {
constexpr int kRuns = 15;

#ifdef LORVENDA_HAS_STORE
#endif

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QJsonArray dataOf(const QByteArray &body) {
  return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
}
}  // namespace

int main(int argc, char **argv) {
#ifndef LORVENDA_HAS_STORE
  (void)argc;
  (void)argv;
  std::printf("bench_home: built without the local test store; nothing measured\n");
  return 0;
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  QApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  // The application's palette, font and base style sheet, as the home page
  // meets them in the running application.
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));
  Localization::instance().init();

  // The store answers (and draws its covers) on a thread of its own, so its
  // work is not counted as the page's.
  StoreThread storeThread;
  LocalStore *store = storeThread.start();
  if (!store) {
    std::fprintf(stderr, "bench_home: the local test store cannot listen\n");
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  SharedPreferencesManager::instance().setString(QStringLiteral("token"), LocalStore::demoToken());

  // The reply bodies as they arrive.
  const ApiClient client;
  const ApiResponse sections = QCoro::waitFor(client.send(ApiRequest::get(QStringLiteral("/v1/shop"))));
  const ApiResponse publishers = QCoro::waitFor(
      client.send(ApiRequest::get(QStringLiteral("/v1/publishers"), {{QStringLiteral("limit"), QStringLiteral("150")}})));
  if (!sections.ok() || !publishers.ok()) {
    std::fprintf(stderr, "bench_home: the store did not answer\n");
    return 1;
  }

  DashboardCubit cubit;
  QCoro::waitFor(cubit.getData());
  std::vector<double> runs;
  std::vector<double> cpu;
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < kRuns; ++i) {
    QWidget window;
    window.resize(1280, 800);
    auto *box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto *screen = new DashboardScreen(&cubit, &window);
    box->addWidget(screen);
    window.show();
    cubit.emit(DashboardLoadingState{});
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    // Decoded, handed to the holder, drawn by the screen, laid out, painted.
    cubit.emit(DashboardSuccessState{dataOf(sections.body), dataOf(publishers.body), QString()});
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    frame.fill(Qt::white);
    {
      QPainter p(&frame);
      window.render(&p);
    }
    runs.push_back(timer.nsecsElapsed() / 1e6);
    cpu.push_back(threadCpuMs() - cpuStart);
    // Measured only if the page really stands: cards built and in view.
    const auto cards = screen->findChildren<DocumentCard *>();
    const bool shown = std::any_of(cards.begin(), cards.end(), [](DocumentCard *c) { return c->isVisible() && c->width() > 0; });
    if (!shown) {
      std::fprintf(stderr, "bench_home: the home page was not laid out\n");
      return 1;
    }
  }
  const double first = runs.front();
  std::vector<double> rest(runs.begin() + 1, runs.end());
  std::sort(rest.begin(), rest.end());
  std::sort(cpu.begin() + 1, cpu.end());
  std::printf("BENCH home_layout_ms %.1f ms\n", rest[rest.size() / 2]);
  std::printf("BENCH home_layout_first_ms %.1f ms\n", first);
  std::printf("BENCH home_layout_cpu_ms %.1f ms\n", cpu[1 + (cpu.size() - 1) / 2]);
  return 0;
#endif
}
