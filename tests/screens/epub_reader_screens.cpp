// The EPUB reader with its chrome: a chapter in the day, night and sepia
// themes, the contents sheet, the bookmarks sheet, the search drawer, the
// go-to box, full screen and the error page, at desktop, tablet and mobile
// widths in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "book_generator.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

namespace {
using namespace readergrab;

const QString kKey = QStringLiteral("43");
const QString kDocument = QStringLiteral("4300");
constexpr int kStart = 3;

QVariantMap documentMap() {
  return {{QStringLiteral("id"), kDocument},
          {QStringLiteral("web_id"), QStringLiteral("43-ketab-e-shab")},
          {QStringLiteral("title"), QStringLiteral("کتاب شب‌های روشن")}};
}

// A book of 24 chapters with a table of contents, read up to its fourth
// chapter, with two bookmarks and three highlights there.
bool prepareBook(BookDatabase &db, const QString &path) {
  bookgen::EpubOptions o;
  o.title = QStringLiteral("کتاب شب‌های روشن");
  o.chapters = 24;
  o.paragraphsPerChapter = 8;
  o.paragraphChars = 420;
  o.seed = 43;
  if (!writeFile(path, bookgen::epub(o))) return false;
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
                              {kKey.toLongLong(), kDocument, o.title, kStart}));
  QCoro::waitFor(db.insertBookmark(kKey, kStart));
  QCoro::waitFor(db.insertBookmark(kKey, 11));
  // Highlights over words of the start chapter as the reader prepares it.
  EpubBookModel model(path, kKey, documentMap());
  QCoro::waitFor(model.loadEpubBook(&db));
  const Mark marks[] = {{0.12, 40, "1", ""}, {0.38, 56, "3", "یادداشتی برای بازخوانی"}, {0.6, 30, "4", ""}};
  addMarks(db, kDocument, kStart, model.preparedChapter(kStart).html, marks);
  return true;
}

void grabEpubReader(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  const QString path = dir.filePath(QStringLiteral("temp_file.epub"));
  if (!prepareBook(db, path)) {
    qWarning("EPUB reader screens: the book could not be prepared");
    return;
  }
  forEachForm(kReaderForms, [&](const Form &form, const QString &suffix) {
    setTheme(kKey, ThemeMode::day);
    QWidget window;
    shapeWindow(window, form);
    auto *screen = new EpubViewerScreen(path, kKey, documentMap(), &db, &window);
    screen->setGeometry(window.rect());
    window.show();
    waitUntil([&] {
      return !screen->isLoading() && screen->book()->isComplete() && screen->book()->hasHighlightsOf(kStart) &&
             screen->chapterView()->drawnChapter() == kStart;
    });
    settle(db);
    ReaderChrome *chrome = screen->chrome();
    ChromeGrab grab(window, db, chrome, kKey, outDir, QStringLiteral("epub-reader"), suffix);
    grab.themes({ThemeMode::night, ThemeMode::sepia});
    grab.sheet(QStringLiteral("contents"), [&] { screen->showChaptersDialog(); });
    grab.sheet(QStringLiteral("bookmarks"), [&] { chrome->showBookmarks(); });
    grab.search(
        QStringLiteral("باران"), [&](const QString &word) { screen->handleSearch(word); },
        [&] { return screen->book()->searchHitCount() > 0; });
    grab.goTo(QStringLiteral("12"));
    grab.fullscreen();
    delete screen;
    settle(db);

    // A file that is not there: the error page.
    auto *broken = new EpubViewerScreen(dir.filePath(QStringLiteral("gone.epub")), kKey, documentMap(), &db, &window);
    broken->setGeometry(window.rect());
    broken->show();
    waitUntil([&] { return !broken->isLoading(); });
    settle(db);
    grab.shot(QStringLiteral("error"));
    delete broken;
    settle(db);
  });
  setTheme(kKey, ThemeMode::day);
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabEpubReader, "epub")
