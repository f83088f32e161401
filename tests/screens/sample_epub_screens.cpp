// The EPUB sample viewer: a chapter in the day and night themes, the
// settings sheet with the sample's three fonts, the search drawer, the
// bookmarks sheet, the go-to box and full screen, at desktop, tablet and
// mobile widths in Persian and English.
#include "screens/screen_registry.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_chapters.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_epub_screen.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kSampleKey = QStringLiteral("44000000");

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
  return {{QStringLiteral("id"), QStringLiteral("4400")},
          {QStringLiteral("web_id"), QStringLiteral("44-baghe-ayeneh")},
          {QStringLiteral("title"), QStringLiteral("باغ آینه")}};
}

// The store's sample: four chapters and a cover, read up to its second.
bool prepareSample(BookDatabase &db, const QString &path) {
  bookgen::EpubOptions o;
  o.title = QStringLiteral("باغ آینه");
  o.chapters = 4;
  o.paragraphsPerChapter = 8;
  o.paragraphChars = 420;
  o.seed = 44;
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(bookgen::epub(o));
  out.close();
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
                              {kSampleKey.toLongLong(), QStringLiteral("004400"), o.title, 1}));
  QCoro::waitFor(db.insertBookmark(kSampleKey, 1));
  return true;
}

void setTheme(ThemeMode theme) {
  SharedPreferencesManager::instance().setInt(kSampleKey + QStringLiteral("-themeMode"), static_cast<int>(theme));
}

void grabSampleEpub(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  const QString path = dir.filePath(QStringLiteral("temp_file.epub"));
  if (!prepareSample(db, path)) {
    qWarning("EPUB sample screens: the sample could not be prepared");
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
      auto *screen = new SampleEpubScreen(path, kSampleKey, documentMap(), &db, &window);
      screen->setGeometry(window.rect());
      window.show();
      waitUntil([&] { return !screen->isLoading() && screen->book()->isComplete(); });
      settle(db);
      ReaderChrome *chrome = screen->chrome();
      save(&window, outDir, QStringLiteral("epub-sample-day") + suffix);

      setTheme(ThemeMode::night);
      chrome->loadSettings();
      settle(db);
      save(&window, outDir, QStringLiteral("epub-sample-night") + suffix);
      setTheme(ThemeMode::day);
      chrome->loadSettings();

      chrome->openSettingsModal();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("epub-sample-settings") + suffix);
      closeSheets(&window);

      chrome->showBookmarks();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("epub-sample-bookmarks") + suffix);
      closeSheets(&window);

      // A word from the middle of the third chapter's text.
      QString word;
      const QStringList words = epub_reader::stripTags(screen->book()->chapters().at(2)).split(
          QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
      for (qsizetype i = words.size() / 2; i < words.size() && word.isEmpty(); ++i)
        if (words.at(i).size() >= 4 && words.at(i).front().isLetter()) word = words.at(i);
      chrome->openSearchDrawer();
      chrome->searchDrawer()->field()->setText(word);
      screen->handleSearch(word);
      waitUntil([&] { return screen->book()->searchHitCount() > 0; });
      settle(db);
      save(&window, outDir, QStringLiteral("epub-sample-search") + suffix);
      chrome->closeSearchDrawer();
      chrome->searchDrawer()->clickClose();
      settle(db);

      chrome->showTextField();
      QTest::keyClicks(chrome->goToBox()->field(), QStringLiteral("3"));
      save(&window, outDir, QStringLiteral("epub-sample-goto") + suffix);
      chrome->hideTextField();

      chrome->toggleFullscreen();
      save(&window, outDir, QStringLiteral("epub-sample-fullscreen") + suffix);
      chrome->toggleFullscreen();
      delete screen;
      settle(db);
    }
  }
  setTheme(ThemeMode::day);
  Localization::instance().setLocale(before);
}
}  // namespace

LORVENDA_SCREENS(grabSampleEpub)
