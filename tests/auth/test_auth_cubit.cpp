// The sign-in state holder against the local test store: the replies of
// each request and the states they give, what is sent, what is stored, and
// a sign-out that leaves nothing of the account behind.
#include "auth_fixture.h"
#include "common/fake_keyring.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/token_store.h"
#include "services/auth_service.h"
#include "services/book_archive.h"
#include "services/book_database.h"
#include "services/favorite_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// The preferences singleton every assertion reads; the environment's reset() gives it fresh
// contents before each test.
SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }
// The localised generic failure text; rows call it at run time, so it matches the current locale
// rather than a fixed string.
QString generic() { return loc::t("an_error_occurred"); }
// A stored preference or the marker "<absent>", so a comparison with a missing key fails with a
// readable value.
QString stored(const char *key) { return prefs().getString(QLatin1String(key)).value_or(QStringLiteral("<absent>")); }

// Compact token reply for failWith rows: withUser adds a user "7" whose cart holds one item, and
// an empty token gives the empty-token row.
QByteArray tokenReply(bool withUser, const QString &token = QStringLiteral("T-123")) {
  QJsonObject body{{QStringLiteral("access_token"), token}};
  if (withUser)
    body.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                                                    {QStringLiteral("cart"), QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("102")}, {QStringLiteral("title"), QStringLiteral("t")}}}}}}});
  return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Set only while secretsStayOffTheConsole runs; capture() appends there and forwards to the
// handler it replaced.
QStringList *captured = nullptr;
QtMessageHandler previousHandler = nullptr;
// Installed as the Qt message handler: keeps each line for inspection and still passes it on, so
// console output is not lost.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (captured) captured->append(message);
  if (previousHandler) previousHandler(type, context, message);
}

// Flattens the request's multipart fields into "name=value" strings in the order sent; a request
// without form fields gives an empty list.
QStringList fieldsOf(const StoreRequest &request) {
  QStringList out;
  for (const auto &[name, value] : request.formFields().value_or(QList<QPair<QString, QByteArray>>()))
    out << name + QLatin1Char('=') + QString::fromUtf8(value);
  return out;
}

}  // namespace

// One Environment serves the whole suite; init() resets it before every test function and every
// data row, so each row's scripted replies, delays and recorded requests start from nothing.
class TestAuthCubit final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;

  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    // A failure here ends the run before any test touches a store that is not ready.
    QVERIFY(env_->ok());
  }
  void init() { env_->reset(); }
  void cleanupTestCase() { env_.reset(); }

  // Either initial kind is accepted since the holder may settle before this check; the recorder,
  // attached afterwards, must still see exactly one LoggedOutState and never AuthInitial.
  void startsSignedOut() {
    AuthCubit cubit;
    QVERIFY(holds<AuthInitial>(cubit.state()) || holds<LoggedOutState>(cubit.state()));
    authtest::StateRecorder seen(cubit);
    QVERIFY(seen.waitFor(QStringLiteral("LoggedOutState")));
    QCOMPARE(seen.seen, QStringList{QStringLiteral("LoggedOutState")});
  }

  // Password sign-in: every kind of reply, and what each leaves stored.
  void passwordReplies_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");       // 0: the store's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("timeouts");     // replies held back past the time-out
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("signedIn");
    // POSTs the store counts on the token path, retries included.
    QTest::addColumn<int>("requests");
    const QString pw = QStringLiteral("demo1234");
    // Status 0 installs no failWith, so the store answers the demo password itself.
    QTest::newRow("200 with user") << pw << 0 << QByteArray() << 0 << QStringLiteral("LoginSentState") << true << 1;
    // 201 with a full reply signs in like 200, while 202 with the same body fails.
    QTest::newRow("201 with user") << pw << 201 << tokenReply(true) << 0 << QStringLiteral("LoginSentState") << true << 1;
    // A token without a user, or a user with an empty token, stores nothing and shows the generic
    // text.
    QTest::newRow("200 without user") << pw << 200 << tokenReply(false) << 0 << "LoginErrorState: " + generic() << false << 1;
    QTest::newRow("200 with an empty token") << pw << 200 << tokenReply(true, QString()) << 0 << "LoginErrorState: " + generic() << false << 1;
    QTest::newRow("202 with a token reply") << pw << 202 << tokenReply(true) << 0 << "LoginErrorState: " + generic() << false << 1;
    // A wrong password gets the store's own 401, whose message reaches the state as it stands.
    QTest::newRow("401 with message") << QStringLiteral("wrong") << 0 << QByteArray() << 0
                                      << QStringLiteral("LoginErrorState: نام کاربری یا رمز عبور اشتباه است.") << false << 1;
    // A 422 message is hidden behind the generic text, a 500 message is shown, and a 500 body that
    // is not JSON falls back to the generic text.
    QTest::newRow("422 with message") << pw << 422 << QByteArray(R"({"message":"The given data was invalid."})") << 0
                                      << "LoginErrorState: " + generic() << false << 1;
    QTest::newRow("500 with message") << pw << 500 << QByteArray(R"({"message":"Server busy"})") << 0
                                      << QStringLiteral("LoginErrorState: Server busy") << false << 1;
    QTest::newRow("500 without JSON") << pw << 500 << QByteArray("<html>Server Error</html>") << 0
                                      << "LoginErrorState: " + generic() << false << 1;
    // Each held reply waits 4000 ms against a 1500 ms time-out: one time-out leads to a retry that
    // succeeds after 2 requests, two end in the generic error after the same 2.
    QTest::newRow("time-out once, then success") << pw << 0 << QByteArray() << 1 << QStringLiteral("LoginSentState") << true << 2;
    QTest::newRow("time-out twice") << pw << 0 << QByteArray() << 2 << "LoginErrorState: " + generic() << false << 2;
  }
  void passwordReplies() {
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, timeouts);
    QFETCH(QString, outcome);
    QFETCH(bool, signedIn);
    QFETCH(int, requests);
    const QString path = QStringLiteral("/v1/oauth/token");
    // The scripted reply replaces the store's own answer for this path in this row only, since
    // init() clears scripts.
    if (status) store().failWith("POST", path, status, body);
    // Only the time-out rows get a short time-out: a slow first request on a
    // loaded machine must not count as one.
    if (timeouts) store().delay("POST", path, 4000, timeouts);
    auto cubit = authtest::fastCubit(timeouts ? 1500 : 30000);
    authtest::StateRecorder seen(*cubit);
    // QCoro::waitFor spins the event loop until the coroutine ends; the recorder is waited on as
    // well, in case a state is delivered later.
    QCoro::waitFor(cubit->loginByPassword(QStringLiteral("demo"), password));
    // section() keeps the kind before the first ':', e.g. "LoginErrorState: Server busy" gives
    // "LoginErrorState".
    QVERIFY(seen.waitFor(outcome.section(QLatin1Char(':'), 0, 0)));
    // The exact list: a retry after a time-out adds no state of its own, and no state repeats.
    QCOMPARE(seen.seen, (QStringList{QStringLiteral("LoggedOutState"), QStringLiteral("LoginLoadingState"), outcome}));
    QCOMPARE(store().count("POST", path), requests);
    // The guard must agree with what was stored, whether the sign-in succeeded or not.
    QCOMPARE(AuthService::isLoggedInNow(), signedIn);
    // "token" only ever together with "user".
    QCOMPARE(prefs().getString(QStringLiteral("token")).has_value(), signedIn);
    QCOMPARE(prefs().getString(QStringLiteral("user")).has_value(), signedIn);
    QCOMPARE(prefs().getString(QStringLiteral("cart")).has_value(), signedIn);
    // The password path does not fetch the favourites.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 0);
  }

  // The same failure twice reaches the listeners twice.
  void repeatedFailureIsDeliveredAgain() {
    // The expected list reuses seen.at(2), so only the equality of the two error texts is pinned,
    // not the text itself; mid(1) skips the first LoggedOutState.
    AuthCubit cubit;
    authtest::StateRecorder seen(cubit);
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), QStringLiteral("wrong")));
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), QStringLiteral("wrong")));
    QVERIFY(seen.waitFor(QStringLiteral("LoginErrorState"), 2));
    QCOMPARE(seen.seen.mid(1), (QStringList{QStringLiteral("LoginLoadingState"), seen.seen.at(2),
                                            QStringLiteral("LoginLoadingState"), seen.seen.at(2)}));
  }

  // Each request: its path, its multipart fields in order, the accept
  // header and no bearer token.
  void requestsSent_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("fields");
    // Read from the store's fixture, the same source configureClients() exports, so the row
    // matches whatever secret the store accepts.
    const QString secret = env_->store().state(QStringLiteral("oauth_clients")).toObject().value(QStringLiteral("password_secret")).toString();
    // Username and password keep their spaces, and scope is sent empty; the fields are compared in
    // order.
    QTest::newRow("password") << QStringLiteral("password") << QStringLiteral("/v1/oauth/token")
                              << QStringList{QStringLiteral("client_id=2"), "client_secret=" + secret,
                                             QStringLiteral("grant_type=password"), QStringLiteral("scope="),
                                             QStringLiteral("username= demo "), QStringLiteral("password= p w ")};
    QTest::newRow("sms") << QStringLiteral("sms") << QStringLiteral("/v1/phone") << QStringList{QStringLiteral("phone=989121234567")};
    QTest::newRow("code") << QStringLiteral("code") << QStringLiteral("/v1/oauth/phone/token")
                          << QStringList{QStringLiteral("phone=989121234567"), QStringLiteral("confirm_code=1234")};
    QTest::newRow("forgot") << QStringLiteral("forgot") << QStringLiteral("/v1/password/forgot")
                            << QStringList{QStringLiteral("email=demo@example.com"), QStringLiteral("reseturl=password-reset")};
    QTest::newRow("google check") << QStringLiteral("google") << QStringLiteral("/v1/auth/google/check")
                                  << QStringList{QStringLiteral("token=id.token.value")};
  }
  void requestsSent() {
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QStringList, fields);
    AuthCubit cubit;
    // The row names the single operation that runs; the checks below are the same for all five.
    if (operation == QLatin1String("password")) QCoro::waitFor(cubit.loginByPassword(QStringLiteral(" demo "), QStringLiteral(" p w ")));
    if (operation == QLatin1String("sms")) QCoro::waitFor(cubit.sendSms(QStringLiteral("989121234567")));
    if (operation == QLatin1String("code")) QCoro::waitFor(cubit.verifyCode(QStringLiteral("989121234567"), QStringLiteral("1234")));
    if (operation == QLatin1String("forgot")) QCoro::waitFor(cubit.forgotPassword(QStringLiteral("demo@example.com")));
    if (operation == QLatin1String("google")) QCoro::waitFor(cubit.sendTokenToBackend(QStringLiteral("id.token.value")));
    const QList<StoreRequest> sent = store().requestsTo("POST", path);
    // Exactly one request: none of these operations sends twice when the store answers.
    QCOMPARE(sent.size(), 1);
    const StoreRequest &r = sent.first();
    // The boundary differs each time, so only the prefix is checked; on failure the header is
    // printed.
    QVERIFY2(r.header("content-type").startsWith("multipart/form-data; boundary="), r.header("content-type").constData());
    QCOMPARE(r.header("accept"), QByteArray("application/json"));
    // Each row starts from fresh preferences with no one signed in, so no request may carry a
    // bearer token.
    QVERIFY(!r.hasHeader("authorization"));
    QCOMPARE(fieldsOf(r), fields);
  }

  void smsAndCode_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");  // 0: the store's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("signedIn");
    const QString demo = QStringLiteral("989121234567");
    // A code sent gives LoginSentState but signs nobody in.
    QTest::newRow("code sent") << "sms" << demo << QString() << 0 << QByteArray() << "LoginSentState" << false;
    // The short number gets the store's own 422, and its message is not shown.
    QTest::newRow("number refused (422)") << "sms" << QStringLiteral("98912") << QString() << 0 << QByteArray()
                                          << "LoginErrorState: " + generic() << false;
    // Unlike the password path, a 500 message on the SMS path stays hidden.
    QTest::newRow("sms error keeps the generic text") << "sms" << demo << QString() << 500
                                                      << QByteArray(R"({"message":"SMS gateway down"})")
                                                      << "LoginErrorState: " + generic() << false;
    // Only the right code signs in; a wrong one shows the store's message as it stands.
    QTest::newRow("right code") << "code" << demo << QStringLiteral("1234") << 0 << QByteArray() << "CodeSentState" << true;
    QTest::newRow("wrong code shows the message") << "code" << demo << QStringLiteral("9999") << 0 << QByteArray()
                                                  << QStringLiteral("CodeErrorState: کد تایید اشتباه است.") << false;
    QTest::newRow("422 shows the generic text") << "code" << demo << QStringLiteral("1234") << 422
                                                << QByteArray(R"({"message":"invalid"})") << "CodeErrorState: " + generic() << false;
    // A token reply without a user stores no token even with status 200.
    QTest::newRow("200 without user stores nothing") << "code" << demo << QStringLiteral("1234") << 200 << tokenReply(false)
                                                     << "CodeErrorState: " + generic() << false;
  }
  void smsAndCode() {
    QFETCH(QString, operation);
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(bool, signedIn);
    AuthCubit cubit;
    authtest::StateRecorder seen(cubit);
    if (operation == QLatin1String("sms")) {
      if (status) store().failWith("POST", QStringLiteral("/v1/phone"), status, body);
      QCoro::waitFor(cubit.sendSms(phone));
    } else {
      // failWith comes after sendSms, so the scripted failure hits only the code request.
      QCoro::waitFor(cubit.sendSms(phone));  // the store sends the code first
      if (status) store().failWith("POST", QStringLiteral("/v1/oauth/phone/token"), status, body);
      QCoro::waitFor(cubit.verifyCode(phone, code));
    }
    QVERIFY(seen.waitFor(outcome.section(QLatin1Char(':'), 0, 0)));
    // Only the last state is compared, since the code rows deliver the SMS states first.
    QCOMPARE(seen.last(), outcome);
    QCOMPARE(AuthService::isLoggedInNow(), signedIn);
    QCOMPARE(prefs().getString(QStringLiteral("token")).has_value(), signedIn);
    // The favourites request follows the sent state, hence QTRY; its bearer token must be the demo
    // token the store issued.
    if (signedIn) {
      // The code path fetches the favourites with the new token.
      QTRY_COMPARE(store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 1);
      QCOMPARE(store().requestsTo("GET", QStringLiteral("/v1/user/doc/favorite")).first().bearerToken(), LocalStore::demoToken());
      QTRY_VERIFY(prefs().getString(QStringLiteral("favorites")).has_value());
    }
  }

  // The service uses a code up when it answers it: a connection lost after it
  // acted never sends the code again (it would come back "wrong"), and the
  // reader is not told that the right code was wrong.
  void aCodeGoesOnce() {
    AuthCubit cubit;
    authtest::StateRecorder seen(cubit);
    const QString phone = QStringLiteral("989121234567");
    QCoro::waitFor(cubit.sendSms(phone));
    // The store answers the first code request and then drops the connection, so the reply never
    // reaches the holder.
    store().dropAfterActing("POST", QStringLiteral("/v1/oauth/phone/token"), 1);
    QCoro::waitFor(cubit.verifyCode(phone, QStringLiteral("1234")));
    QVERIFY(seen.waitFor(QStringLiteral("CodeErrorState")));
    QCOMPARE(seen.last(), "CodeErrorState: " + generic());
    // One request proves there was no retry, and no token proves the lost reply stored nothing.
    QCOMPARE(store().count("POST", QStringLiteral("/v1/oauth/phone/token")), 1);
    QVERIFY(!prefs().getString(QStringLiteral("token")).has_value());
  }

  void forgotPassword_data() {
    QTest::addColumn<int>("status");  // 0: the store's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    // 200 and 204 count as sent; 202 does not.
    QTest::newRow("200") << 0 << QByteArray() << "ForgotPasswordSuccessState";
    QTest::newRow("204") << 204 << QByteArray() << "ForgotPasswordSuccessState";
    QTest::newRow("202") << 202 << QByteArray() << "ForgotPasswordErrorState: " + generic();
    // As on the password path, a 422 message is hidden and a 500 message shown.
    QTest::newRow("422 with message") << 422 << QByteArray(R"({"message":"The email must be valid."})")
                                      << "ForgotPasswordErrorState: " + generic();
    QTest::newRow("500 with message") << 500 << QByteArray(R"({"message":"Mail connection failed"})")
                                      << QStringLiteral("ForgotPasswordErrorState: Mail connection failed");
  }
  void forgotPassword() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    if (status) store().failWith("POST", QStringLiteral("/v1/password/forgot"), status, body);
    AuthCubit cubit;
    authtest::StateRecorder seen(cubit);
    QCoro::waitFor(cubit.forgotPassword(QStringLiteral("demo@example.com")));
    QVERIFY(seen.waitFor(outcome.section(QLatin1Char(':'), 0, 0)));
    // mid(1) skips the first entry, LoggedOutState as in startsSignedOut; only the loading state
    // and the outcome may follow.
    QCOMPARE(seen.seen.mid(1), (QStringList{QStringLiteral("ForgotPasswordLoadingState"), outcome}));
  }

  // The three writes land before any listener of the sent state runs, so
  // the guard, reading synchronously there, already lets the reader in.
  void storedBeforeTheSentStateArrives_data() {
    QTest::addColumn<bool>("userHasCart");
    QTest::newRow("user with a cart") << true;
    QTest::newRow("user without a cart") << false;
  }
  void storedBeforeTheSentStateArrives() {
    QFETCH(bool, userHasCart);
    QJsonObject user = store().state(QStringLiteral("user")).toObject();
    if (!userHasCart) {
      // An empty cart in the store's state, so the sign-in stores an empty cart list.
      store().setState(QStringLiteral("cart"), QJsonArray());
      user.remove(QStringLiteral("cart"));
    }
    AuthCubit cubit;
    bool guardSaid = false;
    QString cartThen;
    // This listener runs during delivery of the sent state and reads the guard and the stored cart
    // there, not afterwards.
    cubit.listen([&](const AuthState &s) {
      if (!holds<LoginSentState>(s)) return;
      guardSaid = AuthService::isLoggedInNow();
      cartThen = stored("cart");
    });
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), QStringLiteral("demo1234")));
    // QTRY because the sent state may be delivered after the sign-in coroutine has returned.
    QTRY_VERIFY(guardSaid);
    QCOMPARE(stored("token"), LocalStore::demoToken());
    const QJsonObject storedUser = QJsonDocument::fromJson(stored("user").toUtf8()).object();
    // The stored user is the store's fixture account, id "501" with credit 125000.
    QCOMPARE(storedUser.value(QStringLiteral("id")).toString(), QStringLiteral("501"));
    QCOMPARE(storedUser.value(QStringLiteral("credit")).toInt(), 125000);
    const QJsonArray cart = QJsonDocument::fromJson(cartThen.toUtf8()).array();
    // The cart as stored when the state arrived: the fixture's two items, the first with id "102",
    // or none.
    QCOMPARE(cart.size(), userHasCart ? 2 : 0);
    if (userHasCart) QCOMPARE(cart.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("102"));
  }

  // Failures are told on the console, but never with what the reader typed,
  // a token, or a reply body that holds one.
  void secretsStayOffTheConsole() {
    const QString password = QStringLiteral("pw-Secret-123");
    const QString code = QStringLiteral("9731");
    const QString idToken = QStringLiteral("id-Token-XYZ");
    // Each reply echoes one secret, and the forgot-password 200 carries a token field, so a log of
    // any body would show it.
    store().failWith("POST", QStringLiteral("/v1/oauth/token"), 401, R"({"message":"no","echo":"pw-Secret-123"})");
    store().failWith("POST", QStringLiteral("/v1/oauth/phone/token"), 500, R"({"message":"no","echo":"9731"})");
    store().failWith("POST", QStringLiteral("/v1/auth/google/check"), 400, R"({"echo":"id-Token-XYZ"})");
    store().failWith("POST", QStringLiteral("/v1/password/forgot"), 200, R"({"access_token":"leaked-token"})");
    QStringList lines;
    captured = &lines;
    // Swapped in just around the four calls and restored right after, so only their output is
    // caught.
    previousHandler = qInstallMessageHandler(capture);
    AuthCubit cubit;
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), password));
    QCoro::waitFor(cubit.verifyCode(QStringLiteral("989121234567"), code));
    QCoro::waitFor(cubit.sendTokenToBackend(idToken));
    QCoro::waitFor(cubit.forgotPassword(QStringLiteral("demo@example.com")));
    qInstallMessageHandler(previousHandler);
    captured = nullptr;
    // At least three lines must be caught, so the check below cannot pass on an empty log.
    QVERIFY(lines.size() >= 3);
    for (const QString &line : std::as_const(lines))
      for (const QString &secret : {password, code, idToken, QStringLiteral("leaked-token")})
        QVERIFY2(!line.contains(secret), qPrintable(line));
  }

  // Sign-out: every preference, the keyring entry, the file's token, every
  // table of the book database and the extracted books are gone; the stack
  // holds "/login".
  void signOutLeavesNothing() {
    // TMPDIR points at this folder while the test runs; the guard puts back the old value, or
    // unsets it when it was empty.
    QTemporaryDir temp;  // the extracted books of this test alone
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restoreTmp = qScopeGuard([&] {
      if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
      else qputenv("TMPDIR", tmpBefore);
    });
    // The paths are read after TMPDIR changes, and a file is written at each so their removal can
    // be checked.
    const QStringList extracted{bookarchive::extractedPath(bookarchive::BookKind::Text),
                                bookarchive::extractedPath(bookarchive::BookKind::Pdf),
                                bookarchive::extractedPath(bookarchive::BookKind::Epub)};
    for (const QString &path : extracted) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("a page of the account's book");
    }
    // The fake keyring keeps its entries in a map the test can read.
    auto keyring = std::make_shared<FakeKeyring>();
    TokenStore::setBackend(keyring);
    env_->reset();  // the store now finds a keyring
    // The key under which the token store files this data folder's token.
    const QString entry = TokenStore::entryKey(env_->dataDir());
    AuthCubit cubit;
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), QStringLiteral("demo1234")));
    QTRY_VERIFY(AuthService::isLoggedInNow());
    // Flushed so the token reaches the keyring before it is checked.
    QCoro::waitFor(prefs().flush());
    QCOMPARE(keyring->entries.value(entry), LocalStore::demoToken());
    // Preferences outside the sign-in keys, and English language settings, so sign-out has more to
    // remove than the sign-in stored.
    for (const char *key : {"favorites", "101-fontFamily"}) prefs().setString(QLatin1String(key), QStringLiteral("x"));
    const QList<QPair<QString, QString>> language{{QStringLiteral("locale"), QStringLiteral("en_US")},
                                                  {QStringLiteral("lang"), QStringLiteral("en")},
                                                  {QStringLiteral("lang_id"), QStringLiteral("2")},
                                                  {QStringLiteral("dir"), QStringLiteral("ltr")}};
    for (const auto &[key, value] : language) prefs().setString(key, value);
    // Switches to English for this scope, so the later fa_IR check shows that sign-out resets the
    // language itself.
    testenv::InLocale english(QStringLiteral("en_US"));
    prefs().setBool(QStringLiteral("isUpdateDialogShown"), true);
    BookDatabase *db = QCoro::waitFor(BookDatabase::getInstance());
    QVERIFY(db && db->isOpen());
    // A book and a bookmark row, so the emptying of both tables can be seen.
    QVERIFY(QCoro::waitFor(db->insertBook(QStringLiteral("101"), QStringLiteral("book"), QStringLiteral("101"))).ok());
    QVERIFY(QCoro::waitFor(db->rawUpdate(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES ('101', 3)"))).ok());

    // The stack before sign-out: /dashboard with /document/101 above it.
    auto router = authtest::plainRouter({QStringLiteral("/dashboard"), QStringLiteral("/document/:id"), QStringLiteral("/login")});
    QVERIFY(QCoro::waitFor(router->pushAndRemoveAll(QStringLiteral("/dashboard"))));
    QVERIFY(QCoro::waitFor(router->push(QStringLiteral("/document/101"))));

    AuthCubit leaving;
    authtest::StateRecorder seen(leaving);
    QCoro::waitFor(leaving.logOut());
    // Sign-out leaves /login as the only entry.
    QCOMPARE(router->history(), QStringList{QStringLiteral("/login")});
    for (const char *key : {"token", "user", "cart", "favorites", "101-fontFamily", "isUpdateDialogShown", "locale", "lang",
                            "lang_id", "dir"})
      QVERIFY2(!prefs().contains(QLatin1String(key)), key);
    QVERIFY(!keyring->entries.contains(entry));
    // The preferences file on disk must hold an empty JSON object, not just the map in memory.
    QFile file(prefs().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), QJsonObject());
    // The sign-in screen that follows speaks as on a first start.
    QCOMPARE(Localization::instance().locale().name(), QStringLiteral("fa_IR"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // QTRY since clearing the tables may end after logOut returns; bookmarks is read once books is
    // empty.
    QTRY_COMPARE(QCoro::waitFor(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM books"))).value().first().value(QStringLiteral("n")).toInt(), 0);
    QCOMPARE(QCoro::waitFor(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM bookmarks"))).value().first().value(QStringLiteral("n")).toInt(), 0);
    for (const QString &path : extracted) QVERIFY2(!QFile::exists(path), qPrintable(path));
    // Sign-out reports nothing through states.
    QTest::qWait(50);
    QCOMPARE(seen.seen, QStringList{QStringLiteral("LoggedOutState")});
    // Removes the fake backend so later tests do not use it.
    TokenStore::setBackend(nullptr);
  }

  void signInHandsTheBookStoreToItsAccount_data() {
    QTest::addColumn<QString>("leftBy");  // the account the rows were left by; empty: none known
    QTest::addColumn<bool>("kept");
    QTest::newRow("another account") << QStringLiteral("777") << false;
    QTest::newRow("no known account") << QString() << false;
    // The same account keeps its rows; another account, or rows with no known owner, lose them.
    QTest::newRow("the same account") << QStringLiteral("demo") << true;
  }
  // Rows that a sign-out cut short or lost preferences left behind (a
  // downloaded book, an unsent note) are never shown to the next account nor
  // sent as its own; the account that left them finds them again.
  void signInHandsTheBookStoreToItsAccount() {
    QFETCH(QString, leftBy);
    QFETCH(bool, kept);
    // "demo" stands for the fixture user's id, read from the store.
    if (leftBy == QLatin1String("demo")) leftBy = store().state(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    BookDatabase *db = QCoro::waitFor(BookDatabase::getInstance());
    QVERIFY(db && db->isOpen());
    // Emptied first; claimFor gives the store to leftBy before the rows go in, and an empty leftBy
    // skips the claim.
    QVERIFY(QCoro::waitFor(db->flushDatabase()).ok());
    if (!leftBy.isEmpty()) QVERIFY(QCoro::waitFor(db->claimFor(leftBy)).ok());
    // A downloaded book and an unsent highlight with a note, the rows the hand-over must keep or
    // drop.
    QVERIFY(QCoro::waitFor(db->insertBook(QStringLiteral("4001"), QStringLiteral("book"), QStringLiteral("4001"))).ok());
    QVERIFY(QCoro::waitFor(db->rawUpdate(QStringLiteral(
        "INSERT INTO highlite (BookID, PageNumber, HighliteText, Note, StartIndex, EndIndex, HighliteColor, Uploaded, "
        "Action, ServerID) VALUES ('4001', 1, 'words', 'a private note', 0, 5, '1', 0, 'new', '-1')"))).ok());

    AuthCubit cubit;
    QCoro::waitFor(cubit.loginByPassword(QStringLiteral("demo"), QStringLiteral("demo1234")));
    QTRY_VERIFY(AuthService::isLoggedInNow());
    // The store runs its jobs in order: these counts follow the hand-over.
    const auto count = [&](const char *table) {
      const auto rows = QCoro::waitFor(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table))));
      // A failed query gives -1, so it never passes for an empty table.
      return rows.ok() ? rows.value().first().value(QStringLiteral("n")).toInt() : -1;
    };
    // Both tables keep their row only for the same account.
    QCOMPARE(count("books"), kept ? 1 : 0);
    QCOMPARE(count("highlite"), kept ? 1 : 0);
  }

  // A favourites fetch started before the sign-out answers after it: the
  // list of the account that left is not written back.
  void workStartedBeforeSignOutWritesNothing() {
    // Signed in through the environment, without a holder.
    env_->signIn();
    store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("101")});
    // The favourites reply is held so the fetch is still waiting when sign-out runs.
    store().hold("GET", QStringLiteral("/v1/user/doc/favorite"));
    bool done = false;
    // Filled with a marker, so only a completed getAllFav can leave it empty.
    std::optional<QJsonArray> result = QJsonArray{QStringLiteral("not run")};
    // The lambda captures nothing and gets pointers as arguments, kept in the coroutine frame;
    // done and result outlive the task because the test waits for done below.
    [](bool *finished, std::optional<QJsonArray> *out) -> QCoro::Task<void> {
      FavoriteService favorites;
      *out = co_await favorites.getAllFav();
      *finished = true;
    }(&done, &result);
    // The request has reached the store before sign-out starts.
    QTRY_COMPARE(store().heldCount(), 1);
    // Gives sign-out the /login route to go to.
    auto router = authtest::plainRouter({QStringLiteral("/login")});
    AuthCubit leaving;
    QCoro::waitFor(leaving.logOut());
    // Released only after logOut, so the reply arrives for an account that has left.
    store().releaseHeld();
    QTRY_VERIFY(done);
    // The fetch gives no list and writes no favourites preference.
    QVERIFY(!result.has_value());
    QVERIFY(!prefs().contains(QStringLiteral("favorites")));
  }
};

LORVENDA_TEST(TestAuthCubit)
#include "test_auth_cubit.moc"
