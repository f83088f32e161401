/*
 * Tests for the book store's reading marks: progress rows in mizTable, bookmarks, highlights with
 * their sync state, and the limits put on a book's script. Each slot builds its own BookDbFixture,
 * drives the store through its asynchronous calls, waits for each with await, and then reads the
 * tables directly through the fixture's sql, rows and count helpers. A highlight carries an Action
 * of new, updated or deleted, an Uploaded flag, and a ServerID that stays "-1" until the service
 * gives one.
 */
#include "common/test_registry.h"
#include "library/book_db_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

namespace {
// Reads one column of a row as text; a column the row lacks converts from an invalid QVariant to
// an empty string.
QString text(const DbRow &row, const char *column) { return row.value(QLatin1String(column)).toString(); }
// Same as text() but as an int, so a missing or NULL column reads as 0.
int number(const DbRow &row, const char *column) { return row.value(QLatin1String(column)).toInt(); }

// The brace list fills HighlightRangeArgs in its own member order: document "d42", colour "2",
// end, text, note, page, and start last. The order of this function's parameters does not match
// that order, so each value has to be placed by hand.
HighlightRangeArgs range(int page, int start, int end, const QString &highlighted = QStringLiteral("متن")) {
  return {QStringLiteral("d42"), QStringLiteral("2"), end, highlighted, QStringLiteral("یادداشت"), page, start};
}
}  // namespace

class TestBookDatabaseMarks : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // ----------------------------------------------------------------- progress
  void progressKeepsOneRowPerBook() {
    BookDbFixture f;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(await(f->addToMizTable(QStringLiteral("42"), QStringLiteral("d42"), 5)).ok());
    // Marks the row as sent so the next save can show that Uploaded goes back to 0.
    f.sql(QStringLiteral("UPDATE mizTable SET uploaded = 1"));
    QVERIFY(await(f->addToMizTable(QStringLiteral("42"), QStringLiteral("d42"), 9)).ok());
    QVERIFY(await(f->addToMizTable(QStringLiteral("43"), QStringLiteral("d43"), 1)).ok());

    const auto rows = f.rows(QStringLiteral("SELECT * FROM mizTable ORDER BY id"));
    QCOMPARE(rows.size(), 2);
    const DbRow &first = rows.first();
    QCOMPARE(text(first, "bookID"), QStringLiteral("42"));
    QCOMPARE(text(first, "real_id"), QStringLiteral("d42"));
    QCOMPARE(number(first, "page"), 9);
    QCOMPARE(number(first, "uploaded"), 0);  // a new save is unsent again
    QCOMPARE(number(first, "state"), 1);
    QVERIFY(first.value("time").toLongLong() >= before);
    QCOMPARE(text(rows.at(1), "bookID"), QStringLiteral("43"));
  }

  // With mizTable dropped, addToMizTable still succeeds, so the table is created again. The second
  // save then updates that new row to page 6 instead of adding another.
  void progressTableMadeWhenMissing() {
    BookDbFixture f;
    f.sql(QStringLiteral("DROP TABLE mizTable"));
    QVERIFY(await(f->addToMizTable(QStringLiteral("42"), QStringLiteral("d42"), 5)).ok());
    QVERIFY(await(f->addToMizTable(QStringLiteral("42"), QStringLiteral("d42"), 6)).ok());
    const auto rows = f.rows(QStringLiteral("SELECT bookID, page FROM mizTable"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(number(rows.first(), "page"), 6);
  }

  // ---------------------------------------------------------------- bookmarks
  void bookmarks() {
    BookDbFixture f;
    const QString key = QStringLiteral("42");
    QVERIFY(await(f->insertBookmark(key, 7)).ok());
    QVERIFY(await(f->insertBookmark(key, 7)).ok());
    QVERIFY(await(f->insertBookmark(key, 8)).ok());
    QVERIFY(await(f->insertBookmark(QStringLiteral("43"), 7)).ok());

    auto marks = await(f->getBookmarks(key));
    QVERIFY(marks.ok());
    QCOMPARE(marks.value().size(), 3);  // nothing keeps a page unique
    // Each bookmark row has exactly the columns bookId, id and page.
    QCOMPARE(marks.value().first().keys(), (QStringList{"bookId", "id", "page"}));

    QVERIFY(await(f->removeBookmark(key, 7)).ok());
    marks = await(f->getBookmarks(key));
    QCOMPARE(marks.value().size(), 1);
    QCOMPARE(number(marks.value().first(), "page"), 8);
    // Removing by page touches only the given book: book 43's bookmark on page 7 remains.
    QCOMPARE(await(f->getBookmarks(QStringLiteral("43"))).value().size(), 1);
  }

  // --------------------------------------------------------------- highlights
  void newHighlightRow() {
    BookDbFixture f;
    const QString longText = QStringLiteral("این متن بلندتر از سی نویسه است و باید کوتاه شود");
    QVERIFY(await(f->insertHighlightRange(range(3, 10, 58, longText))).ok());
    const DbRow row = f.rows(QStringLiteral("SELECT * FROM highlite")).first();
    QCOMPARE(text(row, "BookID"), QStringLiteral("d42"));
    QCOMPARE(number(row, "PageNumber"), 3);
    QCOMPARE(text(row, "HighliteText"), longText);
    QCOMPARE(text(row, "SimpleHighliteText"), longText.left(30));
    QCOMPARE(text(row, "Note"), QStringLiteral("یادداشت"));
    QCOMPARE(number(row, "StartIndex"), 10);
    QCOMPARE(number(row, "EndIndex"), 58);
    QCOMPARE(number(row, "Length"), 48);
    QCOMPARE(text(row, "HighliteColor"), QStringLiteral("2"));
    QCOMPARE(number(row, "Uploaded"), 0);
    QCOMPARE(text(row, "Action"), QStringLiteral("new"));
    // "-1" marks a highlight that the service has not given an id yet.
    QCOMPARE(text(row, "ServerID"), QStringLiteral("-1"));
  }

  // Follows highlights through the deleted, edited and stale-edit cases. The page query orders by
  // StartIndex (5 before 10); the book query puts page 1 first.
  void highlightStateChanges() {
    BookDbFixture f;
    const QString doc = QStringLiteral("d42");
    QVERIFY(await(f->insertHighlightRange(range(3, 10, 20))).ok());
    QVERIFY(await(f->insertHighlightRange(range(3, 5, 8))).ok());
    QVERIFY(await(f->insertHighlightRange(range(1, 30, 40))).ok());

    auto page3 = await(f->getHighlightsForPage(doc, 3));
    QCOMPARE(page3.value().size(), 2);
    QCOMPARE(number(page3.value().at(0), "StartIndex"), 5);
    QCOMPARE(number(page3.value().at(1), "StartIndex"), 10);
    auto all = await(f->getAllHighlights(doc));
    QCOMPARE(all.value().size(), 3);
    QCOMPARE(number(all.value().at(0), "PageNumber"), 1);

    // Deleted rows stay, marked, until the synchronisation removes them.
    const qint64 shortId = page3.value().at(0).value("id").toLongLong();
    // Deleting only marks the row: it leaves the page query but stays in the table with Action
    // "deleted" and Uploaded 0.
    QVERIFY(await(f->deleteHighlight(shortId)).ok());
    page3 = await(f->getHighlightsForPage(doc, 3));
    QCOMPARE(page3.value().size(), 1);
    const DbRow marked = f.rows(QStringLiteral("SELECT * FROM highlite WHERE id = ?"), {shortId}).first();
    QCOMPARE(text(marked, "Action"), QStringLiteral("deleted"));
    QCOMPARE(number(marked, "Uploaded"), 0);

    // Editing a highlight the service knows: the old row keeps its server id.
    HighlightItem synced;
    synced.bookId = doc;
    synced.page = 4;
    synced.text = QStringLiteral("همگام");
    synced.color = QStringLiteral("1");
    synced.start = 0;
    synced.end = 5;
    synced.serverId = QStringLiteral("5001");
    synced.uploaded = 1;
    synced.action = QStringLiteral("updated");
    QVERIFY(await(f->insertHighlight2(synced)).ok());
    const qint64 syncedId = f.rows(QStringLiteral("SELECT id FROM highlite WHERE ServerID = '5001'")).first().value("id").toLongLong();
    QVERIFY(f.rows(QStringLiteral("SELECT Note FROM highlite WHERE id = ?"), {syncedId}).first().value("Note").isNull());
    // Editing a synced highlight splits it in two. The old row turns "deleted" and unsent but
    // keeps ServerID 5001. A new row with a larger id gets the new note and colour, copies the
    // text and indexes, and starts as "new" with ServerID "-1".
    QVERIFY(await(f->updateHighlight(syncedId, QStringLiteral("تازه"), QStringLiteral("3"))).ok());

    const DbRow old = f.rows(QStringLiteral("SELECT * FROM highlite WHERE id = ?"), {syncedId}).first();
    QCOMPARE(text(old, "Action"), QStringLiteral("deleted"));
    QCOMPARE(number(old, "Uploaded"), 0);
    QCOMPARE(text(old, "ServerID"), QStringLiteral("5001"));
    const auto page4 = await(f->getHighlightsForPage(doc, 4));
    QCOMPARE(page4.value().size(), 1);
    const DbRow edited = page4.value().first();
    QVERIFY(edited.value("id").toLongLong() > syncedId);
    QCOMPARE(text(edited, "Note"), QStringLiteral("تازه"));
    QCOMPARE(text(edited, "HighliteColor"), QStringLiteral("3"));
    QCOMPARE(text(edited, "HighliteText"), QStringLiteral("همگام"));
    QCOMPARE(number(edited, "EndIndex"), 5);
    QCOMPARE(text(edited, "ServerID"), QStringLiteral("-1"));
    QCOMPARE(text(edited, "Action"), QStringLiteral("new"));

    // Editing a highlight that is not there, or one already marked deleted
    // (the old row of this edit), writes nothing.
    const qint64 rowsBefore = f.count(QStringLiteral("highlite"));
    for (const qint64 stale : {qint64(99999), syncedId}) {
      // For an id that does not exist, or a row already marked deleted, updateHighlight still
      // returns ok but with value false, and it adds no row.
      const DbResult<bool> r = await(f->updateHighlight(stale, QStringLiteral("x"), QStringLiteral("1")));
      QVERIFY(r.ok());
      QVERIFY(!r.value());
    }
    QCOMPARE(f.count(QStringLiteral("highlite")), rowsBefore);
    QCOMPARE(text(f.rows(QStringLiteral("SELECT * FROM highlite WHERE id = ?"), {syncedId}).first(), "Action"),
             QStringLiteral("deleted"));

    // Unlike deleteHighlight, this removes the row itself, found by its server id.
    QVERIFY(await(f->deleteHighlightByServerID(QStringLiteral("5001"))).ok());
    QCOMPARE(f.rows(QStringLiteral("SELECT id FROM highlite WHERE ServerID = '5001'")).size(), 0);
  }

  // fetchHighlights turns every row into a HighlightItem. A row where only the colour is set maps
  // NULLs to empty strings and zeros, gives a note that is present but empty, and gets the action
  // "new".
  void syncRecordsFromRows() {
    BookDbFixture f;
    QVERIFY(await(f->insertHighlightRange(range(3, 10, 20))).ok());
    f.sql(QStringLiteral("INSERT INTO highlite (HighliteColor) VALUES ('4')"));  // every other column NULL
    const auto r = await(f->fetchHighlights());
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(r.value().size(), 2);
    const HighlightItem &full = r.value().at(0);
    QCOMPARE(full.bookId, QStringLiteral("d42"));
    QCOMPARE(full.page, 3);
    QCOMPARE(full.start, 10);
    QCOMPARE(full.end, 20);
    QCOMPARE(full.color, QStringLiteral("2"));
    QCOMPARE(full.note, std::optional<QString>(QStringLiteral("یادداشت")));
    QCOMPARE(full.serverId, QStringLiteral("-1"));
    QCOMPARE(full.action, QStringLiteral("new"));
    QVERIFY(full.id.has_value());
    const HighlightItem &empty = r.value().at(1);
    QCOMPARE(empty.bookId, QString());
    QCOMPARE(empty.text, QString());
    QCOMPARE(empty.note, std::optional<QString>(QString()));
    QCOMPARE(empty.serverId, QString());
    QCOMPARE(empty.page, 0);
    QCOMPARE(empty.start, 0);
    QCOMPARE(empty.uploaded, 0);
    QCOMPARE(empty.action, QStringLiteral("new"));
  }

  // A row without a colour or an action reads with the defaults of its kind
  // and never fails or hides the rest of its page or book.
  void rowsWithoutColourOrAction() {
    // The bare row has no HighliteColor and no Action, and it is inserted after the full row, so
    // it holds the larger id.
    BookDbFixture f;
    QVERIFY(await(f->insertHighlightRange(range(3, 10, 20))).ok());
    f.sql(QStringLiteral("INSERT INTO highlite (BookID, PageNumber, HighliteText, StartIndex, EndIndex, Uploaded, "
                         "ServerID) VALUES ('d42', 3, 'bare', 1, 4, 0, '-1')"));
    const auto items = await(f->fetchHighlights());
    QVERIFY2(items.ok(), qPrintable(items.error()));
    QCOMPARE(items.value().size(), 2);
    QCOMPARE(items.value().at(1).color, QStringLiteral("1"));
    QCOMPARE(items.value().at(1).action, QStringLiteral("new"));
    // The item's id is that row's database id, taken here as MAX(id).
    QCOMPARE(*items.value().at(1).id, f.rows(QStringLiteral("SELECT MAX(id) AS m FROM highlite")).first().value("m").toLongLong());

    // Both the page query and the whole-book query are checked: each returns both rows, with the
    // defaults filled in.
    for (const bool wholeBook : {false, true}) {
      const auto rows = await(wholeBook ? f->getAllHighlights(QStringLiteral("d42"))
                                        : f->getHighlightsForPage(QStringLiteral("d42"), 3));
      QVERIFY2(rows.ok(), qPrintable(rows.error()));
      QCOMPARE(rows.value().size(), 2);
      const DbRow &bare = rows.value().first();  // start 1 sorts first
      QCOMPARE(text(bare, "HighliteText"), QStringLiteral("bare"));
      QCOMPARE(text(bare, "HighliteColor"), QStringLiteral("1"));
      QCOMPARE(text(bare, "Action"), QStringLiteral("new"));
    }
  }

  // deleteUploadedHighlights removes only rows marked uploaded whose action is "updated" or "new".
  // Every unsent row stays, deleted ones included.
  void deleteUploadedHighlights_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("uploaded");
    QTest::addColumn<bool>("kept");
    QTest::newRow("updated and uploaded: replaced by the service's list") << "updated" << 1 << false;
    QTest::newRow("new, upload confirmed: comes back from the service") << "new" << 1 << false;
    QTest::newRow("new, not sent yet") << "new" << 0 << true;
    QTest::newRow("deleted, not sent yet") << "deleted" << 0 << true;
    QTest::newRow("updated, not uploaded") << "updated" << 0 << true;
  }
  void deleteUploadedHighlights() {
    QFETCH(QString, action);
    QFETCH(int, uploaded);
    QFETCH(bool, kept);
    BookDbFixture f;
    HighlightItem item;
    item.bookId = QStringLiteral("d42");
    item.text = QStringLiteral("t");
    item.color = QStringLiteral("1");
    item.action = action;
    item.uploaded = uploaded;
    QVERIFY(await(f->insertHighlight2(item)).ok());
    QVERIFY(await(f->deleteUploadedHighlights()).ok());
    QCOMPARE(f.count(QStringLiteral("highlite")), kept ? 1 : 0);
  }

  // ------------------------------------------------------------- book scripts
  void bookScript_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("pages");  // contents rows afterwards
    QTest::newRow("pages, contents and footnotes")
        << "CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id INTEGER, "
           "title TEXT, page_number INTEGER, pavaragh_number INTEGER, type INTEGER);\n"
           "INSERT INTO contents VALUES (1, 0, 1, 'یک; دو', 42);\n"
           "INSERT INTO titles VALUES (1, 'root', '0', '', '1', 42, '');\n"
           "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (42, 'n', 1, 1, 0);\n"
        << true << 1;
    QTest::newRow("a table and an index of its own")
        << "CREATE TABLE IF NOT EXISTS book_notes (n TEXT); CREATE INDEX IF NOT EXISTS idx_book_notes ON book_notes (n);"
           "INSERT INTO book_notes VALUES ('x'); INSERT INTO contents VALUES (1, 0, 1, 'a', 42);"
        << true << 1;
    // %1 is replaced with a path inside a temporary folder, and the test then requires that no
    // file appears there.
    QTest::newRow("attach a file") << "ATTACH DATABASE '%1' AS other" << false << 0;
    QTest::newRow("drop a table") << "DROP TABLE books" << false << 0;
    QTest::newRow("erase the reader's highlights") << "DELETE FROM highlite" << false << 0;
    QTest::newRow("rewrite a book row") << "UPDATE books SET name = 'x'" << false << 0;
    // Capitals in the table name do not get around the rule against writing to books.
    QTest::newRow("rewrite a book row, name in other case") << "UPDATE BOOKS SET name = 'x'" << false << 0;
    QTest::newRow("reset the id counters") << "DELETE FROM sqlite_sequence" << false << 0;
    QTest::newRow("leave a trigger behind")
        << "CREATE TRIGGER t AFTER INSERT ON contents BEGIN DELETE FROM highlite; END" << false << 0;
    QTest::newRow("change a pragma") << "PRAGMA writable_schema = ON" << false << 0;
    // The statements before the failing one stay, while the one after it never runs, so contents
    // keeps 1 row.
    QTest::newRow("failing statement stops the rest")
        << "INSERT INTO contents VALUES (1, 0, 1, 'a', 42); INSERT INTO nowhere VALUES (1); "
           "INSERT INTO contents VALUES (2, 0, 2, 'b', 42);"
        << false << 1;
  }
  // Before each script a book named "کتاب" and one highlight are stored. Whatever the script does,
  // both must survive unchanged, and no outside file and no trigger may be left.
  void bookScript() {
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QFETCH(int, pages);
    BookDbFixture f;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("other.db"));
    if (script.contains(QLatin1String("%1"))) script = script.arg(outside);
    QVERIFY(await(f->insertBook(QStringLiteral("42"), QStringLiteral("کتاب"), QStringLiteral("d42"))).ok());
    QVERIFY(await(f->insertHighlightRange(range(1, 0, 3))).ok());

    QVERIFY(await(f->beginTransaction()).ok());
    const auto r = await(f->insertToDB(script));
    QVERIFY(await(f->endTransaction()).ok());
    QCOMPARE(r.ok(), ok);
    QCOMPARE(f.count(QStringLiteral("contents")), pages);
    QCOMPARE(f.count(QStringLiteral("highlite")), 1);
    QCOMPARE(await(f->getBook(QStringLiteral("42"))).value()->value("name").toString(), QStringLiteral("کتاب"));
    QVERIFY(!QFile::exists(outside));
    QCOMPARE(f.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")).size(), 0);
    // The limits hold for the script only: the reader's own writes go on.
    QVERIFY(await(f->deleteHighlight(1)).ok());
    QVERIFY(await(f->insertHighlightRange(range(2, 0, 3))).ok());
  }
};

LORVENDA_TEST(TestBookDatabaseMarks)
#include "test_book_database_marks.moc"
