// Requests that move money, change the cart or redeem a code, whose answer is
// lost after the local store has acted (or before it read them): each reaches
// the store once, and the reader is told what the store really did.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/localization.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/credit/credit_increase.h"
#include "screens/gift_card/gift_card_screen.h"
#include "utils/shared_preferences_manager.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using commercetest::Browser;
using commercetest::credit;
using commercetest::stateIds;
using commercetest::CartPage;
using commercetest::localCart;
using commercetest::serverCart;

namespace {
QJsonArray ids(const QStringList &list) { return QJsonArray::fromStringList(list); }

// How the answer goes missing.
enum class Fault {
  AfterActing,  // the store acts, then closes the connection
  BeforeActing, // the store closes the connection without reading the request
  ReloadFails,  // after acting, and what would tell the outcome fails too
  Unreadable,   // a success whose body cannot be read; the store did not act
  ServerError,  // a 500; the store did not act
  ServerErrorAfterActing,  // a 500 after the store acted
};

Fault faultOf(const QString &name) {
  if (name == QLatin1String("before")) return Fault::BeforeActing;
  if (name == QLatin1String("reload fails")) return Fault::ReloadFails;
  if (name == QLatin1String("unreadable")) return Fault::Unreadable;
  if (name == QLatin1String("500")) return Fault::ServerError;
  if (name == QLatin1String("500 after")) return Fault::ServerErrorAfterActing;
  return Fault::AfterActing;
}

// Scripts the fault on one request; with ReloadFails, `reload` fails from the
// moment that request arrives.
void script(LocalStore &store, QObject *scope, Fault fault, const QByteArray &method, const QString &pattern,
            const QString &reload = {}) {
  if (fault == Fault::BeforeActing) store.drop(method, pattern);
  else if (fault == Fault::Unreadable) store.sendMalformed(method, pattern);
  else if (fault == Fault::ServerError) store.failWith(method, pattern, 500);
  else if (fault == Fault::ServerErrorAfterActing) store.failAfterActing(method, pattern, 500);
  else store.dropAfterActing(method, pattern);
  if (fault != Fault::ReloadFails) return;
  QObject::connect(&store, &LocalStore::requestReceived, scope, [&store, method, pattern, reload](const StoreRequest &r) {
    if (r.method == method && LocalStore::matches(pattern, r.segments)) store.failWith("GET", reload, 500);
  });
}
}  // namespace

class TestUnclearOutcomes final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  LocalStore &store() { return frame_.store(); }

  void setCredit(qint64 value) {
    QJsonObject user = store().state(QStringLiteral("user")).toObject();
    user.insert(QStringLiteral("credit"), value);
    store().setState(QStringLiteral("user"), user);
  }
  static void setLocalCart(const QStringList &list) {
    QJsonArray items;
    for (const QString &id : list) items.append(QJsonObject{{"id", id}, {"title", id}});
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"),
                                                   QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  void init() { frame_.fresh({"4002"}); }
  void cleanupTestCase() { frame_.finish(); }

  // Every payment of the cart page. The request reaches the store once; the
  // page reloads the cart, the credit and the user before it says anything,
  // and what it says is what the store holds.
  void cartPayments_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");   // translation key
    QTest::addColumn<bool>("settled");     // the store made the purchase
    QTest::newRow("credit purchase") << "credit" << "after" << "book_added_to_library" << true;
    QTest::newRow("credit purchase, dropped unread") << "credit" << "before" << "payment_not_done" << false;
    QTest::newRow("credit purchase, reload fails too") << "credit" << "reload fails" << "payment_outcome_unknown" << true;
    QTest::newRow("credit purchase, answer unreadable") << "credit" << "unreadable" << "payment_not_done" << false;
    QTest::newRow("credit purchase, server error") << "credit" << "500" << "payment_not_done" << false;
    QTest::newRow("credit purchase, server error after paying") << "credit" << "500 after" << "book_added_to_library" << true;
    QTest::newRow("gift from credit, server error after paying") << "gift credit" << "500 after" << "gift_bought" << true;
    QTest::newRow("free checkout, server error after settling") << "free" << "500 after" << "book_added_to_library" << true;
    QTest::newRow("bank payment start") << "bank" << "after" << "payment_not_done" << false;
    QTest::newRow("free checkout") << "free" << "after" << "book_added_to_library" << true;
    QTest::newRow("gift from credit") << "gift credit" << "after" << "gift_bought" << true;
    QTest::newRow("gift from credit, answer unreadable") << "gift credit" << "unreadable" << "payment_not_done" << false;
    QTest::newRow("gift through the bank") << "gift bank" << "after" << "payment_not_done" << false;
    QTest::newRow("wallet charge") << "charge" << "after" << "payment_not_done" << false;
  }
  void cartPayments() {
    QFETCH(QString, action);
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    QFETCH(bool, settled);
    const bool gift = action.startsWith(QLatin1String("gift"));
    const QString document = action == QLatin1String("free") ? QStringLiteral("4003") : QStringLiteral("4002");
    const QByteArray method = gift ? "POST" : "GET";
    const QString path = action == QLatin1String("credit")  ? QStringLiteral("/v1/cart/credit/1")
                         : action == QLatin1String("charge") ? QStringLiteral("/v1/credit/:id/payment/1")
                         : gift                              ? QStringLiteral("/v1/cart/payment/gift")
                                                             : QStringLiteral("/v1/cart/payment/1");
    store().setState(QStringLiteral("cart"), ids({document}));
    // A credit that covers a gift pays it; one that does not sends it to the bank.
    if (action == QLatin1String("gift bank")) setCredit(1000);
    setLocalCart({document});
    Browser browser(false);
    CartPage p;
    QVERIFY(p.loaded());
    QObject scope;
    script(store(), &scope, faultOf(fault), method, path, QStringLiteral("/v1/cart"));

    if (gift) {
      p.page->emailController = QStringLiteral("friend@example.com");
      p.page->nameController = QStringLiteral("Sara");
      p.page->messageController = QStringLiteral("Happy birthday");
      p.page->submitGiftForm();
    } else if (action == QLatin1String("charge")) {
      p.page->selectedPackage = store().state(QStringLiteral("credits")).toArray().first().toObject();
      p.page->chargeWallet();
    } else {
      p.page->invoice()->payButton()->click();
    }
    if (action == QLatin1String("credit") || action == QLatin1String("gift credit")) p.dialogButton("pay_from_credit")->click();
    else if (action == QLatin1String("bank") || action == QLatin1String("gift bank")) p.dialogButton("pay_from_bank")->click();
    QVERIFY(p.page->busy());
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 15000));
    QTRY_COMPARE_WITH_TIMEOUT(p.window.lastNotice(), loc::t(notice.toLatin1().constData()), 5000);

    QCOMPARE(store().count(method, path), 1);
    QVERIFY(browser.opened.isEmpty());
    // What the store holds.
    if (gift) {
      const QJsonArray gifts = store().state(QStringLiteral("gifts")).toArray();
      // An unreadable answer, or a plain 500, came from a store that did not act.
      QCOMPARE(gifts.size(), fault == QLatin1String("unreadable") || fault == QLatin1String("500") ? 0 : 1);
      for (const QJsonValue &g : gifts) QCOMPARE(g.toObject().value(QStringLiteral("paid")).toBool(), settled);
    } else if (action == QLatin1String("charge")) {
      QCOMPARE(store().state(QStringLiteral("payments")).toObject().size(), 1);
    } else {
      QCOMPARE(stateIds(store(), "bought").contains(document), settled);
    }
    QCOMPARE(serverCart(store()).isEmpty(), settled);
    if (action == QLatin1String("credit") || action == QLatin1String("gift credit"))
      QCOMPARE(credit(store()), settled ? qint64(125000 - 45000) : qint64(125000));
    // What the reader is shown.
    const bool shownDone = notice == QLatin1String("book_added_to_library") || notice == QLatin1String("gift_bought");
    QCOMPARE(localCart(), shownDone ? QStringList() : QStringList{document});
    if (fault == QLatin1String("reload fails")) {
      QTRY_COMPARE(p.state(), QStringLiteral("error"));
      QVERIFY(!p.dialogOpen());
    } else if (!shownDone && action == QLatin1String("credit")) {
      // Not bought: the dialog offers the payment again.
      QVERIFY(p.dialogButton("pay_from_credit") && p.dialogButton("pay_from_credit")->isEnabled());
      QCOMPARE(p.page->items.size(), 1);
    }
  }

  // The page listed a book that has left the service's cart meanwhile; the
  // service buys what its cart holds and then fails. The reload shows the
  // other book in the library: the purchase went through, whatever the page
  // listed.
  void unclearPaymentFromAStalePage() {
    store().setState(QStringLiteral("cart"), ids({"4002", "4004"}));
    setLocalCart({"4002", "4004"});
    CartPage p;
    QVERIFY(p.loaded());
    QCOMPARE(p.page->items.size(), 2);
    store().setState(QStringLiteral("cart"), ids({"4002"}));
    QObject scope;
    script(store(), &scope, Fault::ServerErrorAfterActing, "GET", QStringLiteral("/v1/cart/credit/1"));
    p.page->invoice()->payButton()->click();
    p.dialogButton("pay_from_credit")->click();
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 15000));
    QTRY_COMPARE_WITH_TIMEOUT(p.window.lastNotice(), loc::t("book_added_to_library"), 5000);
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/credit/1")), 1);
    QVERIFY(stateIds(store(), "bought").contains(QStringLiteral("4002")));
    QCOMPARE(localCart(), QStringList());
  }

  // Until the reload that tells the outcome has answered, the dialog offers
  // no payment.
  void noSecondOfferBeforeTheReloadAnswers() {
    QObject scope;
    store().drop("GET", QStringLiteral("/v1/cart/credit/1"));
    connect(&store(), &LocalStore::requestReceived, &scope, [this](const StoreRequest &r) {
      if (r.path == QLatin1String("/v1/cart/credit/1")) store().hold("GET", QStringLiteral("/v1/cart"), 1);
    });
    CartPage p;
    QVERIFY(p.loaded());
    p.page->invoice()->payButton()->click();
    p.dialogButton("pay_from_credit")->click();
    QVERIFY(QTest::qWaitFor([&] { return store().heldCount() == 1; }, 10000));
    QVERIFY(p.dialogOpen());
    for (const char *name : {"pay_from_credit", "pay_from_bank"}) QVERIFY(!p.dialogButton(name)->isEnabled());
    // ... and does not look as if it did: the bank's button is drawn faded.
    auto fill = [&p] {
      QWidget *bank = p.dialogButton("pay_from_bank");
      return bank->grab().toImage().pixelColor(12, bank->height() / 2);
    };
    const QColor waiting = fill();
    p.dialogButton("pay_from_credit")->click();
    QVERIFY(p.page->busy());
    store().releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    QTRY_COMPARE(p.window.lastNotice(), loc::t("payment_not_done"));
    QVERIFY(p.dialogButton("pay_from_credit")->isEnabled());
    QVERIFY2(waiting.lightness() > fill().lightness() + 40,
             qPrintable(waiting.name() + QStringLiteral(" / ") + fill().name()));
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/credit/1")), 1);
  }

  // The cart operation of the document page and the cart rows: the server
  // cart, read again, tells whether the change was made.
  void cartChange_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("cart");  // the store's cart afterwards
    QTest::newRow("add") << true << "after" << true << "book_added_to_cart" << QStringList{"4004", "4002"};
    QTest::newRow("add, dropped unread") << true << "before" << false << "an_error_occurred" << QStringList{"4002"};
    QTest::newRow("add, the cart cannot be read again") << true << "reload fails" << false << "cart_outcome_unknown"
                                                        << QStringList{"4004", "4002"};
    QTest::newRow("remove") << false << "after" << true << "book_removed_from_cart" << QStringList();
    // An answer that cannot be read came from a store that did not act: the
    // cart read again says so, never "removed".
    QTest::newRow("remove, answer unreadable") << false << "unreadable" << false << "an_error_occurred" << QStringList{"4002"};
    QTest::newRow("add, answer unreadable") << true << "unreadable" << false << "an_error_occurred" << QStringList{"4002"};
    // A 500 may come after the change was made: the cart read again tells.
    QTest::newRow("add, 500 after adding") << true << "500 after" << true << "book_added_to_cart" << QStringList{"4004", "4002"};
    QTest::newRow("remove, 500 after removing") << false << "500 after" << true << "book_removed_from_cart" << QStringList();
    QTest::newRow("add, 500 without adding") << true << "500" << false << "an_error_occurred" << QStringList{"4002"};
  }
  void cartChange() {
    QFETCH(bool, add);
    QFETCH(QString, fault);
    QFETCH(bool, success);
    QFETCH(QString, notice);
    QFETCH(QStringList, cart);
    setLocalCart({"4002"});
    QObject scope;
    script(store(), &scope, faultOf(fault), "POST", QStringLiteral("/v1/cart"), QStringLiteral("/v1/cart"));
    auto *operation = AppScope::instance().get<AddToCartCubit>();
    commercetest::Window window;
    if (add) QCoro::waitFor(operation->addToCart(QStringLiteral("4004"), window.window.get()));
    else QCoro::waitFor(operation->deleteFromCart(QStringLiteral("4002"), window.window.get()));
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart")), 1);
    QCOMPARE(serverCart(store()), cart);
    QCOMPARE(std::holds_alternative<AddToCartSuccessState>(operation->state()), success);
    QTRY_COMPARE(window.lastNotice(), loc::t(notice.toLatin1().constData()));
    // The local copy follows the server cart whenever that could be read.
    if (fault != QLatin1String("reload fails")) QCOMPARE(localCart(), cart);
  }

  // The gift-card panel: a redeemed card raises the credit, so the credit
  // read before and after tells.
  void giftCardRedemption_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("action");   // the panel's action area
    QTest::addColumn<QString>("result");   // translation key of its box
    QTest::addColumn<qint64>("credit");
    QTest::newRow("redeemed") << "after" << "sent" << "code_submitted" << qint64(125000 + 150000);
    QTest::newRow("dropped unread") << "before" << "error" << "gift_card_not_redeemed" << qint64(125000);
    QTest::newRow("answer unreadable") << "unreadable" << "error" << "gift_card_not_redeemed" << qint64(125000);
    QTest::newRow("credit unreadable afterwards") << "reload fails" << "error" << "gift_card_outcome_unknown"
                                                  << qint64(125000 + 150000);
    // The service redeemed the card and then failed.
    QTest::newRow("500 after redeeming") << "500 after acting" << "sent" << "code_submitted" << qint64(125000 + 150000);
  }
  void giftCardRedemption() {
    QFETCH(QString, fault);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QFETCH(qint64, credit);
    QObject scope;
    if (fault == QLatin1String("500 after acting")) {
      store().failWith("POST", QStringLiteral("/v1/gifts/code"), 500, R"({"message":"internal error"})");
      connect(&store(), &LocalStore::requestReceived, &scope, [this](const StoreRequest &r) {
        if (r.method == "POST" && LocalStore::matches(QStringLiteral("/v1/gifts/code"), r.segments))
          setCredit(commercetest::credit(store()) + 150000);
      });
    } else {
      script(store(), &scope, faultOf(fault), "POST", QStringLiteral("/v1/gifts/code"), QStringLiteral("/v1/auth/check"));
    }
    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    panel->codeField()->setText(QStringLiteral("b987654321"));
    const commercetest::GiftOutcome outcome = commercetest::giftOutcome(panel, [panel] { panel->submit(); });
    QCOMPARE(outcome.state, action);
    QCOMPARE(outcome.text, loc::t(result.toLatin1().constData()));
    QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/code")), 1);
    QCOMPARE(commercetest::credit(store()), credit);
  }

  void discountCode_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("applied");  // the discount the store holds
    QTest::newRow("answer lost") << "after" << qint64(20000);
    QTest::newRow("answer unreadable") << "unreadable" << qint64(0);
    QTest::newRow("500 after applying") << "500 after" << qint64(20000);
  }
  // A discount code's lost or unreadable answer: nothing on the service
  // tells the amount, so the page says so, keeps the code and the invoice as
  // they were.
  void discountCode() {
    QFETCH(QString, fault);
    QFETCH(qint64, applied);
    store().setState(QStringLiteral("cart"), ids({"4002", "4004"}));
    QObject scope;
    script(store(), &scope, faultOf(fault), "POST", QStringLiteral("/v1/gifts/discount"));
    CartPage p;
    QVERIFY(p.loaded());
    p.find<QLineEdit>("codeField")->setText(QStringLiteral("BAHAR20"));
    p.find<QAbstractButton>("codeConfirm")->click();
    QTRY_COMPARE_WITH_TIMEOUT(p.window.lastNotice(), loc::t("discount_outcome_unknown"), 10000);
    QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/discount")), 1);
    QCOMPARE(store().state(QStringLiteral("discount")).toInteger(), applied);
    QVERIFY(p.loaded());
    QCOMPARE(p.page->discountAmount, qint64(0));
    QCOMPARE(p.amount("payableAmount"), QStringLiteral("75,000 "));
    QCOMPARE(p.find<QLineEdit>("codeField")->text(), QStringLiteral("BAHAR20"));
  }

  // The credit top-up dialog is gone by then; its window says nothing was paid.
  void creditTopUp() {
    store().dropAfterActing("GET", QStringLiteral("/v1/credit/:id/payment/1"));
    Browser browser(false);
    commercetest::Window window;
    const QJsonObject user = store().fixture(QStringLiteral("user")).toObject();
    CreditIncreaseModal *modal = CreditIncreaseModal::show(window.window.get(), user);
    QPointer<CreditIncreaseModal> guard(modal);
    QVERIFY(QTest::qWaitFor([&] { return modal->findChild<QAbstractButton *>(QStringLiteral("package_1")); }, 10000));
    modal->findChild<QAbstractButton *>(QStringLiteral("package_1"))->click();
    modal->findChild<QAbstractButton *>(QStringLiteral("creditPay"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.lastNotice(), loc::t("payment_not_done"), 10000);
    QVERIFY(guard.isNull());
    QCOMPARE(store().count("GET", QStringLiteral("/v1/credit/:id/payment/1")), 1);
    QVERIFY(browser.opened.isEmpty());
  }
};

LORVENDA_TEST(TestUnclearOutcomes)
#include "test_unclear_outcomes.moc"
