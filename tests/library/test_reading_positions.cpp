// Where a book opens: this machine's position, else the one the library's
// lists gave for the sign-in, else the book's first place; and whether the
// opening records that first place.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "services/auth_session.h"
#include "services/reading_positions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {
// The study shape puts the page beside a document object that holds the id. Both values are
// QJsonValue, so rows can pass ids and pages as numbers or text.
QJsonObject studyRecord(const QJsonValue &id, const QJsonValue &page) {
  return QJsonObject{{QStringLiteral("page"), page}, {QStringLiteral("document"), QJsonObject{{QStringLiteral("id"), id}}}};
}
// The bought shape keeps the id and the page side by side.
QJsonObject bought(const QJsonValue &id, const QJsonValue &page) {
  return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("page"), page}};
}
}  // namespace

// Checks ReadingPositions, whose remembered lists are static state. The state is cleared after
// every test function and data row.
class TestReadingPositions final : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Without forget, lists remembered by one row would answer the next row's lookups.
  void cleanup() { ReadingPositions::forget(); }

  // Traces: 700 appears twice in study, with pages 57 then 12, and 57 is expected, so the earlier
  // entry counts as the latest. 00700 finds 700. 701 has the text page 0 under a number id and
  // gives 0. 702, bought with page 0, has no position but records the start. 704's page 3.5 gives
  // none and records nothing.
  void opening_data() {
    QTest::addColumn<QJsonArray>("study");
    QTest::addColumn<QJsonArray>("library");
    QTest::addColumn<QVariant>("local");     // invalid: none stored here
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<QVariant>("position");  // invalid: the first place
    QTest::addColumn<bool>("fromService");
    QTest::addColumn<bool>("recordsStart");
    const QJsonArray study{studyRecord(QStringLiteral("700"), 57), studyRecord(QStringLiteral("700"), 12),
                           studyRecord(701, QStringLiteral("0"))};
    const QJsonArray library{bought(QStringLiteral("700"), 57), bought(QStringLiteral("702"), 0),
                             bought(QStringLiteral("703"), 9), bought(QStringLiteral("704"), 3.5)};
    QTest::newRow("this machine's position wins") << study << library << QVariant(30) << "700" << QVariant(30) << false << false;
    QTest::newRow("the latest study record") << study << library << QVariant() << "700" << QVariant(57) << true << false;
    QTest::newRow("the document page's 00 id") << study << library << QVariant() << "00700" << QVariant(57) << true << false;
    QTest::newRow("chapter 0 as text, a number id") << study << library << QVariant() << "701" << QVariant(0) << true << false;
    QTest::newRow("a bought book's page") << study << library << QVariant() << "703" << QVariant(9) << true << false;
    QTest::newRow("bought, never read") << study << library << QVariant() << "702" << QVariant() << false << true;
    QTest::newRow("a page that is no whole number") << study << library << QVariant() << "704" << QVariant() << false << false;
    QTest::newRow("in neither list") << study << library << QVariant() << "999" << QVariant() << false << false;
    QTest::newRow("lists never loaded") << QJsonArray() << QJsonArray() << QVariant() << "700" << QVariant() << false << false;
  }
  void opening() {
    QFETCH(QJsonArray, study);
    QFETCH(QJsonArray, library);
    QFETCH(QVariant, local);
    QFETCH(QString, documentId);
    QFETCH(QVariant, position);
    QFETCH(bool, fromService);
    QFETCH(bool, recordsStart);
    // Empty lists skip remember, so the lists-never-loaded row looks up with nothing remembered.
    // AuthSession::current() ties the lists to the present sign-in.
    if (!study.isEmpty() || !library.isEmpty()) ReadingPositions::remember(study, library, AuthSession::current());
    const ReadingPositions::Opening o =
        ReadingPositions::opening(local.isValid() ? std::optional<int>(local.toInt()) : std::nullopt, documentId);
    QCOMPARE(o.position.has_value(), position.isValid());
    if (position.isValid()) QCOMPARE(*o.position, position.toInt());
    QCOMPARE(o.fromService, fromService);
    QCOMPARE(o.recordsStart, recordsStart);
  }

  // A book about to open with no position here: the lists are asked for
  // anew, so a position read on another device since an earlier load is
  // the one known; no sign-in asks nothing, a failed request keeps what was
  // known.
  void learnAsksTheService_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("requests");      // GET /v1/user/study sent
    QTest::addColumn<QVariant>("position");  // invalid: unknown
    QTest::newRow("never loaded") << "unknown" << 1 << QVariant(57);
    QTest::newRow("loaded before, read elsewhere since") << "stale" << 1 << QVariant(57);
    QTest::newRow("signed out") << "signed out" << 0 << QVariant();
    QTest::newRow("the service refuses") << "refused" << 1 << QVariant();
    QTest::newRow("the service refuses, known before") << "refused, stale" << 1 << QVariant(12);
  }
  // The store's study list says page 57 for 2002. A stale row first remembers 12, so learning must
  // replace 12 with 57. A refused stale row keeps 12, and a refused row with nothing known learns
  // nothing.
  void learnAsksTheService() {
    QFETCH(QString, when);
    QFETCH(int, requests);
    QFETCH(QVariant, position);
    testenv::Environment env;
    QVERIFY(env.ok());
    LocalStore &store = env.store();
    if (when != QLatin1String("signed out")) env.signIn();
    store.setState(QStringLiteral("bought"), QJsonArray{QStringLiteral("2002")});
    store.setState(QStringLiteral("study"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("2002")},
                                                                   {QStringLiteral("page"), 57},
                                                                   {QStringLiteral("time"), QStringLiteral("2026-12-01 10:00:00")}}});
    if (when.contains(QLatin1String("stale")))
      ReadingPositions::remember({studyRecord(QStringLiteral("2002"), 12)}, {}, AuthSession::current());
    // Each study GET then answers 500, so learn still sends one request but gets no list.
    if (when.startsWith(QLatin1String("refused"))) store.failWith("GET", QStringLiteral("/v1/user/study"), 500, QByteArray("{}"));
    // Clearing here means the count below holds only the requests made by learn.
    store.clearRequests();
    QCoro::waitFor(ReadingPositions::learn());
    QCOMPARE(store.count("GET", QStringLiteral("/v1/user/study")), requests);
    const std::optional<int> learned = ReadingPositions::servicePosition(QStringLiteral("2002"));
    QCOMPARE(learned.has_value(), position.isValid());
    if (position.isValid()) QCOMPARE(*learned, position.toInt());
  }

  // Lists loaded for an account that has signed out since say nothing, and
  // lists of a load begun before the sign-out are not taken.
  void signOutForgets() {
    const QJsonArray study{studyRecord(QStringLiteral("700"), 57)};
    ReadingPositions::remember(study, {}, AuthSession::current());
    QCOMPARE(ReadingPositions::servicePosition(QStringLiteral("700")), std::optional<int>(57));
    // The token of the sign-in that is about to end, kept to replay a load begun before it.
    const quint64 before = AuthSession::current();
    AuthSession::end();
    // Ending the session hides the lists remembered under it without any explicit forget.
    QCOMPARE(ReadingPositions::servicePosition(QStringLiteral("700")), std::nullopt);
    // Lists stamped with the ended token must be dropped, so the opening that follows finds no
    // position.
    ReadingPositions::remember(study, {}, before);
    QCOMPARE(ReadingPositions::opening(std::nullopt, QStringLiteral("700")).position, std::nullopt);
  }

  // 0 must come back as 0, not as no position. A value beyond int's range and text both give none
  // instead of a wrapped or parsed number.
  void storedPosition_data() {
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QVariant>("lastPage");  // invalid: NULL, as the store reads it
    QTest::addColumn<QVariant>("expected");  // invalid: none
    QTest::newRow("no row") << false << QVariant() << QVariant();
    QTest::newRow("null") << true << QVariant() << QVariant();
    QTest::newRow("57") << true << QVariant(57) << QVariant(57);
    QTest::newRow("0") << true << QVariant(0) << QVariant(0);
    QTest::newRow("beyond an int") << true << QVariant(Q_INT64_C(9223372036854775807)) << QVariant();
    QTest::newRow("text") << true << QVariant(QStringLiteral("x")) << QVariant();
  }
  void storedPosition() {
    QFETCH(bool, hasRow);
    QFETCH(QVariant, lastPage);
    QFETCH(QVariant, expected);
    std::optional<DbRow> row;
    // The id column is there only so the row resembles a stored book row. Only lastPage is read.
    if (hasRow) row = DbRow{{QStringLiteral("id"), 1}, {QStringLiteral("lastPage"), lastPage}};
    const std::optional<int> got = ReadingPositions::stored(row);
    QCOMPARE(got.has_value(), expected.isValid());
    if (expected.isValid()) QCOMPARE(*got, expected.toInt());
  }
};

LORVENDA_TEST(TestReadingPositions)
#include "test_reading_positions.moc"
