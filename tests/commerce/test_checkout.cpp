// The cart's data load, the purchase requests against the local store, and
// the bank payment page's address: what is sent, what is opened, and what the
// store has settled afterwards.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/cart/cubit/cart_cubit.h"
#include "services/cart_service.h"
#include "services/payment_gateway.h"
#include "utils/shared_preferences_manager.h"
#include "utils/utils.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using commercetest::Browser;
using commercetest::localCart;
using commercetest::serverCart;

namespace {
// Wraps a list of document ids as the JSON array that the store's "cart" and "bought" states hold.
QJsonArray ids(const QStringList &list) { return QJsonArray::fromStringList(list); }

// Reads the store's "bought" state back as strings, in stored order, so that tests can check
// membership and counts with QStringList.
QStringList bought(LocalStore &store) {
  QStringList out;
  for (const QJsonValue &v : store.state(QStringLiteral("bought")).toArray()) out << v.toString();
  return out;
}

// Waits for a fresh holder's load to end in success or error.
QString loadOutcome(CartCubit &cubit) {
  (void)QTest::qWaitFor([&] {
    // The wait ends on whichever final state comes first. A timeout falls through to the
    // comparison below, and since every state other than success maps to "error", a hung load
    // reads as "error".
    return std::holds_alternative<CartSuccessState>(cubit.state()) || std::holds_alternative<CartErrorState>(cubit.state());
  }, 30000);
  return std::holds_alternative<CartSuccessState>(cubit.state()) ? QStringLiteral("success") : QStringLiteral("error");
}
}  // namespace

// Every function runs against one PaymentStore that is started once for the whole case. init()
// resets it before each function and each data row, so carts, scripted replies and request logs
// set by one row never reach the next.
class TestCheckout final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  LocalStore &store() { return frame_.store(); }
  // Sends the request straight to the store with its demo token through a new ApiClient and blocks
  // on the reply. The store's own rules are checked this way with no cubit in between.
  ApiResponse ask(ApiRequest request) {
    return QCoro::waitFor(ApiClient().send(request.withToken(LocalStore::demoToken())));
  }
  // The user's credit as the store currently holds it. A missing field reads as 0.
  qint64 credit() { return store().state(QStringLiteral("user")).toObject().value(QStringLiteral("credit")).toInteger(); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  // Each function starts with 4002 and 4004 in the store's cart. loadHidesOwnedDocuments relies on
  // exactly this pair.
  void init() { frame_.fresh({"4002", "4004"}); }
  void cleanupTestCase() { frame_.finish(); }

  // ---------------------------------------------------------------- load

  void loadNeedsAllThreeAt200_data() {
    QTest::addColumn<QString>("path");   // the endpoint scripted; empty: none
    QTest::addColumn<int>("status");     // 0: dropped; -1: malformed body
    QTest::addColumn<QString>("outcome");
    // An empty path scripts nothing, so all three endpoints give the store's own 200 replies. This
    // is the only row expected to succeed.
    QTest::newRow("all three 200") << QString() << 0 << "success";
    // 201 is a success elsewhere (see "201 counts" in ownPurchaseBranches), but the load takes
    // only an exact 200 from each endpoint.
    QTest::newRow("cart 201") << "/v1/cart" << 201 << "error";
    QTest::newRow("packages 201") << "/v1/credits" << 201 << "error";
    QTest::newRow("user 500") << "/v1/auth/check" << 500 << "error";
    QTest::newRow("packages dropped") << "/v1/credits" << 0 << "error";
    QTest::newRow("cart malformed") << "/v1/cart" << -1 << "error";
  }
  void loadNeedsAllThreeAt200() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    // Status 0 drops the request, a negative status sends a malformed body, and any other status
    // answers with that code and an empty data list.
    if (!path.isEmpty()) {
      if (status == 0) store().drop("GET", path);
      else if (status < 0) store().sendMalformed("GET", path);
      else store().failWith("GET", path, status, R"({"data":[]})");
    }
    // Clearing the saved user first means a value present at the end can only have been written by
    // this load.
    SharedPreferencesManager::instance().remove(QStringLiteral("user"));
    // Nothing else is called before waiting, so the cubit's construction alone starts the load.
    CartCubit cubit;
    QCOMPARE(loadOutcome(cubit), outcome);
    // One of each (Qt repeats a dropped request once by itself).
    for (const QString &each : {QStringLiteral("/v1/cart"), QStringLiteral("/v1/credits"), QStringLiteral("/v1/auth/check")})
      QCOMPARE(store().count("GET", each), each == path && status == 0 ? 2 : 1);
    // The user record is kept only from a complete load.
    QCOMPARE(SharedPreferencesManager::instance().getString(QStringLiteral("user")).has_value(), outcome == "success");
  }

  // The cart holds 4002 and 4004 from init(). Marking 4002 as bought must drop it from the shown
  // cart while packages and user come through unchanged.
  void loadHidesOwnedDocuments() {
    // 4002 is in the cart and, by another device's purchase, already owned.
    store().setState(QStringLiteral("bought"), ids({"101", "4002"}));
    CartCubit cubit;
    QCOMPARE(loadOutcome(cubit), QStringLiteral("success"));
    const auto &success = std::get<CartSuccessState>(cubit.state());
    QStringList shown;
    for (const QJsonValue &doc : success.cart.value(QStringLiteral("data")).toArray())
      shown << json::text(doc.toObject(), QStringLiteral("id"));
    QCOMPARE(shown, QStringList{"4004"});
    // The store's default package list has three entries; packagesLoad counts the same three
    // buttons.
    QCOMPARE(success.credits.size(), 3);
    QCOMPARE(json::text(success.user, QStringLiteral("id")), QStringLiteral("501"));
  }

  // ---------------------------------------------------------------- address

  void paymentAddress_data() {
    QTest::addColumn<QString>("refId");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");  // empty: refused
    // An id made only of ASCII letters, digits, hyphen and underscore is appended unchanged as the
    // RefId query value.
    QTest::newRow("plain token") << "ref-7_AB" << "https://bank.example" << "https://bank.example/pgwchannel/startpay.mellat?RefId=ref-7_AB";
    // A base with a path and a trailing slash keeps that path, and the gateway path follows it
    // without a doubled slash.
    QTest::newRow("base with a path") << "42" << "https://bank.example/gw/" << "https://bank.example/gw/pgwchannel/startpay.mellat?RefId=42";
    // Plain http is taken only for the loopback address; the "plain http elsewhere" row is
    // refused.
    QTest::newRow("loopback http") << "9" << "http://127.0.0.1:4000" << "http://127.0.0.1:4000/pgwchannel/startpay.mellat?RefId=9";
    // Characters that could add a query field, a fragment, a space or a path step make the id
    // refused rather than escaped.
    QTest::newRow("ampersand") << "1&Amount=0" << "https://bank.example" << "";
    QTest::newRow("hash") << "1#x" << "https://bank.example" << "";
    QTest::newRow("blank") << "1 2" << "https://bank.example" << "";
    QTest::newRow("slash") << "../x" << "https://bank.example" << "";
    // Digits outside ASCII are refused here; they are not converted as the gift-card code is.
    QTest::newRow("non-Latin digits") << "۱۲۳" << "https://bank.example" << "";
    QTest::newRow("empty") << "" << "https://bank.example" << "";
    QTest::newRow("plain http elsewhere") << "1" << "http://bank.example" << "";
    // A base carrying credentials or its own query is refused whatever the id.
    QTest::newRow("credentials in the base") << "1" << "https://u:p@bank.example" << "";
    QTest::newRow("query in the base") << "1" << "https://bank.example/?a=1" << "";
  }
  void paymentAddress() {
    QFETCH(QString, refId);
    QFETCH(QString, base);
    QFETCH(QString, address);
    QString why;
    // When it refuses, address() writes a reason into why. The comparison two lines down ties a
    // non-empty reason to an empty expected address.
    const QUrl url = PaymentGateway::address(refId, base, &why);
    // An invalid URL counts as a refusal and is compared as the empty string.
    QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), address);
    QCOMPARE(why.isEmpty(), !address.isEmpty());
    // Opening goes through the same rule: a refused id opens nothing.
    Browser browser(false);
    // The row's base goes into the environment variable the gateway reads before opening. The
    // store's address is put back immediately afterwards, so later rows and functions open against
    // the store again.
    qputenv("LORVENDA_PAYMENT_URL", base.toUtf8());
    QCOMPARE(CartCubit::openPaymentGateway(refId), !address.isEmpty());
    qputenv("LORVENDA_PAYMENT_URL", store().baseUrl().toUtf8());
    QCOMPARE(browser.opened.size(), address.isEmpty() ? 0 : 1);
  }

  // ---------------------------------------------------------------- branches

  void ownPurchaseBranches_data() {
    QTest::addColumn<QStringList>("cart");
    QTest::addColumn<bool>("isFree");
    QTest::addColumn<int>("status");        // 0: the store's own reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");    // "true", "[]" or "body"
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("emptiesLocal");
    // A free cart answered by the store itself settles at once: nothing opens, the local cart is
    // cleared, and the document is bought.
    QTest::newRow("free, status true") << QStringList{"4003"} << true << 0 << QByteArray() << "true" << false << true;
    // The free flag does not skip the bank: a reply with status false and a usable reference still
    // opens the page.
    QTest::newRow("free, status false with a reference") << QStringList{"4003"} << true << 200
                                                         << QByteArray(R"({"status":false,"data":{"refId":"r-1"}})") << "body" << true << false;
    QTest::newRow("to pay, store's reference") << QStringList{"4002"} << false << 0 << QByteArray() << "body" << true << false;
    // A 201 reply is handled the same as a 200.
    QTest::newRow("201 counts") << QStringList{"4002"} << false << 201 << QByteArray(R"({"status":false,"data":{"refId":"r-2"}})")
                                << "body" << true << false;
    // An empty reference returns the body but opens nothing.
    QTest::newRow("empty reference") << QStringList{"4002"} << false << 200 << QByteArray(R"({"status":false,"data":{"refId":""}})")
                                     << "body" << false << false;
    // A missing status, a reference that is not a string, or a reference the address rule refuses
    // all give an empty array and open nothing.
    QTest::newRow("no status") << QStringList{"4002"} << false << 200 << QByteArray(R"({"data":{"refId":"r-3"}})") << "[]" << false << false;
    QTest::newRow("numeric reference") << QStringList{"4002"} << false << 200 << QByteArray(R"({"status":false,"data":{"refId":7}})")
                                       << "[]" << false << false;
    QTest::newRow("reference with &") << QStringList{"4002"} << false << 200
                                      << QByteArray(R"({"status":false,"data":{"refId":"a&Amount=1"}})") << "[]" << false << false;
    QTest::newRow("500") << QStringList{"4002"} << false << 500 << QByteArray(R"({"message":"x"})") << "[]" << false << false;
    // Status true settles the purchase even when the reply comes through the bank route with an
    // empty reference.
    QTest::newRow("status true settles through the bank button too") << QStringList{"4002"} << false << 200
                                           << QByteArray(R"({"status":true,"data":{"refId":""}})") << "true" << false << true;
  }
  void ownPurchaseBranches() {
    QFETCH(QStringList, cart);
    QFETCH(bool, isFree);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QFETCH(bool, opens);
    QFETCH(bool, emptiesLocal);
    // The store's cart gets the row's ids, while the locally saved cart holds an unrelated item
    // "1". This lets the later check tell whether the local copy was cleared.
    store().setState(QStringLiteral("cart"), ids(cart));
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"1","title":"a"}])"));
    // Only rows with a nonzero status script the payment endpoint; with status 0 the store settles
    // or issues a reference by its own rules.
    if (status) store().failWith("GET", QStringLiteral("/v1/cart/payment/1"), status, body);
    Browser browser(false);
    commercetest::Window window;
    CartCubit cubit;
    const QJsonValue got = QCoro::waitFor(cubit.onCartSubmit(window.window.get(), isFree));
    // A bool result reads as "true", an array as "[]", and anything else (a JSON object) as
    // "body".
    const QString kind = got.isBool() ? QStringLiteral("true") : got.isArray() ? QStringLiteral("[]") : QStringLiteral("body");
    QCOMPARE(kind, result);
    QCOMPARE(browser.opened.size(), opens ? 1 : 0);
    // The opened address must be the store's gateway path followed by the reference.
    if (opens) QVERIFY(browser.opened.first().toString().startsWith(store().url(QStringLiteral("/pgwchannel/startpay.mellat?RefId="))));
    QCOMPARE(localCart(), emptiesLocal ? QStringList() : QStringList{"1"});
    if (emptiesLocal) {
      // Only the store's own reply changes its state. A scripted reply leaves "bought" alone, so
      // the bought check applies only when no status was scripted.
      if (!status) QVERIFY(bought(store()).contains(cart.first()));
      QCOMPARE(window.lastNotice(), loc::t("book_added_to_library"));
    }
    // Exactly one payment request is made whatever the outcome; no branch retries.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/payment/1")), 1);
  }

  // The gift through the bank sends the five fields; the contact kind picks
  // the field sent and the type.
  void giftRecordFields_data() {
    QTest::addColumn<QString>("contactType");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("type");
    // An e-mail contact sends type "1" and a phone contact sends type "2".
    QTest::newRow("e-mail") << "email" << "friend@example.com" << "1";
    QTest::newRow("phone") << "phone" << "09121112233" << "2";
  }
  void giftRecordFields() {
    QFETCH(QString, contactType);
    QFETCH(QString, contact);
    QFETCH(QString, type);
    // A credit that does not cover the gift: the bank's page takes it.
    QJsonObject user = store().fixture(QStringLiteral("user")).toObject();
    // 1000 is below what the gift costs, so the store answers with a bank reference instead of
    // settling from credit.
    user.insert(QStringLiteral("credit"), 1000);
    store().setState(QStringLiteral("user"), user);
    Browser browser(false);
    const QString date = Utils::getCurrentJalaliDateTime();
    // Both the e-mail and the phone are passed in; contactType alone decides which one becomes
    // email_phone.
    const GiftRecord gift = GiftRecord::fromForm(QStringLiteral("سارا"), contactType, QStringLiteral("friend@example.com"),
                                                 QStringLiteral("09121112233"), QStringLiteral("تولدت مبارک"), date);
    CartCubit cubit;
    const QJsonValue got = QCoro::waitFor(cubit.onCartSubmitGift(gift));
    QVERIFY(got.isObject());
    const auto sent = store().requestsTo("POST", QStringLiteral("/v1/cart/payment/gift"));
    QCOMPARE(sent.size(), 1);
    // formFields() yields name/value pairs in the order they were sent. The names are compared as
    // a list, so field order matters as well as presence.
    const auto fields = sent.first().formFields();
    QVERIFY(fields.has_value());
    QStringList names;
    QHash<QString, QString> values;
    for (const auto &[name, value] : *fields) {
      names << name;
      values.insert(name, QString::fromUtf8(value));
    }
    QCOMPARE(names, (QStringList{"name", "email_phone", "text", "type", "date"}));
    QCOMPARE(values.value("email_phone"), contact);
    QCOMPARE(values.value("type"), type);
    QCOMPARE(values.value("name"), QStringLiteral("سارا"));
    // Only the date's shape is checked: a 13xx or 14xx solar year, two-digit month and day, and a
    // 24-hour time.
    QVERIFY(QRegularExpression(QStringLiteral("^1[34]\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(values.value("date")).hasMatch());
    // Not free: the bank's page opens; the giver's local cart is untouched.
    QCOMPARE(browser.opened.size(), 1);
  }

  void jalaliDateFormat_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // The rows cover the first day of a solar year, the thirtieth day of month 12 (which exists
    // only in a leap year), and a day in the second half of the year. Each row also pins two-digit
    // zero padding.
    QTest::newRow("new year's day") << QDateTime(QDate(2024, 3, 20), QTime(9, 5, 7)) << "1403/01/01 09:05:07";
    QTest::newRow("last day of a leap year") << QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59)) << "1403/12/30 23:59:59";
    QTest::newRow("autumn") << QDateTime(QDate(2024, 10, 1), QTime(0, 0, 0)) << "1403/07/10 00:00:00";
  }
  void jalaliDateFormat() {
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    // The overload that takes an instant makes the conversion exact. The no-argument form used by
    // the gift tests is checked only by shape.
    QCOMPARE(Utils::getCurrentJalaliDateTime(now), text);
  }

  // ---------------------------------------------------------------- the store

  // The local store charges as the service does.
  void storeChargesPricesAsTheServiceDoes_data() {
    QTest::addColumn<QString>("id");  // a document of its own per row: the first source of an id wins
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("charged");
    // A number is charged as is, and a numeric string is charged at its value. A negative number
    // or a word is refused with 422 and nothing is charged.
    QTest::newRow("a number") << "4101" << QJsonValue(27000) << 200 << qint64(27000);
    QTest::newRow("a text at its value") << "4102" << QJsonValue(QStringLiteral("25000")) << 200 << qint64(25000);
    QTest::newRow("negative: refused") << "4103" << QJsonValue(-1500000) << 422 << qint64(0);
    QTest::newRow("a word: refused") << "4104" << QJsonValue(QStringLiteral("abc")) << 422 << qint64(0);
  }
  void storeChargesPricesAsTheServiceDoes() {
    QFETCH(QString, id);
    QFETCH(QJsonValue, price);
    QFETCH(int, status);
    QFETCH(qint64, charged);
    // Copying document 4008 keeps every other field the store reads; only the id and the price
    // come from the row.
    QJsonObject doc = store().document(QStringLiteral("4008"));
    doc.insert(QStringLiteral("id"), id);
    doc.insert(QStringLiteral("digital_price"), price);
    store().addDocumentSource([doc](const LocalStore &) { return QJsonArray{doc}; });
    // 4003 adds nothing to the charge, so the drop in credit equals the row's price alone.
    store().setState(QStringLiteral("cart"), ids({id, "4003"}));
    const qint64 before = credit();
    const ApiResponse r = ask(ApiRequest::get(QStringLiteral("/v1/cart/credit/1")).changingState());
    QCOMPARE(r.status, status);
    QCOMPARE(before - credit(), charged);
    // Only a 200 adds the document to "bought"; a refusal leaves both credit and "bought"
    // untouched.
    QCOMPARE(bought(store()).contains(id), status == 200);
  }

  void storeTakesOnePaymentPerCart() {
    store().setState(QStringLiteral("cart"), ids({"4002"}));
    // Paid from credit: a second payment of the same cart is refused.
    QCOMPARE(ask(ApiRequest::get(QStringLiteral("/v1/cart/credit/1")).changingState()).status, 200);
    // Once the cart is paid from credit, both the credit route and the bank route refuse it with
    // 422.
    QCOMPARE(ask(ApiRequest::get(QStringLiteral("/v1/cart/credit/1")).changingState()).status, 422);
    QCOMPARE(ask(ApiRequest::get(QStringLiteral("/v1/cart/payment/1")).changingState()).status, 422);
    // The starting credit of 125000 is reduced once by 4002's 45000, which shows the refused calls
    // charged nothing.
    QCOMPARE(credit(), qint64(125000 - 45000));
    // Two references for one cart: the bank takes the first, refuses the second.
    store().setState(QStringLiteral("cart"), ids({"4004"}));
    // refIdOf pulls the reference out of a reply as an optional. Each request issues a new
    // reference, so the two must differ.
    const auto first = CartCubit::refIdOf(ask(ApiRequest::get(QStringLiteral("/v1/cart/payment/1")).changingState()));
    const auto second = CartCubit::refIdOf(ask(ApiRequest::get(QStringLiteral("/v1/cart/payment/1")).changingState()));
    QVERIFY(first && second && *first != *second);
    const ApiClient bank;
    QCOMPARE(QCoro::waitFor(bank.get(QStringLiteral("/pgwchannel/startpay.mellat"), {{"RefId", *first}})).status, 200);
    // The bank page accepts the first reference and answers 409 to the second. 4004 ends up bought
    // exactly once.
    QCOMPARE(QCoro::waitFor(bank.get(QStringLiteral("/pgwchannel/startpay.mellat"), {{"RefId", *second}})).status, 409);
    QCOMPARE(bought(store()).count(QStringLiteral("4004")), 1);
  }

  void storeGiftFromCreditNeverGoesToTheBank_data() {
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("settled");
    // 125000 covers the gift's 75000 and 1000 does not; the second row must leave the credit as it
    // was.
    QTest::newRow("credit covers it") << qint64(125000) << true;
    QTest::newRow("credit short: the bank") << qint64(1000) << false;
  }
  void storeGiftFromCreditNeverGoesToTheBank() {
    QFETCH(qint64, credit);
    QFETCH(bool, settled);
    QJsonObject user = store().state(QStringLiteral("user")).toObject();
    user.insert(QStringLiteral("credit"), credit);
    store().setState(QStringLiteral("user"), user);
    const GiftRecord gift = GiftRecord::fromForm(QStringLiteral("Sara"), QStringLiteral("email"), QStringLiteral("a@b.c"), QString(),
                                                 QStringLiteral("Hi"), Utils::getCurrentJalaliDateTime());
    const ApiResponse r = ask(ApiRequest::postForm(QStringLiteral("/v1/cart/payment/gift"), gift.fields()));
    QCOMPARE(r.status, 200);
    // Status true means the gift was settled from credit inside the store.
    QCOMPARE(r.object().value(QStringLiteral("status")).toBool(), settled);
    // The "-" fallback is not empty. A settled gift therefore needs a reference that is present
    // and empty, while an unsettled one needs a non-empty reference or none at all.
    QCOMPARE(CartCubit::refIdOf(r).value_or(QStringLiteral("-")).isEmpty(), settled);
    QCOMPARE(this->credit(), settled ? credit - 75000 : credit);
    // Only the bank route records a pending entry under "payments".
    QCOMPARE(store().state(QStringLiteral("payments")).toObject().size(), settled ? 0 : 1);
    // The gift is recorded either way, and its paid flag follows the route taken.
    QCOMPARE(store().state(QStringLiteral("gifts")).toArray().first().toObject().value(QStringLiteral("paid")).toBool(), settled);
  }

  // The user record carries the top-level "unit" the payment dialog shows
  // after each publisher credit.
  void storeUserRecordCarriesTheUnit() {
    const ApiResponse r = ask(ApiRequest::get(QStringLiteral("/v1/auth/check")));
    // The unit is compared exactly as the store's fixture spells it, at the top level of the user
    // record.
    QCOMPARE(r.data().toObject().value(QStringLiteral("unit")).toString(), QStringLiteral("تومان"));
  }

  // A wallet charge asks for the package's reference; the id stays one segment.
  void walletCharge_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    // A known package opens the bank page and returns an object; an unknown one opens nothing.
    QTest::newRow("known package") << "2" << "/v1/credit/2/payment/1" << true;
    QTest::newRow("unknown package") << "99" << "/v1/credit/99/payment/1" << false;
    // The slash and query characters are percent-encoded, so the id stays one segment and cannot
    // reach another route.
    QTest::newRow("id with a slash") << "1/payment/1?x" << "/v1/credit/1%2Fpayment%2F1%3Fx/payment/1" << false;
  }
  void walletCharge() {
    QFETCH(QString, id);
    QFETCH(QString, path);
    QFETCH(bool, opens);
    Browser browser(false);
    CartCubit cubit;
    const QJsonValue got = QCoro::waitFor(cubit.onChargeSubmit(id));
    QCOMPARE(got.isObject(), opens);
    QCOMPARE(browser.opened.size(), opens ? 1 : 0);
    bool seen = false;
    // rawPath is the path as received, before decoding, so the encoded form is what gets compared.
    for (const StoreRequest &r : store().requests()) seen = seen || r.rawPath == path;
    QVERIFY2(seen, qPrintable(path));
  }
};

LORVENDA_TEST(TestCheckout)
#include "test_checkout.moc"
