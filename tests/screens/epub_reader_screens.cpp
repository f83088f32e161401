// The EPUB reader with its chrome: a chapter in the day, night and sepia
// themes, the contents sheet, the bookmarks sheet, the search drawer, the
// go-to box, full screen and the error page, at desktop, tablet and mobile
// widths in Persian and English.
#include "screens/screen_registry.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("43");
const QString kDocument = QStringLiteral("4300");
constexpr int kStart = 3;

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
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(bookgen::epub(o));
  out.close();
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
                              {kKey.toLongLong(), kDocument, o.title, kStart}));
  QCoro::waitFor(db.insertBookmark(kKey, kStart));
  QCoro::waitFor(db.insertBookmark(kKey, 11));
  // Highlights over words of the start chapter as the reader prepares it.
  EpubBookModel model(path, kKey, documentMap());
  QCoro::waitFor(model.loadEpubBook(&db));
  const QString html = model.preparedChapter(kStart);
  PageModelInput in;
  in.html = html;
  const PageModel m = PageModel::build(in);
  const QString &sel = m.selectionText();
  const struct {
    double at;
    int length;
    const char *color;
    const char *note;
  } marks[] = {{0.12, 40, "1", ""}, {0.38, 56, "3", "یادداشتی برای بازخوانی"}, {0.6, 30, "4", ""}};
  for (const auto &mk : marks) {
    const int s = static_cast<int>(sel.indexOf(QLatin1Char(' '), static_cast<qsizetype>(sel.size() * mk.at))) + 1;
    const int e = static_cast<int>(sel.indexOf(QLatin1Char(' '), s + mk.length));
    if (s <= 0 || e <= s) continue;
    const PageModel::Offsets off = m.storedOffsets(s, e);
    QCoro::waitFor(db.insertHighlightRange(
        {kDocument, QLatin1String(mk.color), off.end, sel.mid(s, e - s), QString::fromUtf8(mk.note), kStart, off.start}));
  }
  return true;
}

void setTheme(ThemeMode theme) {
  SharedPreferencesManager::instance().setInt(kKey + QStringLiteral("-themeMode"), static_cast<int>(theme));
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
  const AppLocale before = Localization::instance().locale();
  const struct {
    const char *name;
    const char *language;
    const char *country;
  } locales[] = {{"fa_IR", "fa", "IR"}, {"en_US", "en", "US"}};
  const struct {
    const char *name;
    int width;
  } forms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};
  for (const auto &loc : locales) {
    Localization::instance().setLocale({QLatin1String(loc.language), QLatin1String(loc.country)});
    for (const auto &form : forms) {
      const QString suffix = QStringLiteral("-%1-%2").arg(QLatin1String(form.name), QLatin1String(loc.name));
      setTheme(ThemeMode::day);
      QWidget window;
      window.resize(form.width, 800);
      window.setLayoutDirection(Localization::instance().isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
      auto *screen = new EpubViewerScreen(path, kKey, documentMap(), &db, &window);
      screen->setGeometry(window.rect());
      window.show();
      waitUntil([&] {
        return !screen->isLoading() && screen->book()->isComplete() && screen->book()->hasHighlightsOf(kStart) &&
               screen->chapterView()->drawnChapter() == kStart;
      });
      settle(db);
      ReaderChrome *chrome = screen->chrome();
      save(&window, outDir, QStringLiteral("epub-reader-day") + suffix);
      for (ThemeMode theme : {ThemeMode::night, ThemeMode::sepia}) {
        setTheme(theme);
        chrome->loadSettings();
        settle(db);
        save(&window, outDir,
             QStringLiteral("epub-reader-") +
                 (theme == ThemeMode::night ? QStringLiteral("night") : QStringLiteral("sepia")) + suffix);
      }
      setTheme(ThemeMode::day);
      chrome->loadSettings();

      screen->showChaptersDialog();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("epub-reader-contents") + suffix);
      closeSheets(&window);

      chrome->showBookmarks();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("epub-reader-bookmarks") + suffix);
      closeSheets(&window);

      chrome->openSearchDrawer();
      chrome->searchDrawer()->field()->setText(QStringLiteral("باران"));
      screen->handleSearch(QStringLiteral("باران"));
      waitUntil([&] { return screen->book()->searchHitCount() > 0; });
      settle(db);
      save(&window, outDir, QStringLiteral("epub-reader-search") + suffix);
      chrome->closeSearchDrawer();
      chrome->searchDrawer()->clickClose();
      settle(db);

      chrome->showTextField();
      QTest::keyClicks(chrome->goToBox()->field(), QStringLiteral("12"));
      save(&window, outDir, QStringLiteral("epub-reader-goto") + suffix);
      chrome->hideTextField();

      chrome->toggleFullscreen();
      save(&window, outDir, QStringLiteral("epub-reader-fullscreen") + suffix);
      chrome->toggleFullscreen();
      delete screen;
      settle(db);

      // A file that is not there: the error page.
      auto *broken = new EpubViewerScreen(dir.filePath(QStringLiteral("gone.epub")), kKey, documentMap(), &db, &window);
      broken->setGeometry(window.rect());
      broken->show();
      waitUntil([&] { return !broken->isLoading(); });
      settle(db);
      save(&window, outDir, QStringLiteral("epub-reader-error") + suffix);
      delete broken;
      settle(db);
    }
  }
  setTheme(ThemeMode::day);
  Localization::instance().setLocale(before);
}
}  // namespace

LORVENDA_SCREENS(grabEpubReader)
