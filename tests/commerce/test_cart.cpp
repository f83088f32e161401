// The local cart copy and the cart operations against the local store's
// cart: what is read, fetched, broadcast and sent, and how each outcome ends.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/cart/cubit/cart_cubit.h"
#include "screens/main_view/cart_badge.h"
#include "screens/main_view/main_view_screen.h"
#include "services/cart_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using commercetest::localCart;
using commercetest::serverCart;

namespace {
// Shorthand for the shared preferences singleton. The local cart copy lives under its "cart" key,
// and getCartReadsTheCopy shows getCart reading it back from there.
SharedPreferencesManager &prefs() { return SharedPreferencesManager::instance(); }

// Builds the compact JSON text of a cart copy: an array of objects whose "id" and "title" both
// hold the given id, in the given order. For {"1","2"} it gives
// [{"id":"1","title":"1"},{"id":"2","title":"2"}]. Each entry has a text id and a text title,
// which is exactly what CartItem::fromJson needs to accept it.
QString mirrorOf(const QStringList &ids) {
  QJsonArray list;
  for (const QString &id : ids) list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), id}});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The store's "cart" state is a bare array of id strings, not the copy's id-and-title objects.
// This turns a list of ids into that form.
QJsonArray idArray(const QStringList &ids) { return QJsonArray::fromStringList(ids); }
// The count the shell's visible cart badge shows; -1 when none shows.
int shownBadge(const MainViewScreen &shell) {
  // Returns the count of the first visible CartBadge child. A badge that exists but is hidden is
  // skipped, so a shell that shows no badge reads as -1 rather than as some count.
  for (CartBadge *b : shell.findChildren<CartBadge *>())
    if (b->isVisible()) return b->count();
  return -1;
}

}  // namespace

// All slots share one environment built in initTestCase. init gives every slot a signed-in user,
// no scripted replies, no recorded requests and an empty server cart, so each slot sets only the
// server and copy contents it needs.
class TestCart final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  // The local store behind the environment. Slots script its replies (failWith, drop, hold), set
  // its state and count the requests it received, by method and path.
  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    // Every slot depends on the environment, so a failed start ends the whole case here.
    QVERIFY(env_->ok());
    // Every loc::t key compared in the slots is looked up under this one locale. cleanupTestCase
    // sets fa_IR back, so later test classes do not inherit it.
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
  }
  void init() {
    // Settles the store before reset, so requests still open from the previous slot finish against
    // the old state rather than the freshly reset one.
    commercetest::settle(store());
    env_->reset();
    env_->signIn();
    // Scripts and recorded requests are cleared after signIn. As a result, the sign-in's own
    // requests never show up in the slots' count or requestsTo checks.
    store().clearScripts();
    store().clearRequests();
    // The server cart starts empty; each slot that needs items sets them itself.
    store().setState(QStringLiteral("cart"), QJsonArray());
  }
  void cleanupTestCase() {
    // Puts back the fa_IR locale that initTestCase replaced, before the environment is torn down.
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    env_.reset();
  }

  // A cart item is readable only when "id" and "title" are both strings. A numeric id, a missing
  // title, a null title or a value that is not an object are each rejected, and extra keys such as
  // "price" do not matter.
  void cartItemReadsOnlyTextIdAndTitle_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("both texts, other keys ignored") << R"({"id":"7","title":"t","price":1})" << true;
    QTest::newRow("numeric id") << R"({"id":7,"title":"t"})" << false;
    QTest::newRow("missing title") << R"({"id":"7"})" << false;
    QTest::newRow("null title") << R"({"id":"7","title":null})" << false;
    QTest::newRow("not an object") << R"("7")" << false;
  }
  void cartItemReadsOnlyTextIdAndTitle() {
    QFETCH(QString, json);
    QFETCH(bool, readable);
    // All rows parse as JSON. value_or only guards the parse itself: a parse failure would become
    // a null value, which fromJson would have to reject anyway.
    const QJsonValue v = json::parse(json.toUtf8()).value_or(QJsonValue());
    const std::optional<CartItem> item = CartItem::fromJson(v);
    QCOMPARE(item.has_value(), readable);
    // A readable item must survive a round trip. Writing it with toJson and reading it back gives
    // an item equal to the first one.
    if (item) QCOMPARE(CartItem::fromJson(item->toJson()), item);
    // One unreadable entry makes the whole list unreadable.
    QCOMPARE(CartItem::listFromJson(QJsonArray{QJsonObject{{"id", "1"}, {"title", "a"}}, v}).has_value(), readable);
  }

  // "-" in the stored column means the key is removed instead of set. The single entry
  // "unreadable" in ids marks rows where getCart must fail.
  void getCartReadsTheCopy_data() {
    QTest::addColumn<QString>("stored");  // "-": absent
    QTest::addColumn<QStringList>("ids"); // {"unreadable"} when getCart fails
    QTest::newRow("absent") << "-" << QStringList();
    QTest::newRow("empty list") << "[]" << QStringList();
    QTest::newRow("two entries") << mirrorOf({"1", "2"}) << QStringList{"1", "2"};
    QTest::newRow("not JSON") << "[{" << QStringList{"unreadable"};
    QTest::newRow("an object") << R"({"id":"1","title":"a"})" << QStringList{"unreadable"};
    QTest::newRow("a numeric id") << R"([{"id":1,"title":"a"}])" << QStringList{"unreadable"};
  }
  void getCartReadsTheCopy() {
    QFETCH(QString, stored);
    QFETCH(QStringList, ids);
    // Without this failure, the constructor's fetch could rewrite the copy from the server before
    // the slot reads it. A successful fetch does exactly that in syncFetchesOncePerInstance.
    store().failWith("GET", QStringLiteral("/v1/cart"), 500);  // keep the copy as the test wrote it
    CartService service;
    // Waits for the failed construction fetch to end, so nothing writes the copy after the slot
    // does.
    QCoro::waitFor(service.whenSynced());
    // Seeds a readable copy holding "9" and reads it once. items() then holds a known last list,
    // and an unreadable copy later must leave exactly {"9"} in place.
    prefs().setString(QStringLiteral("cart"), mirrorOf({"9"}));
    QVERIFY(QCoro::waitFor(service.getCart()).has_value());
    // An absent key reads as a successful empty list, the same as the stored "[]".
    if (stored == QLatin1String("-")) prefs().remove(QStringLiteral("cart"));
    else prefs().setString(QStringLiteral("cart"), stored);
    const std::optional<QList<CartItem>> read = QCoro::waitFor(service.getCart());
    // The read succeeds for every row except the ones marked unreadable.
    QCOMPARE(read.has_value(), ids != QStringList{"unreadable"});
    QStringList got;
    for (const CartItem &item : service.items()) got << item.id;
    // A copy that cannot be read leaves the last list read in place.
    QCOMPARE(got, read ? ids : QStringList{"9"});
  }

  // Each instance fetches once, at construction; a successful fetch rewrites
  // the copy and puts two lists on the stream, a failed one leaves both alone.
  void syncFetchesOncePerInstance_data() {
    // Status 0 leaves the store's own answer, built from the server state 4002 and 4004. A 201
    // with a body naming only 4002 is taken as it stands. A 204 with no body is not taken, nor is
    // a 500. A reply entry without a title is not taken either, because one unreadable entry
    // spoils the whole list.
    QTest::addColumn<int>("status");       // 0: the store's own answer
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("200") << 0 << false << true;
    QTest::newRow("201") << 201 << false << true;
    QTest::newRow("204") << 204 << false << false;
    QTest::newRow("500") << 500 << false << false;
    QTest::newRow("an entry without a title") << 200 << true << false;
  }
  void syncFetchesOncePerInstance() {
    QFETCH(int, status);
    QFETCH(bool, malformed);
    QFETCH(bool, taken);
    // The server holds 4002 and 4004 while the copy holds "1". A fetch that is not taken is
    // therefore visible as the copy still reading {"1"}.
    store().setState(QStringLiteral("cart"), idArray({"4002", "4004"}));
    prefs().setString(QStringLiteral("cart"), mirrorOf({"1"}));
    if (malformed)
      store().failWith("GET", QStringLiteral("/v1/cart"), 200, R"({"data":[{"id":"4002"}]})");
    else if (status)
      store().failWith("GET", QStringLiteral("/v1/cart"), status,
                       status == 204 ? QByteArray() : QByteArray(R"({"data":[{"id":"4002","title":"x"}]})"));

    CartService service;
    // The spy is attached before whenSynced is awaited. The lists the instance emits while its
    // fetch reply is handled are therefore counted.
    QSignalSpy stream(&service, &CartService::cartStream);
    QCoro::waitFor(service.whenSynced());
    QVERIFY(service.synced());
    // Only the 201 row answers with a scripted body naming 4002 alone. Rows 200 uses the store's
    // own answer, which gives both ids. The other rows do not take the fetch, so for them this
    // value goes unused.
    const QStringList expected = status == 201 ? QStringList{"4002"} : QStringList{"4002", "4004"};
    QCOMPARE(stream.size(), taken ? 2 : 0);
    QCOMPARE(localCart(), taken ? expected : QStringList{"1"});
    // Exactly one cart GET is sent, from the construction of this instance.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart")), 1);
    // Never again for this instance; a new instance fetches anew.
    QCoro::waitFor(service.syncCartWithServerOnce());
    // The count is still one, so the explicit sync call on an instance that has already fetched
    // sent nothing.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart")), 1);
    CartService second;
    QCoro::waitFor(second.whenSynced());
    // A second instance sends its own fetch, so the total becomes two.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart")), 2);
  }

  // The first cart GET is held, the service that started it is deleted, and then the reply is
  // released. The copy still becomes the server's {"4002"}, so writing the copy does not need the
  // service object to outlive the request.
  void lateListenerSeesNothingAndGoneOwnerStillWrites() {
    store().setState(QStringLiteral("cart"), idArray({"4002"}));
    store().hold("GET", QStringLiteral("/v1/cart"), 1);
    auto *service = new CartService;
    // Waits until the request has actually reached the store and is held. Deleting the service
    // before that point would test a request that was never sent.
    QTRY_COMPARE(store().heldCount(), 1);
    delete service;  // the creator has gone before the reply
    store().releaseHeld();
    QTRY_COMPARE(localCart(), QStringList{"4002"});
  }

  // The list sent is built from the server cart, not the local copy.
  void operationBodies_data() {
    // Adding puts the id first, ahead of the server's items: 4002 onto {4004,4007} sends
    // {4002,4004,4007}. Removing drops every entry equal to the id, so {4007,4004,4004} without
    // 4004 sends {4007}. An id with leading zeros, 004004, still removes the server's 4004.
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("add to an empty cart") << true << "4002" << QStringList() << QStringList() << QStringList{"4002"};
    QTest::newRow("add before the cart's items") << true << "4002" << QStringList{"4004", "4007"} << QStringList{"4004", "4007"}
                                                  << QStringList{"4002", "4004", "4007"};
    QTest::newRow("add: server item the copy lacks") << true << "4002" << QStringList{"4004", "4007"} << QStringList{"4004"}
                                                      << QStringList{"4002", "4004", "4007"};
    QTest::newRow("add: stale copy entry left out") << true << "4002" << QStringList{"4004"} << QStringList{"4004", "4010"}
                                                     << QStringList{"4002", "4004"};
    QTest::newRow("remove every entry of the id") << false << "4004" << QStringList{"4007", "4004", "4004"}
                                                   << QStringList{"4007", "4004"} << QStringList{"4007"};
    QTest::newRow("remove by the page id of 00…") << false << "004004" << QStringList{"4004", "4007"}
                                                   << QStringList{"4004", "4007"} << QStringList{"4007"};
    QTest::newRow("remove the only entry") << false << "4004" << QStringList{"4004"} << QStringList{"4004"} << QStringList();
    QTest::newRow("remove: server item the copy lacks") << false << "4004" << QStringList{"4004", "4011"}
                                                         << QStringList{"4004"} << QStringList{"4011"};
  }
  void operationBodies() {
    QFETCH(bool, add);
    QFETCH(QString, id);
    QFETCH(QStringList, server);
    QFETCH(QStringList, local);
    QFETCH(QStringList, sent);
    // The server cart and the copy differ in several rows. The sent list must follow the server,
    // both for items the copy lacks and for stale entries the copy still holds.
    store().setState(QStringLiteral("cart"), idArray(server));
    prefs().setString(QStringLiteral("cart"), mirrorOf(local));
    // The window receives the cubit's notices; it is passed to each operation and read through
    // lastNotice and noticeIsError.
    commercetest::Window w(600, 400);
    AddToCartCubit cubit;
    QCoro::waitFor(add ? cubit.addToCart(id, w.window.get()) : cubit.deleteFromCart(id, w.window.get()));
    const auto posts = store().requestsTo("POST", QStringLiteral("/v1/cart"));
    QCOMPARE(posts.size(), 1);
    // The body is an object whose "cart" array carries the whole new list, not only the id that
    // changed.
    QCOMPARE(posts.first().json()->toObject().value(QStringLiteral("cart")).toArray(), idArray(sent));
    // The token is the one the store hands out at sign-in, set up by init's signIn.
    QCOMPARE(posts.first().bearerToken(), LocalStore::demoToken());
    QVERIFY(std::holds_alternative<AddToCartSuccessState>(cubit.state()));
    // After success the copy equals the server's cart. Items it lacked have been added and stale
    // entries are gone.
    QCOMPARE(localCart(), serverCart(store()));
    // QTRY is used because the notice may appear only after the operation's await has returned.
    QTRY_COMPARE(w.lastNotice(), add ? loc::t("book_added_to_cart") : loc::t("book_removed_from_cart"));
    QVERIFY(!w.noticeIsError());
  }

  // Success only when the reply shows the change; every other ending is an
  // error notice, and the copy changes only to a readable cart reply.
  void operationOutcomes_data() {
    // In the "other" row the reply is readable but lacks 4002. The add fails, yet the copy takes
    // the reply's {4007}. An empty reply to an add keeps the copy at {4004}, while the same empty
    // reply to a remove empties it and counts as success. The value -1 in the posts column means
    // the request count is not checked.
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("script");  // what the store does instead
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("copyAfter");
    QTest::addColumn<int>("posts");
    QTest::newRow("add, 201") << true << "201" << true << QStringList{"4002", "4004"} << 1;
    QTest::newRow("add, 500") << true << "500" << false << QStringList{"4004"} << 1;
    QTest::newRow("add, reply without the id") << true << "other" << false << QStringList{"4007"} << 1;
    QTest::newRow("add, empty reply keeps the copy") << true << "empty" << false << QStringList{"4004"} << 1;
    QTest::newRow("add, unreadable reply") << true << "unreadable" << false << QStringList{"4004"} << 1;
    QTest::newRow("add, cart fetch fails: nothing sent") << true << "fetch" << false << QStringList{"4004"} << 0;
    QTest::newRow("add, dropped connection") << true << "drop" << false << QStringList{"4004"} << -1;
    QTest::newRow("remove, empty reply empties the copy") << false << "empty" << true << QStringList() << 1;
    QTest::newRow("remove, reply still holds the id") << false << "same" << false << QStringList{"4004"} << 1;
  }
  void operationOutcomes() {
    QFETCH(bool, add);
    QFETCH(QString, script);
    QFETCH(bool, success);
    QFETCH(QStringList, copyAfter);
    QFETCH(int, posts);
    // Server and copy both start as {4004}. Adds use 4002, which is not yet present, and removes
    // use 4004, which is.
    store().setState(QStringLiteral("cart"), idArray({"4004"}));
    prefs().setString(QStringLiteral("cart"), mirrorOf({"4004"}));
    const QString cart = QStringLiteral("/v1/cart");
    // Builds a readable reply body, {"data":[{"id":...,"title":...}]}, in which each entry's title
    // equals its id.
    auto entries = [](const QStringList &ids) {
      QJsonArray list;
      for (const QString &id : ids) list.append(QJsonObject{{"id", id}, {"title", id}});
      return QJsonDocument(QJsonObject{{"data", list}}).toJson(QJsonDocument::Compact);
    };
    if (script == QLatin1String("201")) store().failWith("POST", cart, 201, entries({"4002", "4004"}));
    if (script == QLatin1String("500")) store().failWith("POST", cart, 500);
    if (script == QLatin1String("other")) store().failWith("POST", cart, 200, entries({"4007"}));
    if (script == QLatin1String("empty")) store().failWith("POST", cart, 200, R"({"data":[]})");
    // The id is a number, so the reply's list cannot be read even though the status is 200.
    if (script == QLatin1String("unreadable")) store().failWith("POST", cart, 200, R"({"data":[{"id":4002}]})");
    // Only the cart fetch fails here. No POST is ever sent, which is why this row expects zero
    // posts.
    if (script == QLatin1String("fetch")) store().failWith("GET", cart, 500);
    if (script == QLatin1String("drop")) store().drop("POST", cart);
    if (script == QLatin1String("same")) store().failWith("POST", cart, 200, entries({"4004"}));

    commercetest::Window w(600, 400);
    AddToCartCubit cubit;
    QList<int> kinds;
    // Records each state's variant index as it is emitted. The checks below treat 1 as loading, 2
    // as success and 3 as error.
    cubit.listen([&kinds](const AddToCartState &s) { kinds << int(s.index()); });
    QCoro::waitFor(add ? cubit.addToCart(QStringLiteral("4002"), w.window.get())
                       : cubit.deleteFromCart(QStringLiteral("4004"), w.window.get()));
    // At least the loading state and one final state must have been emitted.
    QTRY_VERIFY(kinds.size() >= 2);
    QCOMPARE(kinds.first(), 1);  // loading
    QCOMPARE(kinds.last(), success ? 2 : 3);
    if (posts >= 0) QCOMPARE(store().count("POST", cart), posts);
    QCOMPARE(localCart(), copyAfter);
    QTRY_VERIFY(!w.noticeText().isEmpty());
    // The notice is an error exactly when the operation failed. A failure always shows the generic
    // an_error_occurred text.
    QCOMPARE(w.noticeIsError(), !success);
    if (!success) QCOMPARE(w.lastNotice(), loc::t("an_error_occurred"));
  }

  // With the shell on screen, its badge follows the change.
  void shellBadgeFollowsAnAdd() {
    store().setAppVersion(QStringLiteral("1.0"));  // no update prompt
    // The server cart is empty from init, so the badge is expected to show 0, not to be missing.
    MainViewScreen shell;
    shell.resize(1280, 800);
    shell.show();
    auto shown = [&shell] { return shownBadge(shell); };
    // QTRY gives the shell time to load the cart and show its badge.
    QTRY_COMPARE(shown(), 0);
    AddToCartCubit cubit;
    // The shell itself is the window for the notice, so the change happens with the badge on
    // screen.
    QCoro::waitFor(cubit.addToCart(QStringLiteral("4002"), &shell));
    QTRY_COMPARE(shown(), 1);
    QCoro::waitFor(cubit.deleteFromCart(QStringLiteral("4002"), &shell));
    QTRY_COMPARE(shown(), 0);
    // Lets the badge's follow-up requests finish before the next slot resets the store.
    commercetest::settle(store());
  }

  // The cart changed on the service behind the application's back (a
  // document paid at the bank's page): the cart page's load brings the badge
  // along; a load that finds nothing changed asks nothing more.
  void shellBadgeFollowsTheCartPage() {
    store().setAppVersion(QStringLiteral("1.0"));
    // The server cart starts with one document, so the first badge reads 1.
    store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    MainViewScreen shell;
    shell.resize(1280, 800);
    shell.show();
    auto shown = [&shell] { return shownBadge(shell); };
    QTRY_COMPARE(shown(), 1);
    commercetest::settle(store());
    // The server cart is emptied without telling the application; only a load can notice the
    // change.
    store().setState(QStringLiteral("cart"), QJsonArray());
    // Constructing the page cubit loads the cart. The badge and the copy then follow the empty
    // server cart.
    CartCubit page;
    QTRY_VERIFY(std::holds_alternative<CartSuccessState>(page.state()));
    QTRY_COMPARE(shown(), 0);
    QCOMPARE(localCart(), QStringList());
    commercetest::settle(store());
    // Counts cart GETs after settling, so the next check counts only what getData itself sends.
    const int asked = store().count("GET", QStringLiteral("/v1/cart"));
    QCoro::waitFor(page.getData());
    commercetest::settle(store());
    // A reload sends exactly one cart GET. Finding nothing changed, the badge stays at 0.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart")), asked + 1);
    QCOMPARE(shown(), 0);
  }

  void signedOutOperationFailsWithoutChangingTheCopy() {
    // After this call, requests carry no usable token. The cart fetch below goes out with the
    // literal authorization header "Bearer null".
    env_->setPrefs(false, true);
    prefs().setString(QStringLiteral("cart"), mirrorOf({"4004"}));
    commercetest::Window w(600, 400);
    AddToCartCubit cubit;
    QCoro::waitFor(cubit.addToCart(QStringLiteral("4002"), w.window.get()));
    QVERIFY(std::holds_alternative<AddToCartErrorState>(cubit.state()));
    // The fetch is still sent when signed out. It fails, the add ends in the error state, and no
    // POST follows.
    QCOMPARE(store().requestsTo("GET", QStringLiteral("/v1/cart")).first().header("authorization"), QByteArray("Bearer null"));
    // The copy stays exactly as written before the attempt.
    QCOMPARE(localCart(), QStringList{"4004"});
  }
};

LORVENDA_TEST(TestCart)
#include "test_cart.moc"
