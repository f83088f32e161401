#pragma once
// What the reader grabbers share: the widths and locales they draw at, the
// waits before a picture, and the chrome's pictures (themes, sheets, search,
// go-to box, full screen) under one name prefix.
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/reader_settings.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <span>

namespace readergrab {

struct Form {
  const char *name;
  int width;
};
// The readers' widths; the samples and the drawer use the narrower set.
inline constexpr Form kReaderForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};
inline constexpr Form kSampleForms[] = {{"desktop", 1280}, {"tablet", 800}, {"mobile", 400}};

// Runs `grab` in Persian, then in English, once per form, with the picture
// name suffix "-<form>-<locale>"; the locale before is put back after.
inline void forEachForm(std::span<const Form> forms,
                        const std::function<void(const Form &form, const QString &suffix)> &grab) {
  const AppLocale before = Localization::instance().locale();
  for (const AppLocale &loc :
       {AppLocale{QStringLiteral("fa"), QStringLiteral("IR")}, AppLocale{QStringLiteral("en"), QStringLiteral("US")}}) {
    Localization::instance().setLocale(loc);
    for (const Form &form : forms) grab(form, QStringLiteral("-%1-%2").arg(QLatin1String(form.name), loc.name()));
  }
  Localization::instance().setLocale(before);
}

// A window `form` wide, 800 high, in the locale's direction.
inline void shapeWindow(QWidget &window, const Form &form) {
  window.resize(form.width, 800);
  window.setLayoutDirection(Localization::instance().isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
}

inline bool waitUntil(const std::function<bool()> &done, int ms = 8000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Lets the store's writes and the rebuilds they start finish.
inline void settle(BookDatabase &db) {
  db.drain();
  QTest::qWait(60);
  db.drain();
  QTest::qWait(30);
}

// Writes `<outDir>/<name>.png` after `waitMs` of events.
inline void save(QWidget *w, const QString &outDir, const QString &name, int waitMs = 40) {
  if (waitMs > 0) QTest::qWait(waitMs);
  w->grab().save(QDir(outDir).filePath(name + QStringLiteral(".png")));
}

inline void closeSheets(QWidget *window) {
  while (OverlayHandle *h = Overlay::of(window)->topDialog()) h->close();
}

inline void setTheme(const QString &key, ThemeMode theme) {
  SharedPreferencesManager::instance().setInt(key + QStringLiteral("-themeMode"), static_cast<int>(theme));
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// A highlight over the words from `at` (a share of the page's text) for
// about `length` characters.
struct Mark {
  double at;
  int length;
  const char *color;
  const char *note;
};

// Stores `marks` on `page` of `document`, over the text of `html` as the
// reader lays it out.
inline void addMarks(BookDatabase &db, const QString &document, int page, const QString &html,
                     std::span<const Mark> marks) {
  PageModelInput in;
  in.html = html;
  const PageModel m = PageModel::build(in);
  const QString &sel = m.selectionText();
  for (const Mark &mk : marks) {
    const int s = static_cast<int>(sel.indexOf(QLatin1Char(' '), static_cast<qsizetype>(sel.size() * mk.at))) + 1;
    const int e = static_cast<int>(sel.indexOf(QLatin1Char(' '), s + mk.length));
    if (s <= 0 || e <= s) continue;
    const PageModel::Offsets off = m.storedOffsets(s, e);
    QCoro::waitFor(db.insertHighlightRange(
        {document, QLatin1String(mk.color), off.end, sel.mid(s, e - s), QString::fromUtf8(mk.note), page, off.start}));
  }
}

// The pictures of one reader's chrome in one window, named
// "<prefix>-<what><suffix>"; the theme is kept under `key`.
class ChromeGrab {
public:
  ChromeGrab(QWidget &window, BookDatabase &db, ReaderChrome *chrome, QString key, QString outDir, QString prefix,
             QString suffix)
      : window_(window), db_(db), chrome_(chrome), key_(std::move(key)), outDir_(std::move(outDir)),
        prefix_(std::move(prefix)), suffix_(std::move(suffix)) {}

  void shot(const QString &what) { save(&window_, outDir_, prefix_ + QLatin1Char('-') + what + suffix_); }

  // The page in the day theme, then in each of `others`; back to day after.
  void themes(std::initializer_list<ThemeMode> others) {
    shot(QStringLiteral("day"));
    for (ThemeMode theme : others) {
      setTheme(key_, theme);
      chrome_->loadSettings();
      settle(db_);
      shot(theme == ThemeMode::night ? QStringLiteral("night") : QStringLiteral("sepia"));
    }
    setTheme(key_, ThemeMode::day);
    chrome_->loadSettings();
  }

  // A sheet `open` shows, once it has slid in; closed after.
  void sheet(const QString &what, const std::function<void()> &open) {
    open();
    QTest::qWait(300);
    shot(what);
    closeSheets(&window_);
  }

  // The search drawer with `word` looked up by `search`, once `found` holds.
  void search(const QString &word, const std::function<void(const QString &)> &search,
              const std::function<bool()> &found, int extraWaitMs = 0) {
    chrome_->openSearchDrawer();
    chrome_->searchDrawer()->field()->setText(word);
    search(word);
    waitUntil(found);
    settle(db_);
    if (extraWaitMs > 0) QTest::qWait(extraWaitMs);
    shot(QStringLiteral("search"));
    chrome_->closeSearchDrawer();
    chrome_->searchDrawer()->clickClose();
    settle(db_);
  }

  // The go-to box with `typed` in it.
  void goTo(const QString &typed) {
    chrome_->showTextField();
    QTest::keyClicks(chrome_->goToBox()->field(), typed);
    shot(QStringLiteral("goto"));
    chrome_->hideTextField();
  }

  void fullscreen() {
    chrome_->toggleFullscreen();
    shot(QStringLiteral("fullscreen"));
    chrome_->toggleFullscreen();
  }

private:
  QWidget &window_;
  BookDatabase &db_;
  ReaderChrome *chrome_;
  QString key_;
  QString outDir_;
  QString prefix_;
  QString suffix_;
};

}  // namespace readergrab
