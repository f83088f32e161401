// The profile's load against the local test store: its outcome per reply and
// per stored user, what it writes to "user", the token it sends, and loads
// that overlap, outlive their holder or a sign-out.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/connectivity.h"
#include "screens/profile/cubit/profile_cubit.h"
#include "services/auth_session.h"
#include "utils/shared_preferences_manager.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <memory>

namespace {
// Maps a state variant to the short name used by the data rows and the recorded lists. Four
// alternatives are checked in turn, and anything else counts as "success". A state kind added
// later would therefore be reported as success here.
QString kind(const ProfileState &s) {
  if (std::holds_alternative<ProfileInitial>(s)) return QStringLiteral("initial");
  if (std::holds_alternative<ProfileLoadingState>(s)) return QStringLiteral("loading");
  if (std::holds_alternative<ProfileErrorState>(s)) return QStringLiteral("error");
  if (std::holds_alternative<ProfileOfflineState>(s)) return QStringLiteral("offline");
  return QStringLiteral("success");
}

// Records every state the cubit reports once the listener is attached. It keeps both the short
// names, for whole-list comparisons, and the full variants, so a test can std::get the last one.
// The lambda captures this, so the Recorder must stay at its address while the cubit can still
// call it.
struct Recorder {
  QStringList kinds;
  QList<ProfileState> states;
  explicit Recorder(ProfileCubit &cubit) {
    cubit.listen([this](const ProfileState &s) {
      kinds << kind(s);
      states << s;
    });
  }
  // A load counts as finished once at least one state has arrived and the latest is not "loading".
  // An empty list, with nothing emitted yet, counts as unsettled.
  [[nodiscard]] bool settled() const { return !kinds.isEmpty() && kinds.last() != QLatin1String("loading"); }
};

// Reads the preference "user" through the same manager the cubit uses. The tests treat an empty
// optional as the key being absent.
std::optional<QString> storedUser() { return SharedPreferencesManager::instance().getString(QStringLiteral("user")); }

// The stored record's name differs from the service fixture's name. A test can therefore tell
// whether a load rewrote "user" or left it alone.
const QString kStale = QStringLiteral(R"({"id":"501","name":"stored name"})");
}  // namespace

class TestProfileCubit final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  // Builds one environment for the whole class. If it did not start, QVERIFY stops the case here.
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  // The order matters. Reset first, then seed the service's "user" from the fixture, then sign in.
  // Scripts and the request log are cleared after the sign-in, so its requests never count toward
  // a row's totals. Connectivity is then forced online.
  void init() {
    env_->reset();
    env_->store().setState(QStringLiteral("user"), env_->store().fixture(QStringLiteral("user")));
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
    Connectivity::instance().setOverride(true);
  }
  // Undoes what single rows change: the connectivity override, and the API base that the refused
  // rows point at port 1. settleNetwork lets late replies finish before the next test starts.
  void cleanup() {
    Connectivity::instance().setOverride(std::nullopt);
    qputenv("LORVENDA_API_BASE", env_->store().baseUrl().toUtf8());
    testenv::settleNetwork();
  }
  void cleanupTestCase() { env_.reset(); }

  // Each row sets connectivity, the stored "user" and at most one scripted fault on one GET path.
  // It then names the final state, whether "user" now holds the service's record, and how many
  // distinct paths were asked.
  void loadOutcome_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("stored");   // the preference "user"; "-" none
    QTest::addColumn<QString>("path");     // scripted; empty: none
    QTest::addColumn<int>("status");       // 0 with a path: dropped; -1: connection refused
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("userWritten");  // "user" now holds the service's record
    QTest::addColumn<int>("requests");

    const QString none = QStringLiteral("-");
    // Offline rows never reach the service, so zero paths are asked. The outcome turns only on
    // whether the stored text parses to a JSON object: kStale gives "offline", while none or
    // "[1,2]" gives "error".
    QTest::newRow("offline with a stored user") << false << kStale << QString() << 0 << QByteArray() << "offline" << false << 0;
    QTest::newRow("offline without one") << false << none << QString() << 0 << QByteArray() << "error" << false << 0;
    QTest::newRow("offline, stored user not an object")
        << false << QStringLiteral("[1,2]") << QString() << 0 << QByteArray() << "error" << false << 0;
    // With no script every one of the six paths answers normally, so the load succeeds and
    // rewrites "user".
    QTest::newRow("all six 200") << true << kStale << QString() << 0 << QByteArray() << "success" << true << 6;
    // A list path answering 201 fails the whole load. All six paths are still asked, and "user" is
    // left as stored.
    QTest::newRow("one 201") << true << kStale << "/v1/jobs" << 201 << QByteArray(R"({"data":[]})") << "error" << false << 6;
    QTest::newRow("one 401 with a stored user")
        << true << kStale << "/v1/user/sessions" << 401 << QByteArray(R"({"message":"x"})") << "error" << false << 6;
    // Port 1 refuses the connection, so no request reaches the store. A stored object still turns
    // the failure into "offline", and no stored user gives "error".
    QTest::newRow("refused with a stored user") << true << kStale << QString() << -1 << QByteArray() << "offline" << false << 0;
    QTest::newRow("refused without one") << true << none << QString() << -1 << QByteArray() << "error" << false << 0;
    // A dropped reply on /v1/degrees still lets all six paths be asked. The stored object decides
    // between "offline" and "error", as in the refused rows.
    QTest::newRow("dropped with a stored user") << true << kStale << "/v1/degrees" << 0 << QByteArray() << "offline" << false << 6;
    QTest::newRow("dropped, stored user not an object")
        << true << QStringLiteral("\"text\"") << "/v1/degrees" << 0 << QByteArray() << "error" << false << 6;
    // A 200 list reply with no "data" key still succeeds. The success state then lacks cities,
    // which is checked further down.
    QTest::newRow("a list without data") << true << kStale << "/v1/cities" << 200 << QByteArray(R"({"items":[]})") << "success"
                                         << true << 6;
    // The account check must answer with an object under "data" in a JSON body. An array or HTML
    // fails the load and leaves "user" untouched.
    QTest::newRow("user data not an object")
        << true << kStale << "/v1/auth/check" << 200 << QByteArray(R"({"data":[1]})") << "error" << false << 6;
    QTest::newRow("user body not JSON") << true << kStale << "/v1/auth/check" << 200 << QByteArray("<html>") << "error" << false << 6;
  }
  void loadOutcome() {
    QFETCH(bool, online);
    QFETCH(QString, stored);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(bool, userWritten);
    QFETCH(int, requests);
    auto &prefs = SharedPreferencesManager::instance();
    // "-" removes the key, so the cubit starts with no stored user at all.
    if (stored == QLatin1String("-")) prefs.remove(QStringLiteral("user"));
    else prefs.setString(QStringLiteral("user"), stored);
    Connectivity::instance().setOverride(online);
    // Status -1 sends every request to port 1 through the environment variable, which cleanup
    // restores. A path with status 0 drops that reply, and any other status scripts it with the
    // row's body.
    if (status == -1) qputenv("LORVENDA_API_BASE", "http://127.0.0.1:1");
    else if (!path.isEmpty() && status == 0) env_->store().drop("GET", path);
    else if (!path.isEmpty()) env_->store().failWith("GET", path, status, body);

    // The constructor starts the load itself, so no getData call is needed.
    ProfileCubit cubit;
    // Loading is the state right after construction, before any wait.
    if (online) QCOMPARE(kind(cubit.state()), QStringLiteral("loading"));
    // The expected list begins with "loading" even in offline rows, where the check right after
    // construction is skipped. The recorder must therefore see the loading state too.
    Recorder r(cubit);
    // The 15 s limit leaves room for the network layer to resend a dropped request before giving
    // up.
    QTRY_VERIFY_WITH_TIMEOUT(r.settled(), 15000);
    // Exactly two states are expected: no second loading and nothing between loading and the
    // outcome.
    QCOMPARE(r.kinds, (QStringList{QStringLiteral("loading"), outcome}));
    // Paths asked (a dropped request may be sent once more by the network layer).
    QSet<QString> asked;
    // Counting distinct paths keeps a resent dropped request from counting twice. For example,
    // /v1/degrees asked twice still gives 6.
    for (const StoreRequest &q : env_->store().requests()) asked.insert(q.path);
    QCOMPARE(asked.size(), requests);

    // As it travels: numbers read back from JSON text.
    const QJsonObject serviceUser =
        QJsonDocument::fromJson(QJsonDocument(env_->store().state(QStringLiteral("user")).toObject()).toJson()).object();
    // When written, "user" must match the success state's record and carry the service's name, not
    // kStale's. Otherwise the preference stays absent, or stays byte-for-byte the row's text.
    if (userWritten) {
      // The record of the account check, as the success state carries it.
      const QJsonObject written = QJsonDocument::fromJson(storedUser()->toUtf8()).object();
      // Every row with userWritten set ends in success, so std::get does not throw here.
      QCOMPARE(written, std::get<ProfileSuccessState>(r.states.last()).user);
      QCOMPARE(written.value(QStringLiteral("name")), serviceUser.value(QStringLiteral("name")));
    } else if (stored == QLatin1String("-")) {
      QVERIFY(!storedUser());
    } else {
      QCOMPARE(*storedUser(), stored);
    }
    // The offline state carries the stored text parsed into an object.
    if (outcome == QLatin1String("offline")) {
      const auto &s = std::get<ProfileOfflineState>(r.states.last());
      QCOMPARE(s.user, QJsonDocument::fromJson(stored.toUtf8()).object());
    }
    // For success: the credit details come from the service, and cities are missing only in the
    // row whose /v1/cities reply had no "data". The other four lists are present, and the sessions
    // count equals the fixture's.
    if (outcome == QLatin1String("success")) {
      const auto &s = std::get<ProfileSuccessState>(r.states.last());
      QCOMPARE(s.user.value(QStringLiteral("credit_details")), serviceUser.value(QStringLiteral("credit_details")));
      QCOMPARE(s.cities.has_value(), path != QLatin1String("/v1/cities"));
      QVERIFY(s.degrees && s.jobs && s.sessions && s.transactions);
      QCOMPARE(s.sessions->size(), env_->store().fixture(QStringLiteral("profile/sessions")).toArray().size());
    }
  }

  // The six requests carry the token, or "Bearer null" without one; the
  // service's refusal ends in the error state.
  void headers() {
    {
      // This inner scope destroys the first cubit before the token is removed and a second load
      // starts.
      ProfileCubit cubit;
      Recorder r(cubit);
      QTRY_VERIFY(r.settled());
      const QList<StoreRequest> seen = env_->store().requests();
      // Exactly six requests, so none was resent.
      QCOMPARE(seen.size(), 6);
      QStringList paths;
      for (const StoreRequest &q : seen) {
        paths << q.path;
        QCOMPARE(q.header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
        QCOMPARE(q.header("accept"), QByteArray("application/json"));
      }
      // Both lists are sorted because the order in which the six requests go out is not fixed. The
      // expected set comes from ProfileCubit::paths() itself.
      paths.sort();
      QStringList expected = ProfileCubit::paths();
      expected.sort();
      QCOMPARE(paths, expected);
    }
    // The request log is cleared so only the token-less load's requests are checked below.
    env_->store().clearRequests();
    SharedPreferencesManager::instance().remove(QStringLiteral("token"));
    ProfileCubit cubit;
    Recorder r(cubit);
    QTRY_VERIFY(r.settled());
    QCOMPARE(r.kinds.last(), QStringLiteral("error"));
    // Without a token each request must say "Bearer null". If no request went out, this loop
    // checks nothing, and only the error state is asserted.
    for (const StoreRequest &q : env_->store().requests()) QCOMPARE(q.header("authorization"), QByteArray("Bearer null"));
  }

  // An older load held past a newer one: only the newer emits and writes.
  void newestLoadWins() {
    // Holds the first reply of the account check and no more, so the second load's check answers
    // at once.
    env_->store().hold("GET", QStringLiteral("/v1/auth/check"), 1);
    ProfileCubit cubit;
    Recorder r(cubit);
    // The test waits until the check is held and the transactions path has been asked. This puts
    // the first load fully in flight before the second one starts.
    QTRY_COMPARE(env_->store().heldCount(), 1);
    QTRY_COMPARE(env_->store().count("GET", QStringLiteral("/v1/user/transactions")), 1);
    // The service now says "newer", so the second load's record is recognisable.
    QJsonObject newer = env_->store().state(QStringLiteral("user")).toObject();
    newer.insert(QStringLiteral("name"), QStringLiteral("newer"));
    env_->store().setState(QStringLiteral("user"), newer);
    // The second load adds its own "loading", so three states in total: loading, loading, success.
    cubit.getData();
    QTRY_COMPARE(r.kinds.size(), 3);
    QCOMPARE(r.kinds.last(), QStringLiteral("success"));
    // The old reply now says something else; it must not count.
    QJsonObject older = newer;
    older.insert(QStringLiteral("name"), QStringLiteral("older"));
    env_->store().setState(QStringLiteral("user"), older);
    // The held reply of the first load is released only now, carrying "older".
    env_->store().releaseHeld();
    testenv::settleNetwork();
    QTest::qWait(50);
    // No fourth state: the older load's reply is ignored.
    QCOMPARE(r.kinds, (QStringList{"loading", "loading", "success"}));
    // The preference still holds the newer record, not "older".
    QVERIFY(storedUser()->contains(QStringLiteral("newer")));
  }

  // A reply after the holder closed or after a sign-out changes nothing.
  void lateReply_data() {
    // One row destroys the cubit while its check is held. The other signs out and keeps the cubit
    // alive.
    QTest::addColumn<bool>("signOut");
    QTest::newRow("holder closed") << false;
    QTest::newRow("signed out") << true;
  }
  void lateReply() {
    QFETCH(bool, signOut);
    // kStale is seeded so a late write would be visible as a change.
    SharedPreferencesManager::instance().setString(QStringLiteral("user"), kStale);
    env_->store().hold("GET", QStringLiteral("/v1/auth/check"), 1);
    auto cubit = std::make_unique<ProfileCubit>();
    Recorder r(*cubit);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    // On sign-out the session ends and the stored user is removed. The late reply must not bring
    // it back.
    if (signOut) {
      AuthSession::end();
      SharedPreferencesManager::instance().remove(QStringLiteral("user"));
    } else {
      // Destroying the cubit while its request is held. The Recorder outlives it but gets no
      // further calls.
      cubit.reset();
    }
    env_->store().releaseHeld();
    testenv::settleNetwork();
    QTest::qWait(50);
    // Only the initial "loading" was ever seen. The released reply emits nothing in either branch.
    QCOMPARE(r.kinds, QStringList{QStringLiteral("loading")});
    // After a sign-out "user" stays absent. After closing, it stays exactly kStale.
    if (signOut) QVERIFY(!storedUser());
    else QCOMPARE(*storedUser(), kStale);
  }
};

LORVENDA_TEST(TestProfileCubit)
#include "test_profile_cubit.moc"
