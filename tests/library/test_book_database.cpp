/*
 * Qt Test cases for BookDatabase, each run against a fresh BookDbFixture whose `->` reaches the
 * database and whose `rows`, `sql` and `count` run plain SQL on the same store. The cases cover
 * the schema made on opening, what happens on a junk file or before opening, the order of writes
 * started without awaiting, how a document maps onto the books row, and page, table-of-contents
 * and footnote lookups. They also cover search snippets, flushing, and failure on values stored
 * with an unexpected type. Each data-driven test has a `_data` slot that supplies its rows. The
 * helpers in the anonymous namespace build the inputs and expected values, and `fillPages` seeds
 * the page rows that several tests share.
 */
#include "common/test_registry.h"
#include "library/book_db_fixture.h"

#include "core/sqlite.h"
#include "data/models/document_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {
// Parses the text and keeps its top-level object. JSON that fails to parse, or whose top level is
// not an object, gives an empty QJsonObject.
QJsonObject jsonObject(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The one complete document the book tests rely on. Its web_id "1234-some-title" gives the key
// 1234 that the tests look up, and its id "5678" is expected back in real_id, SitePrw and
// readingTime.
DocumentModel fullDocument() {
  const auto d = DocumentModel::fromJson(jsonObject(R"({
    "id": "5678", "web_id": "1234-some-title", "title": "کتاب نمونه",
    "digital_price": 25000, "size": 3.5, "publish_date": "1402/01/01",
    "description": "شرح", "summary": "خلاصه", "rate": 4.5, "rate_count": 12,
    "type": {"id": "7", "title": "کتاب", "web_id": "book"},
    "publisher": {"id": "1", "web_id": "pub", "documents_link": "/p", "title": "ناشر", "color": null, "logo": null},
    "producer": {"id": "2", "web_id": "prod", "documents_link": "/d", "title": "تولید", "doc_type": 1,
                 "native": 0, "parent_id": 0, "logo": null},
    "language": {"id": "3", "web_id": "fa", "title": "فارسی", "lang_title": "فارسی", "short": "fa",
                 "direction": "rtl", "image": ""},
    "authors": {"data": [{"id": "4", "web_id": "a", "documents_link": "/a", "title": "نویسنده اول", "logo": ""},
                         {"id": "5", "web_id": "b", "documents_link": "/b", "title": "دوم", "logo": ""}]}
  })"));
  Q_ASSERT(d.has_value());
  return *d;
}

// Reads one column as a string, so checks compare text whether the column holds an integer, a real
// or text; for example, size 3.5 compares as "3.5".
QString text(const DbRow &row, const char *column) { return row.value(QLatin1String(column)).toString(); }

// Pages of book 42 for the search, numbered from 1.
QStringList searchPages() {
  // A character outside the basic plane, which takes two UTF-16 units in a QString, so page 10
  // tests that snippet cuts count units without splitting a pair.
  const QString emoji = QStringLiteral("\U0001F600");
  // Entry i is stored as page i + 1 by searchInBook. Page 5 and page 9 are long enough on both
  // sides for the 40-unit cut to show, page 11 holds markup, a line break and an entity, and page
  // 12 a numeric entity and an unknown tag.
  return {"Hello World", "100% sure", "snake_case name", "در این کتاب واژه‌ی نادر آمده است",
          QString(60, 'a') + "KEY" + QString(60, 'b'), "<b class=\"x\">bold</b>", "hello world", "it's",
          QString(60, QChar(0x0628)) + "کلید" + QString(70, QChar(0x067E)),
          "x" + emoji.repeated(30) + "نشان" + emoji.repeated(25) + "y",
          "<font color=\"#0049c3\">سلام</font><br>ستاره&ensp;ها", "don&#39;t <PavaraghTag>12</PavaraghTag>"};
}

// The snippet as the page text itself gives it: 40 units each side of the first match.
QString snippetOf(const QString &html, const QString &keyword) {
  // The keyword is always present where this is called. For page 5 it is found at 60, so from is
  // 20 and the end is min(123, 103) = 103, giving 40 a's, KEY and 40 b's. For page 10 the keyword
  // starts at unit 61, so the snippet spans units 21 to 104: 20 whole emoji on each side.
  const qsizetype at = html.indexOf(keyword);
  const qsizetype from = std::max<qsizetype>(0, at - 40);
  return html.mid(from, std::min<qsizetype>(html.size(), at + keyword.size() + 40) - from);
}
}  // namespace

// Every private slot is a test case; a slot ending in _data feeds rows to the slot of the same
// name without it.
class TestBookDatabase : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // ------------------------------------------------------------------ schema
  void schema_data() {
    // Every table and index that opening a new file must create, each row naming one object and
    // its expected sqlite_master type.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    for (const char *t : {"search", "extra_text", "books", "books_activity", "pages_fav", "Parvaragh", "titles",
                          "contents", "setting", "settings", "highlite", "Color", "noti", "mizTable", "bookmarks",
                          "notes", "highlights"})
      QTest::newRow(t) << QString::fromLatin1(t) << QStringLiteral("table");
    for (const char *i : {"idx_books_name", "idx_contents_t5", "idx_contents_t5_t3", "idx_contents_t5_t1",
                          "idx_titles_t6", "idx_extra_text_book_page"})
      QTest::newRow(i) << QString::fromLatin1(i) << QStringLiteral("index");
  }
  void schema() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    BookDbFixture f;
    // Exactly one sqlite_master entry may carry the name, so a duplicate object or a table and an
    // index sharing a name would fail.
    const auto rows = f.rows(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"), {name});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(text(rows.first(), "type"), type);
  }

  // sqlite_master rowids follow creation order. LIMIT 19 covers the 17 tables and the two indexes
  // made among them, so the four later indexes from schema_data are checked for existence only,
  // not position. Internal sqlite_ entries are left out.
  void schemaIsMadeInItsOrderWithWriteAheadLogging() {
    BookDbFixture f;
    QStringList made;
    for (const DbRow &r : f.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                                 "ORDER BY rowid LIMIT 19")))
      made << text(r, "name");
    QCOMPARE(made, (QStringList{"search", "extra_text", "books", "idx_books_name", "books_activity", "pages_fav",
                                "Parvaragh", "titles", "contents", "idx_contents_t5", "setting", "settings",
                                "highlite", "Color", "noti", "mizTable", "bookmarks", "notes", "highlights"}));
    // The books columns must come in exactly this order and spelling, lastPage and readingTime
    // last.
    QStringList bookColumns;
    for (const DbRow &r : f.rows(QStringLiteral("PRAGMA table_info(books)"))) bookColumns << text(r, "name");
    QCOMPARE(bookColumns,
             (QStringList{"id", "real_id", "name", "url", "price", "size", "publish_date", "type", "publish_status",
                          "publisher", "lang", "producer", "author_name", "rate", "num_rate", "summery", "detail",
                          "download_link", "LangCode", "SitePrw", "lastPage", "readingTime"}));
    // Write-ahead logging must be on, and user_version must be 1 after the first open.
    QCOMPARE(text(f.rows(QStringLiteral("PRAGMA journal_mode")).first(), "journal_mode"), QStringLiteral("wal"));
    QCOMPARE(f.rows(QStringLiteral("PRAGMA user_version")).first().value("user_version").toInt(), 1);
  }

  // The bookmark written before reopening shows that opening an existing file keeps its rows, and
  // the schema dump shows it rewrites no table or index text.
  void secondOpenChangesNothing() {
    BookDbFixture f;
    QVERIFY(await(f->insertBookmark(QStringLiteral("42"), 7)).ok());
    const QString dump = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
    const auto before = f.rows(dump);
    f.reopen();
    QCOMPARE(f.rows(dump), before);
    QCOMPARE(f.count(QStringLiteral("bookmarks")), 1);
    QCOMPARE(text(f.rows(QStringLiteral("PRAGMA journal_mode")).first(), "journal_mode"), QStringLiteral("wal"));
  }

  // A file of 8192 'x' bytes, which is no SQLite database. database() still answers with the same
  // object, but the store is not open: a read reports nothing found, a write fails, and after db
  // is destroyed at the end of the inner scope the file must still hold exactly the junk bytes.
  void fileThatIsNoDatabaseIsLeftAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lorvenda.db"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray junk(8192, 'x');
    file.write(junk);
    file.close();
    {
      BookDatabase db(path);
      QCOMPARE(await(db.database()), &db);
      QVERIFY(!db.isOpen());
      const auto page = await(db.getPage(QStringLiteral("1"), QStringLiteral("1")));
      QVERIFY(page.ok() && !page.value().has_value());
      QVERIFY(!await(db.insertBookmark(QStringLiteral("1"), 1)).ok());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), junk);
  }

  // A store that was never opened. Reads succeed with empty answers, and createTable, insertToDB
  // and the transaction calls report success. bookExist and insertBookmark fail, bookExist with
  // this exact message. No file may appear at the path, so none of these calls opens the store on
  // its own.
  void callsBeforeOpening() {
    QTemporaryDir dir;
    BookDatabase db(dir.filePath(QStringLiteral("lorvenda.db")));
    const auto page = await(db.getPage(QStringLiteral("1"), QStringLiteral("1")));
    QVERIFY(page.ok() && !page.value().has_value());
    const auto first = await(db.getFirstPageNumber(QStringLiteral("1")));
    QVERIFY(first.ok() && !first.value().has_value());
    const auto last = await(db.getLastPageNumber(QStringLiteral("1")));
    QVERIFY(last.ok() && !last.value().has_value());
    const auto downloaded = await(db.getDownloadedBooks());
    QVERIFY(downloaded.ok() && downloaded.value().isEmpty());
    QVERIFY(await(db.getAvailablePages(QStringLiteral("1"))).isEmpty());
    QVERIFY(await(db.createTable()).ok());
    QVERIFY(await(db.insertToDB(QStringLiteral("INSERT INTO contents VALUES (1, 0, 1, 'x', 1)"))).ok());
    QVERIFY(await(db.beginTransaction()).ok());
    QVERIFY(await(db.endTransaction()).ok());
    const auto exists = await(db.bookExist(QStringLiteral("1")));
    QVERIFY(!exists.ok());
    QCOMPARE(exists.error(), QStringLiteral("Database is not initialized."));
    QVERIFY(!await(db.insertBookmark(QStringLiteral("1"), 1)).ok());
    QVERIFY(!QFile::exists(db.filePath()));
  }

  // --------------------------------------------------------------- call order
  void unawaitedWritesRunInCallOrder() {
    BookDbFixture f;
    const QString key = QStringLiteral("42");
    // The book row and a first highlight are awaited, so firstId refers to a committed row before
    // the unawaited calls begin.
    QVERIFY(await(f->insertBook(key, QStringLiteral("name"), QStringLiteral("d42"))).ok());
    QVERIFY(await(f->insertHighlightRange({QStringLiteral("d42"), QStringLiteral("1"), 9, QStringLiteral("متن"),
                                           QString(), 3, 2}))
                .ok());
    const qint64 firstId = f.rows(QStringLiteral("SELECT id FROM highlite")).first().value("id").toLongLong();

    // Started without awaiting; each later call must see the earlier ones.
    auto w1 = f->insertBookmark(key, 10);
    auto w2 = f->insertBookmark(key, 11);
    auto w3 = f->removeBookmark(key, 10);
    auto w4 = f->updateHighlight(firstId, QStringLiteral("یادداشت"), QStringLiteral("3"));
    auto w5 = f->addToMizTable(key, QStringLiteral("d42"), 4);
    auto w6 = f->insertOrUpdateBook(key, 4);
    auto w7 = f->addToMizTable(key, QStringLiteral("d42"), 5);
    auto w8 = f->insertOrUpdateBook(key, 5);

    // This awaited read must run after all eight writes: bookmarks 10 and 11 were added and 10
    // removed, leaving one bookmark on page 11.
    const auto marks = await(f->getBookmarks(key));
    QVERIFY(marks.ok());
    QCOMPARE(marks.value().size(), 1);
    QCOMPARE(marks.value().first().value("page").toInt(), 11);
    const auto highlights = await(f->getAllHighlights(QStringLiteral("d42")));
    QVERIFY(highlights.ok());
    QCOMPARE(highlights.value().size(), 1);
    QCOMPARE(text(highlights.value().first(), "Note"), QStringLiteral("یادداشت"));
    const auto book = await(f->getBook(key));
    // Of the two position updates, the later one (5) must win, and the two addToMizTable calls for
    // the same book must leave a single progress row.
    QCOMPARE(book.value()->value("lastPage").toInt(), 5);
    const auto progress = f.rows(QStringLiteral("SELECT page FROM mizTable WHERE bookID = ?"), {key});
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().value("page").toInt(), 5);
  }

  void drainWaitsForQueuedWrites() {
    BookDbFixture f;
    // The 200 tasks are kept in the vector and never awaited; only drain() stands between starting
    // them and the check.
    std::vector<QCoro::Task<DbResult<void>>> started;
    for (int page = 1; page <= 200; ++page) started.push_back(f->insertBookmark(QStringLiteral("7"), page));
    f->drain();
    // A second connection sees every write without the event loop having run.
    sqlite::Database other = sqlite::Database::open(f.path());
    sqlite::Statement s = other.prepare(QStringLiteral("SELECT COUNT(*) FROM bookmarks"));
    QVERIFY(s.step());
    QCOMPARE(s.integer(0), 200);
  }

  // -------------------------------------------------------------------- books
  void books() {
    BookDbFixture f;
    // With no books, getBooks answers with an empty optional rather than an empty list, while
    // getDownloadedBooks answers with an empty list.
    const auto none = await(f->getBooks());
    QVERIFY(none.ok() && !none.value().has_value());
    const auto noIds = await(f->getDownloadedBooks());
    QVERIFY(noIds.ok() && noIds.value().isEmpty());

    // The key 1234 comes from the digits of web_id before the dash. The expected map shows real_id
    // and SitePrw taken from id, url and download_link from web_id, type from type.id, and the
    // publisher, producer and language from their titles. author_name holds only the first author,
    // LangCode holds language.short, summery holds summary, and detail holds description.
    QVERIFY(await(f->insertBook2(fullDocument())));
    QVERIFY(await(f->bookExist(QStringLiteral("1234"))).value());
    QVERIFY(!await(f->bookExist(QStringLiteral("1235"))).value());
    DbRow row = *await(f->getBook(QStringLiteral("1234"))).value();
    const QList<std::pair<const char *, QVariant>> expected = {
        {"id", 1234},         {"real_id", "5678"},       {"name", "کتاب نمونه"},
        {"url", "1234-some-title"}, {"price", "25000"}, {"size", "3.5"},
        {"publish_date", "1402/01/01"}, {"type", "7"}, {"publish_status", "1"},
        {"publisher", "ناشر"}, {"lang", "فارسی"},     {"producer", "تولید"},
        {"author_name", "نویسنده اول"}, {"rate", "4.5"}, {"num_rate", "12"},
        {"summery", "خلاصه"}, {"detail", "شرح"},     {"download_link", "1234-some-title"},
        {"LangCode", "fa"},   {"SitePrw", "5678"},     {"readingTime", 5678},
    };
    for (const auto &[column, value] : expected) QCOMPARE(row.value(QLatin1String(column)).toString(), value.toString());
    // A fresh insert leaves lastPage as SQL NULL.
    QVERIFY(row.value("lastPage").isNull());

    // A saved position survives a rewrite of the row.
    QVERIFY(await(f->insertOrUpdateBook(QStringLiteral("1234"), 42)).ok());
    row = *await(f->getBook(QStringLiteral("1234"))).value();
    // Saving a position sets lastPage and resets readingTime to 0; the later insertBook2 then
    // restores readingTime to 5678 but must keep lastPage at 42.
    QCOMPARE(row.value("lastPage").toInt(), 42);
    QCOMPARE(row.value("readingTime").toInt(), 0);
    QVERIFY(await(f->insertBook2(fullDocument())));
    row = *await(f->getBook(QStringLiteral("1234"))).value();
    QCOMPARE(row.value("lastPage").toInt(), 42);
    QCOMPARE(row.value("readingTime").toInt(), 5678);

    // A position for a book without a row writes nothing.
    QVERIFY(await(f->insertOrUpdateBook(QStringLiteral("999"), 3)).ok());
    QVERIFY(!await(f->bookExist(QStringLiteral("999"))).value());

    // Sample rows: an insert, then an update.
    const auto inserted = await(f->insertBook(QStringLiteral("1234000000"), QStringLiteral("نمونه"),
                                              QStringLiteral("5678")));
    QVERIFY(inserted.ok() && inserted.value());
    const auto updated = await(f->insertBook(QStringLiteral("1234000000"), QStringLiteral("نمونه ۲"),
                                             QStringLiteral("5678")));
    QVERIFY(updated.ok() && !updated.value());
    row = *await(f->getBook(QStringLiteral("1234000000"))).value();
    QCOMPARE(text(row, "name"), QStringLiteral("نمونه ۲"));
    QVERIFY(row.value("url").isNull());

    // Both the document row and the sample row are listed as downloaded.
    QCOMPARE(await(f->getDownloadedBooks()).value(), (QStringList{"1234", "1234000000"}));
    QCOMPARE(await(f->getBooks()).value()->size(), 2);
  }

  // Web ids whose key cannot become a book id: the part before the dash has letters, is empty, or
  // is too large for a 64-bit integer, or the id has no dash and is no number at all.
  void bookKeyThatIsNoNumberIsRefused_data() {
    QTest::addColumn<QString>("webId");
    QTest::newRow("letters") << QStringLiteral("abc-title");
    QTest::newRow("digits and letters") << QStringLiteral("12a-title");
    QTest::newRow("empty") << QStringLiteral("-title");
    QTest::newRow("too large") << QStringLiteral("99999999999999999999999-x");
    QTest::newRow("SQL") << QStringLiteral("1 OR 1=1");
  }
  void bookKeyThatIsNoNumberIsRefused() {
    QFETCH(QString, webId);
    BookDbFixture f;
    DocumentModel d = fullDocument();
    d.webId = webId;
    // insertBook2 answers false and must write no row.
    QVERIFY(!await(f->insertBook2(d)));
    QCOMPARE(f.count(QStringLiteral("books")), 0);
  }

  // The offline list's map of three keys: every other column takes its default.
  void offlineMapRow_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    const QList<std::pair<const char *, const char *>> rows = {
        {"publisher", ""}, {"producer", ""},   {"type", ""},       {"lang", ""},       {"LangCode", ""},
        {"author_name", ""}, {"price", "0"}, {"size", "1"},      {"rate", "null"},   {"num_rate", "null"},
        {"name", "عنوان"}, {"real_id", "9"}, {"url", "77-x"},   {"publish_status", "1"}, {"summery", ""},
    };
    // Each row checks one column of the book made from a three-key import map. rate and num_rate
    // are expected to read back as the string "null", which an SQL NULL read through toString
    // would not give.
    for (const auto &[column, value] : rows) QTest::newRow(column) << QString::fromLatin1(column) << QString::fromUtf8(value);
  }
  void offlineMapRow() {
    QFETCH(QString, column);
    QFETCH(QString, value);
    BookDbFixture f;
    const auto d = DocumentModel::fromImportMap(jsonObject(R"({"id": "9", "web_id": "77-x", "title": "عنوان"})"));
    QVERIFY(d.has_value());
    QVERIFY(await(f->insertBook2(*d)));
    // The row is found under 77, the digits of web_id "77-x".
    const DbRow row = *await(f->getBook(QStringLiteral("77"))).value();
    QCOMPARE(row.value(column).toString(), value);
  }

  // A refresh from a thinner map keeps what the map does not carry.
  void refreshKeepsColumnsTheMapLacks_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // The offline map carries only id, web_id and title, and its web_id "1234-x" gives the same
    // key 1234 as the full document, so the refresh rewrites that row.
    const QString offline = QStringLiteral(R"({"id": "5678", "web_id": "1234-x", "title": "نام تازه"})");
    QTest::newRow("new title written") << offline << "name" << "نام تازه";
    QTest::newRow("publisher kept") << offline << "publisher" << "ناشر";
    QTest::newRow("language kept") << offline << "lang" << "فارسی";
    QTest::newRow("language code kept") << offline << "LangCode" << "fa";
    QTest::newRow("author kept") << offline << "author_name" << "نویسنده اول";
    QTest::newRow("price kept") << offline << "price" << "25000";
    QTest::newRow("rate kept") << offline << "rate" << "4.5";
    QTest::newRow("summary kept") << offline << "summery" << "خلاصه";
    // This map does carry a price, a publisher, a language title and an empty author list, so
    // those are written even when poorer than what is stored. language.short and producer are
    // absent, so LangCode and producer keep their values.
    const QString summary = QStringLiteral(
        R"({"id": "5678", "web_id": "1234-x", "title": "t", "digital_price": 0,
            "publisher": {"title": "ناشر تازه", "web_id": "p2"}, "language": {"title": "English"},
            "authors": {"data": []}})");
    QTest::newRow("free price written") << summary << "price" << "0";
    QTest::newRow("thin publisher written") << summary << "publisher" << "ناشر تازه";
    QTest::newRow("language title written") << summary << "lang" << "English";
    QTest::newRow("language code kept when absent") << summary << "LangCode" << "fa";
    QTest::newRow("empty author list written") << summary << "author_name" << "";
    QTest::newRow("producer kept") << summary << "producer" << "تولید";
  }
  void refreshKeepsColumnsTheMapLacks() {
    QFETCH(QString, map);
    QFETCH(QString, column);
    QFETCH(QString, value);
    BookDbFixture f;
    // The full document is stored first, so every kept value in the rows above comes from
    // fullDocument.
    QVERIFY(await(f->insertBook2(fullDocument())));
    QString error;
    const auto d = DocumentModel::fromImportMap(QJsonDocument::fromJson(map.toUtf8()).object(), &error);
    QVERIFY2(d.has_value(), qPrintable(error));
    QVERIFY(await(f->insertBook2(*d)));
    const DbRow row = *await(f->getBook(QStringLiteral("1234"))).value();
    QCOMPARE(row.value(column).toString(), value);
  }

  // ------------------------------------------------------------------- pages
  void pages_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("html");
    // The rows come from fillPages. Page 3 has two rows and the one expected is "<br>three", which
    // has the lower t1 and was inserted first; its markup comes back unchanged.
    QTest::newRow("stored page") << "42" << "5" << true << "five";
    QTest::newRow("gap in the numbers") << "42" << "4" << false << QString();
    QTest::newRow("duplicate number: first row") << "42" << "3" << true << "<br>three";
    QTest::newRow("page of another book") << "42" << "99" << false << QString();
    QTest::newRow("other book") << "43" << "99" << true << "other book";
    QTest::newRow("unknown book") << "44" << "1" << false << QString();
    // A page number with SQL text in it is simply not found; it is neither an error nor a match.
    QTest::newRow("number that is no number") << "42" << "5 OR 1=1" << false << QString();
  }
  void pages() {
    QFETCH(QString, key);
    QFETCH(QString, page);
    QFETCH(bool, found);
    QFETCH(QString, html);
    BookDbFixture f;
    fillPages(f);
    const auto r = await(f->getPage(key, page));
    // Every case must succeed; not found is an empty optional, never an error.
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(r.value().has_value(), found);
    if (found) QCOMPARE(*r.value(), html);
  }

  void pageNumbersWithGaps() {
    BookDbFixture f;
    fillPages(f);
    // Page numbers come back in ascending order of t3, keeping the duplicate 3.
    QCOMPARE(await(f->getAvailablePages(QStringLiteral("42"))), (QList<int>{3, 3, 5, 10, 11}));
    // The first page is "10", held by the row with the lowest t1 (0), not the lowest number 3. The
    // last is "11", the highest number, even though the row with the highest t1 (5) holds page 3.
    QCOMPARE(await(f->getFirstPageNumber(QStringLiteral("42"))).value(), std::optional<QString>("10"));
    QCOMPARE(await(f->getLastPageNumber(QStringLiteral("42"))).value(), std::optional<QString>("11"));
    QVERIFY(await(f->getAvailablePages(QStringLiteral("44"))).isEmpty());
    QVERIFY(!await(f->getFirstPageNumber(QStringLiteral("44"))).value().has_value());
    QVERIFY(!await(f->getLastPageNumber(QStringLiteral("44"))).value().has_value());
  }

  // ------------------------------------------------------- table of contents
  void tableOfContents() {
    BookDbFixture f;
    // The parent column (t3) and page column hold text in most rows, but row 4 stores both as
    // integers, and both forms must be read. Book 43 reuses id 2, which must not leak into book
    // 42's tree.
    QVERIFY(await(f->insertToDB(QStringLiteral(
                      "INSERT INTO titles VALUES (1, 'کتاب', '0', '', '1', 42, '');"
                      "INSERT INTO titles VALUES (2, 'فصل ۱', '1', '', '3', 42, '');"
                      "INSERT INTO titles VALUES (3, 'بخش ۱-۱', '2', '', '5', 42, '');"
                      "INSERT INTO titles VALUES (4, 'فصل ۲', 1, '', 10, 42, '');"
                      "INSERT INTO titles VALUES (2, 'other book', '1', '', '1', 43, '');")))
                .ok());
    const auto r = await(f->getAllFehrest(QStringLiteral("42")));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    const QList<TreeItem> &items = r.value();
    QCOMPARE(items.size(), 4);
    QMap<int, QList<int>> children;
    // Parent 0 marks the root: id 1 under 0, ids 2 and 4 under 1, and id 3 under 2. The positions
    // checked next show the items come back in id order, with the page as text even where it was
    // stored as an integer.
    for (const TreeItem &i : items) children[i.parentId].append(i.id);
    QCOMPARE(children.value(0), QList<int>{1});
    QCOMPARE(children.value(1), (QList<int>{2, 4}));
    QCOMPARE(children.value(2), QList<int>{3});
    QCOMPARE(items.at(2).title, QStringLiteral("بخش ۱-۱"));
    QCOMPARE(items.at(2).page, QStringLiteral("5"));
    QCOMPARE(items.at(3).page, QStringLiteral("10"));

    // A parent that is no number must fail the whole call with an error naming t3, rather than
    // drop the row.
    f.sql(QStringLiteral("INSERT INTO titles VALUES (5, 'bad', 'x', '', '1', 42, '')"));
    const auto bad = await(f->getAllFehrest(QStringLiteral("42")));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error().contains(QStringLiteral("t3")), qPrintable(bad.error()));
  }

  // --------------------------------------------------------------- footnotes
  void footnotes_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");  // null: none
    QTest::newRow("first on page 5") << "1" << 5 << "پانویس یک";
    QTest::newRow("second on page 5") << "2" << 5 << "پانویس دو";
    QTest::newRow("same number, other page") << "1" << 6 << "پانویس صفحه شش";
    QTest::newRow("missing number") << "3" << 5 << QString();
    // A footnote number carrying SQL text finds nothing and is not an error.
    QTest::newRow("number that is no number") << "1 OR 1=1" << 5 << QString();
  }
  void footnotes() {
    QFETCH(QString, number);
    QFETCH(int, page);
    QFETCH(QString, title);
    BookDbFixture f;
    // extra_text already exists from opening, so the CREATE TABLE IF NOT EXISTS changes nothing
    // and only the four inserts take effect.
    QVERIFY(await(f->insertToDB(QStringLiteral(
                      "CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id INTEGER,"
                      " title TEXT, page_number INTEGER, pavaragh_number INTEGER, type INTEGER);"
                      "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) "
                      "VALUES (42, 'پانویس یک', 5, 1, 0);"
                      "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) "
                      "VALUES (42, 'پانویس دو', 5, 2, 0);"
                      "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) "
                      "VALUES (42, 'پانویس صفحه شش', 6, 1, 0);"
                      "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) "
                      "VALUES (43, 'other book', 5, 1, 0);")))
                .ok());
    // A footnote is matched on its book, its page_number and its pavaragh_number.
    const auto r = await(f->getExtraText(QStringLiteral("42"), number, page));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(r.value().has_value(), !title.isNull());
    if (!title.isNull()) QCOMPARE(*r.value(), title);
    // Page 5 of book 42 has two footnotes; book 43's footnote on page 5 is not counted.
    const auto rows = await(f->getExtraTextRows(QStringLiteral("42"), 5));
    QCOMPARE(rows.value().size(), 2);
  }

  // ------------------------------------------------------------------ search
  void searchInBook_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QStringList>("snippets");
    // Matching keeps letter case: "World" finds only page 1 and "world" only page 7, and book 43's
    // "Hello World" never appears.
    QTest::newRow("case-sensitive match") << "World" << QList<int>{1} << QStringList{"Hello World"};
    QTest::newRow("other letter case") << "world" << QList<int>{7} << QStringList{"hello world"};
    // The percent sign and underscore match only themselves. "1_0" finds nothing, though page 2's
    // "100" would match it if _ stood for any character.
    QTest::newRow("percent sign literally") << "%" << QList<int>{2} << QStringList{"100% sure"};
    QTest::newRow("underscore literally") << "_" << QList<int>{3} << QStringList{"snake_case name"};
    QTest::newRow("pattern only matches in the query") << "1_0" << QList<int>{} << QStringList{};
    QTest::newRow("Persian word") << "نادر" << QList<int>{4} << QStringList{"در این کتاب واژه‌ی نادر آمده است"};
    // A non-joiner typed or not, and Arabic forms of yeh and kaf, find the same word.
    QTest::newRow("non-joiner left out") << "واژهی نادر" << QList<int>{4} << QStringList{"در این کتاب واژه‌ی نادر آمده است"};
    QTest::newRow("non-joiner typed") << "واژه‌ی" << QList<int>{4} << QStringList{"در این کتاب واژه‌ی نادر آمده است"};
    QTest::newRow("Arabic kaf and yeh") << "كتاب واژهي" << QList<int>{4} << QStringList{"در این کتاب واژه‌ی نادر آمده است"};
    // Page 5 has 60 characters on each side of KEY, and the snippet keeps 40 of them on each side.
    QTest::newRow("forty characters each side")
        << "KEY" << QList<int>{5} << QStringList{QString(40, 'a') + "KEY" + QString(40, 'b')};
    // What a page shows is searched, never its markup.
    QTest::newRow("tag attribute") << "class" << QList<int>{} << QStringList{};
    QTest::newRow("colour digits") << "0049" << QList<int>{} << QStringList{};
    QTest::newRow("tag name") << "font" << QList<int>{} << QStringList{};
    QTest::newRow("text inside tags") << "bold" << QList<int>{6} << QStringList{"bold"};
    // The <br> between the two words becomes a blank, while &ensp; becomes the character U+2002.
    QTest::newRow("a line end is a blank") << "ستاره" << QList<int>{11} << QStringList{QStringLiteral("سلام ستاره\u2002ها")};
    // The tag around 12 is dropped and &#39; becomes an apostrophe, so the keyword matches text
    // that the stored HTML only spells as an entity.
    QTest::newRow("entity decoded") << "don't" << QList<int>{12} << QStringList{"don't 12"};
    QTest::newRow("entity name") << "ensp" << QList<int>{} << QStringList{};
    // Several matching pages come back in page order, each with its own snippet.
    QTest::newRow("quote in the keyword") << "'" << QList<int>{8, 12} << QStringList{"it's", "don't 12"};
    QTest::newRow("Persian context each side")
        << "کلید" << QList<int>{9} << QStringList{QString(40, QChar(0x0628)) + "کلید" + QString(40, QChar(0x067E))};
    // The expected snippet is computed by snippetOf, so it holds whole emoji on both sides.
    QTest::newRow("characters outside the basic plane")
        << "نشان" << QList<int>{10} << QStringList{snippetOf(searchPages().at(9), QStringLiteral("نشان"))};
    QTest::newRow("nothing") << "absent" << QList<int>{} << QStringList{};
  }
  void searchInBook() {
    QFETCH(QString, keyword);
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, snippets);
    BookDbFixture f;
    const QStringList html = searchPages();
    for (int i = 0; i < html.size(); ++i)
      f.sql(QStringLiteral("INSERT INTO contents VALUES (?, 0, ?, ?, 42)"), {i, i + 1, html.at(i)});
    // A matching page of another book that the search of book 42 must leave out.
    f.sql(QStringLiteral("INSERT INTO contents VALUES (1, 0, 1, 'Hello World', 43)"));
    const auto r = await(f->searchInBook(QStringLiteral("42"), keyword));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QList<int> gotPages;
    QStringList gotSnippets;
    for (const SearchResult &s : r.value()) {
      gotPages << s.page;
      gotSnippets << s.snippet;
    }
    QCOMPARE(gotPages, pages);
    QCOMPARE(gotSnippets, snippets);
  }

  // ------------------------------------------------------------------- flush
  void flushEmptiesEveryTable() {
    BookDbFixture f;
    // createTable adds the images table on top of the 17 made at opening, so the later inserts can
    // reach it.
    QVERIFY(await(f->insertBook2(fullDocument())));
    QVERIFY(await(f->createTable()).ok());
    fillPages(f);
    QVERIFY(await(f->insertToDB(QStringLiteral(
                      "INSERT INTO titles VALUES (1, 'a', '0', '', '1', 42, '');"
                      "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number) VALUES (42, 'n', 1, 1);"
                      "INSERT INTO images (bookID, data) VALUES ('42', 'x');")))
                .ok());
    QVERIFY(await(f->insertHighlightRange({QStringLiteral("d"), QStringLiteral("1"), 2, QStringLiteral("ab"),
                                           QString(), 1, 0}))
                .ok());
    QVERIFY(await(f->addToMizTable(QStringLiteral("42"), QStringLiteral("d"), 1)).ok());
    QVERIFY(await(f->insertBookmark(QStringLiteral("42"), 1)).ok());
    // Tables that no call above fills get one row of defaults, so that every table holds at least
    // one row before the flush.
    for (const char *t : {"search", "books_activity", "pages_fav", "Parvaragh", "setting", "settings", "Color",
                          "noti", "notes", "highlights"})
      f.sql(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(QLatin1String(t)));
    // The highest highlight id used, kept to show that flushing does not reset the id counters.
    const qint64 lastHighlight = f.rows(QStringLiteral("SELECT MAX(id) AS m FROM highlite")).first().value("m").toLongLong();

    QVERIFY(await(f->flushDatabase()).ok());
    const auto tables = f.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    // Flushing empties the tables but drops none of them: 17 from opening, images, and
    // sqlite_sequence.
    QCOMPARE(tables.size(), 19);  // 17 made at creation, images and sqlite_sequence
    for (const DbRow &t : tables) {
      const QString name = text(t, "name");
      if (name == QLatin1String("sqlite_sequence")) continue;
      QVERIFY2(f.count(name) == 0, qPrintable(name));
    }
    // sqlite_sequence keeps its counters, which the id check below depends on.
    QVERIFY(f.count(QStringLiteral("sqlite_sequence")) > 0);
    QVERIFY(!await(f->getBooks()).value().has_value());

    // Ids go on after the highest ever used.
    QVERIFY(await(f->insertHighlightRange({QStringLiteral("d"), QStringLiteral("1"), 2, QStringLiteral("ab"),
                                           QString(), 1, 0}))
                .ok());
    QCOMPARE(f.rows(QStringLiteral("SELECT id FROM highlite")).first().value("id").toLongLong(), lastHighlight + 1);
  }

  // ------------------------------------------- values of an unexpected type
  void typedReadsMeetOtherTypes_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("call");
    QTest::newRow("page HTML stored as bytes")
        << "INSERT INTO contents VALUES (1, 0, 1, X'00ff', 42)" << "getPage";
    QTest::newRow("page number stored as text, search")
        << "INSERT INTO contents VALUES (1, 0, 'abc', 'word', 42)" << "searchInBook";
    QTest::newRow("page number stored as real, search")
        << "INSERT INTO contents VALUES (1, 0, 2.5, 'word', 42)" << "searchInBook";
    QTest::newRow("page number stored as text, page list")
        << "INSERT INTO contents VALUES (1, 0, 'abc', 'word', 42)" << "getAvailablePages";
    // Here the node id is text and the heading NULL; next, the target page is a BLOB.
    QTest::newRow("contents node id not a number")
        << "INSERT INTO titles VALUES ('x', 'a', '0', '', '1', 42, '')" << "getAllFehrest";
    QTest::newRow("contents heading missing")
        << "INSERT INTO titles VALUES (1, NULL, '0', '', '1', 42, '')" << "getAllFehrest";
    QTest::newRow("contents target page as bytes")
        << "INSERT INTO titles VALUES (1, 'a', '0', '', X'01', 42, '')" << "getAllFehrest";
    QTest::newRow("footnote stored as bytes")
        << "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number) VALUES (42, X'01', 1, 1)"
        << "getExtraText";
    // Highlight rows with a page number stored as text or the highlighted text NULL, read through
    // updateHighlight, and a start offset stored as text, read through fetchHighlights.
    QTest::newRow("highlight position stored as text")
        << "INSERT INTO highlite (id, BookID, PageNumber, HighliteText, StartIndex, EndIndex, HighliteColor, "
           "Uploaded, Action, ServerID) VALUES (1, 'd', 'abc', 't', 0, 1, '1', 0, 'new', '-1')"
        << "updateHighlight";
    QTest::newRow("highlight text missing")
        << "INSERT INTO highlite (id, BookID, PageNumber, HighliteText, StartIndex, EndIndex, HighliteColor, "
           "Uploaded, Action, ServerID) VALUES (1, 'd', 1, NULL, 0, 1, '1', 0, 'new', '-1')"
        << "updateHighlight";
    QTest::newRow("highlight offset stored as text, sync records")
        << "INSERT INTO highlite (id, BookID, PageNumber, HighliteText, StartIndex, EndIndex, HighliteColor, "
           "Uploaded, Action, ServerID) VALUES (1, 'd', 1, 't', 'zero', 1, '1', 0, 'new', '-1')"
        << "fetchHighlights";
  }
  void typedReadsMeetOtherTypes() {
    QFETCH(QString, setup);
    QFETCH(QString, call);
    BookDbFixture f;
    // One sound page beside the bad value: a call that skipped the bad row
    // instead of failing would still answer.
    f.sql(QStringLiteral("INSERT INTO contents VALUES (0, 0, 7, 'word', 42)"));
    f.sql(setup);
    const qint64 highlightsBefore = f.count(QStringLiteral("highlite"));
    const QString key = QStringLiteral("42");
    bool ok = true;
    // Each call reports failure through ok(), except getAvailablePages, which returns a bare list,
    // so for it an empty list counts as failure.
    if (call == QLatin1String("getPage")) ok = await(f->getPage(key, QStringLiteral("1"))).ok();
    else if (call == QLatin1String("searchInBook")) ok = await(f->searchInBook(key, QStringLiteral("word"))).ok();
    else if (call == QLatin1String("getAvailablePages")) ok = !await(f->getAvailablePages(key)).isEmpty();
    else if (call == QLatin1String("getAllFehrest")) ok = await(f->getAllFehrest(key)).ok();
    else if (call == QLatin1String("getExtraText")) ok = await(f->getExtraText(key, QStringLiteral("1"), 1)).ok();
    else if (call == QLatin1String("updateHighlight"))
      ok = await(f->updateHighlight(1, QStringLiteral("n"), QStringLiteral("2"))).ok();
    else if (call == QLatin1String("fetchHighlights")) ok = await(f->fetchHighlights()).ok();
    else QFAIL("unknown call");
    // Every call must fail on the bad value; converting it or skipping past it would leave ok
    // true.
    QVERIFY(!ok);
    // Nothing was written on the way to the failure, and the store still works.
    QCOMPARE(f.count(QStringLiteral("highlite")), highlightsBefore);
    QVERIFY(await(f->insertBookmark(key, 1)).ok());
  }

private:
  // The contents columns in order are t1, a second column always 0 here, the page number t3, the
  // HTML, and the book t5. Book 43's page 99 shares t1 = 1 with book 42's first row, so lookups
  // must filter on the book.
  static void fillPages(BookDbFixture &f) {
    // Reading order (t1) differs from the page numbers (t3), which have gaps.
    const auto r = await(f->insertToDB(QStringLiteral("INSERT INTO contents VALUES (1, 0, 3, '<br>three', 42);\n"
                                                      "INSERT INTO contents VALUES (2, 0, 5, 'five', 42);\n"
                                                      "INSERT INTO contents VALUES (0, 0, 10, 'ten', 42);\n"
                                                      "INSERT INTO contents VALUES (4, 0, 11, 'eleven', 42);\n"
                                                      "INSERT INTO contents VALUES (5, 0, 3, 'three again', 42);\n"
                                                      "INSERT INTO contents VALUES (1, 0, 99, 'other book', 43);\n")));
    // A failed insert stops the calling test here and reports the store's error text.
    QVERIFY2(r.ok(), qPrintable(r.error()));
  }
};

LORVENDA_TEST(TestBookDatabase)
#include "test_book_database.moc"
