// The highlights list and the edit sheet of the text and EPUB readers, at
// desktop, tablet and mobile widths in Persian and English.
#include "screens/screen_registry.h"
#include "screens/reader_grab.h"

#include "book_generator.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/highlights_sheets.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/text_screen.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {
using readergrab::waitUntil;

// Seeds a temporary book database with one book row, twelve content pages and eight highlights.
// Then, for each reader form, it opens the text reader and the EPUB reader in turn, each in a
// fresh window, and captures two sheets: the highlights list, and the edit sheet for one of the
// list's rows. The key is passed to both viewers and is stored as the book row's id and on every
// content row. The document id ties the highlights to the book row. For the whole run, reader sync
// is swapped for a runner that returns at once.
const QString kKey = QStringLiteral("57");
const QString kDocument = QStringLiteral("5700");

// The 20 ms wait lets the event loop process the close before the caller deletes the screen.
void closeSheets(QWidget *window) {
  readergrab::closeSheets(window);
  QTest::qWait(20);
}

// Inserts the rows in order with ranges that never overlap. Each start is 40 past the previous one
// and the other offset is start + 30, so the fourth row gets 120 and 150. The rows mix Persian and
// English text, empty and multi-line notes, and numbered and hex colors.
void addHighlights(BookDatabase &db, bool chapters) {
  const struct {
    int page;
    const char *text;
    const char *note;
    const char *color;
  } rows[] = {
      {1, "باغ‌ها در سکوت شب به خواب رفته بودند و تنها صدای آب می‌آمد", "", "1"},
      {1, "The gardens slept in the silence of the night", "A line to read again", "3"},
      {2, "هیچ‌کس نمی‌دانست راه از کدام سو می‌گذرد", "یادداشتی برای بازخوانی\nو سطری دیگر", "2"},
      {3, "کتاب را بست", "", "4"},
      {4, "و به پنجره نگاه کرد؛ باران هنوز می‌بارید و کوچه خالی بود", "این بخش را برای کلاس بخوانم", "#c0e09b"},
      {6, "A quiet line", "", "1"},
      {7, "نور چراغ‌ها در آب می‌لرزید", "Remember this image", "3"},
      {9, "پایان فصل", "", "2"},
  };
  int start = 0;
  for (const auto &r : rows) {
    // With chapters set, pages fold modulo 3, so page 9 becomes 0 and page 7 becomes 1. The only
    // caller passes false, so pages stay as listed.
    const int page = chapters ? r.page % 3 : r.page;
    QCoro::waitFor(db.insertHighlightRange({kDocument, QString::fromLatin1(r.color), start + 30, QString::fromUtf8(r.text),
                                            QString::fromUtf8(r.note), page, start}));
    start += 40;
  }
}

void grabHighlights(const QString &outDir) {
  QTemporaryDir dir;
  // The database lives in the temporary directory, so every pass reads only the rows seeded here.
  BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
  QCoro::waitFor(db.database());
  // One content row per page, 1 to 12, each carrying the key so it belongs to the book row
  // inserted below.
  for (int p = 1; p <= 12; ++p)
    QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (?, 0, ?, ?, ?)"),
                                {p, p, QStringLiteral("<p>باغ‌ها در سکوت شب به خواب رفته بودند. صفحه %1</p>").arg(p),
                                 kKey.toLongLong()}));
  QCoro::waitFor(db.rawUpdate(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'b', 1)"),
                              {kKey.toLongLong(), kDocument}));
  addHighlights(db, false);
  bookgen::EpubOptions epubOptions;
  const QString epubPath = dir.filePath(QStringLiteral("temp_file.epub"));
  readergrab::writeFile(epubPath, bookgen::epub(epubOptions));
  // Both readers start reader sync when they open. A coroutine that returns at once keeps that
  // from doing any work until the runner is cleared at the end.
  reader_sync::setRunner([](BookDatabase *) -> QCoro::Task<void> { co_return; });
  const QVariantMap document{{QStringLiteral("id"), kDocument}, {QStringLiteral("title"), QStringLiteral("باغ‌های خاموش")}};

  readergrab::forEachForm(readergrab::kReaderForms, [&](const readergrab::Form &form, const QString &suffix) {
    for (const bool epub : {false, true}) {
      QWidget window;
      readergrab::shapeWindow(window, form);
      QWidget *screen = nullptr;
      HighlightsList *list = nullptr;
      if (epub) {
        auto *s = new EpubViewerScreen(epubPath, kKey, {{QStringLiteral("document"), document}}, &db, &window);
        screen = s;
        window.show();
        s->setGeometry(window.rect());
        // The list is taken only after the EPUB has finished loading and its book is complete.
        waitUntil([&] { return !s->isLoading() && s->book()->isComplete(); });
        list = s->highlightsList();
      } else {
        auto *s = new TextViewerScreen(kKey, document, &db, &window);
        screen = s;
        window.show();
        s->setGeometry(window.rect());
        waitUntil([&] { return s->isPageShown(); });
        list = s->highlightsList();
      }
      // Finishes the database work queued while the reader opened, before the list is asked for
      // its sheet.
      db.drain();
      const QString reader = epub ? QStringLiteral("epub") : QStringLiteral("text");
      list->showAllHighlights_();
      waitUntil([&] { return list->listSheet() != nullptr; });
      QTest::qWait(300);  // the sheet's slide
      readergrab::save(&window, outDir, QStringLiteral("highlights-list-") + reader + suffix, 60);
      // Row indexes differ by reader: the second row for EPUB, the third for text. The text view
      // must therefore show at least three rows.
      const HighlightRow row = list->listSheet()->view()->rows().at(epub ? 1 : 2);
      // Opens the edit sheet filled with that row's current note and color.
      list->editHighlight_(row.id, row.note, row.color);
      QTest::qWait(300);
      readergrab::save(&window, outDir, QStringLiteral("highlights-edit-") + reader + suffix, 60);
      closeSheets(&window);
      // The screen is deleted before the next reader opens. Draining afterwards finishes its
      // queued writes so the next pass starts with nothing pending.
      delete screen;
      db.drain();
    }
  });
  reader_sync::setRunner({});
}
}  // namespace

LORVENDA_SCREENS(grabHighlights)
