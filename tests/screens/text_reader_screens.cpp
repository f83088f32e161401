// The text reader with its chrome: the page in the day, night and sepia
// themes, the settings sheet, the bookmarks sheet, the contents tree, the
// search drawer, the go-to box and full screen, at desktop, tablet and
// mobile widths in Persian and English.
#include "screens/screen_registry.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"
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
const QString kKey = QStringLiteral("41");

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
  QFile script(QDir(dir).filePath(QStringLiteral("41.txt")));
  if (!script.open(QIODevice::WriteOnly)) return false;
  script.write(bookgen::textBook(o).script);
  script.close();
  if (!QCoro::waitFor(bookarchive::importText(db, nullptr, script.fileName(), kKey, documentMap()))) return false;
  // Sections below the first chapters.
  int id = 500;
  for (int chapter = 0; chapter < 3; ++chapter) {
    const QList<DbRow> rows = QCoro::waitFor(db.rawQuery(
        QStringLiteral("SELECT t1, t5 FROM titles WHERE t6 = ? AND t1 <> 1 ORDER BY t1 LIMIT 1 OFFSET ?"),
        {kKey.toLongLong(), chapter})).valueOr({});
    if (rows.isEmpty()) break;
    const QString parent = rows.first().value(QStringLiteral("t1")).toString();
    const int page = rows.first().value(QStringLiteral("t5")).toInt();
    for (int s = 1; s <= 3; ++s)
      QCoro::waitFor(db.rawUpdate(
          QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (?, ?, ?, '', ?, ?, '')"),
          {++id, QStringLiteral("بخش %1: گفتاری در باب راه").arg(s), parent, QString::number(page + s * 3),
           kKey.toLongLong()}));
  }
  QCoro::waitFor(db.insertBookmark(kKey, 12));
  QCoro::waitFor(db.insertBookmark(kKey, 37));
  QCoro::waitFor(db.insertBookmark(kKey, 88));
  QCoro::waitFor(db.insertOrUpdateBook(kKey, 12));
  const QString html = QCoro::waitFor(db.getPage(kKey, QStringLiteral("12"))).valueOr({}).value_or(QString());
  PageModelInput in;
  in.html = html;
  const PageModel m = PageModel::build(in);
  const QString &sel = m.selectionText();
  const struct {
    double at;
    int length;
    const char *color;
    const char *note;
  } marks[] = {{0.18, 46, "1", ""}, {0.42, 60, "3", "یادداشتی برای بازخوانی"}, {0.66, 34, "4", ""}};
  for (const auto &mk : marks) {
    int s = static_cast<int>(sel.indexOf(QLatin1Char(' '), static_cast<qsizetype>(sel.size() * mk.at))) + 1;
    int e = static_cast<int>(sel.indexOf(QLatin1Char(' '), s + mk.length));
    if (s <= 0 || e <= s) continue;
    const PageModel::Offsets off = m.storedOffsets(s, e);
    QCoro::waitFor(db.insertHighlightRange({QStringLiteral("4100"), QLatin1String(mk.color), off.end, sel.mid(s, e - s),
                                            QString::fromUtf8(mk.note), 12, off.start}));
  }
  return true;
}

void setTheme(ThemeMode theme) {
  SharedPreferencesManager::instance().setInt(kKey + QStringLiteral("-themeMode"), static_cast<int>(theme));
}

void grabTextReader(const QString &outDir) {
  QTemporaryDir dir;
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  if (!prepareBook(db, dir.path())) {
    qWarning("text reader screens: the book could not be prepared");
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
      auto *screen = new TextViewerScreen(kKey, documentMap(), &db, &window);
      screen->setGeometry(window.rect());
      window.show();
      waitUntil([&] { return screen->isPageShown(); });
      settle(db);
      ReaderChrome *chrome = screen->chrome();
      save(&window, outDir, QStringLiteral("text-reader-day") + suffix);
      for (ThemeMode theme : {ThemeMode::night, ThemeMode::sepia}) {
        setTheme(theme);
        chrome->loadSettings();
        settle(db);
        save(&window, outDir,
             QStringLiteral("text-reader-") + (theme == ThemeMode::night ? QStringLiteral("night") : QStringLiteral("sepia")) +
                 suffix);
      }
      setTheme(ThemeMode::day);
      chrome->loadSettings();

      chrome->openSettingsModal();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("text-reader-settings") + suffix);
      closeSheets(&window);

      chrome->showBookmarks();
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("text-reader-bookmarks") + suffix);
      closeSheets(&window);

      screen->showChaptersDialog();
      waitUntil([&] {
        OverlayHandle *h = Overlay::of(&window)->topDialog();
        return h && qobject_cast<ContentsSheet *>(h->panel());
      });
      if (auto *sheet = qobject_cast<ContentsSheet *>(Overlay::of(&window)->topDialog()->panel()))
        for (int i = 0; i < sheet->tree()->topLevelItemCount(); ++i)
          if (sheet->tree()->topLevelItem(i)->childCount() > 0) {
            sheet->tree()->topLevelItem(i)->setExpanded(true);
            break;
          }
      QTest::qWait(300);
      save(&window, outDir, QStringLiteral("text-reader-contents") + suffix);
      closeSheets(&window);

      chrome->openSearchDrawer();
      chrome->searchDrawer()->field()->setText(QStringLiteral("باران"));
      screen->handleSearch(QStringLiteral("باران"));
      waitUntil([&] { return screen->searchHitCount() > 0; });
      settle(db);
      save(&window, outDir, QStringLiteral("text-reader-search") + suffix);
      chrome->closeSearchDrawer();
      chrome->searchDrawer()->clickClose();
      settle(db);

      chrome->showTextField();
      QTest::keyClicks(chrome->goToBox()->field(), QStringLiteral("57"));
      save(&window, outDir, QStringLiteral("text-reader-goto") + suffix);
      chrome->hideTextField();

      chrome->toggleFullscreen();
      save(&window, outDir, QStringLiteral("text-reader-fullscreen") + suffix);
      chrome->toggleFullscreen();
      delete screen;
      settle(db);
    }
  }
  setTheme(ThemeMode::day);
  Localization::instance().setLocale(before);
}
}  // namespace

LORVENDA_SCREENS(grabTextReader)
