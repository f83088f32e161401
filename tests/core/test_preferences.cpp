/*
 * Tests the preferences singleton and the two services built on it. The cases cover reads before
 * initialization, writes that are visible in memory at once, persistence with owner-only file
 * permissions, clearing, recovery from a damaged file, and the login check. Before every test,
 * init wipes the temporary directory and reopens the store there. Each test therefore starts from
 * an empty file, and flush is awaited before the file on disk is inspected.
 */
#include "common/test_registry.h"
#include "services/auth_service.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestPreferences : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }
  // Resets the singleton and initializes it on dir, waiting for the coroutine; every test that
  // simulates a restart goes through here.
  void openFresh(const QString &dir) {
    prefs().resetForTests();
    QCoro::waitFor(prefs().init(dir));
    QVERIFY(prefs().isReady());
  }
  // A file that cannot be opened, or JSON that is not an object, both give an empty object.
  QJsonObject fileContents() {
    QFile f(prefs().filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }

private Q_SLOTS:
  void init() {
    // Removing and recreating the directory, rather than emptying the store, also removes the
    // .damaged copies left by earlier tests.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    openFresh(dir_.path());
  }

  // After a reset with no init, string reads have no value and the static login check is false.
  void readsBeforeInitGiveNothing() {
    prefs().resetForTests();
    QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
    QVERIFY(!AuthService::isLoggedInNow());
  }

  void writeLandsInMemoryBeforeReturn() {
    // No event loop between the call and the read: the guard relies on it.
    PrefService().setPref(QStringLiteral("token"), QStringLiteral("abc"));
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), QStringLiteral("abc"));
    prefs().saveString(QStringLiteral("lang"), QStringLiteral("fa"));
    QCOMPARE(QCoro::waitFor(PrefService().getPref(QStringLiteral("lang"))).value_or(QString()), QStringLiteral("fa"));
    PrefService().removePref(QStringLiteral("lang"));
    QVERIFY(!prefs().getString(QStringLiteral("lang")).has_value());
  }

  void persistsAcrossRestartWithPrivateMode() {
    // One value of each stored type (string, bool, int and double), plus the token.
    prefs().setString(QStringLiteral("user"), QStringLiteral("{\"id\":\"7\"}"));
    // Without a keyring the token stays in the private file.
    prefs().setString(QStringLiteral("token"), QStringLiteral("secret-token"));
    prefs().setBool(QStringLiteral("isUpdateDialogShown"), true);
    prefs().setInt(QStringLiteral("12-themeMode"), 2);
    prefs().setDouble(QStringLiteral("12-fontSize"), 18.5);
    QCoro::waitFor(prefs().flush());
    const auto perms = QFile::permissions(prefs().filePath());
    // After the flush, the file may have no group or other read or write bits and must still be
    // readable by its owner.
    QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(perms & QFileDevice::ReadOwner);
    // Reopening simulates a restart; every value must come back with its own type.
    openFresh(dir_.path());
    QCOMPARE(prefs().getString(QStringLiteral("user")).value_or(QString()), QStringLiteral("{\"id\":\"7\"}"));
    QCOMPARE(prefs().getBool(QStringLiteral("isUpdateDialogShown")).value_or(false), true);
    QCOMPARE(prefs().getString(QStringLiteral("token")).value_or(QString()), QStringLiteral("secret-token"));
    QCOMPARE(prefs().getInt(QStringLiteral("12-themeMode")).value_or(0), 2);
    QCOMPARE(prefs().getDouble(QStringLiteral("12-fontSize")).value_or(0), 18.5);
    // A value of another type is not read as text.
    QVERIFY(!prefs().getString(QStringLiteral("12-themeMode")).has_value());
  }

  void clearRemovesEveryKeyOnDiskToo() {
    // Eight string keys and a bool are written and flushed. After clear and another flush, both
    // memory and the file must be empty, and a reopened store has no token.
    for (const char *k : {"token", "user", "cart", "favorites", "lang", "lang_id", "dir", "locale"})
      prefs().setString(QString::fromLatin1(k), QStringLiteral("x"));
    prefs().setBool(QStringLiteral("isUpdateDialogShown"), true);
    QCoro::waitFor(prefs().flush());
    prefs().clear();
    QCoro::waitFor(prefs().flush());
    QVERIFY(!prefs().contains(QStringLiteral("locale")));
    QVERIFY(!prefs().contains(QStringLiteral("isUpdateDialogShown")));
    QVERIFY(fileContents().isEmpty());
    openFresh(dir_.path());
    QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
  }

  void damagedFileIsMovedAsideAndStoreStartsEmpty_data() {
    // Covers truncated JSON, a top-level array, bytes that are not JSON, and an empty file; each
    // must leave exactly one preferences.json.damaged-* copy.
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("truncated") << QByteArray("{\"token\": \"ab");
    QTest::newRow("array") << QByteArray("[1,2,3]");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    QTest::newRow("empty") << QByteArray();
  }
  void damagedFileIsMovedAsideAndStoreStartsEmpty() {
    QFETCH(QByteArray, contents);
    // Writes directly to the file name the store is expected to use in its directory.
    const QString path = dir_.path() + QStringLiteral("/preferences.json");
    {
      // Scoped so the file is closed, and its bytes written, before the store opens it.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(contents);
    }
    openFresh(dir_.path());
    QVERIFY(!prefs().contains(QStringLiteral("token")));
    const QStringList aside = QDir(dir_.path()).entryList({QStringLiteral("preferences.json.damaged-*")});
    QCOMPARE(aside.size(), 1);
    // The store still works and writes a sound file.
    prefs().setString(QStringLiteral("lang"), QStringLiteral("en"));
    QCoro::waitFor(prefs().flush());
    QCOMPARE(fileContents().value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
    // Clearing the store (sign-out, deleting the device's data) takes the
    // copy too: it may hold the account's record.
    prefs().clear();
    QVERIFY(QDir(dir_.path()).entryList({QStringLiteral("preferences.json.damaged-*")}).isEmpty());
  }

  // A byte that is no UTF-8 inside one value costs that character only:
  // the session and the other settings stay, and the file as found is kept.
  void strayByteKeepsTheRestOfTheFile() {
    const QString path = dir_.path() + QStringLiteral("/preferences.json");
    QByteArray contents = QJsonDocument(QJsonObject{{QStringLiteral("cart"), QStringLiteral("[{\"id\": 4011}]")},
                                                    {QStringLiteral("token"), QStringLiteral("t-1")},
                                                    {QStringLiteral("101-fontSize"), 22}})
                              .toJson(QJsonDocument::Compact);
    // The first "id" lies inside the cart string value. Replacing its first byte with 0xFF makes
    // that value invalid UTF-8 while the JSON structure stays intact.
    const qsizetype at = contents.indexOf("id");
    QVERIFY(at > 0);
    contents[at] = char(0xFF);
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(contents);
    }
    openFresh(dir_.path());
    QCOMPARE(prefs().getString(QStringLiteral("token")), std::optional<QString>(QStringLiteral("t-1")));
    QCOMPARE(prefs().getInt(QStringLiteral("101-fontSize")), std::optional<qint64>(22));
    // The bad byte decodes as U+FFFD, so "id" becomes the replacement character followed by "d".
    QCOMPARE(prefs().getString(QStringLiteral("cart")), std::optional<QString>(QStringLiteral("[{\"\uFFFDd\": 4011}]")));
    const QStringList aside = QDir(dir_.path()).entryList({QStringLiteral("preferences.json.damaged-*")});
    QCOMPARE(aside.size(), 1);
    // The copy set aside holds the bytes exactly as written, stray byte included.
    QFile kept(dir_.path() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), contents);
    // The next save writes a sound file.
    prefs().setString(QStringLiteral("lang"), QStringLiteral("en"));
    QCoro::waitFor(prefs().flush());
    // The save rewrites the file from memory and keeps the token read from the damaged file.
    QCOMPARE(fileContents().value(QStringLiteral("token")).toString(), QStringLiteral("t-1"));
  }

  // A stored user is needed for a true result. An empty token string with a user still counts, so
  // the check is on whether the token key is present, not on its content.
  void loginCheck_data() {
    QTest::addColumn<QVariant>("token");
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<bool>("expected");
    QTest::newRow("token and user") << QVariant(QStringLiteral("t")) << QVariant(QStringLiteral("{}")) << true;
    QTest::newRow("token only") << QVariant(QStringLiteral("t")) << QVariant() << false;
    QTest::newRow("user only") << QVariant() << QVariant(QStringLiteral("{}")) << false;
    QTest::newRow("empty token with user") << QVariant(QString()) << QVariant(QStringLiteral("{}")) << true;
    QTest::newRow("neither") << QVariant() << QVariant() << false;
  }
  void loginCheck() {
    QFETCH(QVariant, token);
    QFETCH(QVariant, user);
    QFETCH(bool, expected);
    // An invalid QVariant means the key is never written, which differs from writing an empty
    // string.
    if (token.isValid()) prefs().setString(QStringLiteral("token"), token.toString());
    if (user.isValid()) prefs().setString(QStringLiteral("user"), user.toString());
    AuthService auth;
    QCOMPARE(QCoro::waitFor(auth.checkIsLoggedIn()), expected);
  }
};

LORVENDA_TEST(TestPreferences)
#include "test_preferences.moc"
