// The paged PDF reader: its bars, the go-to box, the bookmarks sheet and full
// screen; and the PDF sample viewer with its empty "pages" sheet; at the
// desktop, tablet and mobile widths, in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "core/fonts.h"
#include "pdf_generator.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/sample_viewer/sample_pdf_screen.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes a generated PDF and a database with bookmarks on pages 3 and 12 and a stored position of
// 3. For each reader form it opens the paged reader and grabs it plain, with the go-to box, with
// the bookmarks sheet, and in full screen after jumping to page 3. The sample viewer gets its own
// 20-page PDF and no database. For each sample form it is grabbed plain, with its pages sheet, and
// on page 20. Each reader is built on a fresh window that is parented to it, so it goes away when
// the window leaves scope.
void grabPagedPdfReader(const QString &outDir) {
  QDir().mkpath(outDir);
  fonts::registerAll();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("book.pdf"));
  // Nothing is grabbed if the PDF can't be written.
  if (!pdfgen::writeBook(file, 12, {5})) return;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  QCoro::waitFor(db.insertBookmark(QStringLiteral("78"), 3));
  QCoro::waitFor(db.insertBookmark(QStringLiteral("78"), 12));
  // The position is stored on the book's row, which opening the book made.
  QCoro::waitFor(db.insertBook(QStringLiteral("78"), QStringLiteral("کتاب نمونه"), QStringLiteral("doc-78")));
  // Stores the position on the book row inserted just above.
  QCoro::waitFor(db.insertOrUpdateBook(QStringLiteral("78"), 3));
  readergrab::forEachForm(readergrab::kReaderForms, [&](const readergrab::Form &form, const QString &suffix) {
    QWidget window;
    readergrab::shapeWindow(window, form);
    ReaderArgs args{file, QStringLiteral("78"),
                    {{QStringLiteral("id"), QStringLiteral("doc-78")},
                     {QStringLiteral("title"), QStringLiteral("کتاب نمونه: باغ بهار")}}};
    auto *reader = new PDFViewerPage(args, &db, &window);
    reader->setGeometry(window.rect());
    window.show();
    // Waits at most 20 s for the restored position and image 2. If that runs out it warns and
    // grabs anyway.
    if (!QTest::qWaitFor([&] { return reader->positionRestored() && reader->pageView()->hasImage(2); }, 20000))
      qWarning("paged reader screens: a wait ran out");
    QTest::qWait(300);
    auto save = [&](const char *name) { readergrab::save(&window, outDir, QLatin1String(name) + suffix, 0); };
    save("pdf-paged");
    reader->showTextField();
    // The text is only typed into the box, not submitted, so the grab shows the box filled in.
    reader->goToField()->setText(QStringLiteral("25"));
    QTest::qWait(100);
    save("pdf-paged-goto");
    reader->hideTextField();
    reader->showBookmarksDialog();
    QTest::qWait(600);
    save("pdf-paged-bookmarks");
    // Jumps back to page 3 so full screen opens on a known page.
    reader->jumpToPage(3);
    QTest::qWait(400);
    reader->toggleFullscreen();
    QTest::qWait(300);
    save("pdf-paged-fullscreen");
  });
}

void grabPdfSample(const QString &outDir) {
  QDir().mkpath(outDir);
  fonts::registerAll();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("temp_file.pdf"));
  QList<pdfgen::Page> pages;
  for (int i = 1; i <= 20; ++i) {
    pdfgen::Page page;
    page.number = i;
    // Each page gets generated lines for its number, so pages 1 to 20 differ.
    page.lines = pdfgen::bookLines(i, 20);
    pages << page;
  }
  if (!pdfgen::writePages(file, pages)) return;
  readergrab::forEachForm(readergrab::kSampleForms, [&](const readergrab::Form &form, const QString &suffix) {
    QWidget window;
    readergrab::shapeWindow(window, form);
    ReaderArgs args{file, QStringLiteral("78000000"),
                    {{QStringLiteral("id"), QStringLiteral("78")},
                     {QStringLiteral("title"), QStringLiteral("کتاب نمونه: باغ بهار")}}};
    auto *sample = new SamplePDFViewerPage(args, &window);
    sample->setGeometry(window.rect());
    window.show();
    // Same 20 s wait as the paged reader, here for image 0.
    if (!QTest::qWaitFor([&] { return sample->positionRestored() && sample->pageView()->hasImage(0); }, 20000))
      qWarning("sample screens: a wait ran out");
    QTest::qWait(300);
    auto save = [&](const char *name) { readergrab::save(&window, outDir, QLatin1String(name) + suffix, 0); };
    save("pdf-sample");
    sample->showBookmarksDialog();
    QTest::qWait(600);
    save("pdf-sample-pages");
    // Page 20 is the last of the generated pages.
    sample->jumpToPage(20);
    QTest::qWait(400);
    save("pdf-sample-last");
  });
}
}  // namespace

LORVENDA_SCREENS(grabPagedPdfReader)
LORVENDA_SCREENS(grabPdfSample)
