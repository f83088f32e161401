// The cart page from the keyboard alone: Tab goes on from the payment
// button to the three sections (charging the wallet, the discount code, the
// gift form), each opens and closes by Enter or Space as by a tap, and its
// fields and button come next in order; a code is sent once by the keys.
#include "commerce/commerce_fixture.h"
#include "common/focus_marks.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/json.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cart_widgets.h"
#include "widgets/accordion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {
using Page = commercetest::CartPage;

using focusmarks::focusName;
using focusmarks::ringShown;
}  // namespace

class TestCartKeys final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  LocalStore &store() { return frame_.store(); }

  // The page loaded in an active window, the keyboard on the payment button.
  static bool ready(Page &p) {
    if (!p.loaded()) return false;
    p.window.window->activateWindow();
    if (!QTest::qWaitForWindowActive(p.window.window.get())) return false;
    QAbstractButton *pay = p.page->invoice()->payButton();
    pay->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([&] { return pay->hasFocus(); });
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  void init() { frame_.fresh({"4002", "4004"}); }
  void cleanupTestCase() { frame_.finish(); }

  // Tab from the payment button reaches the first header at once and the
  // others after it, each with its ring; the key opens the section, Tab
  // then walks its controls in order and goes on to what follows it, and
  // the same key on the header closes it again.
  void sectionsByKeyboard_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("inside");  // "package": the first credit package
    QTest::addColumn<QString>("after");       // empty: out of the sections
    const QStringList wallet{"package", "walletPay"};
    const QStringList code{"codeField", "codeConfirm"};
    const QStringList gift{"contact_email", "emailField", "nameField", "messageField", "giftButton"};
    QTest::newRow("wallet, Enter") << 0 << int(Qt::Key_Return) << wallet << "discountHeader";
    QTest::newRow("wallet, Space") << 0 << int(Qt::Key_Space) << wallet << "discountHeader";
    QTest::newRow("discount code, Enter") << 1 << int(Qt::Key_Return) << code << "giftHeader";
    QTest::newRow("discount code, Space") << 1 << int(Qt::Key_Space) << code << "giftHeader";
    QTest::newRow("gift, Enter") << 2 << int(Qt::Key_Return) << gift << "";
    QTest::newRow("gift, Space") << 2 << int(Qt::Key_Space) << gift << "";
  }
  void sectionsByKeyboard() {
    QFETCH(int, section);
    QFETCH(int, key);
    QFETCH(QStringList, inside);
    QFETCH(QString, after);
    Page p;
    QVERIFY(ready(p));
    auto *sections = p.find<Accordion>("cartSections");
    QVERIFY(sections);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("walletHeader"));
    QWidget *header = sections->header(section);
    QVERIFY(typing::tabUntil([&] { return header->hasFocus(); }, header, 3));
    QVERIFY(ringShown(header));

    QTest::keyClick(header, Qt::Key(key));
    QCOMPARE(sections->openIndex(), section);
    QVERIFY(sections->content(section)->isVisible());
    const QString package = QStringLiteral("package_") +
                            json::text(store().state(QStringLiteral("credits")).toArray().first().toObject(), QStringLiteral("id"));
    for (QString name : inside) {
      if (name == QLatin1String("package")) name = package;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(focusName(), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (after.isEmpty()) QVERIFY2(!sections->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
    else QCOMPARE(focusName(), after);

    header->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(header, Qt::Key(key));
    QCOMPARE(sections->openIndex(), -1);
    QVERIFY(!sections->content(section)->isVisible());
  }

  // A code typed and sent by the keys alone: one request, however long the
  // key is held, and the sum takes the discount.
  void discountCodeByKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void discountCodeByKeyboard() {
    QFETCH(int, key);
    Page p;
    QVERIFY(ready(p));
    QVERIFY(typing::tabUntil([] { return focusName() == QLatin1String("discountHeader"); }, p.page, 3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("codeField"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("BAHAR20"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("codeConfirm"));
    QWidget *confirm = QApplication::focusWidget();
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QTest::keyPress(confirm, Qt::Key(key));
    for (int i = 0; i < 3; ++i) {
      QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, text, true);
      QApplication::sendEvent(QApplication::focusWidget(), &again);
    }
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE(p.page->payable, qint64(55000));
    commercetest::settle(store());
    QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/discount")), 1);
  }

  // The payment button takes Enter as it takes Space: the payment-method
  // dialog opens.
  void payByEnter() {
    Page p;
    QVERIFY(ready(p));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(p.dialogOpen());
    QVERIFY(p.dialogButton("pay_from_bank"));
  }

  // Tab goes round the page, and every stop looks clearly different while
  // it has the keyboard.
  void everyStopShowsItsMark_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 420;
  }
  void everyStopShowsItsMark() {
    QFETCH(int, width);
    Page p(width);
    QVERIFY(p.loaded());
    const std::unique_ptr<QLineEdit> field = typing::focusedField(p.window.window.get());
    QVERIFY(field);
    p.find<Accordion>("cartSections")->setOpenIndex(2);
    const QList<focusmarks::Stop> stops = focusmarks::walk(field.get(), p.page);
    const QStringList names = focusmarks::names(stops);
    const QStringList unmarked = focusmarks::unmarked(stops);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral(", "))));
    for (const char *control : {"walletHeader", "discountHeader", "giftHeader", "giftButton", "removeFromCart"})
      QVERIFY2(names.contains(QLatin1String(control)), control);
  }
};

LORVENDA_TEST(TestCartKeys)
#include "test_cart_keys.moc"
