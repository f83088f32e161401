// The free sample of a text book: its page in the day and night themes, the
// settings sheet with the sample's fonts, the bookmarks sheet, the contents
// tree, the search drawer, the go-to box and full screen, at desktop, tablet
// and mobile widths in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "book_generator.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "services/book_archive.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
using namespace readergrab;

const QString kKey = QStringLiteral("43");
const QString kSampleKey = QStringLiteral("43000000");

QVariantMap documentMap() {
  return {{QStringLiteral("id"), QStringLiteral("4300")},
          {QStringLiteral("web_id"), QStringLiteral("43-safarnameh-kavir")},
          {QStringLiteral("title"), QStringLiteral("سفرنامهٔ کویر")}};
}

// The sample as the test store serves it (pages 5 to 16, a contents tree
// three levels deep, footnotes), through the sample import, with two
// bookmarks of its own.
bool prepareSample(BookDatabase &db, const QString &dir) {
  bookgen::TextBookOptions o;
  o.bookKey = kKey;
  o.pages = 12;
  o.pageChars = 900;
  o.pagesPerChapter = 4;
  o.firstPage = 5;
  o.treeDepth = 3;
  o.seed = 43;
  const QString script = QDir(dir).filePath(QStringLiteral("43.txt"));
  if (!writeFile(script, bookgen::textBook(o).script)) return false;
  bookarchive::ImportOptions options;
  options.sample = true;
  if (!QCoro::waitFor(bookarchive::importText(db, nullptr, script, kKey, documentMap(), options))) return false;
  QCoro::waitFor(db.insertBookmark(kSampleKey, 7));
  QCoro::waitFor(db.insertBookmark(kSampleKey, 12));
  return true;
}

void grabSampleText(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  if (!prepareSample(db, dir.path())) {
    qWarning("sample text screens: the sample could not be prepared");
    return;
  }
  forEachForm(kSampleForms, [&](const Form &form, const QString &suffix) {
    setTheme(kSampleKey, ThemeMode::day);
    QWidget window;
    shapeWindow(window, form);
    auto *screen = new SampleTextScreen(kSampleKey, documentMap(), &db, &window);
    screen->setGeometry(window.rect());
    window.show();
    waitUntil([&] { return screen->isPageShown(); });
    settle(db);
    ReaderChrome *chrome = screen->chrome();
    ChromeGrab grab(window, db, chrome, kSampleKey, outDir, QStringLiteral("sample-text"), suffix);
    grab.themes({ThemeMode::night});
    grab.sheet(QStringLiteral("settings"), [&] { chrome->openSettingsModal(); });
    grab.sheet(QStringLiteral("bookmarks"), [&] { chrome->showBookmarks(); });
    grab.sheet(QStringLiteral("contents"), [&] {
      screen->showChaptersDialog();
      waitUntil([&] {
        OverlayHandle *h = Overlay::of(&window)->topDialog();
        return h && h->panel()->findChild<ContentsSheet *>();
      });
      if (auto *sheet = Overlay::of(&window)->topDialog()->panel()->findChild<ContentsSheet *>())
        if (sheet->tree()->topLevelItemCount() > 0) {
          QTreeWidgetItem *chapter = sheet->tree()->topLevelItem(0);
          chapter->setExpanded(true);
          if (chapter->childCount() > 0) chapter->child(0)->setExpanded(true);
        }
    });
    grab.search(
        QStringLiteral("باران"), [&](const QString &word) { screen->handleSearch(word); },
        [&] { return screen->searchHitCount() > 0; }, 300);
    screen->goToPage(16);
    settle(db);
    grab.goTo(QStringLiteral("9"));
    grab.fullscreen();
    delete screen;
    settle(db);
  });
  setTheme(kSampleKey, ThemeMode::day);
}
}  // namespace

LORVENDA_SCREENS(grabSampleText)
