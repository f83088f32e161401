// The paged PDF reader and the samples.
//   pdf_flip_ms: the paged reader on a 1,000-page book at 1280 x 800, from a
//     Left key press (the next page already rendered) to the end of the first
//     frame that shows the next page coming in; the median of 40 turns, and
//     pdf_flip_worst_frame_ms, the longest frame drawn during those turns.
//   sample_open_ms: end to end against the local test store on loopback,
//     from the tap on "download_sample" (the archive already stored, the
//     sample not opened before: nothing of it in the book store) to its
//     first drawn page, per kind by its route; the slowest kind is
//     the figure.
#include "bench_common.h"
#include "core/pdf_engine.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/sample_viewer/sample_epub_screen.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "screens/sample_viewer/sample_pdf_screen.h"
#include "widgets/loading_widget.h"

#ifdef LORVENDA_HAS_STORE
#include "local_store.h"
#include "pdf_generator.h"
#include "store_thread.h"
#endif

#include <QJsonDocument>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {
using bench::median;
using bench::ms;

// The PDF renders are slower to come than the other readers' pages.
bool waitUntil(const std::function<bool()> &done) { return bench::waitUntil(done, 30000); }

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

#ifdef LORVENDA_HAS_STORE
// Page turns of the paged reader. False when the book does not open.
bool benchFlip(const QString &dir) {
  constexpr int kPages = 1000;
  const QString file = QDir(dir).filePath(QStringLiteral("book.pdf"));
  if (!pdfgen::writeCompactBook(file, kPages)) return false;
  BookDatabase db(QDir(dir).filePath(QStringLiteral("flip.db")));
  QCoro::waitFor(db.database());
  QWidget window;
  window.resize(1280, 800);
  auto *reader = new PDFViewerPage(ReaderArgs{file, QStringLiteral("3001"), {{QStringLiteral("id"), QStringLiteral("3001")}}},
                                   &db, &window);
  reader->setGeometry(window.rect());
  window.show();
  reader->setFocus();
  if (!waitUntil([&] { return reader->hasDocument() && reader->positionRestored(); })) return false;
  reader->jumpToPage(500);
  PdfPageView *view = reader->pageView();
  PaintCounter counter;
  view->installEventFilter(&counter);

  std::vector<double> first;
  double worst = 0;
  for (int turn = 0; turn < 40; ++turn) {
    const int from = view->position();
    // The next page is rendered before the key, as the reader asks for it.
    if (!waitUntil([&] { return view->hasImage(from) && view->hasImage(from + 1); })) return false;
    db.drain();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    window.repaint();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(reader, &press);
    bool seen = false;
    // Each pass of the loop that draws is one frame; its length is the
    // time the loop spent on it.
    while (reader->currentPageNumber() != from + 2 || view->isAnimating()) {
      const int before = counter.paints;
      QElapsedTimer frame;
      frame.start();
      QCoreApplication::processEvents();
      const qint64 took = frame.nsecsElapsed();
      if (counter.paints == before) continue;
      worst = std::max(worst, ms(took));
      if (!seen && view->shownPosition() > from) {
        first.push_back(ms(clock.nsecsElapsed()));
        seen = true;
      }
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(reader, &release);
  }
  // The saves of the last turns end before their database goes.
  waitUntil([&] { return reader->pendingWrites() == 0; });
  delete reader;
  db.drain();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  std::printf("BENCH pdf_flip_ms %.2f ms\n", median(first));
  std::printf("BENCH pdf_flip_worst_frame_ms %.2f ms\n", worst);
  std::fflush(stdout);
  return first.size() == 40;
}

struct SampleKind {
  const char *name;
  const char *documentId;
  const char *route;
};

// True once the screen of a kind shows its first page.
bool drawn(QWidget *page) {
  if (auto *pdf = qobject_cast<PDFViewerPage *>(page))
    return pdf->hasDocument() && pdf->positionRestored() && pdf->pageView()->hasImage(pdf->pageView()->position());
  if (auto *text = qobject_cast<SampleTextScreen *>(page)) return text->isPageShown();
  if (auto *epub = qobject_cast<SampleEpubScreen *>(page))
    if (epub->isLoading()) return false;
  // The EPUB sample: the loading view has gone.
  for (LoadingWidget *w : page->findChildren<LoadingWidget *>())
    if (w->isVisibleTo(page)) return false;
  return true;
}
#endif
}  // namespace

int main(int argc, char **argv) {
  bench::prepareProcess();
  QApplication app(argc, argv);
#ifndef LORVENDA_HAS_STORE
  std::printf("bench_pdf_paged: built without the book generator; nothing measured\n");
  return 0;
#else
  QTemporaryDir dir;
  bench::useFolder(app, dir);

  if (!benchFlip(dir.path())) {
    std::fprintf(stderr, "bench_pdf_paged: the paged reader did not turn its pages\n");
    return 1;
  }

  StoreThread storeThread;
  LocalStore *store = storeThread.start();
  if (!store) {
    std::fprintf(stderr, "bench_pdf_paged: the local test store cannot listen\n");
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  QString user;
  storeThread.call([&](LocalStore &s) {
    user = QString::fromUtf8(QJsonDocument(s.fixture(QStringLiteral("user")).toObject()).toJson(QJsonDocument::Compact));
  });
  bench::signIn(LocalStore::demoToken(), user);
  ScreenFactories factories = ScreenFactories::defaults();
  factories.mainView = [] { return new QWidget; };
  bench::RoutedWindow routed(factories);
  Router &router = routed.router;
  QWidget &window = routed.window;
  RouterView *view = routed.view;

  const SampleKind kinds[] = {{"text", "2001", "/txtViewer/sample"},
                              {"epub", "2003", "/epubViewer/sample"},
                              {"pdf", "2002", "/pdfViewer/sample"}};
  BookDatabase *shared = QCoro::waitFor(BookDatabase::getInstance());
  double slowest = -1;
  const char *slowestKind = "";
  for (const SampleKind &kind : kinds) {
    QVariantMap doc;
    storeThread.call([&](LocalStore &s) { doc = s.document(QString::fromLatin1(kind.documentId)).toVariantMap(); });
    std::vector<double> opens;
    // The first tap downloads the archive; the figures are of the taps after,
    // each a first opening: the archive stored, nothing of it in the book store.
    for (int i = 0; i < 6; ++i) {
      QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/")));
      QCoro::waitFor(shared->flushDatabase());
      shared->drain();
      for (int k = 0; k < 5; ++k) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
      }
      auto *downloader = DynamicFileDownloader::forDocument(doc, true, new QPushButton, false, &window);
      QCoreApplication::processEvents();
      QElapsedTimer clock;
      clock.start();
      auto tap = downloader->downloadOrOpenFile();
      const bool opened = waitUntil([&] {
        QWidget *page = view->currentPage();
        return router.currentPath() == QLatin1String(kind.route) && page && drawn(page);
      });
      if (!opened) {
        std::fprintf(stderr, "bench_pdf_paged: the %s sample did not open\n", kind.name);
        return 1;
      }
      window.repaint();
      if (i > 0) opens.push_back(ms(clock.nsecsElapsed()));
      waitUntil([&] { return tap.isReady(); });
      delete downloader;
    }
    const double m = median(opens);
    std::printf("BENCH sample_open_%s_ms %.1f ms\n", kind.name, m);
    if (m > slowest) {
      slowest = m;
      slowestKind = kind.name;
    }
  }
  QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/")));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (slowest >= 0) std::printf("BENCH sample_open_ms %.1f ms (%s)\n", slowest, slowestKind);
  return 0;
#endif
}
