// A new reader's road through the local store: a document added from its
// page's cart operation is paid at the fake bank page, or from credit, and
// shows in the library as bought; a discount code lowers the invoice; a gift
// card raises the credit.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/app_scope.h"
#include "core/localization.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/gift_card/gift_card_screen.h"
#include "services/account_watch.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QApplicationStateChangeEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using commercetest::Browser;
using commercetest::credit;
using commercetest::giftOutcome;
using commercetest::stateIds;
using commercetest::CartPage;

class TestPurchaseFlow final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  LocalStore &store() { return frame_.store(); }

  void addToCart(const QString &id) {
    auto *operation = AppScope::instance().get<AddToCartCubit>();
    commercetest::Window window;
    QCoro::waitFor(operation->addToCart(id, window.window.get()));
    QVERIFY(std::holds_alternative<AddToCartSuccessState>(operation->state()));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  void init() { frame_.fresh(); }
  void cleanupTestCase() { frame_.finish(); }

  void paidAtTheBank() {
    addToCart(QStringLiteral("4004"));
    Browser browser;  // opens the page as a browser would
    {
      CartPage p;
      QVERIFY(p.loaded());
      QCOMPARE(p.page->payable, qint64(30000));
      p.page->invoice()->payButton()->click();
      p.dialogButton("pay_from_bank")->click();
      QVERIFY(QTest::qWaitFor([&] { return browser.visited == 1; }, 10000));
      // Back in the application, the page shows the cart the service now
      // holds: the document paid at the bank is gone from it.
      QVERIFY(AccountWatch::instance().paymentPending());
      QCOMPARE(p.page->items.size(), 1);
      QApplicationStateChangeEvent back(Qt::ApplicationActive);
      QCoreApplication::sendEvent(qApp, &back);
      QVERIFY(!AccountWatch::instance().paymentPending());
      QVERIFY(QTest::qWaitFor([&] { return p.state() == QLatin1String("success") && p.page->items.isEmpty(); }, 10000));
    }
    QVERIFY(stateIds(store(), "bought").contains(QStringLiteral("4004")));
    QCOMPARE(stateIds(store(), "cart"), QStringList());
    QCOMPARE(credit(store()), qint64(125000));
    // Opening the same page again pays nothing twice.
    browser.open(browser.opened.first());
    QVERIFY(QTest::qWaitFor([&] { return browser.visited == 2; }, 10000));
    QCOMPARE(stateIds(store(), "bought").count(QStringLiteral("4004")), 1);

    // The next load of the cart shows the outcome.
    CartPage again;
    QVERIFY(again.loaded());
    QCOMPARE(again.page->items.size(), 0);
    const QJsonArray library = again.page->user().value(QStringLiteral("library")).toObject().value(QStringLiteral("data")).toArray();
    bool listed = false;
    for (const QJsonValue &doc : library) listed = listed || doc.toObject().value(QStringLiteral("id")).toString() == QLatin1String("4004");
    QVERIFY(listed);
  }

  void paidFromCredit() {
    addToCart(QStringLiteral("4002"));
    CartPage p;
    QVERIFY(p.loaded());
    p.page->invoice()->payButton()->click();
    p.dialogButton("pay_from_credit")->click();
    QVERIFY(QTest::qWaitFor([&] { return p.window.noticeText() == loc::t("book_added_to_library"); }, 10000));
    QVERIFY(stateIds(store(), "bought").contains(QStringLiteral("4002")));
    QCOMPARE(stateIds(store(), "cart"), QStringList());
    QCOMPARE(credit(store()), qint64(125000 - 45000));
    QCOMPARE(commercetest::localCart(), QStringList());
  }

  void discountLowersTheInvoice() {
    addToCart(QStringLiteral("4002"));
    addToCart(QStringLiteral("4004"));
    CartPage p;
    QVERIFY(p.loaded());
    auto *payable = p.page->invoice()->findChild<QLabel *>(QStringLiteral("payableAmount"));
    QCOMPARE(payable->text(), QStringLiteral("75,000 "));
    p.page->findChild<QLineEdit *>(QStringLiteral("codeField"))->setText(QStringLiteral("BAHAR20"));
    const int cartRequests = store().count("GET", QStringLiteral("/v1/cart"));
    p.page->findChild<QAbstractButton *>(QStringLiteral("codeConfirm"))->click();
    QVERIFY(QTest::qWaitFor([&] { return p.window.noticeText() == loc::t("gift_cart_confirmed"); }, 30000));
    QVERIFY(p.reloaded(store(), cartRequests));
    payable = p.page->invoice()->findChild<QLabel *>(QStringLiteral("payableAmount"));
    QCOMPARE(payable->text(), QStringLiteral("55,000 "));
    // The store charges the lowered amount at the bank.
    Browser browser;
    p.page->invoice()->payButton()->click();
    p.dialogButton("pay_from_bank")->click();
    QVERIFY(QTest::qWaitFor([&] { return browser.visited == 1; }, 10000));
    const QJsonObject payments = store().state(QStringLiteral("payments")).toObject();
    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments.begin()->toObject().value(QStringLiteral("amount")).toInteger(), qint64(55000));
  }

  void giftCardRaisesTheCredit() {
    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    // A redeemed card asks the shell to show the account anew; a refused one does not.
    QSignalSpy refreshes(&AccountWatch::instance(), &AccountWatch::refreshWanted);
    panel->codeField()->setText(QStringLiteral("b987654321"));
    QCOMPARE(giftOutcome(panel, [panel] { panel->submit(); }).state, QStringLiteral("sent"));
    QCOMPARE(credit(store()), qint64(125000 + 150000));
    QCOMPARE(refreshes.size(), 1);
    // The same card twice is refused.
    QVERIFY(QTest::qWaitFor([&] { return panel->actionState() == QLatin1String("button"); }, 20000));
    QCOMPARE(giftOutcome(panel, [panel] { panel->submit(); }).state, QStringLiteral("error"));
    QCOMPARE(credit(store()), qint64(125000 + 150000));
    QCOMPARE(refreshes.size(), 1);
  }
};

LORVENDA_TEST(TestPurchaseFlow)
#include "test_purchase_flow.moc"
