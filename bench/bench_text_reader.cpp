// The text reader over a 2,000-page synthetic book: opening to the first
// drawn page, a page turn (database read, model, layout, paint) to a page not
// read before, an in-book search over every page with its results listed,
// and, end to end against the local test store on loopback, from the tap on
// the read button of a bought book not yet downloaded to its first drawn page
// (download, import, open).
#include "bench_common.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"
#include "services/book_archive.h"

#ifdef LORVENDA_HAS_STORE
#include "book_generator.h"
#include "local_store.h"
#include "store_thread.h"
#endif

#include <QFile>
#include <QJsonDocument>
#include <QListView>
#include <QRandomGenerator>
#include <cstdio>

namespace {
constexpr int kPages = 2000;
const QString kKey = QStringLiteral("2001");

using bench::median;
using bench::ms;
using bench::waitUntil;

QVariantMap documentMap() {
  return {{QStringLiteral("id"), kKey},
          {QStringLiteral("web_id"), kKey + QStringLiteral("-bench-book")},
          {QStringLiteral("title"), QStringLiteral("کتاب آزمایشی")},
          {QStringLiteral("file_type"), 1}};
}

#ifdef LORVENDA_HAS_STORE
bookgen::TextBookOptions bookOptions() {
  bookgen::TextBookOptions o;
  o.bookKey = kKey;
  o.pages = kPages;
  o.pageChars = 1050;
  return o;
}

#endif
}  // namespace

int main(int argc, char **argv) {
  bench::prepareProcess();
  QApplication app(argc, argv);
#ifndef LORVENDA_HAS_STORE
  std::printf("bench_text_reader: built without the book generator; nothing measured\n");
  return 0;
#else
  QTemporaryDir dir;
  const QString dataDir = bench::useFolder(app, dir);
  // Nothing to synchronise with here: the figures are the reader's own.
  reader_sync::setRunner([](BookDatabase *) -> QCoro::Task<void> { co_return; });

  const QByteArray script = bookgen::textBook(bookOptions()).script;
  const QString scriptPath = dir.filePath(QStringLiteral("book.txt"));
  {
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly);
    f.write(script);
  }
  BookDatabase db(dir.filePath(QStringLiteral("reader.db")));
  QCoro::waitFor(db.database());
  if (!QCoro::waitFor(bookarchive::importText(db, nullptr, scriptPath, kKey, documentMap()))) {
    std::fprintf(stderr, "bench_text_reader: the import failed\n");
    return 1;
  }
  QCoro::waitFor(db.insertOrUpdateBook(kKey, 1000));

  QWidget window;
  window.resize(1280, 800);
  window.show();
  QCoreApplication::processEvents();

  // Opening: from the screen's creation to its first page painted.
  std::vector<double> open;
  for (int i = 0; i < 9; ++i) {
    QElapsedTimer t;
    t.start();
    auto *screen = new TextViewerScreen(kKey, documentMap(), &db, &window);
    screen->setGeometry(window.rect());
    screen->show();
    if (!waitUntil([&] { return screen->isPageShown(); })) {
      std::fprintf(stderr, "bench_text_reader: the book did not open\n");
      return 1;
    }
    window.repaint();
    open.push_back(ms(t));
    delete screen;
    db.drain();
    QCoreApplication::processEvents();
  }

  // Turns to pages not read before, and the search.
  auto *screen = new TextViewerScreen(kKey, documentMap(), &db, &window);
  screen->setGeometry(window.rect());
  screen->show();
  waitUntil([&] { return screen->isPageShown(); });
  db.drain();
  QCoreApplication::processEvents();
  std::vector<double> turns;
  QRandomGenerator rng(7);
  for (int i = 0; i < 60; ++i) {
    int page = 1 + static_cast<int>(rng.bounded(kPages));
    while (screen->pageCache().contains(page) || screen->highlightCache().contains(page))
      page = 1 + static_cast<int>(rng.bounded(kPages));
    QElapsedTimer t;
    t.start();
    screen->goToPage(page);
    if (!waitUntil([&] { return screen->currentPageNumber() == page && screen->isPageShown(); })) {
      std::fprintf(stderr, "bench_text_reader: page %d was not shown\n", page);
      return 1;
    }
    window.repaint();
    turns.push_back(ms(t));
    db.drain();
  }
  // Next-page turns, read ahead as the reader does.
  std::vector<double> nextTurns;
  screen->goToPage(500);
  waitUntil([&] { return screen->currentPageNumber() == 500 && screen->isPageShown(); });
  for (int i = 0; i < 40; ++i) {
    const int target = screen->currentPageNumber() + 1;
    db.drain();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    screen->goToNextPage();
    waitUntil([&] { return screen->currentPageNumber() == target && screen->isPageShown(); });
    window.repaint();
    nextTurns.push_back(ms(t));
  }

  std::vector<double> search;
  int hits = 0;
  for (int i = 0; i < 7; ++i) {
    screen->chrome()->openSearchDrawer();
    screen->chrome()->searchDrawer()->clickClose();
    db.drain();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    screen->handleSearch(QStringLiteral("باران"));
    waitUntil([&] { return screen->searchHitCount() > 0; });
    window.repaint();
    search.push_back(ms(t));
    hits = screen->searchHitCount();
  }
  delete screen;
  db.drain();

  // End to end: the read button of a bought book, the store on loopback.
  StoreThread storeThread;
  // The bought book's archive is the 2,000-page one.
  const QByteArray archive = bookgen::textBookArchive(bookOptions());
  LocalStore *store = storeThread.start([archive](LocalStore &s) {
    s.route("GET", QStringLiteral("/v2/documents/:id/download"),
            [archive](const StoreRequest &) { return StoreReply::bytes(archive, "application/zip"); });
  });
  if (!store) {
    std::fprintf(stderr, "bench_text_reader: the local test store cannot listen\n");
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  bench::signIn(LocalStore::demoToken(),
                QString::fromUtf8(
                    QJsonDocument(store->fixture(QStringLiteral("user")).toObject()).toJson(QJsonDocument::Compact)));
  bench::RoutedWindow routed;
  BookDatabase *shared = QCoro::waitFor(BookDatabase::getInstance());
  std::vector<double> firstOpen;
  for (int i = 0; i < 5; ++i) {
    QCoro::waitFor(routed.router.pushAndRemoveAll(QStringLiteral("/")));
    QCoro::waitFor(shared->flushDatabase());
    QFile::remove(QDir(dataDir).filePath(kKey + QStringLiteral(".zip")));
    const double took = bench::tapToFirstPage<TextViewerScreen>(routed, shared, documentMap(), false);
    if (took < 0) {
      std::fprintf(stderr, "bench_text_reader: the bought book did not open end to end\n");
      return 1;
    }
    firstOpen.push_back(took);
  }

  std::printf("BENCH reader_open_ms %.1f ms\n", median(open));
  std::printf("BENCH page_turn_ms %.2f ms\n", median(turns));
  std::printf("BENCH page_turn_next_ms %.2f ms\n", median(nextTurns));
  std::printf("BENCH book_search_ms %.1f ms\n", median(search));
  std::printf("BENCH book_search_hits %d results\n", hits);
  std::printf("BENCH book_first_open_ms %.1f ms\n", median(firstOpen));
  return 0;
#endif
}
