// The quick search and the share cards against the local test store.
// quick_search_ms: from the debounce firing to six hits of each kind laid out
// and painted in the mobile form (covers and logos cached), median.
// share_card_ms: from generateAndShareImage to "image.png" on disk, cover
// cached, median.
// share_card_ui_block_ms: the interface thread's longest busy stretch (its
// processor time between two beats of a 2 ms heartbeat) while cards are made
// and their share panels shown and painted; share_card_ui_gap_ms is the
// heartbeat's longest delay on the wall clock meanwhile, and
// heartbeat_idle_ms the same with nothing to do, what the machine itself
// costs: both follow a busy machine's load. share_card_ui_cpu_ms is the
// interface thread's processor time per card (panel and 100 ms of heartbeat
// included).
#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/share.h"
#include "screens/main_view/search_view.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/share_card.h"

#include "bench_ui_watch.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#ifdef LORVENDA_HAS_STORE
#include "local_store.h"
#include "store_routes.h"

namespace {
class HandTimer final : public DebounceTimer {
public:
  void start(std::chrono::milliseconds, std::function<void()> fire) override { fire_ = std::move(fire); }
  void stop() override { fire_ = nullptr; }
  [[nodiscard]] bool isActive() const override { return bool(fire_); }
  void fire() {
    auto f = std::move(fire_);
    fire_ = nullptr;
    if (f) f();
  }

private:
  std::function<void()> fire_;
};

// Waits by sleeping in the event loop, woken every millisecond: a spinning
// wait would take a core from the worker it measures.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(1);
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Six hits of each kind, whatever the word.
QJsonObject fullReply(LocalStore &store) {
  const auto six = [](QJsonArray all) {
    QJsonArray out;
    for (int i = 0; out.size() < 6 && !all.isEmpty(); ++i) out.append(all.at(i % all.size()));
    return QJsonObject{{QStringLiteral("data"), out},
                       {QStringLiteral("meta"), QJsonObject{{QStringLiteral("pagination"),
                                                             QJsonObject{{QStringLiteral("total"), 40}}}}}};
  };
  return QJsonObject{{QStringLiteral("documents"), six(store.documents())},
                     {QStringLiteral("publishers"), six(store.fixture(QStringLiteral("search/publishers")).toArray())},
                     {QStringLiteral("producers"), six(store.fixture(QStringLiteral("search/producers")).toArray())},
                     {QStringLiteral("authors"), six(store.fixture(QStringLiteral("search/authors")).toArray())}};
}

QCoro::Task<> track(QCoro::Task<> task, bool *done) {
  co_await std::move(task);
  *done = true;
}

SharePanel *topPanel(QWidget *window) {
  OverlayHandle *h = Overlay::of(window)->topDialog();
  return h ? qobject_cast<SharePanel *>(h->panel()) : nullptr;
}

double quickSearch(LocalStore &store) {
  const QJsonObject data = fullReply(store);
  store.route("GET", QStringLiteral("/v1/search/auto"), [data](const StoreRequest &) { return StoreReply::data(data); });
  QWidget window;
  window.resize(420, 800);
  window.show();
  auto timer = std::make_unique<HandTimer>();
  HandTimer *hand = timer.get();
  auto *view = new SearchView(QString(), nullptr, std::move(timer));
  view->setMinimumHeight(720);
  SheetOptions o;
  o.maxHeightFraction = 0.9;
  o.slideMs = 0;
  Overlay::of(&window)->showBottomSheet(view, o);
  waitUntil([&] { return view->field() != nullptr && !view->isLoading(); });

  bool ended = false;
  QObject::connect(view, &SearchView::searchEnded, view, [&] { ended = true; });
  std::vector<double> times;
  for (int i = 0; i < 32; ++i) {
    view->field()->setText(i % 2 ? QStringLiteral("باغ") : QStringLiteral("کتاب"));
    ended = false;
    QElapsedTimer t;
    t.start();
    hand->fire();
    if (!waitUntil([&] { return ended; })) return -1;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    // The first two load the covers and logos into the cache.
    if (i >= 2) times.push_back(t.nsecsElapsed() / 1e6);
  }
  return median(times);
}

// The same heartbeat with nothing else to do: what the system itself costs
// the interface thread (the peer of share_card_ui_gap_ms).
double idleHeartbeat(int ms) {
  bench::UiWatch watch;
  QElapsedTimer t;
  t.start();
  watch.start();
  waitUntil([&] { return t.elapsed() > ms; }, ms + 1000);
  watch.stop();
  return watch.worstGapMs();
}

void shareCards(LocalStore &store, double *cardMs, double *blockMs, double *gapMs, double *uiCpuMs) {
  QWidget window;
  window.resize(1280, 800);
  window.show();
  const QString cover = store.document(QStringLiteral("101")).value(QStringLiteral("image")).toString();
  DynamicImageGenerator gen;
  std::vector<double> times;
  std::vector<double> cpu;
  double worstBlock = 0;
  double worstGap = 0;
  for (int i = 0; i < 22; ++i) {
    bench::UiWatch watch;
    bool done = false;
    const QString file = sharecard::outputPath();
    QFile::remove(file);
    watch.start();
    QElapsedTimer t;
    t.start();
    const double cpuStart = bench::threadCpuMs();
    track(gen.generateAndShareImage(&window, cover, QStringLiteral("باغ‌های خاموش"), QStringLiteral("استودیو باغ صدا"),
                                    QStringLiteral("نشر چراغ سبز"), QStringLiteral("101-باغ")),
          &done);
    // QSaveFile renames the finished file into place: there means complete.
    if (!waitUntil([&] { return QFileInfo::exists(file); })) return;
    const double ms = t.nsecsElapsed() / 1e6;
    // The heartbeat goes on until the panel is up and painted.
    if (!waitUntil([&] { return topPanel(&window) != nullptr; })) return;
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 100; });
    watch.stop();
    const double uiCpu = bench::threadCpuMs() - cpuStart;
    // The first one decodes the background and loads the cover.
    if (i >= 2) {
      times.push_back(ms);
      cpu.push_back(uiCpu);
      worstBlock = std::max(worstBlock, watch.worstCpuMs());
      worstGap = std::max(worstGap, watch.worstGapMs());
    }
    topPanel(&window)->closePanel();
    waitUntil([&] { return done; });
  }
  *cardMs = median(times);
  *blockMs = worstBlock;
  *gapMs = worstGap;
  *uiCpuMs = median(cpu);
}
}  // namespace
#endif

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  qputenv("LORVENDA_NO_ANIMATIONS", "1");
  QApplication app(argc, argv);
#ifdef LORVENDA_HAS_STORE
  fonts::registerAll();
  QTemporaryDir temp;
  qputenv("TMPDIR", temp.path().toUtf8());
  LocalStore store;
  if (!store.listen()) {
    std::fprintf(stderr, "the local test store cannot listen\n");
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store.baseUrl().toUtf8());
  Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  std::printf("BENCH quick_search_ms %.2f ms\n", quickSearch(store));
  double card = 0, block = 0, gap = 0, uiCpu = 0;
  shareCards(store, &card, &block, &gap, &uiCpu);
  std::printf("BENCH share_card_ms %.2f ms\n", card);
  std::printf("BENCH share_card_ui_block_ms %.2f ms\n", block);
  std::printf("BENCH share_card_ui_gap_ms %.2f ms\n", gap);
  std::printf("BENCH heartbeat_idle_ms %.2f ms\n", idleHeartbeat(20 * 300));
  std::printf("BENCH share_card_ui_cpu_ms %.2f ms\n", uiCpu);
  return 0;
#else
  std::fprintf(stderr, "built without the local test store\n");
  return 1;
#endif
}
