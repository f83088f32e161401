// The home page's load against the local test store: its outcome per reply,
// the headers it sends, both requests under way together, and overlapping
// loads where only the newest counts.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>

namespace {
// Anything that is not initial, loading or error is reported as "success", so the label relies on
// the state variant having just those four alternatives.
QString kind(const DashboardState &s) {
  if (std::holds_alternative<DashboardInitial>(s)) return QStringLiteral("initial");
  if (std::holds_alternative<DashboardLoadingState>(s)) return QStringLiteral("loading");
  if (std::holds_alternative<DashboardErrorState>(s)) return QStringLiteral("error");
  return QStringLiteral("success");
}

// Every delivered state, in order.
struct Recorder {
  QStringList kinds;
  QList<DashboardState> states;
  // The listener captures this, so a Recorder has to stay where it was built for as long as the
  // cubit can deliver; kinds and states grow together, one entry per delivery.
  explicit Recorder(DashboardCubit &cubit) {
    cubit.listen([this](const DashboardState &s) {
      kinds << kind(s);
      states << s;
    });
  }
  // An empty record or a trailing "loading" means not settled; any other last state, "initial"
  // included, ends the wait in QTRY_VERIFY.
  [[nodiscard]] bool settled() const { return !kinds.isEmpty() && kinds.last() != QLatin1String("loading"); }
};

const QString kShop = QStringLiteral("/v1/shop");
const QString kPublishers = QStringLiteral("/v1/publishers");
}  // namespace

class TestDashboardCubit final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  // Every test starts signed in, with no scripted replies and an empty request log, so the header
  // check can expect the demo token and request counts start at zero.
  void init() {
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
  }
  void cleanupTestCase() { env_.reset(); }

  void loadOutcome_data() {
    QTest::addColumn<QString>("path");     // the request scripted to fail; empty: none
    QTest::addColumn<int>("status");       // 0: dropped connection
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    // Only a plain 200 with well-formed bodies succeeds; a 201, a 500, a "data" that is no list, a
    // body without "data", HTML and a dropped connection on either request each end in "error".
    QTest::newRow("both 200") << QString() << 200 << QByteArray() << "success";
    QTest::newRow("sections 201") << kShop << 201 << QByteArray(R"({"data":[]})") << "error";
    QTest::newRow("publishers 201") << kPublishers << 201 << QByteArray(R"({"data":[]})") << "error";
    QTest::newRow("sections 500") << kShop << 500 << QByteArray(R"({"message":"x"})") << "error";
    QTest::newRow("publishers 500") << kPublishers << 500 << QByteArray() << "error";
    QTest::newRow("sections data not a list") << kShop << 200 << QByteArray(R"({"data":{"a":1}})") << "error";
    QTest::newRow("publishers without data") << kPublishers << 200 << QByteArray(R"({"items":[]})") << "error";
    QTest::newRow("body not JSON") << kShop << 200 << QByteArray("<html>") << "error";
    QTest::newRow("network failure") << kPublishers << 0 << QByteArray() << "error";
  }
  void loadOutcome() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    // Status 0 selects a dropped connection rather than a scripted reply; an empty path scripts
    // nothing, so both requests get the store's normal replies.
    if (!path.isEmpty() && status == 0) env_->store().drop("GET", path);
    else if (!path.isEmpty()) env_->store().failWith("GET", path, status, body);

    DashboardCubit cubit;  // its construction loads
    Recorder r(cubit);
    QTRY_VERIFY(r.settled());
    // Exactly two deliveries: one "loading", then the outcome, with no second loading and no state
    // after it.
    QCOMPARE(r.kinds, (QStringList{QStringLiteral("loading"), outcome}));
    if (outcome == QLatin1String("success")) {
      const auto &s = std::get<DashboardSuccessState>(r.states.last());
      // On success the sections count follows the store's fixture, the publishers count matches
      // the limit of 150 asked for in the query, and lang is empty because init leaves no language
      // stored.
      QCOMPARE(s.data.size(), env_->store().fixture(QStringLiteral("home_sections")).toArray().size());
      QCOMPARE(s.publishers.size(), 150);
      QCOMPARE(s.lang, QString());
    }
  }

  // "Accept-Language" carries the stored language; without one the client
  // sends "*", as Qt would otherwise name the system's.
  void sendsTheHeaders_data() {
    QTest::addColumn<QVariant>("lang");  // invalid: unset
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("stateLang");
    QTest::newRow("lang set") << QVariant(QStringLiteral("en")) << QByteArray("en") << "en";
    QTest::newRow("lang unset") << QVariant() << QByteArray("*") << "";
  }
  void sendsTheHeaders() {
    QFETCH(QVariant, lang);
    QFETCH(QByteArray, header);
    QFETCH(QString, stateLang);
    // An invalid variant stores nothing, relying on init to have left "lang" unset.
    if (lang.isValid()) SharedPreferencesManager::instance().setString(QStringLiteral("lang"), lang.toString());
    DashboardCubit cubit;
    Recorder r(cubit);
    QTRY_VERIFY(r.settled());
    QCOMPARE(std::get<DashboardSuccessState>(r.states.last()).lang, stateLang);
    const auto shop = env_->store().requestsTo("GET", kShop);
    const auto pubs = env_->store().requestsTo("GET", kPublishers);
    QCOMPARE(shop.size(), 1);
    QCOMPARE(pubs.size(), 1);
    QCOMPARE(pubs.first().queryValue(QStringLiteral("limit")), QStringLiteral("150"));
    // Both requests must carry the same three headers; the token comes from signIn in init.
    for (const StoreRequest &req : {shop.first(), pubs.first()}) {
      QCOMPARE(req.header("accept"), QByteArray("application/json"));
      QCOMPARE(req.header("authorization"), "Bearer " + LocalStore::demoToken().toUtf8());
      QCOMPARE(req.header("accept-language"), header);
    }
  }

  void requestsGoOutTogether() {
    // Counting the publishers request while the sections reply is still held shows the two go out
    // together rather than one after the other; the state stays "loading" until both are in.
    env_->store().hold("GET", kShop);
    DashboardCubit cubit;
    Recorder r(cubit);
    // The publishers request went out while the sections reply is held.
    QTRY_COMPARE(env_->store().count("GET", kPublishers), 1);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    QCOMPARE(kind(cubit.state()), QStringLiteral("loading"));
    env_->store().releaseHeld();
    QTRY_VERIFY(r.settled());
    QCOMPARE(r.kinds.last(), QStringLiteral("success"));
  }

  // The first load is held while a second, in another language, completes;
  // the first one's late reply must not replace the second's.
  void newerLoadWins() {
    auto &prefs = SharedPreferencesManager::instance();
    prefs.setString(QStringLiteral("lang"), QStringLiteral("fa"));
    // The trailing 1 limits the hold to one sections request, so the second load's request, sent
    // with "en", is answered while the first, sent with "fa", waits.
    env_->store().hold("GET", kShop, 1);
    DashboardCubit cubit;
    Recorder r(cubit);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    prefs.setString(QStringLiteral("lang"), QStringLiteral("en"));
    // waitFor runs the second load to its end before the first one's reply is released.
    QCoro::waitFor(cubit.getData());
    QTRY_COMPARE(r.kinds.last(), QStringLiteral("success"));
    QCOMPARE(std::get<DashboardSuccessState>(cubit.state()).lang, QStringLiteral("en"));

    env_->store().releaseHeld();
    QTRY_COMPARE(env_->store().heldCount(), 0);
    // The pause gives the released reply time to be processed; a single success with lang still
    // "en" shows that reply was dropped.
    QTest::qWait(300);
    QCOMPARE(r.kinds.count(QStringLiteral("success")), 1);
    QCOMPARE(std::get<DashboardSuccessState>(cubit.state()).lang, QStringLiteral("en"));
  }

  void holderGoneWhileItsLoadIsHeld() {
    env_->store().hold("GET", kShop);
    auto cubit = std::make_unique<DashboardCubit>();
    QTRY_COMPARE(env_->store().heldCount(), 1);
    // No checks follow: the test passes if the late reply reaching a destroyed holder neither
    // crashes nor aborts the run.
    cubit.reset();
    env_->store().releaseHeld();
    QTest::qWait(200);
  }
};

LORVENDA_TEST(TestDashboardCubit)
#include "test_dashboard_cubit.moc"
