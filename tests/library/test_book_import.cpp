// The import of a text book's script into the store: what lands, what a
// hostile script can not do, failures, refreshes, two openings at once and
// the exit path.
#include "common/test_registry.h"
#include "library/book_db_fixture.h"
#include "library/book_env.h"

#include "book_generator.h"
#include "core/localization.h"
#include "core/settings.h"
#include "core/sqlite.h"
#include "core/overlay.h"
#include "routing/app_exit.h"
#include "services/auth_session.h"
#include "services/book_import.h"
#include "services/message_service.h"
#include "services/book_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("77");
const QString kOther = QStringLiteral("55");

QVariantMap mapOf(const QString &key, const QString &title = QStringLiteral("کتاب آزمایش")) {
  return {{QStringLiteral("id"), key + QStringLiteral("00")},
          {QStringLiteral("web_id"), key + QStringLiteral("-test-book")},
          {QStringLiteral("title"), title}};
}

QString page(int n, const QString &key = kKey) {
  return QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (%1, %1, %1, '<ParagraphTag>صفحهٔ %1</ParagraphTag>', '%2');\n")
      .arg(n)
      .arg(key);
}

// Every row of every table and the schema itself, as text.
QStringList snapshot(BookDbFixture &fx) {
  QStringList out;
  const QList<DbRow> schema =
      fx.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
  for (const DbRow &r : schema) {
    out << QStringLiteral("schema %1 %2 %3 %4")
               .arg(r.value("type").toString(), r.value("name").toString(), r.value("tbl_name").toString(),
                    r.value("sql").toString());
    if (r.value("type").toString() != QLatin1String("table")) continue;
    for (const DbRow &row : fx.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(r.value("name").toString()))) {
      QStringList cells;
      for (auto it = row.cbegin(); it != row.cend(); ++it) cells << it.key() + QLatin1Char('=') + it.value().toString();
      out << r.value("name").toString() + QStringLiteral(": ") + cells.join(QLatin1Char(','));
    }
  }
  return out;
}

// Another book with its pages, contents and footnotes, and the reader's
// rows: a highlight, a bookmark, a progress record.
void seedReader(BookDbFixture &fx) {
  const auto record = DocumentModel::fromImportMap(QJsonObject::fromVariantMap(mapOf(kOther, QStringLiteral("دیگری"))));
  QVERIFY(record);
  QVERIFY(await(fx->insertBook2(*record)));
  for (int p = 1; p <= 3; ++p)
    fx.sql(QStringLiteral("INSERT INTO contents VALUES (?, ?, ?, ?, ?)"), {p, p, p, QStringLiteral("page %1").arg(p), 55});
  fx.sql(QStringLiteral("INSERT INTO titles VALUES (1, 'root', '0', '', '1', 55, '')"));
  fx.sql(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (55, 'note', 1, 1, 0)"));
  HighlightRangeArgs h;
  h.bookID = QStringLiteral("5500");
  h.color = QStringLiteral("2");
  h.highlightText = QStringLiteral("متن");
  h.pageNumber = 1;
  h.endIndex = 3;
  QVERIFY(await(fx->insertHighlightRange(h)).ok());
  QVERIFY(await(fx->insertBookmark(kOther, 2)).ok());
  QVERIFY(await(fx->addToMizTable(kOther, QStringLiteral("5500"), 2)).ok());
}

QString writeScript(const QTemporaryDir &dir, const QByteArray &text) {
  const QString path = dir.filePath(QStringLiteral("temp_file.txt"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  f.write(text);
  return path;
}

bool importScript(BookDbFixture &fx, const QString &path, QWidget *context = nullptr, bool sample = false,
                  int statementMs = 300) {
  bookarchive::ImportOptions options;
  options.sample = sample;
  options.limits.statementMs = statementMs;
  return await(bookarchive::importText(fx.db(), context, path, kKey, mapOf(kKey), options));
}

QString valuesList(int n) {
  QStringList v;
  for (int i = 1; i <= n; ++i) v << QStringLiteral("(%1)").arg(i);
  return QStringLiteral("(VALUES ") + v.join(QLatin1Char(',')) + QLatin1Char(')');
}

// A statement that inserts nothing after going through n^k rows.
QString slowStatement(int n, int k) {
  QStringList from, sum;
  for (int i = 0; i < k; ++i) {
    const QString alias = QString(QChar(u'a' + i));
    from << valuesList(n) + QLatin1Char(' ') + alias;
    sum << alias + QStringLiteral(".column1");
  }
  return QStringLiteral("INSERT INTO contents SELECT 1, 1, 1, 'x', '77' FROM ") + from.join(QStringLiteral(", ")) +
         QStringLiteral(" WHERE ") + sum.join(QStringLiteral(" + ")) + QStringLiteral(" < 0;\n");
}

// An import that runs while the test goes on; `finished` and `result`
// follow it to its end.
struct BackgroundImport {
  bool finished = false;
  bool result = false;
};
void startImport(BackgroundImport &state, BookDbFixture &fx, const QString &path,
                 const bookarchive::ImportOptions &options = {}) {
  [](BackgroundImport &state, QCoro::Task<bool> task) -> QCoro::Task<> {
    state.result = co_await task;
    state.finished = true;
  }(state, bookarchive::importText(fx.db(), nullptr, path, kKey, mapOf(kKey), options));
}

// The staging files in a temporary folder.
QStringList stagingFiles(const QString &dir) {
  return QDir(dir).entryList({QStringLiteral("staging-*")}, QDir::Files | QDir::Hidden);
}

// A name an import would give its staging file.
QString stagingName(char digit, const char *suffix = "") {
  return QStringLiteral("staging-") + QString(32, QLatin1Char(digit)) + QStringLiteral(".db") + QLatin1String(suffix);
}
}  // namespace

class TestBookImport : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { booktest::usePrivateTemp(); }
  void init() { bookimport::resetInterrupt(); }

  void importsBook() {
    BookDbFixture fx;
    QTemporaryDir dir;
    bookgen::TextBookOptions o;
    o.bookKey = kKey;
    o.pages = 12;
    o.pagesPerChapter = 5;
    const bookgen::TextBook book = bookgen::textBook(o);
    QVERIFY(importScript(fx, writeScript(dir, book.script)));

    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM contents WHERE t5 = 77")).value(0).value("n").toInt(), book.pages);
    QCOMPARE(await(fx->getAllFehrest(kKey)).value().size(), book.titles);
    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM extra_text WHERE book_id = 77")).value(0).value("n").toInt(),
             book.footnotes);
    QCOMPARE(await(fx->getBook(kKey)).value()->value("name").toString(), QStringLiteral("کتاب آزمایش"));
    QCOMPARE(await(fx->getFirstPageNumber(kKey)).value(), std::optional<QString>(QStringLiteral("1")));
    // Page 11 carries a line of code whose "');" looks like a statement's end.
    const QString eleven = *await(fx->getPage(kKey, QStringLiteral("11"))).value();
    QVERIFY2(eleven.contains(QStringLiteral("print('سلام');")), qPrintable(eleven));
    for (int p = 1; p <= book.pages; ++p) {
      const QString html = *await(fx->getPage(kKey, QString::number(p))).value();
      QVERIFY(!html.contains(QStringLiteral("ParagraphTag")) && !html.contains(QStringLiteral("PageTag")));
      QVERIFY(!html.contains(QChar(0x064A)) && !html.contains(QChar(0x0643)) && !html.contains(QChar(0x0649)));
    }
    // Nothing of the staging is left behind in the temporary folder.
    QVERIFY(QDir(settings::tempDir()).entryList({QStringLiteral("staging-*")}, QDir::Files).isEmpty());
  }

  void importsSample() {
    BookDbFixture fx;
    QTemporaryDir dir;
    bookgen::TextBookOptions o;
    o.bookKey = kKey;
    o.pages = 3;
    QVERIFY(importScript(fx, writeScript(dir, bookgen::textBook(o).script), nullptr, true));
    const QString sampleKey = kKey + QStringLiteral("000000");
    QCOMPARE(await(fx->getAvailablePages(sampleKey)), QList<int>({1, 2, 3}));
    QVERIFY(await(fx->getAvailablePages(kKey)).isEmpty());
    const DbRow row = *await(fx->getBook(sampleKey)).value();
    QCOMPARE(row.value("name").toString(), loc::t("sample") + QStringLiteral(" کتاب آزمایش"));
    QCOMPARE(row.value("real_id").toString(), QStringLiteral("7700000000"));
  }

  void hostileScriptsChangeNothing_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("drop") << "DROP TABLE books;";
    QTest::newRow("attach") << "ATTACH DATABASE 'other.db' AS o;";
    QTest::newRow("vacuum into") << "VACUUM INTO 'copy-of-store.db';";
    QTest::newRow("update books") << "UPDATE books SET name = 'x';";
    QTest::newRow("replace into books") << "REPLACE INTO books (id, name) VALUES (55, 'x');";
    QTest::newRow("open begin") << "BEGIN;";
    QTest::newRow("open savepoint") << "SAVEPOINT keep;";
    QTest::newRow("commit") << "COMMIT;";
    QTest::newRow("unique index on bookmarks") << "CREATE UNIQUE INDEX one_mark ON bookmarks (bookId);";
    QTest::newRow("index on pages") << "CREATE UNIQUE INDEX one_page ON contents (t5);";
    QTest::newRow("rows of another book") << "INSERT INTO contents VALUES (9, 9, 9, 'poison', '55');";
    QTest::newRow("contents entry of another book") << "INSERT INTO titles VALUES (2, 'x', '1', '', '1', '55', '');";
    QTest::newRow("footnote of another book")
        << "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES ('55', 'x', 1, 1, 0);";
    QTest::newRow("delete another book") << "DELETE FROM contents WHERE t5 = '55';";
    QTest::newRow("page number that is no number") << "INSERT INTO contents VALUES (4, 4, 'four', 'p', '77');";
    QTest::newRow("page number past the readers' range")
        << "INSERT INTO contents VALUES (4, 4, 9223372036854775807, 'p', '77');";
    QTest::newRow("negative page number") << "INSERT INTO contents VALUES (4, 4, -3, 'p', '77');";
    QTest::newRow("title number past the readers' range")
        << "INSERT INTO titles VALUES (2147483648, 'x', '1', '', '1', '77', '');";
    QTest::newRow("footnote page past the readers' range")
        << "INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (77, 'x', 4294967296, 1, 0);";
    QTest::newRow("trigger") << "CREATE TRIGGER wipe AFTER INSERT ON contents BEGIN DELETE FROM contents; END;";
    QTest::newRow("view") << "CREATE VIEW v AS SELECT 1;";
    QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE f USING fts5(a);";
    QTest::newRow("temporary table") << "CREATE TEMP TABLE t (a);";
    QTest::newRow("alter") << "ALTER TABLE contents ADD COLUMN x;";
    QTest::newRow("pragma") << "PRAGMA writable_schema = 1;";
    QTest::newRow("schema row") << "INSERT INTO sqlite_master VALUES ('table', 'x', 'x', 0, 'CREATE TABLE x (a)');";
    QTest::newRow("recursive query")
        << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
           "INSERT INTO contents SELECT x, x, x, 'p', '77' FROM c;";
    QTest::newRow("disk bomb") << "INSERT INTO contents SELECT 100, 1, 100, '" + QString(2000, QLatin1Char('x')) +
                                      "', '77' FROM " + valuesList(30) + " a, " + valuesList(30) + " b, " +
                                      valuesList(30) + " c, " + valuesList(30) + " d;";
    QTest::newRow("memory bomb, blob") << "INSERT INTO contents VALUES (1, 1, 1, zeroblob(2000000000), '77');";
    QTest::newRow("memory bomb, text")
        << "INSERT INTO contents VALUES (1, 1, 1, printf('%.*c', 2000000000, 'x'), '77');";
    QTest::newRow("endless statement")
        << "INSERT INTO contents SELECT 1, 1, 1, 'x', '77' FROM " + valuesList(60) + " a, " + valuesList(60) + " b, " +
               valuesList(60) + " c, " + valuesList(60) + " d, " + valuesList(60) +
               " e WHERE a.column1 + b.column1 + c.column1 + d.column1 + e.column1 < 0;";
    QTest::newRow("extension") << "SELECT load_extension('/tmp/x.so');";
    QTest::newRow("nul byte") << QStringLiteral("INSERT INTO contents VALUES (5, 5, 5, 'a") + QChar(0) +
                                     QStringLiteral("b', '77');");
  }
  void hostileScriptsChangeNothing() {
    QFETCH(QString, statement);
    BookDbFixture fx;
    seedReader(fx);
    const QStringList before = snapshot(fx);
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    QDir::setCurrent(dir.path());  // where a relative file name would land
    const QString script = page(1) + page(2) + statement + QLatin1Char('\n') + page(3);
    const bool imported = importScript(fx, writeScript(dir, script.toUtf8()));
    QDir::setCurrent(home);
    QVERIFY(!imported);

    QCOMPARE(snapshot(fx), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"temp_file.txt"}));
    // The reader's next writes land, and stay after the store is reopened.
    QVERIFY(await(fx->insertBookmark(kOther, 9)).ok());
    QVERIFY(await(fx->insertBookmark(kOther, 9)).ok());
    fx.reopen();
    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM bookmarks WHERE bookId = '55' AND page = 9"))
                 .value(0).value("n").toInt(), 2);
    QVERIFY(!await(fx->bookExist(kKey)).value());
  }

  // A failure leaves nothing half-done and says so; the next opening imports.
  void failureRollsBackAndRetries() {
    BookDbFixture fx;
    QTemporaryDir dir;
    QWidget window;
    window.resize(600, 400);
    window.show();
    const QString broken = page(1) + page(2) + QStringLiteral("INSERT INTO nowhere VALUES ('x');\n") + page(3);
    QVERIFY(!importScript(fx, writeScript(dir, broken.toUtf8()), &window));
    QVERIFY(!await(fx->bookExist(kKey)).value());
    QVERIFY(await(fx->getAvailablePages(kKey)).isEmpty());
    Overlay *overlay = Overlay::of(&window);
    QCOMPARE(overlay->currentNoticeText(), loc::t("an_error_occurred"));
    QCOMPARE(overlay->currentNoticeColor(), QColor::fromRgba(MessageService::errorColor));
    QCOMPARE(overlay->queuedNoticeCount(), 0);  // the "processing" notice is gone

    QVERIFY(importScript(fx, writeScript(dir, (page(1) + page(2) + page(3)).toUtf8()), &window));
    QCOMPARE(await(fx->getAvailablePages(kKey)), QList<int>({1, 2, 3}));
  }

  // A recorded book is refreshed from the map; its script never runs again.
  void existingRowIsRefreshedOnly() {
    BookDbFixture fx;
    QTemporaryDir dir;
    const auto record = DocumentModel::fromImportMap(QJsonObject::fromVariantMap(mapOf(kKey, QStringLiteral("old"))));
    QVERIFY(await(fx->insertBook2(*record)));
    QVERIFY(await(fx->insertOrUpdateBook(kKey, 14)).ok());
    QVERIFY(importScript(fx, writeScript(dir, "this is not SQL');\n" + page(1).toUtf8())));
    const DbRow row = *await(fx->getBook(kKey)).value();
    QCOMPARE(row.value("name").toString(), QStringLiteral("کتاب آزمایش"));
    QCOMPARE(row.value("lastPage").toInt(), 14);
    QVERIFY(await(fx->getAvailablePages(kKey)).isEmpty());
  }

  void twoOpeningsImportOnce() {
    BookDbFixture fx;
    QTemporaryDir dir;
    const QString path = writeScript(dir, (page(1) + page(2) + page(3) + page(4)).toUtf8());
    QCoro::Task<bool> first = bookarchive::importText(fx.db(), nullptr, path, kKey, mapOf(kKey));
    QCoro::Task<bool> second = bookarchive::importText(fx.db(), nullptr, path, kKey, mapOf(kKey));
    QVERIFY(await(std::move(first)));
    QVERIFY(await(std::move(second)));
    QCOMPARE(await(fx->getAvailablePages(kKey)), QList<int>({1, 2, 3, 4}));
  }

  // The exit ends a running import at once, and while it ran the store
  // answered other calls.
  void exitInterruptsImport() {
    BookDbFixture fx;
    QTemporaryDir dir;
    const QString slow = page(1) + QStringLiteral("INSERT INTO contents SELECT 1, 1, 1, 'x', '77' FROM ") +
                         valuesList(90) + " a, " + valuesList(90) + " b, " + valuesList(90) + " c, " + valuesList(90) +
                         " d, " + valuesList(90) + " e WHERE a.column1 + b.column1 + c.column1 + d.column1 < 0;\n" + page(2);
    const QString path = writeScript(dir, slow.toUtf8());
    bookarchive::ImportOptions options;
    options.limits.statementMs = 120000;
    BackgroundImport import;
    startImport(import, fx, path, options);
    QTRY_VERIFY_WITH_TIMEOUT(!stagingFiles(settings::tempDir()).isEmpty(), 10000);
    QVERIFY(await(fx->bookExist(kOther)).ok());
    QVERIFY(!import.finished);  // the store answered while the import ran
    bookimport::interruptAll();
    QTRY_VERIFY_WITH_TIMEOUT(import.finished, 5000);
    QVERIFY(!import.result);
    QVERIFY(!await(fx->bookExist(kKey)).value());
    QVERIFY(stagingFiles(settings::tempDir()).isEmpty());
    bookimport::resetInterrupt();
  }

  // What an import holds of its script at once follows the chunk limit, not
  // the script's size; a statement past the limit is refused, on one line or
  // over many.
  void memoryFollowsTheChunkLimit_data() {
    QTest::addColumn<int>("statements");
    QTest::addColumn<int>("statementBytes");
    QTest::addColumn<int>("lineBytes");  // a statement's text is cut into lines of about this size
    QTest::addColumn<bool>("accepted");
    constexpr int kLimit = 1 << 20;
    QTest::newRow("24 statements just under the limit") << 24 << kLimit - 4096 << kLimit << true;
    QTest::newRow("the same over lines of 1000 bytes") << 24 << kLimit - 4096 << 1000 << true;
    QTest::newRow("one line past the limit") << 3 << kLimit + 4096 << kLimit * 2 << false;
    QTest::newRow("a statement past the limit over many lines") << 3 << kLimit + 4096 << 1000 << false;
  }
  void memoryFollowsTheChunkLimit() {
    QFETCH(int, statements);
    QFETCH(int, statementBytes);
    QFETCH(int, lineBytes);
    QFETCH(bool, accepted);
    bookimport::StagingLimits limits;
    limits.maxChunkBytes = 1 << 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(page(1).toUtf8());
      const QByteArray word = QStringLiteral("کتاب خوب و یار مهربان ").toUtf8();
      for (int n = 2; n < statements + 2; ++n) {
        QByteArray text = "INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (" + QByteArray::number(n) + ", " +
                          QByteArray::number(n) + ", " + QByteArray::number(n) + ", '<ParagraphTag>";
        const QByteArray end = "</ParagraphTag>', '" + kKey.toUtf8() + "');";
        qsizetype sinceBreak = 0;
        while (text.size() + end.size() < statementBytes) {
          text += word;
          sinceBreak += word.size();
          if (sinceBreak >= lineBytes) {
            text += '\n';
            sinceBreak = 0;
          }
        }
        f.write(text + end + '\n');
      }
    }
    const qint64 scriptBytes = QFileInfo(path).size();

    bookimport::StagingPeak peak;
    const DbResult<void> staged =
        bookimport::stageScript(path, dir.filePath(QStringLiteral("staging.db")), {}, limits, &peak);
    QCOMPARE(staged.ok(), accepted);
    // Never more than a few chunks' worth at once, while the script is many times that.
    const qint64 bound = 3 * qint64(limits.maxChunkBytes);
    QVERIFY2(peak.scriptBytesHeld > 0 && peak.scriptBytesHeld <= bound,
             qPrintable(QStringLiteral("held %1 bytes of a %2-byte script").arg(peak.scriptBytesHeld).arg(scriptBytes)));
    if (!accepted) {
      QCOMPARE(staged.error(), QStringLiteral("a statement of the book script is too long"));
    } else {
      QVERIFY2(scriptBytes > 6 * bound, qPrintable(QString::number(scriptBytes)));
    }

    // The same through the import of a book.
    BookDbFixture fx;
    bookarchive::ImportOptions options;
    options.limits = limits;
    QCOMPARE(await(bookarchive::importText(fx.db(), nullptr, path, kKey, mapOf(kKey), options)), accepted);
    QCOMPARE(await(fx->bookExist(kKey)).value(), accepted);
    if (accepted) {
      const QList<DbRow> rows = fx.rows(QStringLiteral("SELECT t1, length(t4) AS size FROM contents WHERE t5 = 77 ORDER BY t1"));
      QCOMPARE(rows.size(), statements + 1);
      QVERIFY(rows.last().value("size").toInt() > statementBytes / 4);
    }
  }

  // Statements each within their own time, too slow together: the book is
  // refused, and the reason says so.
  void slowScriptAsAWholeIsRefused() {
    QTemporaryDir dir;
    QString script = page(1);
    for (int i = 0; i < 40; ++i) script += slowStatement(45, 4);
    script += page(2);
    const QString path = writeScript(dir, script.toUtf8());
    bookimport::StagingLimits limits;
    limits.statementMs = 120000;
    limits.totalMsFloor = 300;
    limits.totalMsPerMiB = 0;
    const DbResult<void> staged = bookimport::stageScript(path, dir.filePath(QStringLiteral("staging.db")), {}, limits);
    QVERIFY(!staged.ok());
    QCOMPARE(staged.error(), QStringLiteral("the book script ran too long as a whole"));

    BookDbFixture fx;
    bookarchive::ImportOptions options;
    options.limits = limits;
    QVERIFY(!await(bookarchive::importText(fx.db(), nullptr, path, kKey, mapOf(kKey), options)));
    QVERIFY(!await(fx->bookExist(kKey)).value());
    QVERIFY(stagingFiles(settings::tempDir()).isEmpty());
  }

  // At start the staging files of a run that was killed go; the file of an
  // import still running (here, or in another copy) stays. Start-up sweeps
  // on a worker.
  void staleStagingFilesGo_data() {
    QTest::addColumn<bool>("background");
    QTest::newRow("here") << false;
    QTest::newRow("on a worker") << true;
  }
  void staleStagingFilesGo() {
    QFETCH(bool, background);
    BookDbFixture fx;
    QTemporaryDir dir;
    QDir temp(settings::tempDir());
    const QString path = writeScript(dir, (page(1) + slowStatement(90, 5) + page(2)).toUtf8());
    bookarchive::ImportOptions options;
    options.limits.statementMs = 120000;
    BackgroundImport import;
    startImport(import, fx, path, options);
    QTRY_VERIFY_WITH_TIMEOUT(stagingFiles(temp.path()).size() == 1, 10000);
    const QString running = stagingFiles(temp.path()).constFirst();
    for (const QString &name : {stagingName('1'), stagingName('2', "-journal"), stagingName('3'),
                                stagingName('3', "-journal"), QStringLiteral("staging-notes.txt")}) {
      QFile f(temp.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("left behind");
    }

    if (background) {
      QFuture<int> sweep = bookimport::removeStaleStagingsInBackground();
      QTRY_VERIFY_WITH_TIMEOUT(sweep.isFinished(), 10000);
      QCOMPARE(sweep.result(), 4);
    } else {
      QCOMPARE(bookimport::removeStaleStagings(), 4);
    }
    QCOMPARE(stagingFiles(temp.path()), (QStringList{running, QStringLiteral("staging-notes.txt")}));
    QVERIFY(!import.finished);
    bookimport::interruptAll();
    QTRY_VERIFY_WITH_TIMEOUT(import.finished, 10000);
    QCOMPARE(stagingFiles(temp.path()), QStringList{QStringLiteral("staging-notes.txt")});
    QVERIFY(temp.remove(QStringLiteral("staging-notes.txt")));
    bookimport::resetInterrupt();
  }

  // Leaving while a staged book's rows are on their way into the store (the
  // staging is done, the move waits for the store): the exit path still
  // removes the staging file, also when the import's own ending never runs
  // because the event loop has stopped.
  void exitWhileTheStagedBookIsMoved() {
    BookDbFixture fx;
    QTemporaryDir dir;
    const QString path = writeScript(dir, (page(1) + page(2)).toUtf8());
    sqlite::Database other = sqlite::Database::open(fx.path());
    other.execute(QStringLiteral("BEGIN EXCLUSIVE"));  // the move waits for this
    BackgroundImport import;
    startImport(import, fx, path);
    QTRY_COMPARE_WITH_TIMEOUT(bookimport::movesUnderWay(), 1, 10000);
    QCOMPARE(stagingFiles(settings::tempDir()).size(), 1);

    // The exit path, with no event handled in between.
    bookimport::interruptAll();
    other.execute(QStringLiteral("ROLLBACK"));
    fx->drain();
    bookimport::endAll();
    QVERIFY(stagingFiles(settings::tempDir()).isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(import.finished, 10000);
    QCOMPARE(bookimport::movesUnderWay(), 0);
    QVERIFY(stagingFiles(settings::tempDir()).isEmpty());
    bookimport::resetInterrupt();
  }

  // A sign-out while a book is being imported, at each step: the book of the
  // account that left never lands in the emptied store, and nothing is told.
  void signOutDuringAnImport_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("before the script runs") << "start";
    QTest::newRow("while the script runs") << "staging";
    QTest::newRow("while the book is moved in") << "moving";
  }
  void signOutDuringAnImport() {
    QFETCH(QString, when);
    BookDbFixture fx;
    QTemporaryDir dir;
    // The slow statement holds the staging for a moment and inserts nothing.
    const QString script = page(1) + (when == QLatin1String("staging") ? slowStatement(60, 4) : QString()) + page(2);
    const QString path = writeScript(dir, script.toUtf8());
    std::optional<sqlite::Database> other;
    if (when == QLatin1String("moving")) {
      other = sqlite::Database::open(fx.path());
      other->execute(QStringLiteral("BEGIN EXCLUSIVE"));  // the move waits for this
    }
    bookarchive::ImportOptions options;
    options.limits.statementMs = 60000;
    BackgroundImport import;
    startImport(import, fx, path, options);
    if (when == QLatin1String("staging")) QTRY_VERIFY_WITH_TIMEOUT(!stagingFiles(settings::tempDir()).isEmpty(), 10000);
    if (when == QLatin1String("moving")) QTRY_COMPARE_WITH_TIMEOUT(bookimport::movesUnderWay(), 1, 10000);
    QVERIFY(!import.finished);

    // As sign-out does it: the session ends, then the store is emptied.
    AuthSession::end();
    QCoro::Task<DbResult<void>> flushing = fx->flushDatabase();
    if (other) other->execute(QStringLiteral("ROLLBACK"));
    QVERIFY(await(std::move(flushing)).ok());
    QTRY_VERIFY_WITH_TIMEOUT(import.finished, 30000);
    fx->drain();
    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM contents")).value(0).value("n").toInt(), 0);
    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM books")).value(0).value("n").toInt(), 0);
    QVERIFY(stagingFiles(settings::tempDir()).isEmpty());
    QVERIFY(!import.result);  // nothing to open
  }

  // An import that starts while the start-up sweep runs makes its staging
  // file only once the sweep has ended, so the sweep never sees it.
  void importWaitsForTheStartupSweep() {
    BookDbFixture fx;
    QTemporaryDir dir;
    const QString temp = settings::tempDir();
    const QString path = writeScript(dir, (page(1) + page(2)).toUtf8());
    QSemaphore started;
    QSemaphore gate;
    QStringList seen;
    QFuture<int> sweep = bookimport::removeStaleStagingsInBackground([&] {
      started.release();
      gate.acquire();
      seen = stagingFiles(temp);
      return bookimport::removeStaleStagings();
    });
    // Whatever the outcome, the sweep is let go and ends before its locals do.
    bool opened = false;
    const auto open = [&] {
      if (!opened) gate.release();
      opened = true;
    };
    const auto ending = qScopeGuard([&] {
      open();
      sweep.waitForFinished();
    });
    QVERIFY(started.tryAcquire(1, 10000));
    BackgroundImport import;
    startImport(import, fx, path);
    // Time enough for the import to get as far as it may: the sweep holds it.
    QTest::qWait(300);
    QVERIFY(!import.finished);
    QVERIFY(stagingFiles(temp).isEmpty());
    open();
    QTRY_VERIFY_WITH_TIMEOUT(import.finished, 10000);
    QVERIFY(sweep.isFinished());
    QVERIFY(import.result);
    QCOMPARE(seen, QStringList());
    QCOMPARE(fx.rows(QStringLiteral("SELECT count(*) AS n FROM contents WHERE t5 = 77")).value(0).value("n").toInt(), 2);
    QVERIFY(stagingFiles(temp).isEmpty());
  }

  // Leaving while a large import runs: its threads end before the process
  // does (clean under the sanitizers) and its staging file goes.
  void exitDuringALargeImport() {
    QTemporaryDir root;
    bookgen::TextBookOptions o;
    o.bookKey = kKey;
    o.pages = 3000;
    // A large script whose last statement keeps the import running until the exit.
    const QByteArray script = bookgen::textBook(o).script + slowStatement(90, 5).toUtf8() + page(3001).toUtf8();
    const QString path = writeScript(root, script);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORVENDA_TEST_CLASS"), QStringLiteral("ImportExitChild"));
    env.insert(QStringLiteral("LORVENDA_IMPORT_CHILD_SCRIPT"), path);
    env.insert(QStringLiteral("LORVENDA_DATA_DIR"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("tmp"))));
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(180000), "the child did not end");
    const QByteArray output = child.readAll();
    QVERIFY2(!output.contains("Sanitizer"), output.right(6000).constData());
    QVERIFY2(output.contains("PASS   : ImportExitChild::run()"), output.right(3000).constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QDirIterator left(root.filePath(QStringLiteral("tmp")), {QStringLiteral("staging-*")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
  }
};

// Run by TestBookImport::exitDuringALargeImport as a process of its own:
// starts a large import and leaves the way the application does while it
// runs (the process then ends, its static objects with it).
class ImportExitChild : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void run() {
    const QString script = qEnvironmentVariable("LORVENDA_IMPORT_CHILD_SCRIPT");
    if (script.isEmpty()) QSKIP("runs only as the child of TestBookImport::exitDuringALargeImport");
    BookDatabase *db = await(BookDatabase::getInstance());
    QVERIFY(db && db->isOpen());
    bookarchive::ImportOptions options;
    options.limits.statementMs = 120000;
    QCoro::Task<bool> importing = bookarchive::importText(*db, nullptr, script, kKey, mapOf(kKey), options);
    Q_UNUSED(importing);
    // Under way: the staging file holds the book's tables.
    QTRY_VERIFY_WITH_TIMEOUT(!stagingFiles(settings::tempDir()).isEmpty() &&
                                 QFileInfo(QDir(settings::tempDir()).filePath(stagingFiles(settings::tempDir()).constFirst()))
                                         .size() > 0,
                             60000);
    AppExit::finish();
  }
};

LORVENDA_TEST(TestBookImport)
LORVENDA_TEST(ImportExitChild)
#include "test_book_import.moc"
