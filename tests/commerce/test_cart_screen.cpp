// The cart page: its invoice, the discount code, the gift form, the
// payment-method dialog and payment from credit, with one request per tap.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/cart_widgets.h"
#include "screens/cart/payment_method_dialog.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/accordion.h"
#include "widgets/fitted_label.h"

#include <QRegularExpression>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

using commercetest::Browser;
using commercetest::localCart;

namespace {
// The store's "cart" and "bought" states are bare arrays of id strings; this builds one from a
// list.
QJsonArray ids(const QStringList &list) { return QJsonArray::fromStringList(list); }

using Page = commercetest::CartPage;
}  // namespace

// All slots share one PaymentStore frame. init refreshes it with a cart of 4002 and 4004 before
// every slot. The invoice rows show 4002 at 45,000 and 4004 at 30,000, which is why a fresh page's
// payable is 75000.
class TestCartScreen final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  // The frame's local store, which the slots script, count and set state on.
  LocalStore &store() { return frame_.store(); }

  // Reads the stored user object, changes only its "credit" and writes it back, so every other
  // user field stays as the frame set it.
  void setCredit(qint64 credit) {
    QJsonObject user = store().state(QStringLiteral("user")).toObject();
    user.insert(QStringLiteral("credit"), credit);
    store().setState(QStringLiteral("user"), user);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  void init() { frame_.fresh({"4002", "4004"}); }
  void cleanupTestCase() { frame_.finish(); }

  // A row's amounts read in the interface's direction although the unit
  // the service sends is Persian: a plain label takes its direction from
  // its text, and in a left-to-right interface the unit would come first.
  void rowAmountsReadInTheInterfaceDirection_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("left to right") << "en_US";
    QTest::newRow("right to left") << "fa_IR";
  }
  void rowAmountsReadInTheInterfaceDirection() {
    QFETCH(QString, locale);
    // A single-document cart, so the rows checked are this document's price and struck price.
    store().setState(QStringLiteral("cart"), QJsonArray{QStringLiteral("4002")});
    // The locale object lives until the slot returns, so the page below is built under it.
    const testenv::InLocale inLocale(locale);
    Page p;
    QVERIFY(p.loaded());
    const bool rtl = locale == QLatin1String("fa_IR");
    int amounts = 0;
    for (const char *name : {"price", "struckPrice"})
      for (QLabel *l : p.page->findChildren<QLabel *>(QLatin1String(name))) {
        // A struck price with nothing to strike is empty and has no direction to check.
        if (l->text().isEmpty()) continue;
        ++amounts;
        // Requires an Arabic-script character in the amount. This confirms the unit is present
        // before its direction is checked.
        QVERIFY2(l->text().contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))), qPrintable(l->text()));  // the unit
        // The label's text as a whole must read in the interface's direction, even though it
        // contains a right-to-left unit.
        QCOMPARE(l->text().isRightToLeft(), rtl);
      }
    // At least one amount must have been checked, so the loop cannot pass with nothing to look at.
    QVERIFY(amounts >= 1);
  }

  // ---------------------------------------------------------------- rules

  void payableSum_data() {
    // The payable is the sum of "digital_price" minus the discount, never below 0. For example,
    // 45000 + 30000 − 20000 = 55000, and 45000 − 500000 gives 0. Integer texts count as numbers,
    // so "45000" and "5" give 45005. A missing, fractional, word or negative price makes the sum
    // unknown. Two prices of 3,000,000,000 give 6,000,000,000, beyond the range of 32 bits.
    QTest::addColumn<QString>("prices");   // JSON list of "digital_price" values
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("payable");  // -1: unknown, the cart cannot be paid
    QTest::newRow("plain sum") << "[45000, 30000]" << qint64(0) << qint64(75000);
    QTest::newRow("discount taken off") << "[45000, 30000]" << qint64(20000) << qint64(55000);
    QTest::newRow("discount larger than the sum") << "[45000]" << qint64(500000) << qint64(0);
    QTest::newRow("prices as texts") << R"(["45000", "5"])" << qint64(0) << qint64(45005);
    QTest::newRow("a missing price") << R"([null, 10])" << qint64(0) << qint64(-1);
    QTest::newRow("a fraction") << R"([1.5, 10])" << qint64(0) << qint64(-1);
    QTest::newRow("a word") << R"(["abc", 10])" << qint64(0) << qint64(-1);
    QTest::newRow("a negative price is no free cart") << R"([-1500000, 27000])" << qint64(0) << qint64(-1);
    QTest::newRow("beyond 32 bits") << "[3000000000, 3000000000]" << qint64(0) << qint64(6000000000);
    QTest::newRow("empty cart") << "[]" << qint64(0) << qint64(0);
  }
  void payableSum() {
    QFETCH(QString, prices);
    QFETCH(qint64, discount);
    QFETCH(qint64, payable);
    QJsonArray items;
    for (const QJsonValue &p : json::parse(prices.toUtf8())->toArray()) {
      QJsonObject doc{{QStringLiteral("id"), QStringLiteral("1")}};
      // A null entry becomes a document with no "digital_price" key at all. This is how the
      // "missing price" row is built.
      if (!p.isNull()) doc.insert(QStringLiteral("digital_price"), p);
      items.append(doc);
    }
    // value_or(-1) maps an unknown payable to the table's -1.
    QCOMPARE(cartpage::payableOf(items, discount).value_or(-1), payable);
  }

  void rowPrices_data() {
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("struck");
    // An amount is shown with thousands separators followed by the unit. A price of 0 shows the
    // localized free text. A cover price of 0 or -1 strikes nothing, and a negative price shows no
    // price at all.
    QTest::newRow("price and cover price") << R"({"digital_price":45000,"cover_price":60000,"unit":"T"})" << "45,000 T" << "60,000 T";
    QTest::newRow("free") << R"({"digital_price":0,"cover_price":0,"unit":"T"})" << "Free" << "";
    QTest::newRow("cover price 0 strikes nothing") << R"({"digital_price":25000,"cover_price":0,"unit":"T"})" << "25,000 T" << "";
    QTest::newRow("negative price shows none") << R"({"digital_price":-1500000,"cover_price":0,"unit":"T"})" << "" << "";
    QTest::newRow("no cover price") << R"({"digital_price":25000,"cover_price":-1,"unit":"T"})" << "25,000 T" << "";
  }
  void rowPrices() {
    QFETCH(QString, doc);
    QFETCH(QString, price);
    QFETCH(QString, struck);
    const cartpage::PriceTexts t = cartpage::priceTexts(json::parse(doc.toUtf8())->toObject());
    // "Free" in the table stands for the localized "free" text, not a literal string.
    QCOMPARE(t.price, price == QLatin1String("Free") ? loc::t("free") : price);
    QCOMPARE(t.struck, struck);
  }

  void giftValidators_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("e-mail empty") << "email" << "" << "ایمیل را وارد کنید";
    // Each field has one message for empty input and another for invalid input. An empty string
    // means the input is accepted. An e-mail with a further "@" after a dotted part is accepted,
    // while one lacking a dot or a name before "@" is not. A phone number passes with 10 or 11
    // digits and fails with 9.
    QTest::newRow("e-mail plain") << "email" << "a@b.c" << "";
    QTest::newRow("e-mail without a dot") << "email" << "a@b" << "ایمیل وارد شده نامعتبر است";
    QTest::newRow("e-mail without a name") << "email" << "@b.c" << "ایمیل وارد شده نامعتبر است";
    QTest::newRow("e-mail, a second @ further on") << "email" << "a@b.c@d" << "";
    QTest::newRow("phone empty") << "phone" << "" << "شماره تلفن را وارد کنید";
    QTest::newRow("phone 9 digits") << "phone" << "091211122" << "شماره تلفن وارد شده نامعتبر است";
    QTest::newRow("phone 10 digits") << "phone" << "9121112233" << "";
    QTest::newRow("phone 11 digits") << "phone" << "09121112233" << "";
    QTest::newRow("name empty") << "name" << "" << "نام را وارد کنید";
    QTest::newRow("message empty") << "message" << "" << "پیام را وارد کنید";
  }
  void giftValidators() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Any field other than email, phone or name falls through to the message check.
    const QString got = field == "email" ? cartpage::emailError(text)
                        : field == "phone" ? cartpage::phoneError(text)
                        : field == "name"  ? cartpage::nameError(text)
                                           : cartpage::messageError(text);
    QCOMPARE(got, message);
  }

  // ---------------------------------------------------------------- page

  void invoiceShowsTheCart_data() {
    QTest::addColumn<QStringList>("cart");
    QTest::addColumn<QStringList>("owned");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("button");
    // "owned" fills the store's "bought" state. An owned document gets no row and is left out of
    // both amounts, so {4002,4004} with 4004 owned shows 45,000. The free cart's button carries
    // the faq_title_4 text instead of pay, and an empty cart shows no button.
    QTest::newRow("two documents") << QStringList{"4002", "4004"} << QStringList{"101"} << 2 << "75,000 " << "pay";
    QTest::newRow("an owned one is neither shown nor counted") << QStringList{"4002", "4004"} << QStringList{"4004"} << 1
                                                               << "45,000 " << "pay";
    QTest::newRow("free cart") << QStringList{"4003"} << QStringList{"101"} << 1 << "0 " << "faq_title_4";
    QTest::newRow("empty cart: no checkout") << QStringList{} << QStringList{"101"} << 0 << "0 " << "";
  }
  void invoiceShowsTheCart() {
    QFETCH(QStringList, cart);
    QFETCH(QStringList, owned);
    QFETCH(int, rows);
    QFETCH(QString, amount);
    QFETCH(QString, button);
    store().setState(QStringLiteral("cart"), ids(cart));
    store().setState(QStringLiteral("bought"), ids(owned));
    // Each case is checked on a wide page and a narrow page, with a new page for each width.
    for (int width : {1280, 420}) {
      Page p(width);
      QVERIFY(p.loaded());
      QCOMPARE(p.page->findChildren<cartpage::CartItemRow *>().size(), rows);
      QCOMPARE(p.amount("totalAmount"), amount);
      QCOMPARE(p.amount("payableAmount"), amount);
      QCOMPARE(p.page->invoice()->payButton()->isVisibleTo(p.page->invoice()), !button.isEmpty());
      // The table holds a text key, and the button must show that key's localized text.
      if (!button.isEmpty()) QCOMPARE(p.page->invoice()->payButton()->text(), loc::t(button.toLatin1().constData()));
    }
  }

  void discountCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");       // 0: the store's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("payable");
    QTest::addColumn<QString>("notice");   // key; empty: none
    // The code is sent only with more than three characters, so "BAH" sends nothing. An accepted
    // code takes 20,000 off: 75,000 becomes 55,000. Persian digits in a code are accepted as the
    // same code. A discount larger than the sum shows 0. A 200 reply without an amount still
    // confirms but changes nothing, while a fractional amount or an amount given as a word is an
    // error.
    QTest::newRow("3 characters: not sent") << "BAH" << 0 << QByteArray() << false << "75,000 " << "";
    QTest::newRow("accepted code") << "BAHAR20" << 0 << QByteArray() << true << "55,000 " << "gift_cart_confirmed";
    QTest::newRow("accepted code, Persian digits") << "BAHAR۲۰" << 0 << QByteArray() << true << "55,000 " << "gift_cart_confirmed";
    QTest::newRow("larger than the sum") << "NOROOZ" << 0 << QByteArray() << true << "0 " << "gift_cart_confirmed";
    QTest::newRow("refused code") << "WRONG1" << 0 << QByteArray() << true << "75,000 " << "something_wrong_gift_cart_confirmed";
    QTest::newRow("200 without an amount") << "ABCD" << 200 << QByteArray(R"({"data":{}})") << true << "75,000 " << "gift_cart_confirmed";
    QTest::newRow("fractional amount") << "ABCD" << 200 << QByteArray(R"({"discount_amount":10.5})") << true << "75,000 "
                                       << "something_wrong_gift_cart_confirmed";
    QTest::newRow("amount as a word") << "ABCD" << 201 << QByteArray(R"({"discount_amount":"ten"})") << true << "75,000 "
                                      << "something_wrong_gift_cart_confirmed";
  }
  void discountCode() {
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, sent);
    QFETCH(QString, payable);
    QFETCH(QString, notice);
    // Status 0 leaves the store's own discount answer in place.
    if (status) store().failWith("POST", QStringLiteral("/v1/gifts/discount"), status, body);
    Page p;
    QVERIFY(p.loaded());
    auto *field = p.find<QLineEdit>("codeField");
    QVERIFY(field);
    field->setText(code);
    // Counts cart GETs before the tap, so reloaded can look for a fresh one after it.
    const int cartRequests = store().count("GET", QStringLiteral("/v1/cart"));
    p.find<QAbstractButton>("codeConfirm")->click();
    if (sent) {
      QVERIFY(QTest::qWaitFor([&] { return !p.window.noticeText().isEmpty(); }, 30000));
      QCOMPARE(p.window.lastNotice(), loc::t(notice.toLatin1().constData()));
      // A confirmed code reloads the cart; a refused one leaves the page as it is.
      if (notice == QLatin1String("gift_cart_confirmed")) QVERIFY(p.reloaded(store(), cartRequests));
    } else {
      // For a code that must not be sent, a short wait gives a wrongly sent request time to show
      // up in the count below.
      QTest::qWait(200);
    }
    QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/discount")), sent ? 1 : 0);
    QCOMPARE(p.amount("payableAmount"), payable);
    // A confirmed code empties the field; a refused one keeps it.
    const bool confirmed = notice == QLatin1String("gift_cart_confirmed");
    QCOMPARE(p.find<QLineEdit>("codeField")->text(), confirmed ? QString() : code);
    // The loading flag must be cleared whatever the outcome, including when nothing was sent.
    QVERIFY(!p.page->isCodeLoading);
  }

  // Applying a code keeps the reader's place: the page hides the tapped
  // button and is built again, and neither sends the keyboard elsewhere in
  // the window (here a field standing for the header's search).
  void applyingACodeKeepsTheFocusInThePage_data() {
    QTest::addColumn<int>("status");  // 0: the store's own answer
    QTest::newRow("confirmed") << 0;
    QTest::newRow("refused") << 422;
  }
  void applyingACodeKeepsTheFocusInThePage() {
    QFETCH(int, status);
    // Status 0 keeps the store's own answer, which confirms the code. 422 refuses it.
    if (status) store().failWith("POST", QStringLiteral("/v1/gifts/discount"), status, QByteArray(R"({"message":"no"})"));
    Page p;
    auto *search = new QLineEdit(p.window.window.get());
    search->setObjectName(QStringLiteral("standInSearch"));
    p.window.window->layout()->addWidget(search);
    p.window.window->layout()->removeWidget(p.page);
    p.window.window->layout()->addWidget(p.page);
    QVERIFY(p.loaded());
    p.window.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.window.get()));
    // Section 1 is the discount code. The field exists only while its section is open and visible.
    p.find<Accordion>("cartSections")->setOpenIndex(1);
    auto *field = p.find<QLineEdit>("codeField");
    QVERIFY(QTest::qWaitFor([&] { return field->isVisible(); }));
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("BAHAR20"));
    // Counts cart GETs before the tap, so a confirmed code's reload can be detected.
    const int cartRequests = store().count("GET", QStringLiteral("/v1/cart"));
    auto *confirm = p.find<QAbstractButton>("codeConfirm");
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return !p.window.noticeText().isEmpty(); }, 30000));
    if (!status) QVERIFY(p.reloaded(store(), cartRequests));
    // A short wait lets focus changes queued by the rebuild take effect before focus is checked.
    QTest::qWait(50);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus && p.page->isAncestorOf(focus), qPrintable(focus ? focus->objectName() : QStringLiteral("none")));
    // Focus must be inside the page and, more precisely, back on the code field.
    QCOMPARE(focus->objectName(), QStringLiteral("codeField"));
  }

  // The discount lives only in the page: a new page starts without it.
  void discountIsForgottenWithThePage() {
    {
      Page p;
      QVERIFY(p.loaded());
      // Calls the submit handler directly and waits for it, with no button tap in between.
      QCoro::waitFor(p.page->onCodeSubmit(QStringLiteral("BAHAR20")));
      QCOMPARE(p.page->payable, qint64(55000));
    }
    Page again;
    QVERIFY(again.loaded());
    // A new page starts from the plain sum of 75,000; the discount did not carry over.
    QCOMPARE(again.page->payable, qint64(75000));
  }

  void dialogOffersCreditWhenItCovers_data() {
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("offered");
    // Credit is offered when it is at least the payable of 75,000. 75,000 and 90,000 qualify;
    // 74,999 does not.
    QTest::newRow("credit equal to the payable") << qint64(75000) << true;
    QTest::newRow("credit above") << qint64(90000) << true;
    QTest::newRow("credit below") << qint64(74999) << false;
  }
  void dialogOffersCreditWhenItCovers() {
    QFETCH(qint64, credit);
    QFETCH(bool, offered);
    setCredit(credit);
    Page p;
    QVERIFY(p.loaded());
    p.page->invoice()->payButton()->click();
    QVERIFY(p.page->dialog());
    QVERIFY(p.dialogButton("pay_from_bank"));
    // The bank option is always there. The credit option depends only on the credit, and
    // delete_gift is absent because no gift is set.
    QCOMPARE(p.dialogButton("pay_from_credit") != nullptr, offered);
    QVERIFY(!p.dialogButton("delete_gift"));
  }

  // Tab leaves the gift message for the button; it types nothing into it.
  void giftMessageTabMovesOn() {
    Page p;
    QVERIFY(p.loaded());
    auto *message = p.find<QPlainTextEdit>("messageField");
    QVERIFY(message);
    p.window.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.window.get()));
    // Section 2 is the gift form, which holds the message field.
    p.find<Accordion>("cartSections")->setOpenIndex(2);
    QVERIFY(QTest::qWaitFor([&] { return message->isVisible(); }));
    message->setFocus();
    QTRY_VERIFY(message->hasFocus());
    QTest::keyClicks(message, QStringLiteral("Hello"));
    QTest::keyClick(message, Qt::Key_Tab);
    // The text shows no tab character: the Tab key moved focus instead of typing.
    QCOMPARE(message->toPlainText(), QStringLiteral("Hello"));
    // The page's message value follows the field as the user types.
    QCOMPARE(p.page->messageController, QStringLiteral("Hello"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("giftButton"));
  }

  // The gift message starts its lines at the interface's start side, as the
  // one-line fields above it do.
  void giftMessageStartsAtTheStartSide_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("fa") << "fa_IR" << QStringLiteral("سلام مریم جان");
    QTest::newRow("en") << "en_US" << QStringLiteral("Hello Maryam");
  }
  void giftMessageStartsAtTheStartSide() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const testenv::InLocale inLocale(locale);
    Page p;
    QVERIFY(p.loaded());
    auto *message = p.find<QPlainTextEdit>("messageField");
    QVERIFY(message);
    p.find<Accordion>("cartSections")->setOpenIndex(2);
    QVERIFY(QTest::qWaitFor([&] { return message->isVisible(); }));
    message->setPlainText(text);
    // Waits for a real width, so the eighth and third fractions below leave room to tell the two
    // sides apart.
    QTRY_VERIFY(message->viewport()->width() > 200);
    // Where the ink of the line lies in the box.
    const QImage shot = message->viewport()->grab().toImage();
    // left starts at the full width and right at -1. A right edge of 0 or more therefore proves
    // that at least one dark pixel was found.
    int left = shot.width(), right = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qGray(shot.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    QVERIFY(right >= 0);
    const int w = shot.width();
    // For a viewport 400 wide, right-to-left needs the ink to end past 350 and start past 133.
    // Left-to-right needs it to start before 50 and end before 267.
    if (Localization::instance().isRtl()) QVERIFY2(right > w - w / 8 && left > w / 3, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(w)));
    else QVERIFY2(left < w / 8 && right < w - w / 3, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(w)));
  }

  // The gift form turns the gift on only when valid, and then opens the
  // dialog whatever the payable amount; "delete_gift" then "pay_from_bank"
  // is an own purchase.
  void giftFormAndDialog() {
    // browser.opened records every page the slot tries to open, so an own purchase is seen as
    // exactly one opened page.
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    // With the form empty the gift stays off, no dialog opens and the name field shows its error.
    p.find<QAbstractButton>("giftButton")->click();
    QVERIFY(!p.page->isGift);
    QVERIFY(!p.page->dialog());
    QVERIFY(!p.find<QLabel>("nameError")->text().isEmpty());

    p.find<QLineEdit>("emailField")->setText(QStringLiteral("friend@example.com"));
    p.find<QLineEdit>("nameField")->setText(QStringLiteral("Sara"));
    // The message is set through the page's value directly, not through the message field.
    p.page->messageController = QStringLiteral("Happy birthday");
    p.find<QAbstractButton>("giftButton")->click();
    QVERIFY(p.page->isGift);
    QVERIFY(p.page->dialog() && p.page->dialog()->isOpen());
    auto *giftLine = p.page->dialog()->panel()->findChild<QLabel *>(QStringLiteral("giftLine"));
    // The dialog's gift line ends with the recipient's name and e-mail, joined by " - ".
    QVERIFY(giftLine && giftLine->text().endsWith(QStringLiteral("Sara - friend@example.com")));

    p.dialogButton("delete_gift")->click();
    QVERIFY(!p.page->isGift);
    // A short wait lets the dialog rebuild without the delete_gift button before the button is
    // looked for again.
    QTest::qWait(50);
    QVERIFY(!p.dialogButton("delete_gift"));
    p.dialogButton("pay_from_bank")->click();
    QVERIFY(!p.page->dialog() || !p.page->dialog()->isOpen());
    QVERIFY(QTest::qWaitFor([&] { return browser.opened.size() == 1; }, 10000));
    // The purchase takes the own-purchase route, one GET to the bank payment, and no gift POST is
    // sent.
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/payment/1")), 1);
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart/payment/gift")), 0);
  }

  void phoneFieldTakesTenOrElevenDigits_data() {
    QTest::addColumn<QString>("typed");
    // Non-digits are dropped, Persian and Arabic-Indic digits become Latin digits, and input stops
    // at 11 digits. "09a12-111223344" holds 13 digits, and the field keeps the first 11:
    // 09121112233.
    QTest::newRow("Latin, with other keys") << QStringLiteral("09a12-111223344");
    QTest::newRow("Persian keyboard") << QStringLiteral("۰۹۱۲۱۱۱۲۲۳۳۴۴");
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠٩١٢١١١٢٢٣٣٤٤");
  }
  void phoneFieldTakesTenOrElevenDigits() {
    QFETCH(QString, typed);
    Page p;
    QVERIFY(p.loaded());
    auto *phone = p.find<QLineEdit>("phoneField");
    typing::typeText(phone, typed);
    QCOMPARE(phone->text(), QStringLiteral("09121112233"));
    QCOMPARE(p.page->phoneController, QStringLiteral("09121112233"));
  }

  // Nothing to pay: the button checks out for free, or sends the gift.
  void freeCart_data() {
    QTest::addColumn<bool>("gift");
    QTest::newRow("own") << false;
    QTest::newRow("as a gift") << true;
  }
  void freeCart() {
    QFETCH(bool, gift);
    // 4003 is a document with no price to pay, so the payable is 0.
    store().setState(QStringLiteral("cart"), ids({"4003"}));
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    QCOMPARE(p.page->payable, qint64(0));
    // Seeds the copy with 4003, so that emptying the copy after checkout can be seen.
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"4003","title":"a"}])"));
    if (gift) {
      p.page->emailController = QStringLiteral("friend@example.com");
      p.page->nameController = QStringLiteral("Sara");
      p.page->messageController = QStringLiteral("Hi");
      p.page->submitGiftForm();
      QVERIFY(p.page->isGift);
      // The gift form opens the dialog. Closing it makes the invoice button alone drive the
      // checkout.
      p.page->dialog()->close();
    }
    p.page->invoice()->payButton()->click();
    QVERIFY(!p.page->dialog() || !p.page->dialog()->isOpen());
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    // An own free checkout sends the bank-payment GET, and a free gift sends the gift POST
    // instead. Either way the server cart ends empty, and only an own checkout adds 4003 to
    // "bought".
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/payment/1")), gift ? 0 : 1);
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart/payment/gift")), gift ? 1 : 0);
    QCOMPARE(commercetest::serverCart(store()), QStringList());
    QCOMPARE(store().state(QStringLiteral("bought")).toArray().contains(QStringLiteral("4003")), !gift);
    // The service settled either at once: the page says so (a gift's books
    // are not the reader's) and empties the local copy.
    QCOMPARE(localCart(), QStringList());
    QCOMPARE(p.window.lastNotice(), loc::t(gift ? "gift_bought" : "book_added_to_library"));
    // A free checkout never opens a bank page.
    QVERIFY(browser.opened.isEmpty());
  }

  // A price that cannot be paid (negative, a word) is no price: the row shows
  // none, the invoice no amount, and the cart is not checked out, free or
  // not, until a reload brings sound prices.
  void unsoundPriceBlocksCheckout_data() {
    QTest::addColumn<QJsonValue>("price");
    QTest::newRow("negative") << QJsonValue(-1500000);
    QTest::newRow("a word") << QJsonValue(QStringLiteral("رایگان"));
  }
  void unsoundPriceBlocksCheckout() {
    QFETCH(QJsonValue, price);
    // A document of its own per row: the first source of an id wins.
    const QString id = price.isString() ? QStringLiteral("4091") : QStringLiteral("4090");
    // A copy of 4008's document with its id and price replaced, served to the page through an
    // extra document source.
    QJsonObject odd = store().document(QStringLiteral("4008"));
    odd.insert(QStringLiteral("id"), id);
    odd.insert(QStringLiteral("digital_price"), price);
    store().addDocumentSource([odd](const LocalStore &) { return QJsonArray{odd}; });
    // The cart holds the document with the unsound price next to the sound 4008.
    store().setState(QStringLiteral("cart"), ids({id, "4008"}));
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    QVERIFY(!p.page->pricesKnown);
    QCOMPARE(p.amount("payableAmount"), QStringLiteral("—"));
    // The button still reads pay, not the free-checkout text. An unknown sum is not treated as
    // zero.
    QCOMPARE(p.page->invoice()->payButton()->text(), loc::t("pay"));
    QStringList rowPrices;
    for (QLabel *l : p.page->findChildren<QLabel *>(QStringLiteral("price"))) rowPrices << l->text();
    QCOMPARE(rowPrices.size(), 2);
    // Two rows are shown, and the one with the unsound price has an empty price text.
    QVERIFY(rowPrices.contains(QString()));
    // Clears recorded requests, so the counts below cover only what the taps cause.
    store().clearRequests();
    p.page->invoice()->payButton()->click();
    // Tapping pay shows the unreadable-prices notice and opens no dialog.
    QCOMPARE(p.window.lastNotice(), loc::t("cart_prices_unreadable"));
    QVERIFY(!p.dialogOpen());
    // Nor through the gift form.
    p.page->emailController = QStringLiteral("friend@example.com");
    p.page->nameController = QStringLiteral("Sara");
    p.page->messageController = QStringLiteral("Hi");
    p.page->submitGiftForm();
    QVERIFY(!p.page->isGift);
    QVERIFY(!p.dialogOpen());
    // The page loads the cart again; nothing was asked to be paid.
    QVERIFY(QTest::qWaitFor([&] { return store().count("GET", QStringLiteral("/v1/cart")) >= 1; }, 10000));
    QVERIFY(p.loaded());
    commercetest::settle(store());
    QCOMPARE(store().count("GET", QStringLiteral("/v1/cart/payment/1")), 0);
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart/payment/gift")), 0);
    QVERIFY(browser.opened.isEmpty());
  }

  // A long title on the narrow page is cut with an ellipsis inside its row:
  // it widens neither its own row nor its neighbours, whose covers and
  // prices stay on screen; the whole title is the tool tip.
  void longTitleKeepsRowsOnScreen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("locale");
    QTest::newRow("phone, Persian") << 360 << "fa_IR";
    QTest::newRow("phone, English") << 360 << "en_US";
    QTest::newRow("wide phone, Persian") << 420 << "fa_IR";
    QTest::newRow("tablet, English") << 800 << "en_US";
  }
  void longTitleKeepsRowsOnScreen() {
    QFETCH(int, width);
    QFETCH(QString, locale);
    const testenv::InLocale inLocale(locale);
    QString longTitle;
    // Twelve repetitions of a mixed-script title, too long for any of the widths tested.
    for (int i = 0; i < 12; ++i) longTitle += QStringLiteral("کتابی با عنوانی بسیار بلند Long title ");
    longTitle = longTitle.trimmed();
    // A copy of 4002's document with a new id and the long title, served by an added document
    // source.
    QJsonObject odd = store().document(QStringLiteral("4002"));
    odd.insert(QStringLiteral("id"), QStringLiteral("4092"));
    odd.insert(QStringLiteral("title"), longTitle);
    store().addDocumentSource([odd](const LocalStore &) { return QJsonArray{odd}; });
    store().setState(QStringLiteral("cart"), ids({"4092", "4004"}));
    // The short title of the neighbouring document, used to check that its row is not elided.
    const QString shortTitle = store().document(QStringLiteral("4004")).value(QStringLiteral("title")).toString();
    QVERIFY(!shortTitle.isEmpty());

    Page p(width);
    QVERIFY(p.loaded());
    const QList<cartpage::CartItemRow *> rows = p.page->findChildren<cartpage::CartItemRow *>();
    QCOMPARE(rows.size(), 2);
    // Finds the scroll area around the rows. It tries the row's parent first, then walks up from
    // the row itself until one is found.
    auto *area = qobject_cast<QScrollArea *>(rows.first()->parentWidget());
    for (QWidget *w = rows.first(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea *>(w);
    QVERIFY(area);
    QVERIFY(QTest::qWaitForWindowExposed(p.window.window.get()));
    // Processes pending events so layouts have their final geometry before the rects are measured.
    QCoreApplication::processEvents();
    const QRect viewport = area->viewport()->rect();
    for (cartpage::CartItemRow *row : rows) {
      // The row's rect in the viewport's coordinates; it must fit inside the viewport
      // horizontally.
      const QRect inView(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
      QVERIFY2(inView.left() >= viewport.left() && inView.right() <= viewport.right(),
               qPrintable(QStringLiteral("row %1 spans %2..%3 of %4").arg(row->documentId()).arg(inView.left()).arg(inView.right()).arg(viewport.width())));
      // Maps a child's rect into its row's coordinates, so the containment and overlap checks
      // below compare like with like.
      auto inRow = [row](QWidget *w) { return QRect(w->mapTo(row, QPoint(0, 0)), w->size()); };
      // The row layout's first item is taken as the cover.
      QWidget *cover = row->layout()->itemAt(0)->widget();
      QVERIFY(cover && cover->isVisible() && cover->width() > 0);
      QVERIFY2(row->rect().contains(inRow(cover)), qPrintable(row->documentId()));
      auto *price = row->findChild<QLabel *>(QStringLiteral("price"));
      QVERIFY(price && price->isVisible() && !price->text().isEmpty());
      QVERIFY2(row->rect().contains(inRow(price)), qPrintable(row->documentId()));
      QVERIFY(!inRow(price).intersects(inRow(cover)));
      auto *title = row->findChild<FittedLabel *>(QStringLiteral("cartRowTitle"));
      QVERIFY(title);
      QVERIFY(row->rect().contains(inRow(title)));
      // The remove control's text stays off its border: the strips just
      // inside the border are bare.
      QWidget *remove = row->removeControl();
      QVERIFY(remove);
      const QImage box = remove->grab().toImage();
      // Checks the middle half of the remove control's height, at columns 3 and 4 in from each
      // side. Every pixel there must be nearly transparent (alpha below 40) or light (gray above
      // 200).
      for (int y = box.height() / 4; y < box.height() * 3 / 4; ++y)
        for (int x : {3, 4, box.width() - 5, box.width() - 4})
          QVERIFY2(box.pixelColor(x, y).alpha() < 40 || qGray(box.pixel(x, y)) > 200,
                   qPrintable(QStringLiteral("ink at %1,%2 of %3").arg(x).arg(y).arg(box.width())));
      if (row->documentId() == QLatin1String("4092")) {
        QCOMPARE(title->fullText(), longTitle);
        QVERIFY(title->isElided());
        QVERIFY(title->text().size() < longTitle.size());
        // The elided text ends in the ellipsis character and fits in the label's contents width.
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QCOMPARE(title->toolTip(), longTitle);
      } else {
        QVERIFY(!title->isElided());
        QCOMPARE(title->text(), shortTitle);
      }
    }
  }

  // A purchase the service settles in its reply, through the bank's button
  // too (a discount kept on the service from an earlier visit covers it):
  // the cart empties and the reader is told.
  void settledThroughTheBankButton() {
    // A discount of 100,000 is kept on the service, more than the 75,000 sum. The page does not
    // know it, so it still shows 75,000.
    store().setState(QStringLiteral("discount"), 100000);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"4002","title":"a"}])"));
    QCOMPARE(p.page->payable, qint64(75000));
    p.page->invoice()->payButton()->click();
    // The bank's route, yet the service settles in its reply, so no bank page is opened.
    p.dialogButton("pay_from_bank")->click();
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    QCOMPARE(p.window.lastNotice(), loc::t("book_added_to_library"));
    QCOMPARE(localCart(), QStringList());
    QCOMPARE(commercetest::serverCart(store()), QStringList());
    QVERIFY(browser.opened.isEmpty());
  }

  // A gift sent through the bank's button that the service pays from the
  // credit at once: the reader is told the gift was bought, not that books
  // came to their own library, which stays as it was.
  void giftSettledThroughTheBankButton() {
    // Credit of 200,000 is enough for the service to settle the gift at once.
    setCredit(200000);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"4002","title":"a"}])"));
    const QStringList ownedBefore = commercetest::stateIds(store(), "bought");
    p.page->emailController = QStringLiteral("friend@example.com");
    p.page->nameController = QStringLiteral("Sara");
    p.page->messageController = QStringLiteral("Hi");
    p.page->submitGiftForm();
    p.dialogButton("pay_from_bank")->click();
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    // QTRY because the notice may arrive after busy has already cleared.
    QTRY_COMPARE(p.window.lastNotice(), loc::t("gift_bought"));
    QVERIFY(!p.window.noticeIsError());
    QVERIFY(browser.opened.isEmpty());
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart/payment/gift")), 1);
    QCOMPARE(store().state(QStringLiteral("gifts")).toArray().size(), 1);
    // "bought" is the same before and after: a gift does not add to the reader's library.
    QCOMPARE(commercetest::stateIds(store(), "bought"), ownedBefore);
    QCOMPARE(localCart(), QStringList());
  }

  // A payment the service refuses, or whose bank page cannot be opened,
  // is told: the tap does not just go nowhere, and Pay can be tapped again.
  // A server error may have come after the service acted: the reload tells.
  void bankRefusalsAreTold_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("path");  // the route the store fails
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    // Two refused own purchases and one refused wallet charge. The second row's reply has status
    // false and a reference the page cannot open, which gives the generic error rather than
    // payment_not_done.
    QTest::newRow("own purchase, 500") << "pay_from_bank" << "/v1/cart/payment/1" << QByteArray("oops") << "payment_not_done";
    QTest::newRow("own purchase, a reference no page takes")
        << "pay_from_bank" << "/v1/cart/payment/1" << QByteArray(R"({"status":false,"data":{"refId":"a&b"}})")
        << "an_error_occurred";
    QTest::newRow("wallet charge, 500") << "walletPay" << "/v1/credit/:id/payment/1" << QByteArray("oops") << "payment_not_done";
  }
  void bankRefusalsAreTold() {
    QFETCH(QString, control);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    const bool charge = control == QLatin1String("walletPay");
    // The JSON body that begins with "status" is served with 200; the plain "oops" bodies come
    // with 500.
    store().failWith("GET", path, body.startsWith("{\"status\"") ? 200 : 500, body);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    if (charge) {
      // Picks the first credit package directly, so the wallet's pay button has something to
      // charge.
      p.page->selectedPackage = store().state(QStringLiteral("credits")).toArray().first().toObject();
      QAbstractButton *pay = p.find<QAbstractButton>("walletPay");
      QVERIFY(pay);
      pay->click();
    } else {
      p.page->invoice()->payButton()->click();
      p.dialogButton("pay_from_bank")->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(p.window.lastNotice(), loc::t(notice.toLatin1().constData()), 10000);
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    // Exactly one request was made, and no bank page was opened.
    QCOMPARE(store().count("GET", path), 1);
    QVERIFY(browser.opened.isEmpty());
    // A refusal reloads the page; once it has, the payment is offered again.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QLatin1String("success") && p.page->invoice(), 10000);
    QVERIFY(p.page->invoice()->payButton()->isEnabled());
  }

  // The cart was paid or emptied elsewhere while the page showed it: the
  // service's refusal is told in its words and the page shows the cart as
  // it now stands, so it offers no payment for books no longer in it.
  void refusalsReloadTheCart_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("path");
    QTest::newRow("at the bank") << "pay_from_bank" << "/v1/cart/payment/1";
    QTest::newRow("from credit") << "pay_from_credit" << "/v1/cart/credit/1";
  }
  void refusalsReloadTheCart() {
    QFETCH(QString, control);
    QFETCH(QString, path);
    // Credit of 500,000 covers the cart, so the credit option is offered.
    setCredit(500000);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    QCOMPARE(p.page->items.size(), 2);
    // The server cart is emptied after the page has loaded, while the page still shows two items.
    store().setState(QStringLiteral("cart"), QJsonArray());
    p.page->invoice()->payButton()->click();
    p.dialogButton(control.toLatin1().constData())->click();
    // The notice is the service's own message text, compared literally.
    QTRY_COMPARE_WITH_TIMEOUT(p.window.lastNotice(), QStringLiteral("سبد خرید خالی است."), 10000);
    QVERIFY(p.window.noticeIsError());
    QTRY_VERIFY_WITH_TIMEOUT(p.page->items.isEmpty(), 10000);
    QCOMPARE(store().count("GET", path), 1);
    QVERIFY(browser.opened.isEmpty());
    // Nothing is left to pay for, so no payment is offered; the service's
    // words stay long enough to be read.
    QTRY_VERIFY(!p.page->dialog() || !p.page->dialog()->isOpen());
    // Waits 1.5 s, after which the same text must still be shown.
    QTest::qWait(1500);
    QCOMPARE(p.window.noticeText(), QStringLiteral("سبد خرید خالی است."));
  }

  // ---------------------------------------------------------------- credit

  void ownPurchaseFromCredit_data() {
    QTest::addColumn<int>("status");       // 0: the store's answer; -1: dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("notice");   // shown text
    QTest::newRow("200") << 0 << QByteArray() << true << "book_added_to_library";
    QTest::newRow("204") << 204 << QByteArray() << false << "an_error_occurred";
    // A notice starting with "=" is the literal text to show; any other is a text key. A 204 is
    // not a payment.
    QTest::newRow("422 with a message") << 422 << QByteArray(R"({"message":"اعتبار شما کافی نیست."})") << false << "=اعتبار شما کافی نیست.";
    QTest::newRow("500: the reload shows it not bought") << 500 << QByteArray("oops") << false << "payment_not_done";
    QTest::newRow("dropped unread: the reload shows it not bought") << -1 << QByteArray() << false << "payment_not_done";
  }
  void ownPurchaseFromCredit() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, paid);
    QFETCH(QString, notice);
    setCredit(200000);
    // -1 drops the connection without a reply; any other non-zero status is scripted with its
    // body.
    if (status < 0) store().drop("GET", QStringLiteral("/v1/cart/credit/1"));
    else if (status) store().failWith("GET", QStringLiteral("/v1/cart/credit/1"), status, body);
    Page p;
    QVERIFY(p.loaded());
    // Seeds the copy with 4002, so a successful payment shows as an emptied copy.
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"4002","title":"a"}])"));
    p.page->invoice()->payButton()->click();
    p.dialogButton("pay_from_credit")->click();
    // isPaying is already set when the tap returns, before any reply.
    QVERIFY(p.page->isPaying);
    QVERIFY(QTest::qWaitFor([&] { return !p.page->isPaying; }, 10000));
    const QString expected = notice.startsWith('=') ? notice.mid(1) : loc::t(notice.toLatin1().constData());
    QCOMPARE(p.window.lastNotice(), expected);
    QCOMPARE(p.window.noticeIsError(), !paid);
    QCOMPARE(localCart(), paid ? QStringList() : QStringList{"4002"});
    // The dialog closes only after a payment.
    QCOMPARE(p.page->dialog() && p.page->dialog()->isOpen(), !paid);
    if (paid) QCOMPARE(commercetest::serverCart(store()), QStringList());
  }

  // A gift from credit is done only when the reply shows it settled; a reply
  // with a bank reference opens the bank's page instead.
  void giftFromCredit_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("notice");  // a text key, "=" and the text itself, or empty: none
    // Only status true with an empty reference counts as settled. Status false with a reference
    // opens the bank page and shows no notice. Status false without a reference, or a reply
    // without data, is the generic error.
    QTest::newRow("settled") << 200 << QByteArray(R"({"status":true,"data":{"refId":""}})") << true << false << "gift_bought";
    QTest::newRow("bank reference") << 200 << QByteArray(R"({"status":false,"data":{"refId":"r-9"}})") << false << true << "";
    QTest::newRow("status false, no reference") << 201 << QByteArray(R"({"status":false,"data":{"refId":""}})") << false << false << "an_error_occurred";
    QTest::newRow("no data") << 200 << QByteArray(R"({"message":"ok"})") << false << false << "an_error_occurred";
    QTest::newRow("422 in the service's words") << 422 << QByteArray(R"({"message":"no"})") << false << false << "=no";
    QTest::newRow("500: the reload shows it not given") << 500 << QByteArray("oops") << false << false << "payment_not_done";
  }
  void giftFromCredit() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, done);
    QFETCH(bool, opens);
    QFETCH(QString, notice);
    setCredit(200000);
    // Every row scripts the gift POST; none uses the store's own answer.
    store().failWith("POST", QStringLiteral("/v1/cart/payment/gift"), status, body);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    SharedPreferencesManager::instance().setString(QStringLiteral("cart"), QStringLiteral(R"([{"id":"4002","title":"a"}])"));
    p.page->emailController = QStringLiteral("friend@example.com");
    p.page->nameController = QStringLiteral("Sara");
    p.page->messageController = QStringLiteral("Hi");
    p.page->submitGiftForm();
    p.dialogButton("pay_from_credit")->click();
    QVERIFY(QTest::qWaitFor([&] { return !p.page->isPaying; }, 10000));
    QCOMPARE(browser.opened.size(), opens ? 1 : 0);
    QCOMPARE(localCart(), done ? QStringList() : QStringList{"4002"});
    if (notice.isEmpty()) QVERIFY(p.window.noticeText().isEmpty());
    else QCOMPARE(p.window.lastNotice(), notice.startsWith('=') ? notice.mid(1) : loc::t(notice.toLatin1().constData()));
  }

  // One tap, one request: while a payment runs, the buttons that would start
  // another are disabled.
  void doubleTapSendsOneRequest_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::newRow("pay from credit") << "/v1/cart/credit/1" << "pay_from_credit";
    QTest::newRow("pay from the bank, then the invoice again") << "/v1/cart/payment/1" << "pay_from_bank";
  }
  void doubleTapSendsOneRequest() {
    QFETCH(QString, path);
    QFETCH(QString, button);
    setCredit(200000);
    // Holds the payment's reply, so the payment stays running while the second taps are tried.
    store().hold("GET", path);
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    p.page->invoice()->payButton()->click();
    QAbstractButton *first = p.dialogButton(button.toLatin1().constData());
    QVERIFY(first);
    first->click();
    // Waits until the first request is actually held, up to 20 s.
    QVERIFY(QTest::qWaitFor([&] { return store().heldCount() == 1; }, 20000));
    // The bank route closes the dialog when tapped; only a dialog that is still open has buttons
    // to check.
    if (p.page->dialog() && p.page->dialog()->isOpen()) {
      QAbstractButton *again = p.dialogButton(button.toLatin1().constData());
      QVERIFY(!again->isEnabled());
      again->click();
      QVERIFY(!p.dialogButton("pay_from_bank")->isEnabled());
    }
    // The invoice's pay button is disabled while the payment runs.
    QVERIFY(!p.page->invoice()->payButton()->isEnabled());
    // Nor may the gift be switched on under the running payment.
    if (auto *gift = p.find<QAbstractButton>("giftButton")) {
      QVERIFY(!gift->isEnabled());
      const bool wasGift = p.page->isGift;
      // A direct submit while paying leaves the gift flag as it was.
      p.page->submitGiftForm();
      QCOMPARE(p.page->isGift, wasGift);
    }
    p.page->invoice()->payButton()->click();
    // Clicks the disabled button and calls purchaseCart directly. One request in the count
    // afterwards means the running payment is guarded inside the call, not only by disabled
    // buttons.
    QCoro::waitFor(p.page->purchaseCart(p.page->user(), p.page->cart()));
    QTest::qWait(200);
    QCOMPARE(store().count("GET", path), 1);
    store().releaseHeld();
    // Once released, the payment ends and pay is enabled again.
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy(); }, 10000));
    QVERIFY(p.page->invoice()->payButton()->isEnabled());
  }

  // From the keyboard: Space on the focused remove box removes its book
  // with one request; a held key sends nothing more.
  void removeByKeyboard() {
    store().setState(QStringLiteral("cart"), ids({"4002", "4004"}));
    Page p;
    QVERIFY(p.loaded());
    QWidget *remove = p.find<QWidget>("removeFromCart");
    QVERIFY(remove);
    // The remove control takes focus from Tab only.
    QCOMPARE(remove->focusPolicy(), Qt::TabFocus);
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    // An auto-repeat press of Space, like a held key.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // Sent only if a remove control still exists after the first removal; that control may be the
    // next row's.
    if (QWidget *still = p.find<QWidget>("removeFromCart")) QApplication::sendEvent(still, &held);
    QTRY_COMPARE_WITH_TIMEOUT(store().count("POST", QStringLiteral("/v1/cart")), 1, 5000);
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy() && p.state() == QLatin1String("success"); }, 10000));
    QTRY_COMPARE(p.page->items.size(), qsizetype(1));
    commercetest::settle(store());
    // Still one POST after settling: the repeat removed nothing more.
    QCOMPARE(store().count("POST", QStringLiteral("/v1/cart")), 1);
  }

  // A double-click is one tap, also when the first click's answer is in
  // before the second press: the wallet pays once, and the row that moves up
  // under the mouse after a removal stays in the cart.
  void doubleClickIsOneTap_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("wallet charge") << "walletPay";
    QTest::newRow("remove from the cart") << "removeFromCart";
  }
  void doubleClickIsOneTap() {
    QFETCH(QString, control);
    const bool charge = control == QLatin1String("walletPay");
    // A wallet charge is a GET to the credit payment route; a removal is a POST to the cart.
    const QByteArray method = charge ? "GET" : "POST";
    const QString path = charge ? QStringLiteral("/v1/credit/:id/payment/1") : QStringLiteral("/v1/cart");
    store().setState(QStringLiteral("cart"), ids({"4002", "4004"}));
    Browser browser(false);
    Page p;
    QVERIFY(p.loaded());
    if (charge) {
      // Picks the first credit package, so the wallet's pay button has something to charge.
      p.page->selectedPackage = store().state(QStringLiteral("credits")).toArray().first().toObject();
    }
    QWidget *target = p.find<QWidget>(control.toLatin1().constData());
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(store().count(method, path), 1, 5000);
    QVERIFY(QTest::qWaitFor([&] { return !p.page->busy() && p.state() == QLatin1String("success"); }, 10000));
    // After a removal one row is left, and its control has moved under the mouse.
    if (!charge) QTRY_COMPARE(p.page->items.size(), qsizetype(1));
    // The second press lands on what is under the mouse now.
    target = p.find<QWidget>(control.toLatin1().constData());
    QVERIFY(target);
    // The fixture's second click of a double-click, landing on whatever control is there now.
    commercetest::secondClickOfDouble(target);
    commercetest::settle(store());
    QCOMPARE(store().count(method, path), 1);
    // A charge opens exactly one bank page. A removal leaves one document in the server cart.
    if (charge) QCOMPARE(browser.opened.size(), 1);
    else QCOMPARE(commercetest::serverCart(store()).size(), 1);
  }
};

LORVENDA_TEST(TestCartScreen)
#include "test_cart_screen.moc"
