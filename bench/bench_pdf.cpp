// The PDF reader on a generated 1,000-page text book: opening to the first
// drawn page, page renders at 150 dpi, a first and a second search over every
// page against pdftotext extracting the same file (the first also in the
// engine thread's processor time), the first hits after the debounce, and the
// longest busy stretch of the user-interface thread meanwhile; then the
// opening of a 4,000-page book as heavy as published ones (pdf_open_heavy_ms).
#include "core/pdf_engine.h"
#include "core/pdf_image_cache.h"
#include "core/pdf_text_search.h"
#include "screens/book_viewers/pdf_view.h"

#include "bench_ui_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sys/resource.h>

#if LORVENDA_HAS_STORE
#include "pdf_generator.h"
#include "pdf_heavy_book.h"

namespace {
void print(const char *name, double value, const char *unit) {
  std::printf("BENCH %s %.2f %s\n", name, value, unit);
  std::fflush(stdout);
}

template <typename T>
QCoro::Task<T> awaitJob(PdfJob<T> job) {
  co_return co_await job;
}

// The engine thread's processor-time clock, asked of the thread itself.
clockid_t engineClock() {
  auto job = PdfEngine::shared().submit<clockid_t>(PdfPriority::Visible, [] {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
  });
  return QCoro::waitFor(awaitJob(std::move(job)));
}

// Processor time of the programs this one waited for.
double childrenCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int expectedHits(int pages, const QString &word) {
  int n = 0;
  for (int p = 1; p <= pages; ++p) n += pdfsearch::findAll(pdfgen::bookLines(p).join('\n'), word).size();
  return n;
}

// Runs one search to its end; gives (total ms, first hits ms), both from the
// moment the debounce ran out.
std::pair<double, double> search(PdfTextSearcher &s, const QString &word) {
  QElapsedTimer clock;
  double firstHits = -1;
  bool started = false;
  const int session = s.searchSession();
  auto c = QObject::connect(&s, &PdfTextSearcher::changed, [&] {
    if (!started && s.searchSession() != session) {
      started = true;
      clock.start();
    }
    if (started && firstHits < 0 && !s.matches().isEmpty()) firstHits = clock.nsecsElapsed() / 1e6;
  });
  s.startTextSearch(word);
  bench::waitFor([&] { return started && !s.isSearching(); });
  const double total = clock.nsecsElapsed() / 1e6;
  QObject::disconnect(c);
  return {total, firstHits};
}

// Waits until the engine has done everything asked of it so far (what is
// left of the book before: its links, the pages around, closing it).
void waitForIdleEngine() {
  QCoro::waitFor(awaitJob(PdfEngine::shared().submit<int>(PdfPriority::Background, [] { return 0; })));
}

// A 4,000-page book in the form publishers' tools give it: the median of five
// opens, each of a copy the engine has not seen, from an idle engine.
//   pdf_open_heavy_ms: from asking for the book to the reader being usable:
//     the page count and sizes known, the view laid out on page 1 and the
//     renders of the pages it shows asked for (the interface thread is never
//     blocked meanwhile: the engine works on its own thread).
//   pdf_open_heavy_first_page_ms: from asking for the book to its first
//     pages drawn; pdf_open_heavy_cpu_ms is the engine thread's processor
//     time for that.
bool openHeavy(const QTemporaryDir &dir, PdfContinuousView &view) {
  constexpr int kHeavyPages = 4000;
  const QString heavy = dir.filePath(QStringLiteral("heavy.pdf"));
  if (!pdfgen::writeHeavyBook(heavy, kHeavyPages)) {
    std::fprintf(stderr, "bench_pdf: cannot write the heavy book\n");
    return false;
  }
  std::printf("pdf: the heavy book has %d pages in %.1f MB\n", kHeavyPages,
              static_cast<double>(QFileInfo(heavy).size()) / 1e6);
  const clockid_t engine = engineClock();
  std::vector<double> usable, wall, cpu;
  for (int run = 0; run < 5; ++run) {
    const QString copy = dir.filePath(QStringLiteral("heavy-%1.pdf").arg(run));
    if (!QFile::copy(heavy, copy)) return false;
    waitForIdleEngine();
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = bench::clockMs(engine);
    PdfOpenResult opened = QCoro::waitFor(PdfEngine::shared().open(copy));
    if (!opened.ok() || opened.document->pageCount() != kHeavyPages) {
      std::fprintf(stderr, "bench_pdf: the heavy book did not open\n");
      return false;
    }
    view.setDocument(opened.document);
    bench::waitFor([&] { return view.isReady() && (view.pendingRenders() > 0 || view.visiblePagesDrawn()); });
    usable.push_back(clock.nsecsElapsed() / 1e6);
    bench::waitFor([&] { return view.visiblePagesDrawn(); });
    wall.push_back(clock.nsecsElapsed() / 1e6);
    cpu.push_back(bench::clockMs(engine) - cpu0);
    view.setDocument(nullptr);
  }
  print("pdf_open_heavy_ms", bench::percentile(usable, 50), "ms");
  print("pdf_open_heavy_first_page_ms", bench::percentile(wall, 50), "ms");
  print("pdf_open_heavy_cpu_ms", bench::percentile(cpu, 50), "ms");
  return true;
}
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  constexpr int kPages = 1000;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("book.pdf"));
  if (!pdfgen::writeCompactBook(file, kPages)) {
    std::fprintf(stderr, "bench_pdf: cannot write the book\n");
    return 1;
  }
  // A book opens in the application's window, drawn (its fonts set up, its
  // back buffer made) long before: so here, before the watch starts.
  QWidget window;
  window.resize(1000, 800);
  auto *shell = new QLabel(QStringLiteral("Lorvenda ۱۲۳"), &window);
  shell->resize(200, 40);
  window.show();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  window.repaint();
  // The application loads the engine's module after its first frame.
  PdfEngine::shared().loadModuleAhead();
  waitForIdleEngine();
  // The hits as written, counted before the watch starts: not our stall.
  const int expectedLazy = expectedHits(kPages, QStringLiteral("lazy"));
  const int expectedLibrary = expectedHits(kPages, QStringLiteral("library"));
  const clockid_t engine = engineClock();
  bench::UiWatch stall;
  stall.start();

  // Open to the first drawn page.
  PdfContinuousView view(&window, new PdfImageCache);
  view.resize(1000, 800);
  view.show();
  QElapsedTimer clock;
  clock.start();
  PdfOpenResult opened = QCoro::waitFor(PdfEngine::shared().open(file));
  if (!opened.ok()) return 1;
  view.setDocument(opened.document);
  bench::waitFor([&] { return view.visiblePagesDrawn(); });
  print("pdf_open_ms", clock.nsecsElapsed() / 1e6, "ms");

  // Renders at 150 dpi, off this thread.
  auto doc = opened.document;
  QList<double> renders;
  for (int page = 100; page < 121; ++page) {
    const QSize px = (doc->pageSize(page) * 150.0 / 72.0).toSize();
    QElapsedTimer r;
    r.start();
    const QImage img = QCoro::waitFor(awaitJob(doc->render(page, px, QRect(), PdfPriority::Visible)));
    renders << r.nsecsElapsed() / 1e6;
    if (img.isNull()) return 1;
  }
  std::sort(renders.begin(), renders.end());
  print("pdf_render_ms", renders[renders.size() / 2], "ms");

  // pdftotext on the same file.
  stall.pause();
  QElapsedTimer t;
  t.start();
  const double childCpu = childrenCpuMs();
  QProcess::execute(QStringLiteral("pdftotext"), {file, QStringLiteral("/dev/null")});
  const double pdftotext = t.nsecsElapsed() / 1e6;
  const double pdftotextCpu = childrenCpuMs() - childCpu;
  stall.resume();

  // A first search over the whole book, the view at rest.
  PdfTextSearcher searcher(doc);
  view.setSearcher(&searcher);
  const double searchCpu = bench::clockMs(engine);
  const auto [first, firstHits] = search(searcher, QStringLiteral("lazy"));
  const double searchCpuMs = bench::clockMs(engine) - searchCpu;
  const int expected = expectedLazy;
  if (searcher.matches().size() != expected) {
    std::fprintf(stderr, "bench_pdf: %lld hits, %d expected\n", static_cast<long long>(searcher.matches().size()),
                 expected);
    return 1;
  }
  print("pdf_search_ms", first, "ms");
  print("pdf_pdftotext_ms", pdftotext, "ms");
  print("pdf_search_ratio", first / pdftotext, "x");
  // Processor time of the engine thread for the search, and of pdftotext.
  print("pdf_search_cpu_ms", searchCpuMs, "ms");
  print("pdf_pdftotext_cpu_ms", pdftotextCpu, "ms");
  print("pdf_first_hits_ms", firstHits, "ms");
  const auto [cached, cachedFirst] = search(searcher, QStringLiteral("library"));
  Q_UNUSED(cachedFirst);
  if (searcher.matches().size() != expectedLibrary) return 1;
  print("pdf_search_cached_ms", cached, "ms");

  // A first search in another copy of the book while the view scrolls it:
  // renders go before the search, which takes longer.
  view.setSearcher(nullptr);
  const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
  if (!QFile::copy(file, copy)) return 1;
  PdfOpenResult second = QCoro::waitFor(PdfEngine::shared().open(copy));
  if (!second.ok()) return 1;
  view.setDocument(second.document);
  PdfTextSearcher scrolledSearcher(second.document);
  view.setSearcher(&scrolledSearcher);
  QTimer scroller;
  QObject::connect(&scroller, &QTimer::timeout, [&view] {
    QWheelEvent wheel(QPointF(500, 400), view.mapToGlobal(QPointF(500, 400)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
  });
  scroller.start(16);
  const auto [scrolled, scrolledFirst] = search(scrolledSearcher, QStringLiteral("lazy"));
  Q_UNUSED(scrolledFirst);
  scroller.stop();
  if (scrolledSearcher.matches().size() != expected) return 1;
  print("pdf_search_scrolling_ms", scrolled, "ms");
  // The longest the interface thread was kept busy between two ticks, and the
  // longest wall-clock gap (which includes time other programs of a busy
  // machine held the processor).
  stall.stop();
  print("pdf_ui_block_ms", stall.worstCpuMs(), "ms");
  print("pdf_ui_gap_ms", stall.worstGapMs(), "ms");
  std::printf("pdf: %d hits of \"lazy\" found, as written\n", expected);
  view.setSearcher(nullptr);
  return openHeavy(dir, view) ? 0 : 1;
}
#else
int main() {
  std::printf("bench_pdf: needs the test generator (build with LORVENDA_TESTS=ON)\n");
  return 0;
}
#endif
