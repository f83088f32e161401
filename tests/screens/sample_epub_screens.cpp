// The EPUB sample viewer: a chapter in the day and night themes, the
// settings sheet with the sample's three fonts, the search drawer, the
// bookmarks sheet, the go-to box and full screen, at desktop, tablet and
// mobile widths in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "book_generator.h"
#include "core/html_text.h"
#include "screens/book_viewers/epub_chapters.h"
#include "screens/sample_viewer/sample_epub_screen.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
using namespace readergrab;

const QString kSampleKey = QStringLiteral("44000000");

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
  if (!writeFile(path, bookgen::epub(o))) return false;
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
                              {kSampleKey.toLongLong(), QStringLiteral("004400"), o.title, 1}));
  QCoro::waitFor(db.insertBookmark(kSampleKey, 1));
  return true;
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
  forEachForm(kSampleForms, [&](const Form &form, const QString &suffix) {
    setTheme(kSampleKey, ThemeMode::day);
    QWidget window;
    shapeWindow(window, form);
    auto *screen = new SampleEpubScreen(path, kSampleKey, documentMap(), &db, &window);
    screen->setGeometry(window.rect());
    window.show();
    waitUntil([&] { return !screen->isLoading() && screen->book()->isComplete(); });
    settle(db);
    ReaderChrome *chrome = screen->chrome();
    ChromeGrab grab(window, db, chrome, kSampleKey, outDir, QStringLiteral("epub-sample"), suffix);
    grab.themes({ThemeMode::night});
    grab.sheet(QStringLiteral("settings"), [&] { chrome->openSettingsModal(); });
    grab.sheet(QStringLiteral("bookmarks"), [&] { chrome->showBookmarks(); });

    // A word from the middle of the third chapter's text.
    QString word;
    const QStringList words = html::readableText(screen->book()->chapters().at(2)).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (qsizetype i = words.size() / 2; i < words.size() && word.isEmpty(); ++i)
      if (words.at(i).size() >= 4 && words.at(i).front().isLetter()) word = words.at(i);
    grab.search(
        word, [&](const QString &w) { screen->handleSearch(w); },
        [&] { return screen->book()->searchHitCount() > 0; });
    grab.goTo(QStringLiteral("3"));
    grab.fullscreen();
    delete screen;
    settle(db);
  });
  setTheme(kSampleKey, ThemeMode::day);
}
}  // namespace

LORVENDA_NAMED_SCREENS(grabSampleEpub, "sepub")
