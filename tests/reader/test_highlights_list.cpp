// The highlights list of the two full readers: what a row says, edits and
// deletes against the book store (one write each, never a second copy, a
// failure that keeps the sheet), the caches of other pages, the sheets'
// lifetime with their reader, and the changes reaching the service through
// the synchronisation.
#include "book_generator.h"
#include "common/drawn_text.h"
#include "common/test_registry.h"
#include "highlight_generator.h"
#include "reader/reader_routes.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/highlights_sheets.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "services/lib_service.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QTemporaryDir>
#include <QToolButton>

using textreader::Fixture;
using textreader::waitUntil;

namespace {
const QString kNotePath = QStringLiteral("/v1/user/doc/note");

QList<int> pages(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

// A highlight row written straight into the store; returns its id.
qint64 addRow(BookDbFixture &db, int page, const QVariant &text, const QVariant &note, const QVariant &color,
              int start, const QString &serverId = QStringLiteral("-1")) {
  const bool synced = serverId != QLatin1String("-1");
  db.sql(QStringLiteral("INSERT INTO highlite (BookID, PageNumber, HighliteText, Note, HighliteColor, StartIndex, "
                        "EndIndex, Uploaded, Action, ServerID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {textreader::kDocument, page, text, note, color, start, start + 4, synced ? 1 : 0,
          synced ? QStringLiteral("updated") : QStringLiteral("new"), serverId});
  return db.rows(QStringLiteral("SELECT MAX(id) AS id FROM highlite")).first().value(QStringLiteral("id")).toLongLong();
}

QString column(BookDbFixture &db, qint64 id, const char *name) {
  const QList<DbRow> rows = db.rows(QStringLiteral("SELECT * FROM highlite WHERE id = ?"), {id});
  return rows.isEmpty() ? QStringLiteral("<gone>") : rows.first().value(QLatin1String(name)).toString();
}

// The live rows of the document: "note/colour" in list order.
QStringList liveRows(BookDbFixture &db) {
  QStringList out;
  for (const DbRow &r : db.rows(QStringLiteral("SELECT * FROM highlite WHERE Action != 'deleted' "
                                              "ORDER BY PageNumber, StartIndex, id")))
    out << r.value(QStringLiteral("Note")).toString() + QLatin1Char('/') + r.value(QStringLiteral("HighliteColor")).toString();
  return out;
}

HighlightsList *listOf(QWidget *screen) { return screen->findChild<HighlightsList *>(); }

// The openings a test has seen of each list.
int &openingsSeen(HighlightsList *list) {
  static QHash<const HighlightsList *, int> seen;
  static QList<QPointer<HighlightsList>> alive;
  alive.removeIf([](const QPointer<HighlightsList> &p) { return p.isNull(); });
  if (!alive.contains(list)) {
    alive << list;
    seen[list] = list->openings();
  }
  return seen[list];
}

// Clicks the highlights action and waits for the list.
HighlightsListSheet *openList(ReaderChrome *chrome, HighlightsList *list) {
  const int before = list->openings();
  QTest::mouseClick(chrome->appBar()->actionButton(ReaderAction::Highlights), Qt::LeftButton);
  waitUntil([&] { return list->openings() > before && list->listSheet() != nullptr; });
  openingsSeen(list) = list->openings();
  return list->listSheet();
}

void click(HighlightsListView *view, const QRect &r) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center()); }

// The list as it is now, read anew after a change.
HighlightsListSheet *reopened(HighlightsList *list, HighlightsListSheet *) {
  waitUntil([&] { return list->openings() > openingsSeen(list) && list->listSheet(); });
  openingsSeen(list) = list->openings();
  return list->listSheet();
}

// What each row of a list says: its lead, side text, second line and dot.
struct ExpectedRow {
  const char *lead;
  const char *side;
  const char *second;
  const char *dot;
};
void compareRows(HighlightsListView *view, const QList<ExpectedRow> &expected) {
  QCOMPARE(view->rowCount(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    const HighlightRowTexts t = view->texts(i);
    QCOMPARE(t.lead, QString::fromUtf8(expected[i].lead));
    QCOMPARE(t.side, QString::fromUtf8(expected[i].side));
    QCOMPARE(t.second, QString::fromUtf8(expected[i].second));
    QCOMPARE(t.dot.name(), QString::fromLatin1(expected[i].dot));
  }
}

// An EPUB book of three chapters in a window, the reader over it.
struct EpubReader {
  EpubReader() {
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    bookgen::EpubOptions o;
    for (int i = 1; i <= 3; ++i)
      o.files << bookgen::EpubFile{QStringLiteral("ch%1.xhtml").arg(i),
                                   bookgen::xhtmlDocument(QStringLiteral("t"),
                                                          QStringLiteral("<p>Chapter %1 says a quiet line.</p>").arg(i))};
    path = dir.filePath(QStringLiteral("temp_file.epub"));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(bookgen::epub(o));
    out.close();
    window.resize(1280, 800);
    window.show();
  }
  ~EpubReader() {
    delete screen;
    db->drain();
  }
  EpubViewerScreen *open() {
    const QVariantMap document{{QStringLiteral("id"), textreader::kDocument},
                               {QStringLiteral("title"), QStringLiteral("A Book")}};
    screen = new EpubViewerScreen(path, QStringLiteral("12"), {{QStringLiteral("document"), document}}, &db.db(),
                                  &window);
    screen->setGeometry(window.rect());
    screen->show();
    waitUntil([this] { return !screen->isLoading() && screen->book()->isComplete(); });
    idle();
    return screen;
  }
  void idle() {
    db->drain();
    QTest::qWait(20);
    db->drain();
    QCoreApplication::processEvents();
  }
  testenv::Environment env;
  BookDbFixture db;
  QTemporaryDir dir;
  QString path;
  QWidget window;
  QPointer<EpubViewerScreen> screen;
};
}  // namespace

class TestHighlightsList : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void cleanup() { waitUntil([] { return reader_sync::running() == 0; }, 15000); }

  // What each row says in the text reader: null text, empty note, colour
  // ids and colour texts, values outside the palette; order by page, then start.
  void textReaderRows() {
    Fixture f;
    f.addBook(pages(1, 3), std::optional<int>(1));
    addRow(f.db, 2, QStringLiteral("river"), QStringLiteral("line one\nline two"), QStringLiteral("9"), 0);
    addRow(f.db, 1, QVariant(), QVariant(), QStringLiteral("3"), 5);
    addRow(f.db, 1, QStringLiteral("quiet"), QStringLiteral(""), QStringLiteral("#8ae1eb"), 10);
    addRow(f.db, 3, QStringLiteral("odd"), QStringLiteral("n"), QStringLiteral("#123456"), 0);
    addRow(f.db, 3, QStringLiteral("none"), QStringLiteral("n"), QVariant(), 9);
    TextViewerScreen *s = f.open();
    HighlightsListSheet *sheet = openList(s->chrome(), listOf(s));
    QVERIFY(sheet);
    HighlightsListView *view = sheet->view();
    compareRows(view, {{"Page: 1 - Color: ", "", "No note", "#c0e09b"},
                       {"Page: 1 - Color: ", "quiet", "No note", "#8ae1eb"},
                       {"Page: 2 - Color: ", "river", "line one\nline two", "#ffdc8e"},
                       {"Page: 3 - Color: ", "odd", "n", "#ffdc8e"},
                       {"Page: 3 - Color: ", "none", "n", "#ffdc8e"}});
    QVERIFY(!sheet->emptyLabel()->isVisible());
  }

  void parseColor() {
    QCOMPARE(highlights_list::parseColor_(QStringLiteral("#ffdc8e")), QColor::fromRgba(0xFFFFDC8E));
    QCOMPARE(highlights_list::parseColor_(QStringLiteral("##80c0e09b")), QColor::fromRgba(0x80C0E09B));
    QCOMPARE(highlights_list::dotColor(QStringLiteral("#FCB495")).name(), QStringLiteral("#fcb495"));
    QCOMPARE(highlights_list::dotColor(QStringLiteral("4")).name(), QStringLiteral("#8ae1eb"));
  }

  // The EPUB reader's rows read as the text reader's: the chapter counted
  // from 1 (the stored index from 0), the colour as a dot, the text and the
  // note; no stored offsets.
  void epubReaderRows() {
    EpubReader r;
    addRow(r.db, 0, QVariant(), QVariant(), QStringLiteral("#FCB495"), 5);
    addRow(r.db, 2, QStringLiteral("quiet"), QStringLiteral("a note"), QStringLiteral("2"), 1);
    EpubViewerScreen *s = r.open();
    HighlightsListSheet *sheet = openList(s->chrome(), listOf(s));
    QVERIFY(sheet);
    HighlightsListView *view = sheet->view();
    compareRows(view, {{"Page: 1 - Color: ", "", "No note", "#fcb495"}, {"Page: 3 - Color: ", "quiet", "a note", "#fcb495"}});
    QVERIFY(!sheet->emptyLabel());
  }

  // In the Persian interface the EPUB reader's list speaks Persian: its
  // title, the chapter and colour, the text and the note.
  void epubListInPersianHasNoLatinLetters() {
    EpubReader r;
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    addRow(r.db, 0, QStringLiteral("سطری آرام"), QVariant(), QStringLiteral("2"), 5);
    addRow(r.db, 2, QStringLiteral("باغ"), QStringLiteral("یادداشتی کوتاه"), QStringLiteral("#8ae1eb"), 1);
    EpubViewerScreen *s = r.open();
    HighlightsListSheet *sheet = openList(s->chrome(), listOf(s));
    QVERIFY(sheet);
    QCOMPARE(sheet->view()->rowCount(), 2);
    const QString texts = drawn::texts(sheet).join(QLatin1Char('|'));
    QVERIFY2(texts.contains(QStringLiteral("یادداشتی کوتاه")), qPrintable(texts));
    QVERIFY2(texts.contains(loc::t("no_note")), qPrintable(texts));
    QCOMPARE(drawn::withLatinLetters(sheet), QStringList());
  }

  // Deleting the last highlight of the book leads to the text of an empty list.
  void noHighlightsText() {
    Fixture f;
    f.addBook(pages(1, 2), std::optional<int>(1));
    const qint64 id = addRow(f.db, 1, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);
    click(sheet->view(), sheet->view()->deleteButtonRect(0));
    sheet = reopened(list, sheet);
    QVERIFY(sheet);
    QVERIFY(sheet->emptyLabel()->isVisible());
    QCOMPARE(sheet->emptyLabel()->text(), loc::t("no_highlight"));
    QCOMPARE(column(f.db, id, "Action"), QStringLiteral("deleted"));
  }

  // Escape closes the list like the other sheets, as the keyboard sends it
  // to whatever has the focus, in both readers.
  void escapeClosesTheList() {
    Fixture f;
    f.addBook(pages(1, 2), std::optional<int>(1));
    addRow(f.db, 1, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    QPointer<HighlightsListSheet> sheet = openList(s->chrome(), listOf(s));
    QVERIFY(sheet);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    QVERIFY(!listOf(s)->listSheet());

    EpubReader r;
    EpubViewerScreen *e = r.open();
    QPointer<HighlightsListSheet> epubSheet = openList(e->chrome(), listOf(e));
    QVERIFY(epubSheet);
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !epubSheet || !epubSheet->isVisible(); }));
  }

  // The EPUB reader's list without rows: its title and divider alone.
  void noHighlightsEpub() {
    EpubReader r;
    EpubViewerScreen *e = r.open();
    HighlightsListSheet *empty = openList(e->chrome(), listOf(e));
    QVERIFY(empty);
    QCOMPARE(empty->view()->rowCount(), 0);
    QVERIFY(empty->findChild<QWidget *>(QStringLiteral("highlightsDivider"))->isVisible());
  }

  // Edits from the text reader's sheet and the rows they leave: one entry
  // in the old one's place, a new id, the note as typed (or exactly as
  // stored when untouched) and the colour chosen.
  void edit_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QVariant>("typed");   // invalid: the field is left alone
    QTest::addColumn<QString>("choose");   // empty: no other colour
    QTest::addColumn<QString>("storedNote");
    QTest::addColumn<QString>("storedColor");
    QTest::newRow("colour only") << "keep me" << "2" << QVariant() << "4" << "keep me" << "4";
    QTest::newRow("note only") << "" << "1" << QVariant(QStringLiteral("fresh note")) << "" << "fresh note" << "1";
    QTest::newRow("emptied") << "old words" << "3" << QVariant(QString()) << "" << "" << "3";
    QTest::newRow("multi-line typed") << "x" << "1" << QVariant(QStringLiteral("one\ntwo\n\nthree")) << "2"
                                      << "one\ntwo\n\nthree" << "2";
    QTest::newRow("multi-line untouched") << "one\r\ntwo\u2029three" << "3" << QVariant() << "1"
                                          << "one\r\ntwo\u2029three" << "1";
    QTest::newRow("colour text kept") << "n" << "#c0e09b" << QVariant() << "" << "n" << "#c0e09b";
  }
  void edit() {
    QFETCH(QString, note);
    QFETCH(QString, color);
    QFETCH(QVariant, typed);
    QFETCH(QString, choose);
    QFETCH(QString, storedNote);
    QFETCH(QString, storedColor);
    Fixture f;
    f.addBook(pages(1, 3), std::optional<int>(2));
    addRow(f.db, 1, QStringLiteral("before"), QStringLiteral("b"), QStringLiteral("1"), 0);
    const qint64 id = addRow(f.db, 2, QStringLiteral("quiet line"), note, color, 10);
    addRow(f.db, 3, QStringLiteral("after"), QStringLiteral("a"), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);
    click(sheet->view(), sheet->view()->editButtonRect(1));
    HighlightEditSheet *edit = list->editSheet();
    QVERIFY(edit);
    QCOMPARE(edit->circles().size(), 4);
    // The text reader rings a palette id only.
    for (HighlightColorCircle *c : edit->circles()) QCOMPARE(c->isChecked(), c->id() == color);
    if (typed.isValid()) edit->setFieldText(typed.toString());
    if (!choose.isEmpty()) QTest::mouseClick(edit->findChild<HighlightColorCircle *>(QStringLiteral("highlightColor") + choose), Qt::LeftButton);
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    sheet = reopened(list, sheet);
    QVERIFY(sheet);
    QVERIFY(!list->editSheet());

    QCOMPARE(sheet->view()->rowCount(), 3);
    const HighlightRow copy = sheet->view()->rows().at(1);
    QVERIFY(copy.id > id);
    QCOMPARE(copy.note, storedNote);
    QCOMPARE(copy.color, storedColor);
    QCOMPARE(copy.text, QStringLiteral("quiet line"));
    QCOMPARE(column(f.db, id, "Action"), QStringLiteral("deleted"));
    QCOMPARE(column(f.db, copy.id, "Note"), storedNote);
    QCOMPARE(column(f.db, copy.id, "StartIndex"), QStringLiteral("10"));
    // The page on screen draws the copy.
    QVERIFY(waitUntil([&] {
      const QList<HighlightRange> &drawn = s->viewer()->page().highlights;
      return drawn.size() == 1 && drawn.first().id == copy.id;
    }));
  }

  // The EPUB sheet rings a colour id or its colour text; the chapter draws
  // the new colour.
  void epubEdit() {
    EpubReader r;
    const qint64 id = addRow(r.db, 0, QStringLiteral("quiet"), QStringLiteral("n"), QStringLiteral("2"), 0);
    addRow(r.db, 1, QStringLiteral("other"), QStringLiteral("n"), QStringLiteral("#8AE1EB"), 0);
    EpubViewerScreen *s = r.open();
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);
    list->editHighlight_(sheet->view()->rows().at(1).id, QStringLiteral("n"), QStringLiteral("#8AE1EB"));
    QVERIFY(list->editSheet()->circles().at(3)->isChecked());
    list->editHighlight_(id, QStringLiteral("n"), QStringLiteral("2"));
    HighlightEditSheet *edit = list->editSheet();
    QVERIFY(qobject_cast<QLineEdit *>(edit->field()));
    QVERIFY(edit->circles().at(1)->isChecked());
    QTest::mouseClick(edit->circles().at(3), Qt::LeftButton);
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    sheet = reopened(list, sheet);
    QVERIFY(sheet);
    QCOMPARE(sheet->view()->rows().at(0).color, QStringLiteral("4"));
    QVERIFY(waitUntil([&] {
      const QList<HighlightRange> ranges = s->book()->highlightsOf(0);
      return ranges.size() == 1 && ranges.first().color == QStringLiteral("#8ae1eb") && ranges.first().id != id;
    }));
  }

  // One save at a time, a failing save keeps the sheet and its text, and a
  // row that is gone or already deleted gets no copy.
  void saveGuards() {
    Fixture f;
    f.addBook(pages(1, 2), std::optional<int>(1));
    const qint64 id = addRow(f.db, 1, QStringLiteral("quiet"), QStringLiteral("n"), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);

    // Double save: the second click (and a second call) while the first runs.
    list->editHighlight_(id, QStringLiteral("n"), QStringLiteral("1"));
    list->editSheet()->setFieldText(QStringLiteral("twice"));
    f.holdWorker();
    QTest::mouseClick(list->editSheet()->saveButton(), Qt::LeftButton);
    QTest::mouseClick(list->editSheet()->saveButton(), Qt::LeftButton);
    list->saveEdit();
    sheet = reopened(list, sheet);
    f.waitForIdle();
    QCOMPARE(liveRows(f.db), QStringList{QStringLiteral("twice/1")});
    QCOMPARE(f.db.count(QStringLiteral("highlite")), 2);

    // A failing write: the notice, the sheet and its text stay, nothing changes.
    const qint64 live = sheet->view()->rows().first().id;
    f.db.sql(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON highlite BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    list->editHighlight_(live, QStringLiteral("twice"), QStringLiteral("1"));
    list->editSheet()->setFieldText(QStringLiteral("lost?"));
    QTest::mouseClick(list->editSheet()->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.overlay()->currentNoticeText() == loc::t("an_error_occurred"); }));
    QVERIFY(list->editSheet());
    QCOMPARE(list->editSheet()->fieldText(), QStringLiteral("lost?"));
    QVERIFY(list->editSheet()->saveButton()->isEnabled());
    QCOMPARE(list->listSheet(), sheet);
    QCOMPARE(column(f.db, live, "Action"), QStringLiteral("new"));
    f.db.sql(QStringLiteral("DROP TRIGGER fail"));
    f.overlay()->removeCurrentNotice();

    // The list predates a synchronisation that replaced the row: the edit and
    // the delete of the old id write nothing, the list is read anew.
    f.db.sql(QStringLiteral("DELETE FROM highlite WHERE id = ?"), {live});
    const qint64 replaced = addRow(f.db, 1, QStringLiteral("quiet"), QStringLiteral("from the service"),
                                   QStringLiteral("2"), 0, QStringLiteral("9200"));
    QTest::mouseClick(list->editSheet()->saveButton(), Qt::LeftButton);
    sheet = reopened(list, sheet);
    QCOMPARE(sheet->view()->rows().first().id, replaced);
    QCOMPARE(liveRows(f.db), QStringList{QStringLiteral("from the service/2")});
    QVERIFY(!f.overlay()->hasNotice());
    list->deleteHighlight_(id);
    sheet = reopened(list, sheet);
    QCOMPARE(column(f.db, id, "Action"), QStringLiteral("deleted"));
    QCOMPARE(liveRows(f.db), QStringList{QStringLiteral("from the service/2")});
  }

  // A tap on a row turns to its page when the book has it; the sheet stays.
  void rowTap() {
    Fixture f;
    f.addBook(pages(1, 5), std::optional<int>(1));
    addRow(f.db, 4, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    addRow(f.db, 99, QStringLiteral("lost page"), QString(), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);
    click(sheet->view(), sheet->view()->rowRect(0).adjusted(0, 0, -200, 0));
    QVERIFY(f.waitForPage(4));
    QCOMPARE(list->listSheet(), sheet);
    click(sheet->view(), sheet->view()->rowRect(1).adjusted(0, 0, -200, 0));
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 4);
  }

  // Other pages' cached highlights: a deleted row never comes back, an
  // edited one comes back as its copy.
  void cachedPages() {
    Fixture f;
    f.addBook(pages(1, 3), std::optional<int>(1));
    addRow(f.db, 1, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    const qint64 onTwo = addRow(f.db, 2, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    const qint64 onThree = addRow(f.db, 3, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    for (int p : {2, 3, 1}) {
      QCoro::waitFor(s->goToPage(p));
      QVERIFY(f.waitForPage(p));
    }
    QVERIFY(s->highlightCache().contains(2) && s->highlightCache().contains(3));
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    list->deleteHighlight_(onTwo);
    sheet = reopened(list, sheet);
    list->editHighlight_(onThree, QString(), QStringLiteral("1"));
    list->editSheet()->chooseColor(QStringLiteral("3"));
    list->saveEdit();
    sheet = reopened(list, sheet);
    f.closeSheets();
    QCoro::waitFor(s->goToPage(2));
    QVERIFY(f.waitForPage(2));
    QVERIFY(s->viewer()->page().highlights.isEmpty());
    QCoro::waitFor(s->goToPage(3));
    QVERIFY(f.waitForPage(3));
    QCOMPARE(s->viewer()->page().highlights.size(), 1);
    QVERIFY(s->viewer()->page().highlights.first().id != onThree);
    QCOMPARE(s->viewer()->page().highlights.first().color, QStringLiteral("#c0e09b"));
  }

  // The EPUB reader keeps every chapter's rows: a deleted one leaves them.
  void cachedChapters() {
    EpubReader r;
    const qint64 chapterTwo = addRow(r.db, 2, QStringLiteral("quiet"), QString(), QStringLiteral("1"), 0);
    EpubViewerScreen *e = r.open();
    QVERIFY(waitUntil([&] { return e->book()->highlightsOf(2).size() == 1; }));
    HighlightsList *epubList = listOf(e);
    openList(e->chrome(), epubList);
    epubList->deleteHighlight_(chapterTwo);
    r.idle();
    QVERIFY(waitUntil([&] { return e->book()->highlightsOf(2).isEmpty(); }));
  }

  // The sheets belong to their reader.
  void sheetsBelongToTheReader() {
    Fixture f;
    f.addBook(pages(1, 2), std::optional<int>(1));
    const qint64 id = addRow(f.db, 1, QStringLiteral("quiet"), QStringLiteral("n"), QStringLiteral("1"), 0);
    TextViewerScreen *s = f.open();
    HighlightsList *list = listOf(s);

    // Two openings in a row give one list.
    list->showAllHighlights_();
    list->showAllHighlights_();
    f.waitForIdle();
    QCOMPARE(f.overlay()->openDialogs().size(), 1);

    // Hidden while the reader is covered, back when it shows.
    list->editHighlight_(id, QStringLiteral("n"), QStringLiteral("1"));
    s->hide();
    QVERIFY(!list->listSheet()->isVisible());
    QVERIFY(!list->editSheet()->isVisible());
    s->show();
    QVERIFY(list->listSheet()->isVisible() && list->editSheet()->isVisible());

    // A save whose sheet was closed before the reply: stored, nothing reopens.
    HighlightsListSheet *sheet = list->listSheet();
    list->editSheet()->setFieldText(QStringLiteral("late"));
    f.holdWorker();
    list->saveEdit();
    OverlayHandle::containing(list->editSheet())->close();
    f.waitForIdle();
    QCOMPARE(list->listSheet(), sheet);
    QCOMPARE(liveRows(f.db), QStringList{QStringLiteral("late/1")});

    // A read still under way when the reader closes opens nothing; open
    // sheets close with it.
    f.closeSheets();
    f.holdWorker();
    list->showAllHighlights_();
    s->chrome()->closeScreen();
    f.waitForIdle();
    QVERIFY(f.overlay()->openDialogs().isEmpty());
    list->showAllHighlights_();
    f.waitForIdle();
    QVERIFY(f.overlay()->openDialogs().isEmpty());
  }

  // Another page pushed over the reader hides its sheets; back on the
  // reader they show again.
  void coveredByAnotherRoute() {
    Fixture f;
    f.addBook(pages(1, 2), std::optional<int>(1));
    const qint64 id = addRow(f.db, 1, QStringLiteral("quiet"), QStringLiteral("n"), QStringLiteral("1"), 0);
    textreader::ReaderRoutes routes(f);
    Router &router = routes.router;
    const QPointer<TextViewerScreen> &built = routes.built;
    QVERIFY(routes.start());
    QVERIFY(routes.pushReader(f.document()));
    QVERIFY(waitUntil([&] { return built && built->isPageShown(); }));
    HighlightsList *list = built->highlightsList();
    HighlightsListSheet *sheet = openList(built->chrome(), list);
    QVERIFY(sheet);
    list->editHighlight_(id, QStringLiteral("n"), QStringLiteral("1"));
    QVERIFY(QCoro::waitFor(router.push(QStringLiteral("/"))));
    QVERIFY(waitUntil([&] { return !built->isVisible(); }));
    QVERIFY(!sheet->isVisible());
    QVERIFY(!list->editSheet()->isVisible());
    router.pop();
    QVERIFY(waitUntil([&] { return built->isVisible(); }));
    QVERIFY(sheet->isVisible());
    QVERIFY(list->editSheet()->isVisible());
    // Leaving the reader through its route takes the sheets along.
    router.pop();
    QVERIFY(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return built.isNull();
    }));
    QVERIFY(f.overlay()->openDialogs().isEmpty());
  }

  // The edit and the delete reach the service with the back action: the old
  // server copies deleted, the copy posted with its note; also when they
  // were made while the opening synchronisation waited on the service.
  void synchronisation_data() {
    QTest::addColumn<bool>("midSync");
    QTest::newRow("after") << false;
    QTest::newRow("mid-synchronisation") << true;
  }
  void synchronisation() {
    QFETCH(bool, midSync);
    Fixture f;
    f.env.signIn();
    LocalStore &store = f.env.store();
    QJsonArray notes = highlightgen::notes(textreader::kDocument, 2, 2, 9100);
    store.setState(QStringLiteral("notes"), notes);
    f.addBook(pages(1, 3), std::optional<int>(1));
    // The rows as an earlier synchronisation left them.
    addRow(f.db, 1, notes.at(0)[QStringLiteral("text")].toString(), QString(), QStringLiteral("1"), 0, QStringLiteral("9100"));
    addRow(f.db, 2, notes.at(1)[QStringLiteral("text")].toString(), notes.at(1)[QStringLiteral("note")].toString(),
           QStringLiteral("2"), 0, QStringLiteral("9101"));
    if (midSync) store.hold("GET", kNotePath, 1);
    TextViewerScreen *s = f.open();
    if (midSync)
      QVERIFY(waitUntil([&] { return store.heldCount() == 1; }, 15000));
    else
      QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 15000));
    HighlightsList *list = listOf(s);
    HighlightsListSheet *sheet = openList(s->chrome(), list);
    QVERIFY(sheet);
    QCOMPARE(sheet->view()->rowCount(), 2);
    list->editHighlight_(sheet->view()->rows().at(0).id, QString(), QStringLiteral("1"));
    list->editSheet()->setFieldText(QStringLiteral("edited\nnote"));
    list->saveEdit();
    sheet = reopened(list, sheet);
    list->deleteHighlight_(sheet->view()->rows().at(1).id);
    sheet = reopened(list, sheet);
    if (midSync) {
      store.releaseHeld();
      QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 15000));
      // The open list was read anew; the service's old copies did not come back.
      f.waitForIdle();
      QCOMPARE(list->listSheet()->view()->rowCount(), 1);
      QCOMPARE(list->listSheet()->view()->rows().first().note, QStringLiteral("edited\nnote"));
    }
    store.clearRequests();
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(f.closed);
    QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 15000));
    QCOMPARE(store.count("DELETE", QStringLiteral("/v1/user/doc/note/9100")), 1);
    QCOMPARE(store.count("DELETE", QStringLiteral("/v1/user/doc/note/9101")), 1);
    const QJsonArray after = store.state(QStringLiteral("notes")).toArray();
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()[QStringLiteral("note")].toString(), QStringLiteral("edited\nnote"));
    QCOMPARE(after.first()[QStringLiteral("text")].toString(), notes.at(0)[QStringLiteral("text")].toString());
    QCOMPARE(liveRows(f.db), QStringList{QStringLiteral("edited\nnote/1")});
  }

  // A book with 2,000 highlights from the store: the list paints the rows
  // in sight only, and reaches the last one.
  void manyHighlights() {
    Fixture f;
    f.env.signIn();
    f.env.store().setState(QStringLiteral("notes"), highlightgen::notes(textreader::kDocument, 2000, 300));
    QCoro::waitFor(LibService::synchronise(&f.db.db(), LibService::HighlightsDown));
    f.addBook(pages(1, 300), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    // The synchronisation the reader starts reads the highlights again when
    // it ends; the list is looked at after that.
    QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 15000));
    HighlightsListSheet *sheet = openList(s->chrome(), listOf(s));
    QVERIFY(sheet);
    HighlightsListView *view = sheet->view();
    QCOMPARE(view->rowCount(), 2000);
    // The sheet has slid in once the whole list is in sight.
    QVERIFY(waitUntil([view] { return view->viewport()->visibleRegion() == QRegion(view->viewport()->rect()); }, 15000));
    view->viewport()->repaint();
    const auto [first, last] = view->paintedRows();
    QCOMPARE(first, 0);
    QVERIFY(last - first < 20);
    view->scrollToRow(1999);
    view->viewport()->repaint();
    QCOMPARE(view->paintedRows().second, 1999);
    QCOMPARE(view->texts(1999).lead, QStringLiteral("Page: 286 - Color: "));
    QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 15000));
  }
};

LORVENDA_TEST(TestHighlightsList)
#include "test_highlights_list.moc"
