// The free sample of a text book: its page in the day and night themes, the
// settings sheet with the sample's fonts, the bookmarks sheet, the contents
// tree, the search drawer, the go-to box and full screen, at desktop, tablet
// and mobile widths in Persian and English.
#include "screens/screen_registry.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "services/book_database.h"
#include "utils/book_archive.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
const QString kKey = QStringLiteral("43");
const QString kSampleKey = QStringLiteral("43000000");

bool waitUntil(const std::function<bool()> &done, int ms = 8000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void settle(BookDatabase &db) {
  db.drain();
  QTest::qWait(60);
  db.drain();
  QTest::qWait(30);
}

void save(QWidget *w, const QString &outDir, const QString &name) {
  QTest::qWait(40);
  w->grab().save(QDir(outDir).filePath(name + QStringLiteral(".png")));
}

void closeSheets(QWidget *window) {
  while (OverlayHandle *h = Overlay::of(window)->topDialog()) h->close();
}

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
  QFile script(QDir(dir).filePath(QStringLiteral("43.txt")));
  if (!script.open(QIODevice::WriteOnly)) return false;
  script.write(bookgen::textBook(o).script);
  script.close();
  bookarchive::ImportOptions options;
  options.sample = true;
  if (!QCoro::waitFor(bookarchive::importText(db, nullptr, script.fileName(), kKey, documentMap(), options)))
    return false;
  QCoro::waitFor(db.insertBookmark(kSampleKey, 7));
  QCoro::waitFor(db.insertBookmark(kSampleKey, 12));
  return true;
}

void setTheme(ThemeMode theme) {
  SharedPreferencesManager::instance().setInt(kSampleKey + QStringLiteral("-themeMode"), static_cast<int>(theme));
}

void grabSampleText(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  if (!prepareSample(db, dir.path())) {
    qWarning("sample text screens: the sample could not be prepared");
    return;
  }
  const AppLocale before = Localization::instance().locale();
  const struct {
    const char *name;
    const char *language;
    const char *country;
  } locales[] = {{"fa_IR", "fa", "IR"}, {"en_US", "en", "US"}};
  const struct {
    const char *name;
    int width;
  } forms[] = {{"desktop", 1280}, {"tablet", 800}, {"mobile", 400}};
  for (const auto &loc : locales) {
    Localization::instance().setLocale({QLatin1String(loc.language), QLatin1String(loc.country)});
    for (const auto &form : forms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QLatin1String(form.name), QLatin1String(loc.name));
      setTheme(ThemeMode::day);
      QWidget window;
      window.resize(form.width, 800);
      window.setLayoutDirection(Localization::instance().isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
      auto *screen = new SampleTextScreen(kSampleKey, documentMap(), &db, &window);
      screen->setGeometry(window.rect());
      window.show();
      waitUntil([&] { return screen->isPageShown(); });
      settle(db);
      ReaderChrome *chrome = screen->chrome();
      save(&window, outDir, QStringLiteral("sample-text-day") + suffix);
      setTheme(ThemeMode::night);
      chrome->loadSettings();
      settle(db);
      save(&window, outDir, QStringLiteral("sample-text-night") + suffix);
      setTheme(ThemeMode::day);
      chrome->loadSettings();

      chrome->openSettingsModal();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("sample-text-settings") + suffix);
      closeSheets(&window);

      chrome->showBookmarks();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("sample-text-bookmarks") + suffix);
      closeSheets(&window);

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
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("sample-text-contents") + suffix);
      closeSheets(&window);

      chrome->openSearchDrawer();
      chrome->searchDrawer()->field()->setText(QStringLiteral("باران"));
      screen->handleSearch(QStringLiteral("باران"));
      waitUntil([&] { return screen->searchHitCount() > 0; });
      settle(db);
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("sample-text-search") + suffix);
      chrome->closeSearchDrawer();
      chrome->searchDrawer()->clickClose();
      settle(db);

      screen->goToPage(16);
      settle(db);
      chrome->showTextField();
      QTest::keyClicks(chrome->goToBox()->field(), QStringLiteral("9"));
      save(&window, outDir, QStringLiteral("sample-text-goto") + suffix);
      chrome->hideTextField();

      chrome->toggleFullscreen();
      save(&window, outDir, QStringLiteral("sample-text-fullscreen") + suffix);
      chrome->toggleFullscreen();
      delete screen;
      settle(db);
    }
  }
  setTheme(ThemeMode::day);
  Localization::instance().setLocale(before);
}
}  // namespace

LORVENDA_SCREENS(grabSampleText)
