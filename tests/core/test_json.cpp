/*
 * Tests the json readers, which take a value from an object by key and fall back to a given
 * default when the type is wrong or the key is missing, while container readers give empty
 * containers instead. It also checks that optionalText reports a type mismatch through its ok
 * flag, that parse refuses empty, truncated, scalar and non-JSON input, and that settings follow
 * environment variables for the data dir, API base and token and keep the temp dir private.
 */
#include "common/test_registry.h"
#include "core/json.h"
#include "core/settings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestJson : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readers_data() {
    QTest::addColumn<QByteArray>("doc");  // {"v": ...}
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("boolean");
    // Expected columns: text() output, number() with fallback -1 and boolean() with fallback
    // false, so -1 and false mark a rejected value.
    QTest::newRow("string") << QByteArray(R"({"v":"abc"})") << "abc" << -1.0 << false;
    // A whole number prints without a fraction, so 12.0 reads as "12".
    QTest::newRow("integral number has no .0") << QByteArray(R"({"v":12.0})") << "12" << 12.0 << true;
    QTest::newRow("fraction") << QByteArray(R"({"v":1.5})") << "1.5" << 1.5 << true;
    // Numeric text with spaces is returned unchanged by text() but still parses as 42 through
    // number(), while boolean() gives false.
    QTest::newRow("numeric text") << QByteArray(R"({"v":" 42 "})") << " 42 " << 42.0 << false;
    QTest::newRow("bool") << QByteArray(R"({"v":true})") << "true" << -1.0 << true;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << "" << -1.0 << false;
    QTest::newRow("missing") << QByteArray(R"({})") << "" << -1.0 << false;
    QTest::newRow("object") << QByteArray(R"({"v":{"a":1}})") << "" << -1.0 << false;
    QTest::newRow("array") << QByteArray(R"({"v":[1]})") << "" << -1.0 << false;
    // A large integer keeps all its digits in text form, with no exponent.
    QTest::newRow("big id") << QByteArray(R"({"v":9007199254740})") << "9007199254740" << 9007199254740.0 << true;
  }
  void readers() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, boolean);
    const auto parsed = json::parse(doc);
    QVERIFY(parsed.has_value());
    const QJsonObject o = parsed->toObject();
    QCOMPARE(json::text(o, QStringLiteral("v")), text);
    QCOMPARE(json::number(o, QStringLiteral("v"), -1.0), number);
    QCOMPARE(json::boolean(o, QStringLiteral("v"), false), boolean);
    // Container readers never fail: a wrong type gives an empty container.
    QCOMPARE(json::object(o, QStringLiteral("v")).isEmpty(), !doc.contains("{\"a\""));
    QCOMPARE(json::array(o, QStringLiteral("v")).isEmpty(), !doc.contains("[1]"));
  }

  void optionalTextRejectsOtherTypes_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("present");
    QTest::newRow("text") << QByteArray(R"({"v":"x"})") << true << true;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << true << false;
    QTest::newRow("absent") << QByteArray(R"({})") << true << false;
    QTest::newRow("number") << QByteArray(R"({"v":1})") << false << false;
    QTest::newRow("bool") << QByteArray(R"({"v":false})") << false << false;
  }
  void optionalTextRejectsOtherTypes() {
    QFETCH(QByteArray, doc);
    QFETCH(bool, ok);
    QFETCH(bool, present);
    // gotOk starts as the opposite of the expected value, so a passing comparison proves
    // optionalText actually wrote it.
    bool gotOk = !ok;
    const auto v = json::optionalText(json::parse(doc)->toObject(), QStringLiteral("v"), &gotOk);
    QCOMPARE(gotOk, ok);
    QCOMPARE(v.has_value(), present);
  }

  void parseRefusesMalformed_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("{\"a\":");
    QTest::newRow("scalar") << QByteArray("12");
    QTest::newRow("html") << QByteArray("<html></html>");
  }
  void parseRefusesMalformed() {
    QFETCH(QByteArray, doc);
    QVERIFY(!json::parse(doc).has_value());
  }

  void settingsFollowTheEnvironment() {
    QTemporaryDir dir;
    // The nested path does not exist beforehand; the isDir check shows dataDir creates it, parent
    // levels included.
    qputenv("LORVENDA_DATA_DIR", (dir.path() + QStringLiteral("/nested/data")).toUtf8());
    QCOMPARE(settings::dataDir(), dir.path() + QStringLiteral("/nested/data"));
    QVERIFY(QFileInfo(settings::dataDir()).isDir());
    qunsetenv("LORVENDA_DATA_DIR");
    // The old value is saved so the test can restore it, and an empty saved value means it was
    // unset, so it is unset again.
    const QByteArray old = qgetenv("LORVENDA_API_BASE");
    qputenv("LORVENDA_API_BASE", "http://127.0.0.1:9/");
    // The trailing slash is trimmed from the configured base.
    QCOMPARE(settings::apiBase(), QStringLiteral("http://127.0.0.1:9"));
    qputenv("LORVENDA_API_BASE", old);
    if (old.isEmpty()) qunsetenv("LORVENDA_API_BASE");
    // The token may only be non-empty when its environment variable is set.
    QVERIFY(settings::dictionaryToken().isEmpty() || qEnvironmentVariableIsSet("LORVENDA_DICTIONARY_TOKEN"));
    const auto perms = QFileInfo(settings::tempDir()).permissions();
    // The temp dir must not be readable by the group or by others.
    QVERIFY(!(perms & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
  }
};

LORVENDA_TEST(TestJson)
#include "test_json.moc"
