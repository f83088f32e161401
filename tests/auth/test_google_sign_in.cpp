// Google sign-in for installed applications against the local store's fake
// consent page and token endpoint: the loopback answer, its state, the
// proof key, the time limit and the reader's cancel; then the service's
// check of the ID token through the sign-in holder.
#include "auth_fixture.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/loopback_oauth.h"
#include "services/auth_service.h"
#include "services/google_auth_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

namespace {
// Reads one query parameter fully decoded, so percent-escapes in values such as redirect_uri come
// back as plain text. A missing key yields an empty string, which the size and equality checks
// below then reject.
QString queryValue(const QUrl &url, const QString &key) {
  return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// Returns a copy of url where every existing value of key is replaced by a single new one.
// Removing first matters: adding alone would leave the genuine value beside the forged one, and
// the consent page could read either. The browser's tamper hooks use it to forge state or
// code_challenge.
QUrl withQueryValue(QUrl url, const QString &key, const QString &value) {
  QUrlQuery q(url);
  q.removeAllQueryItems(key);
  q.addQueryItem(key, value);
  url.setQuery(q);
  return url;
}

// Builds the compact JSON body for the sign-in check reply: {"access_token": token}, plus {"user":
// {"id": "9"}} when withUser is set. An empty token still writes the key, with an empty string,
// which is what the "empty token" row needs.
QByteArray tokenReply(const QString &token, bool withUser) {
  QJsonObject body{{QStringLiteral("access_token"), token}};
  if (withUser) body.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("9")}});
  return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
}  // namespace

// Runs GoogleAuthService and AuthCubit against the fixture's local store, which serves the consent
// page, the token endpoint and the check. authtest::Browser records each URL the service asks to
// open in opened, and its mode and tamper hook decide what it does with that URL.
class TestGoogleSignIn final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;

  LocalStore &store() { return env_->store(); }
  // Reads the client id and secret from the store's oauth_clients state on every call, so each
  // test sees the values as they stand after the store reset in init(). The consent URL's
  // client_id is compared against this same identifier.
  GoogleAuthService::ClientId client() {
    const QJsonObject c = store().state(QStringLiteral("oauth_clients")).toObject();
    return {c.value(QStringLiteral("google_client_id")).toString(), c.value(QStringLiteral("google_client_secret")).toString()};
  }

private Q_SLOTS:
  // The environment is built once for the whole class. If ok() fails here, no test in the class
  // runs against a broken store.
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
  }
  // Resets the store before each test, so the consent setting, held requests, failWith replies and
  // the request log from one row do not leak into the next.
  void init() { env_->reset(); }
  void cleanupTestCase() { env_.reset(); }

  // Only "follow" yields a token. Refusal, a forged state and a mismatched proof key all end on a
  // 500 page at the loopback. The two Ignore rows never reach the loopback, so their pageStatus is
  // 0.
  void consent_data() {
    QTest::addColumn<QString>("browser");  // follow, deny, wrong state, other challenge, ignore, cancel
    QTest::addColumn<bool>("idToken");
    QTest::addColumn<int>("pageStatus");   // what the browser's tab shows; 0: it never got there
    QTest::newRow("answered with a code") << "follow" << true << 200;
    QTest::newRow("refused") << "deny" << false << 500;
    QTest::newRow("answer with another state") << "wrong state" << false << 500;
    QTest::newRow("proof key does not match") << "other challenge" << false << 500;
    QTest::newRow("no answer within the limit") << "ignore" << false << 0;
    QTest::newRow("cancelled by the reader") << "cancel" << false << 0;
  }
  void consent() {
    QFETCH(QString, browser);
    QFETCH(bool, idToken);
    QFETCH(int, pageStatus);
    authtest::Browser tab;
    // The refusal is set on the store's consent page, not on the tab, so the browser still follows
    // whatever redirect that page gives back.
    if (browser == QLatin1String("deny")) store().setState(QStringLiteral("google_consent"), QStringLiteral("deny"));
    if (browser == QLatin1String("wrong state"))
      tab.tamper = [](QUrl u) { return withQueryValue(u, QStringLiteral("state"), QStringLiteral("forged")); };
    // The challenge comes from a fresh verifier the service never sees. The consent page records
    // this challenge, and the token endpoint later finds that the service's own verifier does not
    // hash to it. That is why this row expects one exchange but no token.
    if (browser == QLatin1String("other challenge")) {
      // A challenge of another verifier: the token endpoint must refuse ours.
      const QString other = LoopbackAuthFlow::codeChallenge(LoopbackAuthFlow::randomToken(48));
      tab.tamper = [other](QUrl u) { return withQueryValue(u, QStringLiteral("code_challenge"), other); };
    }
    // Neither row answers the consent; they differ only in how the wait ends, by the time limit or
    // by cancel().
    if (browser == QLatin1String("ignore") || browser == QLatin1String("cancel")) tab.mode = authtest::Browser::Mode::Ignore;

    GoogleAuthService service(client());
    // 300 ms makes "ignore" end by the time limit. The other rows get 20 s, well above the 10 s
    // bound checked below, so a passing row finished on its own outcome and not on the limit.
    service.timeLimitMs = browser == QLatin1String("ignore") ? 300 : 20000;
    // The cancel fires 100 ms in, far inside the 20 s limit, so this row only passes if cancel()
    // ends the wait. The service is the timer's context object, so Qt drops the slot if the
    // service is destroyed first.
    if (browser == QLatin1String("cancel"))
      QTimer::singleShot(100, &service, [&service] { service.cancel(); });
    QElapsedTimer clock;
    clock.start();
    // waitFor spins an event loop until the coroutine finishes. That loop is what lets the
    // loopback listener, the tab's requests and the cancel timer run during the wait.
    const std::optional<QString> token = QCoro::waitFor(service.signInWithGoogle());
    QCOMPARE(token.has_value(), idToken);
    QVERIFY(clock.elapsed() < 10000);

    // Every row, failing ones included, opens exactly one consent URL; all the checks on consent
    // below depend on that.
    QCOMPARE(tab.opened.size(), 1);
    const QUrl consent = tab.opened.first();
    // Dropping the query compares only scheme, host and path with the store's consent endpoint.
    QCOMPARE(consent.toString(QUrl::RemoveQuery), store().url(QStringLiteral("/google/auth")));
    QCOMPARE(queryValue(consent, QStringLiteral("client_id")), client().identifier);
    QCOMPARE(queryValue(consent, QStringLiteral("response_type")), QStringLiteral("code"));
    QCOMPARE(queryValue(consent, QStringLiteral("scope")), GoogleAuthService::emailScope);
    QCOMPARE(queryValue(consent, QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    const QUrl redirect(queryValue(consent, QStringLiteral("redirect_uri")));
    QCOMPARE(redirect.scheme(), QStringLiteral("http"));
    QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(redirect.port() > 0);
    // A state of 32 or more characters is required. The forged state "forged" is far shorter and
    // must be refused.
    QVERIFY(queryValue(consent, QStringLiteral("state")).size() >= 32);

    if (pageStatus) {
      // QTRY polls because the tab's own request to the loopback can still be finishing after the
      // service's coroutine has already returned.
      QTRY_VERIFY(tab.finished);
      QCOMPARE(tab.finalStatus, pageStatus);
      QCOMPARE(tab.finalUrl.host(), QStringLiteral("127.0.0.1"));
      if (pageStatus == 200) {
        QVERIFY(tab.finalBody.contains("<title>Authorization successful.</title>"));
        QVERIFY(tab.finalBody.contains("Application has successfully obtained access credentials"));
        QVERIFY(tab.finalBody.contains("This window can be closed now."));
      }
    }
    // The code went to the token endpoint only with a verifier of the
    // challenge the consent page got.
    const QList<StoreRequest> exchanges = store().requestsTo("POST", QStringLiteral("/google/token"));
    if (idToken) {
      QCOMPARE(exchanges.size(), 1);
      // The exchange body is an urlencoded form, so parsing it as a query gives code_verifier and
      // redirect_uri.
      const QUrlQuery form(QString::fromUtf8(exchanges.first().body));
      // This ties the exchange to this flow. A verifier V passes only if codeChallenge(V) equals
      // the code_challenge the consent URL carried.
      QCOMPARE(LoopbackAuthFlow::codeChallenge(form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded)),
               queryValue(consent, QStringLiteral("code_challenge")));
      // The redirect_uri sent with the code must equal, after decoding, the one given to the
      // consent page.
      QCOMPARE(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect.toString());
      // The returned token must be one the store issued, as listed in its google_id_tokens state.
      QVERIFY(store().state(QStringLiteral("google_id_tokens")).toArray().contains(*token));
    } else if (browser == QLatin1String("other challenge")) {
      // The code does reach the token endpoint and is refused there, so there is one exchange but
      // no token.
      QCOMPARE(exchanges.size(), 1);
    } else {
      // Refusal, forged state, time limit and cancel all stop before any code is exchanged.
      QCOMPARE(exchanges.size(), 0);
    }
    // One answer only: the listener is gone.
    QTcpSocket late;
    // The connect must fail within 1 s in every row. This shows the listener closes after success,
    // after failure, on timeout and on cancel alike.
    late.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
    QVERIFY(!late.waitForConnected(1000));
  }

  // Connections that send nothing (a browser's speculative ones) or a
  // request head without an end are not the answer; the real one still is.
  void silentConnectionsAreNotTheAnswer() {
    // Ignore keeps the tab from answering until the idle and partial sockets are already
    // connected.
    authtest::Browser tab;
    tab.mode = authtest::Browser::Mode::Ignore;
    GoogleAuthService service(client());
    // The sign-in starts without being awaited, so the test can connect to the listener while it
    // waits.
    auto signing = service.signInWithGoogle();
    // QTRY polls because the tab is opened from inside the coroutine, after the listener is set
    // up.
    QTRY_COMPARE(tab.opened.size(), 1);
    const QUrl redirect(queryValue(tab.opened.first(), QStringLiteral("redirect_uri")));
    QTcpSocket idle, partial;
    idle.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
    partial.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
    QVERIFY(idle.waitForConnected(1000) && partial.waitForConnected(1000));
    // A request head with no line end: the listener must neither take it as the answer nor stall
    // waiting for the rest of it.
    partial.write("GET /?state=x");
    // Gives the listener time to accept both sockets and read these bytes before the genuine
    // answer comes.
    QTest::qWait(100);
    tab.mode = authtest::Browser::Mode::Follow;
    // Reopening the same consent URL in Follow mode sends the genuine answer. The sign-in must
    // still succeed while both other sockets stay open.
    tab.open(tab.opened.first());
    const std::optional<QString> token = QCoro::waitFor(std::move(signing));
    QVERIFY(token.has_value());
    QTRY_COMPARE(tab.finalStatus, 200);
  }

  // An empty client id ends the sign-in with no value, before any browser is opened.
  void withoutClientId() {
    authtest::Browser tab;
    GoogleAuthService service({QString(), QString()});
    QVERIFY(!QCoro::waitFor(service.signInWithGoogle()).has_value());
    QVERIFY(tab.opened.isEmpty());
  }

  // The whole sign-in through the holder: states, preferences, favourites.
  void googleLogin_data() {
    // Each row's outcome is compared with the recorder's last entry. Error rows expect the generic
    // localized text after the state name, even the 401 row whose reply carries its own message.
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("stored");
    const QString generic = loc::t("an_error_occurred");
    QTest::newRow("consent and check") << "ok" << "GoogleSentState" << true;
    // A 201 status with both token and user is accepted like the store's default reply.
    QTest::newRow("201 with a complete reply") << "201" << "GoogleSentState" << true;
    QTest::newRow("consent refused") << "deny" << "GoogleErrorState: " + generic << false;
    // A reply that has a user but an empty access_token is an error and stores nothing.
    QTest::newRow("check answers an empty token") << "empty token" << "GoogleErrorState: " + generic << false;
    QTest::newRow("check answers without user") << "no user" << "GoogleErrorState: " + generic << false;
    QTest::newRow("check refused with a message") << "401" << "GoogleErrorState: " + generic << false;
    QTest::newRow("cancelled") << "cancel" << "GoogleErrorState: " + generic << false;
    // The consent is given but the service's check hangs: the reader's cancel
    // ends the wait, and the answer that comes later signs nobody in.
    QTest::newRow("cancelled during the check") << "cancel check" << "GoogleErrorState: " + generic << false;
  }
  // failWith with a 2xx status replaces the check's reply rather than failing it.
  void googleLogin() {
    QFETCH(QString, case_);
    QFETCH(QString, outcome);
    QFETCH(bool, stored);
    authtest::Browser tab;
    const QString check = QStringLiteral("/v1/auth/google/check");
    if (case_ == QLatin1String("deny")) store().setState(QStringLiteral("google_consent"), QStringLiteral("deny"));
    if (case_ == QLatin1String("201")) store().failWith("POST", check, 201, tokenReply(QStringLiteral("T-9"), true));
    if (case_ == QLatin1String("empty token")) store().failWith("POST", check, 200, tokenReply(QString(), true));
    if (case_ == QLatin1String("no user")) store().failWith("POST", check, 200, tokenReply(QStringLiteral("T-9"), false));
    if (case_ == QLatin1String("401")) store().failWith("POST", check, 401, R"({"message":"Invalid Google token."})");
    if (case_ == QLatin1String("cancel")) tab.mode = authtest::Browser::Mode::Ignore;
    // hold keeps the check request open in the store until releaseHeld(), so the cancel can arrive
    // during the check.
    if (case_ == QLatin1String("cancel check")) store().hold("POST", check);
    AuthCubit cubit;
    // The first recorded entry is LoggedOutState, as the full sequence comparison below shows.
    authtest::StateRecorder seen(cubit);
    auto signing = cubit.googleLogin();
    // The cancel comes only after the browser has opened, so it lands while the loopback is
    // waiting.
    if (case_ == QLatin1String("cancel")) {
      QTRY_COMPARE(tab.opened.size(), 1);
      cubit.cancelGoogleLogin();
    }
    if (case_ == QLatin1String("cancel check")) {
      // Wait until the check is actually held; a cancel sent any earlier would hit the browser
      // wait instead.
      QTRY_COMPARE(store().heldCount(), 1);
      cubit.cancelGoogleLogin();
      // The error state must appear before the held reply is released, which shows the cancel ends
      // the wait on its own.
      QTRY_COMPARE(seen.last(), outcome);
      // Releasing after the cancel delivers the late answer; the checks below show it signs nobody
      // in.
      store().releaseHeld();
    }
    QCoro::waitFor(std::move(signing));
    // Waits on the state name alone, the text before the first colon, so error rows match whatever
    // message follows.
    QVERIFY(seen.waitFor(outcome.section(QLatin1Char(':'), 0, 0)));
    // Exactly three states in this order: no second error, and no GoogleSentState from the
    // released late check.
    QCOMPARE(seen.seen, (QStringList{QStringLiteral("LoggedOutState"), QStringLiteral("GoogleLoadingState"), outcome}));
    // Success means both the logged-in flag and the stored token. Each success also stores the
    // cart and fetches the favourites once.
    QCOMPARE(AuthService::isLoggedInNow(), stored);
    QCOMPARE(SharedPreferencesManager::instance().getString(QStringLiteral("token")).has_value(), stored);
    if (stored) {
      QVERIFY(SharedPreferencesManager::instance().getString(QStringLiteral("cart")).has_value());
      // QTRY polls because the favourites request may start after googleLogin() has already
      // returned.
      QTRY_COMPARE(store().count("GET", QStringLiteral("/v1/user/doc/favorite")), 1);
    }
  }

  // A consent left open in the browser ends with the account it was begun
  // for: after a sign-out, or a sign-in another way, it signs nobody in and
  // switches no account; the holder's spinner stops without a notice.
  void lateConsentSignsNobodyIn_data() {
    // With checkHeld false, the browser ignores the consent until after the meanwhile step. With
    // it true, the browser answers at once and the check is held. A token of "password" means a
    // token must be stored at the end.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("checkHeld");  // the consent is given first, the check waits
    QTest::addColumn<QString>("token");   // stored in the end
    QTest::newRow("sign-out while the browser is out") << "sign-out" << false << QString();
    QTest::newRow("sign-out during the check") << "sign-out" << true << QString();
    QTest::newRow("password on another holder") << "password elsewhere" << false << "password";
    QTest::newRow("password on the same holder") << "password here" << false << "password";
    QTest::newRow("password during the check") << "password here" << true << "password";
  }
  void lateConsentSignsNobodyIn() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, checkHeld);
    QFETCH(QString, token);
    const QString check = QStringLiteral("/v1/auth/google/check");
    authtest::Browser tab;
    // Follow only when the check is held, so that the consent has been given before the meanwhile
    // step.
    tab.mode = checkHeld ? authtest::Browser::Mode::Follow : authtest::Browser::Mode::Ignore;
    if (checkHeld) store().hold("POST", check);
    AuthCubit cubit;
    authtest::StateRecorder seen(cubit);
    auto signing = cubit.googleLogin();
    QTRY_COMPARE(tab.opened.size(), 1);
    // The meanwhile step must land while the check is held, not before it.
    if (checkHeld) QTRY_COMPARE(store().heldCount(), 1);

    // A second holder, so that sign-out and "password elsewhere" do not touch the first holder's
    // own state.
    AuthCubit other;
    if (meanwhile == QLatin1String("sign-out")) {
      QCoro::waitFor(other.logOut());
    } else {
      // "password here" signs in on the same holder that started the Google flow.
      AuthCubit &holder = meanwhile == QLatin1String("password here") ? cubit : other;
      QCoro::waitFor(holder.loginByPassword(QStringLiteral("demo"), QStringLiteral("demo1234")));
    }
    auto &prefs = SharedPreferencesManager::instance();
    // Snapshot of the token after the meanwhile step; the test ends by requiring it unchanged.
    const std::optional<QString> before = prefs.getString(QStringLiteral("token"));
    // A token is present only after a password sign-in; a sign-out leaves none.
    QCOMPARE(before.has_value(), token == QLatin1String("password"));

    if (checkHeld) {
      // Releasing delivers a check answer for a sign-in that began before the meanwhile step.
      store().releaseHeld();
    } else if (meanwhile != QLatin1String("password here")) {
      // The same holder's sign-in closed the loopback; elsewhere it still waits.
      tab.mode = authtest::Browser::Mode::Follow;
      // Consent is given only now, after the sign-out or the sign-in elsewhere.
      tab.open(tab.opened.first());
    }
    QCoro::waitFor(std::move(signing));
    // Lets any request started by the late answer finish before the counts are taken.
    testenv::settleNetwork();
    // In held rows the check was sent before the meanwhile step. In the others the late consent
    // must not start a check at all.
    QCOMPARE(store().count("POST", check), checkHeld ? 1 : 0);
    // Equal to the snapshot: empty after a sign-out, and the password token after a password
    // sign-in.
    QCOMPARE(prefs.getString(QStringLiteral("token")), before);
    QCOMPARE(seen.count(QStringLiteral("GoogleSentState")), 0);
    QCOMPARE(seen.count(QStringLiteral("GoogleErrorState")), 0);
    // The spinner must stop even though neither GoogleSentState nor GoogleErrorState was emitted.
    QVERIFY(!holds<GoogleLoadingState>(cubit.state()));
  }
};

LORVENDA_TEST(TestGoogleSignIn)
#include "test_google_sign_in.moc"
