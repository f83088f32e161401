// Favourites: the list fetch with its stored copy, and the toggle that the
// stored copy decides, against the local test store.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "services/auth_session.h"
#include "services/favorite_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Returns the stored favourites text, or the marker "<absent>" when the key is unset. A missing
// key and a stored empty string therefore compare differently. The toggle rows use the same marker
// to ask for the key to be removed.
QString storedText() {
  return SharedPreferencesManager::instance().getString(QStringLiteral("favorites")).value_or(QStringLiteral("<absent>"));
}

// Compares favourites as JSON arrays rather than as text, so serialisation spacing does not
// matter. Text that does not parse, or that parses to something other than an array, yields an
// empty array.
QJsonArray parse(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }
}  // namespace

// Each private slot is one Qt Test case. The environment, with its local test store, is built once
// in initTestCase and shared by every case and data row.
class TestFavoriteService final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  // Builds the shared environment once; if it does not come up, every case is skipped.
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  // Runs before each case and each data row. Clearing the scripted faults and the request log
  // keeps one row's faults and counts out of the next. The store's favourites are then reseeded as
  // "101" and "102", so every row starts from the same service state.
  void init() {
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
    env_->store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("101"), QStringLiteral("102")});
  }
  // Destroys the shared environment after the last case.
  void cleanupTestCase() { env_.reset(); }

  // Each row gives the fault to script and the text the favourites preference must hold
  // afterwards. A failStatus of 0 means the store answers normally.
  void listFetchStoresTheCopy_data() {
    QTest::addColumn<int>("failStatus");  // 0: the store answers
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("expectedStored");
    QTest::newRow("two favourites") << 0 << false << false << R"(["101","102"])";
    QTest::newRow("empty list") << 0 << false << true << "[]";
    // On a 500 the pre-seeded local copy ["old"] must survive unchanged.
    QTest::newRow("server error keeps the copy") << 500 << false << false << R"(["old"])";
    // A reply that is not valid JSON is treated like a server error: no list is returned and the
    // local copy is kept.
    QTest::newRow("malformed reply keeps the copy") << 0 << true << false << R"(["old"])";
  }
  void listFetchStoresTheCopy() {
    QFETCH(int, failStatus);
    QFETCH(bool, malformed);
    QFETCH(bool, empty);
    QFETCH(QString, expectedStored);
    // Seeds a local copy that differs from every reply, so a row can tell whether the fetch
    // overwrote it.
    SharedPreferencesManager::instance().setString(QStringLiteral("favorites"), QStringLiteral(R"(["old"])"));
    // Replaces the two ids that init seeded with an empty array, so the fetch returns [] and must
    // still store it.
    if (empty) env_->store().setState(QStringLiteral("favorites"), QJsonArray());
    if (failStatus) env_->store().failWith("GET", QStringLiteral("/v1/user/doc/favorite"), failStatus);
    if (malformed) env_->store().sendMalformed("GET", QStringLiteral("/v1/user/doc/favorite"));

    FavoriteService service;
    // waitFor drives the coroutine to completion on the event loop, so the test can read its
    // result synchronously.
    const std::optional<QJsonArray> list = QCoro::waitFor(service.getAllFav());
    // A list comes back only when the store answers and its reply parses. For example, the "server
    // error" row (500) expects no value.
    QCOMPARE(list.has_value(), failStatus == 0 && !malformed);
    QCOMPARE(storedText(), expectedStored);
    // A returned list must equal exactly what was stored, so the caller and the stored copy cannot
    // disagree.
    if (list) QCOMPARE(*list, parse(expectedStored));
    const auto sent = env_->store().requestsTo("GET", QStringLiteral("/v1/user/doc/favorite"));
    // Exactly one GET is made in every row, including the failing ones, so a failed fetch is not
    // retried.
    QCOMPARE(sent.size(), 1);
    // The request carries the signed-in bearer token and asks for JSON.
    QCOMPARE(sent.first().header("authorization"), QByteArray("Bearer ") + LocalStore::demoToken().toUtf8());
    QCOMPARE(sent.first().header("accept"), QByteArray("application/json"));
  }

  // The stored copy decides add or remove; ids match after one leading "00"
  // is dropped and whatever their JSON kind.
  void toggleDecidesByTheCopy_data() {
    // The marker "<absent>" removes the key, while "" stores an empty string; both are expected to
    // act as an empty copy.
    QTest::addColumn<QString>("copy");  // "<absent>" for none
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("after");
    QTest::newRow("absent copy adds") << "<absent>" << "103" << QByteArray("POST") << R"(["103"])";
    QTest::newRow("empty text adds") << "" << "103" << QByteArray("POST") << R"(["103"])";
    // The copy alone decides the method. The service already holds 101 and 102, yet the copy
    // ["101"] gains 103 by a POST rather than being replaced by the service's list.
    QTest::newRow("not in copy adds") << R"(["101"])" << "103" << QByteArray("POST") << R"(["101","103"])";
    // 101 is in the copy, so the toggle sends a DELETE and the copy drops 101, leaving ["102"].
    QTest::newRow("in copy removes") << R"(["101","102"])" << "101" << QByteArray("DELETE") << R"(["102"])";
    // The copy's "00101" and the asked "101" count as the same id, so the toggle removes it and
    // the one-entry copy becomes empty.
    QTest::newRow("00-prefixed id in copy") << R"(["00101"])" << "101" << QByteArray("DELETE") << "[]";
    // The match also works the other way, with "00101" asked and "101" in the copy. The request
    // still carries "00101" as asked, in both the form field and the DELETE path.
    QTest::newRow("00-prefixed id asked") << R"(["101"])" << "00101" << QByteArray("DELETE") << "[]";
    // A number in the copy matches a string id. The remaining 102 must stay a number, because
    // parse compares JSON kinds and [102] differs from ["102"].
    QTest::newRow("number in copy") << R"([101,102])" << "101" << QByteArray("DELETE") << "[102]";
    // Text that does not parse counts as an empty copy, so the toggle adds and the copy becomes
    // ["103"].
    QTest::newRow("unreadable copy adds") << "{not json" << "103" << QByteArray("POST") << R"(["103"])";
  }
  void toggleDecidesByTheCopy() {
    QFETCH(QString, copy);
    QFETCH(QString, id);
    QFETCH(QByteArray, method);
    QFETCH(QString, after);
    auto &prefs = SharedPreferencesManager::instance();
    // An empty copy string is stored as is, not removed, so "empty text adds" tests a present but
    // empty value.
    if (copy == QStringLiteral("<absent>")) prefs.remove(QStringLiteral("favorites"));
    else prefs.setString(QStringLiteral("favorites"), copy);
    // The spy is attached before the toggle, so a signal emitted while the coroutine runs is not
    // missed.
    QSignalSpy changed(&FavoriteNotifier::instance(), &FavoriteNotifier::changed);

    FavoriteService service;
    const std::optional<QJsonValue> data = QCoro::waitFor(service.addToFavorite(id, nullptr));
    // Every row expects the toggle to succeed against the store seeded in init.
    QVERIFY(data.has_value());
    const QList<StoreRequest> sent = env_->store().requests();
    // Only the toggle request goes out in each row; no list fetch follows it.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, method);
    // Both POST and DELETE carry a form body with a single field, "id", holding the id exactly as
    // asked.
    const auto fields = sent.first().formFields();
    QVERIFY(fields.has_value());
    QCOMPARE(fields->size(), 1);
    QCOMPARE(fields->first().first, QStringLiteral("id"));
    QCOMPARE(QString::fromUtf8(fields->first().second), id);
    // A DELETE embeds the asked id in its path, for example "/v1/user/doc/favorite/00101/document"
    // for the "00-prefixed id asked" row.
    if (method == "DELETE") QCOMPARE(sent.first().path, QStringLiteral("/v1/user/doc/favorite/") + id + QStringLiteral("/document"));
    // The copy afterwards is the old copy with the id added or removed, compared by parsed JSON.
    QCOMPARE(parse(storedText()), parse(after));
    // A successful toggle emits the change notification exactly once.
    QCOMPARE(changed.size(), 1);
  }

  // A refused toggle keeps the copy. One without a clear answer is sent once
  // and never again; the service's list then says what happened, and the
  // copy becomes that list.
  void toggleWithoutSuccess_data() {
    // The fault scripted for the toggle request. The "-after-acting" kinds let the store change
    // its state before the failure reaches the client.
    QTest::addColumn<QString>("fault");  // 500, 500-after-acting, drop, drop-after-acting, no-id
    // The copy is seeded as ["101"], so 103 takes the POST path and 101 takes the DELETE path.
    QTest::addColumn<QString>("id");     // 103 is added, 101 removed
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("after");
    // Counts FavoriteNotifier::changed emissions. Every row except no-id expects one, because the
    // copy is replaced by the service's list.
    QTest::addColumn<int>("changes");    // FavoriteNotifier signals
    // The service's own failure may come before or after it acted: its list tells.
    QTest::newRow("add failed by the service") << "500" << "103" << false << R"(["101","102"])" << 1;
    // The store added 103 and then answered 500. done is true, and the copy becomes the list with
    // 103 in it.
    QTest::newRow("add failed by the service after acting") << "500-after-acting" << "103" << true
                                                            << R"(["101","102","103"])" << 1;
    // A 200 whose data lacks an id is a clear refusal. The copy ["101"] is kept and no
    // notification goes out.
    QTest::newRow("add reply without document id") << "no-id" << "103" << false << R"(["101"])" << 0;
    QTest::newRow("add dropped before acting") << "drop" << "103" << false << R"(["101","102"])" << 1;
    // The connection dropped after the store acted. The list shows 103, so the toggle reports done
    // and the copy follows that list.
    QTest::newRow("add dropped after acting") << "drop-after-acting" << "103" << true << R"(["101","102","103"])" << 1;
    QTest::newRow("remove dropped before acting") << "drop" << "101" << false << R"(["101","102"])" << 1;
    // The removal went through before the drop, so the list is ["102"] and the copy becomes that.
    QTest::newRow("remove dropped after acting") << "drop-after-acting" << "101" << true << R"(["102"])" << 1;
  }
  void toggleWithoutSuccess() {
    QFETCH(QString, fault);
    QFETCH(QString, id);
    QFETCH(bool, done);
    QFETCH(QString, after);
    QFETCH(int, changes);
    // The seeded copy differs from the service's ["101","102"], so each row shows whether the copy
    // was replaced by the list.
    SharedPreferencesManager::instance().setString(QStringLiteral("favorites"), QStringLiteral(R"(["101"])"));
    // With the copy seeded as ["101"], the id alone decides whether the toggle removes or adds.
    const bool remove = id == QLatin1String("101");
    const QByteArray method = remove ? "DELETE" : "POST";
    const QString path = remove ? QStringLiteral("/v1/user/doc/favorite/101/document") : QStringLiteral("/v1/user/doc/favorite");
    LocalStore &store = env_->store();
    if (fault == QLatin1String("500")) store.failWith(method, path, 500);
    if (fault == QLatin1String("drop")) store.drop(method, path);
    if (fault == QLatin1String("drop-after-acting")) store.dropAfterActing(method, path);
    if (fault == QLatin1String("500-after-acting")) store.failAfterActing(method, path, 500);
    // A scripted 200 with a custom body stands in for a reply without a document id.
    if (fault == QLatin1String("no-id")) store.failWith(method, path, 200, R"({"data":{}})");
    QSignalSpy changed(&FavoriteNotifier::instance(), &FavoriteNotifier::changed);
    FavoriteService service;
    // The result has a value only when the store actually acted.
    QCOMPARE(QCoro::waitFor(service.addToFavorite(id, nullptr)).has_value(), done);
    // Counts only the toggle's own method and path, so the follow-up list GET is not counted. The
    // toggle itself is sent once, never retried.
    QCOMPARE(store.count(method, path), 1);
    QCOMPARE(parse(storedText()), parse(after));
    QCOMPARE(changed.size(), changes);
  }

  // A reply that arrives after a sign-out leaves the cleared copy alone.
  void signOutDuringARequestStoresNothing() {
    // Runs the same scenario twice: first holding the list GET, then holding the toggle POST.
    for (const bool toggle : {false, true}) {
      // Signs in again on each pass, because the previous pass ended the session.
      env_->signIn();
      auto &prefs = SharedPreferencesManager::instance();
      // Starts with no copy, so any write made after the sign-out would show as a present key.
      prefs.remove(QStringLiteral("favorites"));
      // Holds the chosen request at the store, so the sign-out falls while it is in flight.
      env_->store().hold(toggle ? "POST" : "GET", QStringLiteral("/v1/user/doc/favorite"), 1);
      FavoriteService service;
      QCoro::Task<std::optional<QJsonValue>> adding = service.addToFavorite(QStringLiteral("103"), nullptr);
      QCoro::Task<std::optional<QJsonArray>> listing = service.getAllFav();
      // Waits until the held request has reached the store before signing out.
      QTRY_COMPARE(env_->store().heldCount(), 1);
      // The session ends and the preferences are cleared before the held reply is released, so
      // that reply arrives signed out.
      AuthSession::end();
      prefs.clear();
      env_->store().releaseHeld();
      // The results are ignored; only whether the preference was written matters.
      QCoro::waitFor(std::move(adding));
      QCoro::waitFor(std::move(listing));
      QVERIFY(!prefs.contains(QStringLiteral("favorites")));
    }
  }

  // A toggle on one screen and a list fetch on another agree.
  void roundTripWithTheService() {
    // Starts with no local copy, so the first fetch alone fills it.
    SharedPreferencesManager::instance().remove(QStringLiteral("favorites"));
    FavoriteService service;
    QVERIFY(QCoro::waitFor(service.getAllFav()).has_value());
    // contains treats "00102" and the stored "102" as the same id.
    QVERIFY(FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("00102")));
    // 102 is in the copy, so this toggle removes it from the service, as the next check confirms.
    QVERIFY(QCoro::waitFor(service.addToFavorite(QStringLiteral("102"), nullptr)).has_value());
    QCOMPARE(env_->store().state(QStringLiteral("favorites")).toArray(), QJsonArray{QStringLiteral("101")});
    // 103 is not in the copy, so this toggle adds it.
    QVERIFY(QCoro::waitFor(service.addToFavorite(QStringLiteral("103"), nullptr)).has_value());
    const std::optional<QJsonArray> again = QCoro::waitFor(service.getAllFav());
    QVERIFY(again.has_value());
    // A later fetch agrees with both toggles, whichever screen made them.
    QCOMPARE(*again, (QJsonArray{QStringLiteral("101"), QStringLiteral("103")}));

    // One screen knows the document as "00123", another as "123".
    QVERIFY(QCoro::waitFor(service.addToFavorite(QStringLiteral("00123"), nullptr)).has_value());
    // After adding "00123", the copy matches the plain "123" form.
    QVERIFY(FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("123")));
    QVERIFY(QCoro::waitFor(service.getAllFav()).has_value());
    // After a refetch, the copy still matches "00123", whatever form the service returned.
    QVERIFY(FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("00123")));
    // Asked as "123", the toggle finds the id in the copy and sends a DELETE, which removes what
    // was added as "00123".
    QVERIFY(QCoro::waitFor(service.addToFavorite(QStringLiteral("123"), nullptr)).has_value());
    QCOMPARE(env_->store().requests().constLast().method, QByteArray("DELETE"));
    QCOMPARE(env_->store().state(QStringLiteral("favorites")).toArray(),
             (QJsonArray{QStringLiteral("101"), QStringLiteral("103")}));
    QVERIFY(!FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("00123")));
  }
};

LORVENDA_TEST(TestFavoriteService)
#include "test_favorite_service.moc"
