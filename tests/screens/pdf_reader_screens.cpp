// The continuous PDF reader with its side pane open on each tab, at the
// desktop, tablet and mobile widths, in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "core/fonts.h"
#include "core/pdf_text_search.h"
#include "pdf_generator.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/pdf_side_pane.h"
#include "screens/book_viewers/pdf_view.h"
#include "services/book_database.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Waits, and says so when the wait ran out.
template <typename F>
void waitFor(F predicate, int ms) {
  // Writes a generated PDF and a database with bookmarks on pages 3 and 12. For each reader form
  // it opens the continuous reader and waits for the viewer, its text searcher and the visible
  // pages. It then grabs the reader plain, and with the side pane on the search, pages and
  // bookmarks tabs. The waitFor helper wraps QTest::qWaitFor and only warns when time runs out, so
  // every later step still runs and is grabbed.
  if (!QTest::qWaitFor(predicate, ms)) qWarning("reader screens: a wait ran out");
}

void grabPdfReader(const QString &outDir) {
  QDir().mkpath(outDir);
  fonts::registerAll();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("book.pdf"));
  if (!pdfgen::writeBook(file, 12, {5})) return;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  QCoro::waitFor(db.insertBookmark(QStringLiteral("77"), 3));
  QCoro::waitFor(db.insertBookmark(QStringLiteral("77"), 12));
  readergrab::forEachForm(readergrab::kReaderForms, [&](const readergrab::Form &form, const QString &suffix) {
    QWidget window;
    readergrab::shapeWindow(window, form);
    ReaderArgs args{file, QStringLiteral("77"),
                    {{QStringLiteral("id"), QStringLiteral("doc-77")},
                     {QStringLiteral("title"), QStringLiteral("کتاب نمونه: باغ بهار")}}};
    auto *reader = new PDFViewer2Page(args, &db, &window);
    reader->setGeometry(window.rect());
    window.show();
    // The text searcher is asked for after this wait, because the search below goes through it.
    waitFor([&] { return reader->isViewerReady() && reader->textSearcher(); }, 20000);
    waitFor([&] { return reader->view()->visiblePagesDrawn(); }, 10000);
    QTest::qWait(300);
    readergrab::save(&window, outDir, QStringLiteral("pdf-reader") + suffix, 0);
    reader->toggleSidePane();
    // The search is started on the searcher directly. The panel's field is then filled so the pane
    // shows the same query.
    reader->textSearcher()->startTextSearch(QStringLiteral("کتاب"));
    if (auto *panel = reader->sidePane()->searchView()) panel->field()->setText(QStringLiteral("کتاب"));
    // Waits up to 30 s for the debounce and the search to finish, then for the pages to redraw
    // with matches.
    waitFor([&] { return !reader->textSearcher()->isWaitingForDebounce() && !reader->textSearcher()->isSearching(); },
            30000);
    waitFor([&] { return reader->view()->visiblePagesDrawn(); }, 10000);
    QTest::qWait(900);
    readergrab::save(&window, outDir, QStringLiteral("pdf-reader-search") + suffix, 0);
    reader->showTab(PdfSidePane::PagesTab);
    QTest::qWait(1500);
    readergrab::save(&window, outDir, QStringLiteral("pdf-reader-pages") + suffix, 0);
    reader->showTab(PdfSidePane::BookmarksTab);
    // Page 12 is one of the two bookmarked pages.
    reader->goToPage(12);
    QTest::qWait(800);
    readergrab::save(&window, outDir, QStringLiteral("pdf-reader-bookmarks") + suffix, 0);
  });
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabPdfReader, "pdf-reader")
