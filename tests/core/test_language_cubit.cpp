/*
 * Tests LanguageCubit against a LocalStore whose languages endpoint is routed anew in each test,
 * with the cubit built only after the route is set. initTestCase points the client at the store
 * through an environment variable before any cubit exists. The table-driven reply test records the
 * kind of every state through listen and checks three things: one loading state is followed by
 * exactly one loaded or error state, the list size matches, and the single request carries the
 * expected query and headers. Two further tests cover a dropped connection and the fields kept on
 * a parsed model.
 */
#include "common/test_registry.h"
#include "local_store.h"
#include "screens/main_view/cubit/language_cubit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// One store serves every test of this class, because the base address is exported only once, in
// initTestCase; each test replaces the languages route to get the reply it needs.
class TestLanguageCubit : public QObject {
  Q_OBJECT
  LocalStore store_;

  // The id is taken as any JSON value, so a row can send a number where text is expected; web_id
  // is left out entirely unless a value is passed, so "absent" and "present but wrong type" are
  // separate cases.
  static QJsonObject lang(const QJsonValue &id, const QJsonValue &webId = QJsonValue::Undefined) {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), QStringLiteral("فارسی")},
                  {QStringLiteral("lang_title"), QStringLiteral("فارسی")},
                  {QStringLiteral("short"), QStringLiteral("fa")},
                  {QStringLiteral("direction"), QStringLiteral("rtl")},
                  {QStringLiteral("image"), QJsonValue::Null}};
    if (!webId.isUndefined()) o.insert(QStringLiteral("web_id"), webId);
    return o;
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(store_.listen());
    // Set before the first LanguageCubit is built, so every cubit in this class talks to the local
    // store.
    qputenv("LORVENDA_API_BASE", store_.baseUrl().toUtf8());
  }

  void reply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("loaded");  // -1: error state
    auto envelope = [](const QJsonArray &a) {
      return QJsonDocument(QJsonObject{{QStringLiteral("data"), a}}).toJson();
    };
    // Status 201 is treated like 200, but 204 with an empty body ends in the error state, so a 2xx
    // status alone is not enough.
    QTest::newRow("200 two languages") << 200 << envelope({lang(QStringLiteral("1")), lang(QStringLiteral("2"))}) << 2;
    QTest::newRow("200 empty list") << 200 << envelope({}) << 0;
    QTest::newRow("201 like 200") << 201 << envelope({lang(QStringLiteral("1"))}) << 1;
    QTest::newRow("204") << 204 << QByteArray() << -1;
    QTest::newRow("422") << 422 << QByteArray("{\"message\":\"bad\"}") << -1;
    QTest::newRow("500") << 500 << QByteArray("{}") << -1;
    // A numeric id, a numeric web_id, a non-list data field, a non-object element or a truncated
    // body each turns an otherwise good 200 reply into the error state.
    QTest::newRow("numeric id") << 200 << envelope({lang(7)}) << -1;
    QTest::newRow("web_id text") << 200 << envelope({lang(QStringLiteral("1"), QStringLiteral("1-fa"))}) << 1;
    QTest::newRow("web_id number") << 200 << envelope({lang(QStringLiteral("1"), 3)}) << -1;
    QTest::newRow("data not a list") << 200 << QByteArray("{\"data\":{}}") << -1;
    QTest::newRow("element not an object") << 200 << QByteArray("{\"data\":[1]}") << -1;
    QTest::newRow("malformed body") << 200 << QByteArray("{\"data\":[") << -1;
  }
  void reply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, loaded);
    // The handler copies body and status by value, so it answers with this row's values.
    store_.route("GET", QStringLiteral("/v1/languages"), [=](const StoreRequest &) {
      return StoreReply::bytes(body, "application/json", status);
    });
    // Clearing the recorded requests makes the count of 1 below mean exactly one request from this
    // cubit.
    store_.clearRequests();
    LanguageCubit cubit;
    QList<int> kinds;
    // Records the variant index of each state; per the check below, index 1 is the loading state.
    cubit.listen([&](const LanguageState &s) { kinds << int(s.index()); });
    // The test calls nothing after construction, so the cubit is expected to start its fetch on
    // its own once built.
    QTRY_COMPARE(kinds.size(), 2);
    QCOMPARE(kinds.first(), 1);  // loading first, exactly one result after it
    if (loaded < 0) {
      QVERIFY(std::holds_alternative<LanguageErrorState>(cubit.state()));
    } else {
      QVERIFY(std::holds_alternative<LanguageLoadedState>(cubit.state()));
      QCOMPARE(std::get<LanguageLoadedState>(cubit.state()).data.size(), loaded);
    }
    const auto reqs = store_.requestsTo("GET", QStringLiteral("/v1/languages"));
    QCOMPARE(reqs.size(), 1);
    // The request must filter on status:1, ask for JSON and carry no authorization header.
    QCOMPARE(reqs.first().queryValue(QStringLiteral("search")), QStringLiteral("status:1"));
    QCOMPARE(reqs.first().header("accept"), QByteArray("application/json"));
    QVERIFY(!reqs.first().hasHeader("authorization"));
    // A short extra wait catches a late third state, for example a retry or a second emission
    // after the result.
    QTest::qWait(20);
    QCOMPARE(kinds.size(), 2);
  }

  void networkFailureEndsInError() {
    // Only the next request to the path is dropped; clearScripts afterwards keeps the failure from
    // leaking into later tests on the shared store.
    store_.drop("GET", QStringLiteral("/v1/languages"), 1);
    LanguageCubit cubit;
    QTRY_VERIFY(std::holds_alternative<LanguageErrorState>(cubit.state()));
    store_.clearScripts();
  }

  void loadedModelKeepsTheFields() {
    store_.route("GET", QStringLiteral("/v1/languages"), [](const StoreRequest &) {
      return StoreReply::data(QJsonArray{lang(QStringLiteral("5"))});
    });
    LanguageCubit cubit;
    QTRY_VERIFY(std::holds_alternative<LanguageLoadedState>(cubit.state()));
    const LanguageModel m = std::get<LanguageLoadedState>(cubit.state()).data.first();
    QCOMPARE(m.id.value_or(QString()), QStringLiteral("5"));
    QCOMPARE(m.short_.value_or(QString()), QStringLiteral("fa"));
    QCOMPARE(m.direction.value_or(QString()), QStringLiteral("rtl"));
    // The fixture sends image as JSON null, and the model keeps that as an empty optional rather
    // than an empty string.
    QVERIFY(!m.image.has_value());
  }
};

LORVENDA_TEST(TestLanguageCubit)
#include "test_language_cubit.moc"
