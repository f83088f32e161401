/*
 * Checks the sqlite wrapper, each test on its own in-memory database. Typed column reads must
 * throw sqlite::Error naming the column when the stored type differs. exec runs a script statement
 * by statement and stops at the first failure, and a Transaction rolls back at scope end unless
 * committed. query binds arguments but rejects wrong counts, several statements, bad syntax and
 * unbindable values.
 */
#include "common/test_registry.h"
#include "core/sqlite.h"

#include <QTest>
#include <functional>

using ReadFn = std::function<QVariant(const sqlite::Statement &)>;
Q_DECLARE_METATYPE(ReadFn)

namespace {
// An empty optional becomes an invalid QVariant, matching rows whose expected value is QVariant().
QVariant opt(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
// fromValue keeps the qint64 type of the read.
QVariant opt(const std::optional<qint64> &v) { return v ? QVariant::fromValue(*v) : QVariant(); }
}  // namespace

class TestSqliteWrapper : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A typed read that meets another storage type reports an error.
  void typedReads_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<ReadFn>("read");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");
    // Each lambda reads column 0, the only column of the one-row result.
    const ReadFn integer = [](const sqlite::Statement &s) { return QVariant::fromValue(s.integer(0)); };
    const ReadFn integerOrNull = [](const sqlite::Statement &s) { return opt(s.integerOrNull(0)); };
    const ReadFn real = [](const sqlite::Statement &s) { return QVariant(s.real(0)); };
    const ReadFn text = [](const sqlite::Statement &s) { return QVariant(s.text(0)); };
    const ReadFn textOrNull = [](const sqlite::Statement &s) { return opt(s.textOrNull(0)); };
    const ReadFn textForm = [](const sqlite::Statement &s) { return opt(s.textForm(0)); };
    const ReadFn blob = [](const sqlite::Statement &s) { return QVariant(s.blob(0)); };
    // Rows with ok false leave expected invalid because the read must throw before any comparison.
    QTest::newRow("integer as integer") << "42" << integer << true << QVariant::fromValue<qint64>(42);
    QTest::newRow("text as integer") << "'42'" << integer << false << QVariant();
    QTest::newRow("real as integer") << "2.5" << integer << false << QVariant();
    QTest::newRow("null as integer") << "NULL" << integer << false << QVariant();
    QTest::newRow("null as integer or null") << "NULL" << integerOrNull << true << QVariant();
    QTest::newRow("text as integer or null") << "'x'" << integerOrNull << false << QVariant();
    QTest::newRow("integer as real") << "3" << real << true << QVariant(3.0);
    QTest::newRow("text as real") << "'3'" << real << false << QVariant();
    QTest::newRow("Persian text") << "'سلام'" << text << true << QVariant(QStringLiteral("سلام"));
    QTest::newRow("integer as text") << "7" << text << false << QVariant();
    QTest::newRow("bytes as text") << "X'00ff'" << text << false << QVariant();
    QTest::newRow("null as text") << "NULL" << text << false << QVariant();
    QTest::newRow("null as text or null") << "NULL" << textOrNull << true << QVariant();
    QTest::newRow("integer in text form") << "7" << textForm << true << QVariant(QStringLiteral("7"));
    QTest::newRow("real in text form") << "2.5" << textForm << true << QVariant(QStringLiteral("2.5"));
    QTest::newRow("bytes in text form") << "X'01'" << textForm << false << QVariant();
    // The explicit size keeps the leading zero byte, which a plain C string would end at.
    QTest::newRow("bytes as bytes") << "X'00ff'" << blob << true << QVariant(QByteArray("\x00\xff", 2));
    QTest::newRow("text as bytes") << "'ab'" << blob << false << QVariant();
  }
  void typedReads() {
    QFETCH(QString, literal);
    QFETCH(ReadFn, read);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);
    sqlite::Database db = sqlite::Database::openInMemory();
    // The literal is spliced into the SQL rather than bound, so its own form sets the storage
    // class: '42' is text, 42 an integer, X'00ff' a blob. The alias the_value is the name error
    // messages must contain.
    sqlite::Statement s = db.prepare(QStringLiteral("SELECT ") + literal + QStringLiteral(" AS the_value"));
    QVERIFY(s.step());
    // A read may return only when ok is set. When it throws, the row must expect failure and the
    // message must name the column.
    try {
      const QVariant got = read(s);
      QVERIFY2(ok, "the read should have failed");
      QCOMPARE(got, expected);
    } catch (const sqlite::Error &e) {
      QVERIFY2(!ok, qPrintable(e.message()));
      QVERIFY2(e.message().contains(QLatin1String("the_value")), qPrintable(e.message()));
    }
  }

  void execRunsEveryStatementInTurn() {
    sqlite::Database db = sqlite::Database::openInMemory();
    // The script mixes a comment, a semicolon inside a quoted string and blank lines. Two rows
    // afterwards shows the quoted semicolon did not split a statement.
    db.exec(QStringLiteral("CREATE TABLE t (a TEXT);\n-- a comment\n"
                           "INSERT INTO t VALUES ('x; y');  INSERT INTO t VALUES ('z');\n\n"));
    QCOMPARE(db.query(QStringLiteral("SELECT COUNT(*) AS n FROM t")).first().value("n").toInt(), 2);
    bool failed = false;
    try {
      db.exec(QStringLiteral("INSERT INTO t VALUES ('1'); INSERT INTO nowhere VALUES (2); INSERT INTO t VALUES ('3');"));
    } catch (const sqlite::Error &e) {
      failed = true;
      QVERIFY2(e.message().contains(QLatin1String("nowhere")), qPrintable(e.message()));
    }
    QVERIFY(failed);
    // The statement before the failing one stays applied; the one after never ran.
    QCOMPARE(db.query(QStringLiteral("SELECT COUNT(*) AS n FROM t")).first().value("n").toInt(), 3);
    db.exec(QString());  // nothing to run
  }

  void transactionRollsBackUnlessCommitted() {
    sqlite::Database db = sqlite::Database::openInMemory();
    db.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    {
      // No commit, so leaving the block must undo the insert.
      sqlite::Transaction t(db);
      db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.query(QStringLiteral("SELECT * FROM t")).size(), 0);
    {
      sqlite::Transaction t(db);
      db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2});
      t.commit();
    }
    QCOMPARE(db.query(QStringLiteral("SELECT * FROM t")).size(), 1);
    // The rolled-back insert left the table empty, so the committed row takes rowid 1 again.
    QCOMPARE(db.lastInsertRowId(), 1);
  }

  void bindingAndPreparing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("ok");
    // SQL text bound as an argument comes back as a plain value. The final check on sqlite_master
    // confirms table t is still there.
    QTest::newRow("one argument") << "SELECT ?" << QVariantList{QStringLiteral("a'); DROP TABLE t; --")} << true;
    QTest::newRow("too few arguments") << "SELECT ?, ?" << QVariantList{1} << false;
    QTest::newRow("too many arguments") << "SELECT ?" << QVariantList{1, 2} << false;
    QTest::newRow("two statements") << "SELECT 1; SELECT 2" << QVariantList{} << false;
    QTest::newRow("syntax error") << "SELEC 1" << QVariantList{} << false;
    // ~0ULL is above the largest signed 64-bit value, so it cannot be bound as an SQLite integer.
    QTest::newRow("unsigned too large") << "SELECT ?" << QVariantList{QVariant::fromValue(~0ULL)} << false;
  }
  void bindingAndPreparing() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, args);
    QFETCH(bool, ok);
    sqlite::Database db = sqlite::Database::openInMemory();
    db.execute(QStringLiteral("CREATE TABLE t (a)"));
    try {
      const auto rows = db.query(sql, args);
      QVERIFY(ok);
      QCOMPARE(rows.size(), 1);
      // The single bound value must come back unchanged in the only column.
      QCOMPARE(rows.first().first(), args.first());
    } catch (const sqlite::Error &e) {
      QVERIFY2(!ok, qPrintable(e.message()));
    }
    // Table t must be the only schema entry after every row, whether it passed or failed.
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM sqlite_master")).size(), 1);
  }
};

LORVENDA_TEST(TestSqliteWrapper)
#include "test_sqlite_wrapper.moc"
