// The EPUB reader over a generated book of 300 chapters and about 20 MB of
// chapter text, in a 1280 x 720 window:
//  - epub_open_ms: from the reader screen's creation to the start chapter drawn on
//    screen (the book row read, the EPUB read and decoded, the chapter
//    prepared, laid out and painted), and epub_open_cpu_ms the processor
//    time all threads spent meanwhile;
//  - epub_turn_ms: median of a chapter turn, from the next button's click to
//    the new chapter painted;
//  - epub_search_ms: a search over every chapter for a word that is in none
//    (every chapter stripped and scanned), to its results;
//  - epub_peak_mb: the resident memory an open reader adds at its peak (the
//    first opening, the whole book read and its highlights loaded), beside
//    epub_text_mb, the book's chapter text;
//  - epub_ui_block_ms: the interface thread's longest busy stretch (its
//    processor time between two beats of a 2 ms heartbeat) while those
//    searches ran, and epub_ui_gap_ms the heartbeat's longest delay on the
//    wall clock, which a busy machine lengthens.
#include "book_generator.h"
#include "core/fonts.h"
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/book_database.h"

#include "bench_ui_watch.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kBook = QStringLiteral("77");
const QString kDocument = QStringLiteral("7077");
constexpr int kStartChapter = 150;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print(const char *name, double value, const char *unit) { std::printf("BENCH %s %.2f %s\n", name, value, unit); }

// The reader screen in a window, with its book model and chapter view.
struct Reader {
  std::unique_ptr<QWidget> window;
  EpubViewerScreen *screen = nullptr;
  EpubBookModel *model = nullptr;
  EpubChapterView *view = nullptr;
};

// Creates the screen, which starts opening the book at once.
Reader makeReader(const QString &path, BookDatabase *db) {
  Reader r;
  r.window = std::make_unique<QWidget>();
  r.window->resize(1280, 720);
  r.screen = new EpubViewerScreen(path, kBook, QVariantMap{{QStringLiteral("id"), kDocument}}, db, r.window.get());
  r.screen->setGeometry(r.window->rect());
  r.model = r.screen->book();
  r.view = r.screen->chapterView();
  r.window->show();
  return r;
}

// Runs the loop until the chapter view has drawn `chapter`, then paints.
void waitForChapter(Reader &r, int chapter) {
  if (r.view->drawnChapter() != chapter) {
    QEventLoop loop;
    QObject::connect(r.view, &EpubChapterView::chapterDrawn, &loop, [&](int i) {
      if (i == chapter) loop.quit();
    });
    loop.exec();
  }
  r.view->viewer()->textView()->viewport()->repaint();
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fonts::registerAll();
  // No service here: the synchronisation at opening has nothing to do.
  reader_sync::setRunner([](BookDatabase *) -> QCoro::Task<void> { co_return; });

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("temp_file.epub"));
  const bookgen::EpubOptions options = bookgen::largeEpub();
  const QByteArray bytes = bookgen::epub(options);
  {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
  }
  qint64 textBytes = 0;
  {
    const std::optional<EpubBook> check = EpubBook::fromData(bytes);
    if (!check) return 1;
    for (const EpubTextContentFile &f : check->content.html) textBytes += f.content.toUtf8().size();
    std::printf("book: %d chapters, %.1f MB of chapter text in a %.1f MB file\n",
                static_cast<int>(epub_reader::chapters(check->content).texts.size()), textBytes / 1048576.0,
                bytes.size() / 1048576.0);
  }

  BookDatabase db(dir.filePath(QStringLiteral("data/lorvenda.db")));
  QCoro::waitFor(db.database());
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
                              {kBook.toLongLong(), kDocument, QStringLiteral("کتاب بزرگ"), kStartChapter}));
  // A few highlights on every tenth chapter, the start chapter among them.
  for (int c = 0; c < 300; c += 10)
    for (int h = 0; h < 3; ++h)
      QCoro::waitFor(db.insertHighlightRange({kDocument, QString::number(1 + h), 40 + 30 * h, QStringLiteral("x"), {}, c,
                                              30 + 30 * h}));

  // Opening, with a warm-up round for the fonts' caches.
  std::vector<double> open;
  std::vector<double> openCpu;
  double peakMb = -1;
  for (int round = 0; round < 6; ++round) {
    const qint64 rssBefore = bench::statusKb("VmRSS");
    const bool peakReset = round == 0 && bench::resetPeak();
    QElapsedTimer t;
    t.start();
    const double cpu0 = bench::processCpuMs();
    Reader r = makeReader(path, &db);
    waitForChapter(r, kStartChapter);
    if (round > 0) {
      open.push_back(t.nsecsElapsed() / 1e6);
      openCpu.push_back(bench::processCpuMs() - cpu0);
    }
    // The rest of the book and the highlight preload finish before the next round.
    while (!r.model->isComplete() || !r.model->hasHighlightsOf(290))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (round == 0) {
      const qint64 peak = peakReset ? bench::statusKb("VmHWM") : bench::statusKb("VmRSS");
      peakMb = static_cast<double>(std::max<qint64>(0, peak - rssBefore)) / 1024.0;
    }
  }
  print("epub_open_ms", median(open), "ms");
  print("epub_open_cpu_ms", median(openCpu), "ms");
  print("epub_peak_mb", peakMb, "MB");
  print("epub_text_mb", textBytes / 1048576.0, "MB");

  Reader r = makeReader(path, &db);
  waitForChapter(r, kStartChapter);
  while (!r.model->isComplete() || !r.model->hasHighlightsOf(290))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  std::vector<double> turns;
  for (int i = 0; i < 60; ++i) {
    QElapsedTimer t;
    t.start();
    QPushButton *button = i < 30 ? r.screen->chrome()->bottomBar()->nextButton()
                                 : r.screen->chrome()->bottomBar()->previousButton();
    button->click();
    waitForChapter(r, r.model->currentChapterIndex());
    turns.push_back(t.nsecsElapsed() / 1e6);
    QCoreApplication::processEvents();
  }
  print("epub_turn_ms", median(turns), "ms");

  // Searches for a word in no chapter, the interface thread watched.
  std::vector<double> searches;
  double block = 0;
  double gap = 0;
  for (int round = 0; round < 5; ++round) {
    bench::UiWatch watch;
    QElapsedTimer t;
    t.start();
    watch.start();
    QCoro::waitFor(r.model->showSearchResults(QStringLiteral("زمرد")));
    searches.push_back(t.nsecsElapsed() / 1e6);
    watch.stop();
    block = std::max(block, watch.worstCpuMs());
    gap = std::max(gap, watch.worstGapMs());
    if (r.model->searchHitCount() != 0) std::fprintf(stderr, "unexpected hits\n");
  }
  print("epub_search_ms", median(searches), "ms");
  print("epub_ui_block_ms", block, "ms");
  print("epub_ui_gap_ms", gap, "ms");
  return 0;
}
