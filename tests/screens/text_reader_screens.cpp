// The text reader with its chrome: the page in the day, night and sepia
// themes, the settings sheet, the bookmarks sheet, the contents tree, the
// search drawer, the go-to box and full screen, at desktop, tablet and
// mobile widths in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "book_generator.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/text_screen.h"
#include "services/book_archive.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
using namespace readergrab;

// The book's key. Its numeric form, 41, fills the t6 column in the queries below and the bookmark
// and position calls.
const QString kKey = QStringLiteral("41");

// The document as the import and the viewer are handed it. Its id "4100" is also the one the
// highlights are stored under.
QVariantMap documentMap() {
  return {{QStringLiteral("id"), QStringLiteral("4100")},
          {QStringLiteral("web_id"), QStringLiteral("41-baghha-ye-khamoosh")},
          {QStringLiteral("title"), QStringLiteral("باغ‌های خاموش")}};
}

// A 120-page book through the real import, with a contents tree two levels
// deep, two bookmarks, highlights on its page 12 and the position kept there.
bool prepareBook(BookDatabase &db, const QString &dir) {
  bookgen::TextBookOptions o;
  o.bookKey = kKey;
  o.pages = 120;
  o.pageChars = 1500;
  o.pagesPerChapter = 12;
  o.seed = 41;
  const QString script = QDir(dir).filePath(QStringLiteral("41.txt"));
  if (!writeFile(script, bookgen::textBook(o).script)) return false;
  // Import or file writing failing makes the whole grab stop, with a warning from the caller.
  if (!QCoro::waitFor(bookarchive::importText(db, nullptr, script, kKey, documentMap()))) return false;
  // Sections below the first chapters.
  int id = 500;
  // OFFSET chapter picks the first, second and third title after t1 = 1, ordered by t1. The loop
  // stops early if there are fewer.
  for (int chapter = 0; chapter < 3; ++chapter) {
    const QList<DbRow> rows = QCoro::waitFor(db.rawQuery(
        QStringLiteral("SELECT t1, t5 FROM titles WHERE t6 = ? AND t1 <> 1 ORDER BY t1 LIMIT 1 OFFSET ?"),
        {kKey.toLongLong(), chapter})).valueOr({});
    if (rows.isEmpty()) break;
    const QString parent = rows.first().value(QStringLiteral("t1")).toString();
    const int page = rows.first().value(QStringLiteral("t5")).toInt();
    // Each section points at its chapter through t3, with the page t5 + 3, 6 or 9. For a chapter
    // on page 13 the sections land on pages 16, 19 and 22.
    for (int s = 1; s <= 3; ++s)
      QCoro::waitFor(db.rawUpdate(
          QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (?, ?, ?, '', ?, ?, '')"),
          {++id, QStringLiteral("بخش %1: گفتاری در باب راه").arg(s), parent, QString::number(page + s * 3),
           kKey.toLongLong()}));
  }
  QCoro::waitFor(db.insertBookmark(kKey, 12));
  QCoro::waitFor(db.insertBookmark(kKey, 37));
  QCoro::waitFor(db.insertBookmark(kKey, 88));
  // Keeps the reading position on page 12, the page the highlights are on.
  QCoro::waitFor(db.insertOrUpdateBook(kKey, 12));
  // If either the query or the page is missing, the HTML is empty.
  const QString html = QCoro::waitFor(db.getPage(kKey, QStringLiteral("12"))).valueOr({}).value_or(QString());
  const Mark marks[] = {{0.18, 46, "1", ""}, {0.42, 60, "3", "یادداشتی برای بازخوانی"}, {0.66, 34, "4", ""}};
  addMarks(db, QStringLiteral("4100"), 12, html, marks);
  return true;
}

// Prepares the book once in a temporary database. Then, for each form, it builds a window with a
// text viewer and waits for the first page. It hands the chrome to ChromeGrab for the theme,
// sheet, search, go-to and full-screen grabs.
void grabTextReader(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  if (!prepareBook(db, dir.path())) {
    qWarning("text reader screens: the book could not be prepared");
    return;
  }
  forEachForm(kReaderForms, [&](const Form &form, const QString &suffix) {
    // Reset to day before each form, since the theme grabs leave the book in another theme.
    setTheme(kKey, ThemeMode::day);
    QWidget window;
    shapeWindow(window, form);
    auto *screen = new TextViewerScreen(kKey, documentMap(), &db, &window);
    screen->setGeometry(window.rect());
    window.show();
    // The first page must be drawn before settle and the first grab.
    waitUntil([&] { return screen->isPageShown(); });
    settle(db);
    ReaderChrome *chrome = screen->chrome();
    ChromeGrab grab(window, db, chrome, kKey, outDir, QStringLiteral("text-reader"), suffix);
    grab.themes({ThemeMode::night, ThemeMode::sepia});
    grab.sheet(QStringLiteral("settings"), [&] { chrome->openSettingsModal(); });
    grab.sheet(QStringLiteral("bookmarks"), [&] { chrome->showBookmarks(); });
    grab.sheet(QStringLiteral("contents"), [&] {
      screen->showChaptersDialog();
      waitUntil([&] {
        OverlayHandle *h = Overlay::of(&window)->topDialog();
        return h && qobject_cast<ContentsSheet *>(h->panel());
      });
      // Expands only the first top-level entry that has children, so the grab shows the second
      // level of the contents tree.
      if (auto *sheet = qobject_cast<ContentsSheet *>(Overlay::of(&window)->topDialog()->panel()))
        for (int i = 0; i < sheet->tree()->topLevelItemCount(); ++i)
          if (sheet->tree()->topLevelItem(i)->childCount() > 0) {
            sheet->tree()->topLevelItem(i)->setExpanded(true);
            break;
          }
    });
    grab.search(
        QStringLiteral("باران"), [&](const QString &word) { screen->handleSearch(word); },
        [&] { return screen->searchHitCount() > 0; });
    grab.goTo(QStringLiteral("57"));
    grab.fullscreen();
    // Deleted while the database is still alive. settle then lets its pending work end before the
    // window goes and the next form starts.
    delete screen;
    settle(db);
  });
  // Leaves the book in the day theme for later runs.
  setTheme(kKey, ThemeMode::day);
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabTextReader, "text")
