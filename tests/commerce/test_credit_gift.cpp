// The credit top-up dialog and the gift-card panel: what each sends, what it
// shows, and that closing them early harms nothing.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/credit/credit_increase.h"
#include "screens/gift_card/gift_card_screen.h"
#include "utils/utils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <utility>
#include <QElapsedTimer>
#include <QTest>

using commercetest::Browser;

namespace {
// Builds a user record with the credit at the top level and the unit nested under credit_details,
// which is the shape creditLine() reads.
QJsonObject user(const QJsonValue &credit, const QString &unit) {
  return QJsonObject{{QStringLiteral("credit"), credit},
                     {QStringLiteral("credit_details"), QJsonObject{{QStringLiteral("unit"), unit}}}};
}

// The dialog's current view is its visible direct child that carries a "state" property. An empty
// result during transitions keeps the callers' waits polling.
QString stateOf(QWidget *modal) {
  for (QWidget *w : modal->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isVisible() && w->property("state").isValid()) return w->property("state").toString();
  return {};
}
}  // namespace

// Uses one PaymentStore for the whole case. init() resets it with no cart ids before each function
// and data row.
class TestCreditGift final : public QObject {
  Q_OBJECT
  commercetest::PaymentStore frame_;
  LocalStore &store() { return frame_.store(); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_.start()); }
  void init() { frame_.fresh(); }
  void cleanupTestCase() { frame_.finish(); }

  // ---------------------------------------------------------------- top-up

  void labels_data() {
    QTest::addColumn<QJsonObject>("package");
    QTest::addColumn<QString>("chip");
    // A chip is the price, a space, the unit and a trailing space, whether the price is a number
    // or a numeric string. With neither field, only the two spaces remain.
    QTest::newRow("number") << QJsonObject{{"price", 50000}, {"unit", "T"}} << "50000 T ";
    QTest::newRow("text") << QJsonObject{{"price", "75000"}, {"unit", "T"}} << "75000 T ";
    QTest::newRow("no price, no unit") << QJsonObject{} << "  ";
  }
  void labels() {
    QFETCH(QJsonObject, package);
    QFETCH(QString, chip);
    QCOMPARE(CreditIncreaseModal::chipLabel(package), chip);
    // creditLine groups thousands with commas and puts one space before the unit. An empty record
    // leaves only that space.
    QCOMPARE(CreditIncreaseModal::creditLine(user(1500000, "T")), QStringLiteral("1,500,000 T"));
    QCOMPARE(CreditIncreaseModal::creditLine(QJsonObject()), QStringLiteral(" "));
  }

  void packagesLoad_data() {
    QTest::addColumn<int>("status");  // 0: the store's answer; -1: dropped
    QTest::addColumn<QString>("state");
    QTest::newRow("200") << 0 << "success";
    // 201 counts as success, but the scripted body's empty list gives no package buttons; hence
    // the "status ? 0 : 3" count.
    QTest::newRow("201") << 201 << "success";
    // 204 fails because the reply carries no body to read.
    QTest::newRow("204") << 204 << "error";
    QTest::newRow("500") << 500 << "error";
    QTest::newRow("dropped") << -1 << "error";
  }
  void packagesLoad() {
    QFETCH(int, status);
    QFETCH(QString, state);
    if (status < 0) store().drop("GET", QStringLiteral("/v1/credits"));
    else if (status) store().failWith("GET", QStringLiteral("/v1/credits"), status, status == 204 ? QByteArray() : QByteArray(R"({"data":[]})"));
    commercetest::Window window;
    CreditIncreaseModal *modal = CreditIncreaseModal::show(window.window.get(), user(125000, "T"));
    // Polls until the dialog's visible view carries the row's expected state.
    QVERIFY(QTest::qWaitFor([&] { return stateOf(modal) == state; }, 10000));
    if (state == QLatin1String("success"))
      QCOMPARE(modal->findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^package_"))).size(), status ? 0 : 3);
  }

  void payNeedsAPackage() {
    Browser browser(false);
    commercetest::Window window;
    CreditIncreaseModal *modal = CreditIncreaseModal::show(window.window.get(), user(125000, "T"));
    QPointer<CreditIncreaseModal> guard(modal);
    QVERIFY(QTest::qWaitFor([&] { return stateOf(modal) == QLatin1String("success"); }, 10000));
    auto *pay = modal->findChild<QAbstractButton *>(QStringLiteral("creditPay"));
    pay->click();
    // The short wait gives any request the click might start time to reach the store.
    QTest::qWait(150);
    QVERIFY(guard);
    // The ":id" pattern matches a payment request for any package id.
    QCOMPARE(store().requestsTo("GET", QStringLiteral("/v1/credit/:id/payment/1")).size(), 0);

    // Clicking the selected package again keeps it selected instead of toggling it off.
    modal->findChild<QAbstractButton *>(QStringLiteral("package_1"))->click();
    QCOMPARE(modal->selected(), std::optional<int>(1));
    modal->findChild<QAbstractButton *>(QStringLiteral("package_1"))->click();
    QCOMPARE(modal->selected(), std::optional<int>(1));
    pay->click();
    // The dialog closes at once; the bank's page opens when the reply comes.
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return browser.opened.size() == 1; }, 10000));
    // Selection index 1 pays for the package whose id is 2, so the index and the id are distinct
    // values.
    QCOMPARE(store().requestsTo("GET", QStringLiteral("/v1/credit/:id/payment/1")).first().path, QStringLiteral("/v1/credit/2/payment/1"));
  }

  // The reply arrives after the dialog and its holder are gone: the page still opens.
  void closedBeforeTheReply() {
    Browser browser(false);
    // The held request stays unanswered until releaseHeld().
    store().hold("GET", QStringLiteral("/v1/credit/:id/payment/1"));
    commercetest::Window window;
    QPointer<CreditIncreaseModal> modal = CreditIncreaseModal::show(window.window.get(), user(125000, "T"));
    QVERIFY(QTest::qWaitFor([&] { return stateOf(modal) == QLatin1String("success"); }, 10000));
    modal->select(0);
    modal->pay();
    // Both conditions must hold before releasing, so the reply reaches the code only after the
    // dialog is destroyed.
    QVERIFY(QTest::qWaitFor([&] { return modal.isNull() && store().heldCount() == 1; }, 20000));
    store().releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return browser.opened.size() == 1; }, 10000));
  }

  void topUpReplies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("failed");  // told as an error
    // A 201 reply opens the page like a 200.
    QTest::newRow("201 with a reference") << 201 << QByteArray(R"({"data":{"refId":"r-5"}})") << true << false;
    // An empty reference opens nothing and shows no error notice.
    QTest::newRow("empty reference") << 200 << QByteArray(R"({"data":{"refId":""}})") << false << false;
    // A reference the address rule refuses is reported as an error, just like a missing reference
    // or a bad status.
    QTest::newRow("reference no page takes") << 200 << QByteArray("{\"data\":{\"refId\":\"r#5\"}}") << false << true;
    QTest::newRow("no reference") << 200 << QByteArray(R"({"data":{}})") << false << true;
    QTest::newRow("204") << 204 << QByteArray() << false << true;
    QTest::newRow("500") << 500 << QByteArray(R"({"message":"x"})") << false << true;
  }
  void topUpReplies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, opens);
    QFETCH(bool, failed);
    store().failWith("GET", QStringLiteral("/v1/credit/:id/payment/1"), status, body);
    Browser browser(false);
    commercetest::Window window;
    // The static charge call takes the package id and a window to post notices to. It returns an
    // object only when it succeeds.
    const QJsonValue got = QCoro::waitFor(CreditCubit::onChargeSubmit(QStringLiteral("1"), window.window.get()));
    QCOMPARE(browser.opened.size(), opens ? 1 : 0);
    QCOMPARE(got.isObject(), !failed);
    // A tap that leads nowhere says so.
    if (failed) QTRY_COMPARE(window.lastNotice(), loc::t("an_error_occurred"));
    else QVERIFY(window.lastNotice().isEmpty());
  }

  // ---------------------------------------------------------------- gift card

  void giftCardCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");     // 0: the store's answer; -1: dropped
    QTest::addColumn<QString>("shown");  // "button" when nothing is sent
    QTest::addColumn<QString>("text");
    // Codes shorter than four characters, including the empty code, send nothing and leave the
    // button showing.
    QTest::newRow("3 characters") << "abc" << 0 << "button" << "";
    QTest::newRow("empty") << "" << 0 << "button" << "";
    QTest::newRow("known card") << "a123456789" << 0 << "sent" << "code_submitted";
    // Persian and Arabic-Indic digits become ASCII before sending, so both of these rows redeem
    // the known card.
    QTest::newRow("known card, Persian digits") << "a۱۲۳۴۵۶۷۸۹" << 0 << "sent" << "code_submitted";
    QTest::newRow("known card, Arabic-Indic digits") << "a١٢٣٤٥٦٧٨٩" << 0 << "sent" << "code_submitted";
    QTest::newRow("4 characters, unknown") << "abcd" << 0 << "error" << "wrong_code";
    // Four characters counting the spaces pass the length rule, and the spaces are sent as typed.
    QTest::newRow("spaces count and are sent") << " a1 " << 200 << "sent" << "code_submitted";
    QTest::newRow("200") << "zzzz" << 200 << "sent" << "code_submitted";
    QTest::newRow("204") << "zzzz" << 204 << "error" << "wrong_code";
    QTest::newRow("dropped unread: the credit shows it unused") << "zzzz" << -1 << "error" << "gift_card_not_redeemed";
    // A failing service says nothing about the code.
    QTest::newRow("500: the credit shows it unused") << "a123456789" << 500 << "error" << "gift_card_not_redeemed";
    QTest::newRow("503: the credit shows it unused") << "zzzz" << 503 << "error" << "gift_card_not_redeemed";
  }
  void giftCardCodes() {
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    if (status < 0) store().drop("POST", QStringLiteral("/v1/gifts/code"));
    else if (status) store().failWith("POST", QStringLiteral("/v1/gifts/code"), status, status == 204 ? QByteArray() : QByteArray("{}"));
    // The credit is read before submitting so that the change can be compared below.
    const qint64 before = store().state(QStringLiteral("user")).toObject().value(QStringLiteral("credit")).toInteger();
    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    panel->codeField()->setText(code);
    auto *button = panel->findChild<QAbstractButton *>(QStringLiteral("giftSubmit"));
    // The no-send rows stop early, after checking that no request reached the store and the button
    // is still shown.
    if (shown == QLatin1String("button")) {
      button->click();
      QTest::qWait(150);
      QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/code")), 0);
      QCOMPARE(panel->actionState(), shown);
      return;
    }
    // giftOutcome runs the given trigger and reports the state and text the panel settles on.
    const commercetest::GiftOutcome outcome = commercetest::giftOutcome(panel, [button] { button->click(); });
    QCOMPARE(outcome.state, shown);
    QCOMPARE(outcome.text, loc::t(text.toLatin1().constData()));
    const auto sent = store().requestsTo("POST", QStringLiteral("/v1/gifts/code"));
    // Never sent twice, not even when the connection drops.
    QCOMPARE(sent.size(), 1);
    // The first form field must carry the code with its digits converted to ASCII.
    QCOMPARE(QString::fromUtf8(sent.first().formFields()->first().second), Utils::asciiDigits(code));
    const qint64 after = store().state(QStringLiteral("user")).toObject().value(QStringLiteral("credit")).toInteger();
    // Only the known card a123456789 adds 50000, and only when it was sent. Scripted 200 replies
    // for other codes change nothing in the store.
    QCOMPARE(after - before, shown == QLatin1String("sent") && Utils::asciiDigits(code) == QLatin1String("a123456789") ? 50000 : 0);
  }

  // The card's bottom line: the support telephone and the site's host as
  // configured, each whole, at the two ends of the strip, in either direction.
  void giftCardBottomLine_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("phone");  // LORVENDA_SUPPORT_PHONE; empty: unset
    QTest::addColumn<QByteArray>("site");   // LORVENDA_SITE_URL; empty: unset
    QTest::addColumn<QString>("shownPhone");
    QTest::addColumn<QString>("shownHost");
    // Unset variables fall back to the default phone and host. A configured site URL is shown as
    // its bare host, without scheme, port or path.
    QTest::newRow("defaults, Persian") << "fa_IR" << QByteArray() << QByteArray() << "021-12345678" << "lorvenda.ir";
    QTest::newRow("defaults, English") << "en_US" << QByteArray() << QByteArray() << "021-12345678" << "lorvenda.ir";
    QTest::newRow("configured, Persian") << "fa_IR" << QByteArray("+98 21 5555 0101") << QByteArray("https://books.example.org/shop/")
                                         << "+98 21 5555 0101" << "books.example.org";
    QTest::newRow("configured, English") << "en_US" << QByteArray("0912 000 1122") << QByteArray("http://localhost:8080")
                                         << "0912 000 1122" << "localhost";
  }
  void giftCardBottomLine() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, site);
    QFETCH(QString, shownPhone);
    QFETCH(QString, shownHost);
    const QByteArray oldPhone = qgetenv("LORVENDA_SUPPORT_PHONE");
    const QByteArray oldSite = qgetenv("LORVENDA_SITE_URL");
    // Both variables are put back when the function exits. An empty saved value unsets the
    // variable, so one that was set but empty before ends up unset.
    const auto restore = qScopeGuard([&] {
      for (const auto &[name, value] : {std::pair{"LORVENDA_SUPPORT_PHONE", oldPhone}, std::pair{"LORVENDA_SITE_URL", oldSite}}) {
        if (value.isEmpty()) qunsetenv(name);
        else qputenv(name, value);
      }
    });
    const testenv::InLocale inLocale(locale);
    if (phone.isEmpty()) qunsetenv("LORVENDA_SUPPORT_PHONE");
    else qputenv("LORVENDA_SUPPORT_PHONE", phone);
    if (site.isEmpty()) qunsetenv("LORVENDA_SITE_URL");
    else qputenv("LORVENDA_SITE_URL", site);

    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    // Waiting for exposure lets the layout settle before any geometry is measured.
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    auto *phoneLabel = panel->findChild<QLabel *>(QStringLiteral("giftSupportPhone"));
    auto *hostLabel = panel->findChild<QLabel *>(QStringLiteral("giftSiteHost"));
    QVERIFY(phoneLabel && hostLabel);
    QVERIFY(QTest::qWaitFor([&] { return phoneLabel->isVisible() && hostLabel->isVisible(); }, 10000));
    QCOMPARE(phoneLabel->text(), shownPhone);
    QCOMPARE(hostLabel->text(), shownHost);
    QWidget *strip = phoneLabel->parentWidget();
    QCOMPARE(hostLabel->parentWidget(), strip);

    // Where each text is drawn, in the strip's coordinates.
    auto drawn = [strip](QLabel *label) {
      const QSize text(label->fontMetrics().horizontalAdvance(label->text()), label->fontMetrics().height());
      const QRect inLabel = QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, label->contentsRect());
      return inLabel.translated(label->mapTo(strip, QPoint(0, 0)));
    };
    const QRect p = drawn(phoneLabel);
    const QRect h = drawn(hostLabel);
    QVERIFY2(strip->rect().contains(p) && strip->rect().contains(h), qPrintable(QStringLiteral("%1 %2").arg(p.x()).arg(h.x())));
    QVERIFY(!p.intersects(h));
    // Both on the last line, below the code field.
    const int fieldBottom = panel->codeField()->mapTo(strip, QPoint(0, panel->codeField()->height())).y();
    QVERIFY(p.top() >= fieldBottom && h.top() >= fieldBottom);
    // Vertical centres within 2 px put both texts on the same line.
    QVERIFY(qAbs(p.center().y() - h.center().y()) <= 2);
    // One at each end; the telephone where the reading starts.
    const QRect &left = strip->isRightToLeft() ? h : p;
    const QRect &right = strip->isRightToLeft() ? p : h;
    const QMargins m = strip->layout()->contentsMargins();
    // The 2 px and 3 px allowances absorb rounding at the strip's inner margins.
    QVERIFY2(left.left() <= m.left() + 2, qPrintable(QString::number(left.left())));
    QVERIFY2(right.right() >= strip->width() - m.right() - 3, qPrintable(QString::number(right.right())));
    QCOMPARE(strip->isRightToLeft(), locale == QLatin1String("fa_IR"));
    // The sample serial reads left to right in either direction.
    auto *serial = panel->findChild<QWidget *>(QStringLiteral("giftSerial"));
    QVERIFY(serial);
    QList<QLabel *> digits = serial->findChildren<QLabel *>();
    // Sorting by x reads the digit labels in visual order from left to right, independent of the
    // layout direction.
    std::sort(digits.begin(), digits.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    QString read;
    for (QLabel *d : digits) read += d->text();
    QCOMPARE(read, QStringLiteral("52471"));
  }

  // The code field shows its sample code while it is empty, also focused
  // as the card opens; typing takes it away.
  void giftCardFieldShowsItsHint() {
    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    QLineEdit *field = panel->codeField();
    QVERIFY(QTest::qWaitFor([&] { return field->isVisible(); }, 10000));
    QCOMPARE(field->placeholderText(), QStringLiteral("a123456789"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Ink inside the border (the field itself is transparent).
    auto ink = [field] {
      const QImage shot = field->grab().toImage();
      int n = 0;
      for (int y = 6; y < shot.height() - 6; ++y)
        for (int x = 6; x < shot.width() - 6; ++x) n += shot.pixelColor(x, y).alpha() > 60 ? 1 : 0;
      return n;
    };
    const int hinted = ink();
    field->setText(QStringLiteral("x"));
    const int typed = ink();
    // The placeholder must leave more than three times the ink of one typed "x", which shows the
    // hint was drawn while the field had focus.
    QVERIFY2(hinted > 3 * typed, qPrintable(QStringLiteral("%1 against %2").arg(hinted).arg(typed)));
  }

  // Two seconds after a result the button returns with the code still typed;
  // pressing it sends the same code again. Closing early harms nothing.
  void resultResetsAfterTwoSeconds() {
    commercetest::Window window;
    GiftCardScreen *panel = GiftCardScreen::show(window.window.get());
    // "wxyz" is not a known card, so each submit ends in the error state.
    panel->codeField()->setText(QStringLiteral("wxyz"));
    const commercetest::GiftOutcome first = commercetest::giftOutcome(panel, [panel] { panel->submit(); });
    QCOMPARE(first.state, QStringLiteral("error"));
    // The result stays its time and then goes: measured from when it came,
    // which a busy machine can only lengthen.
    QVERIFY(QTest::qWaitFor([&] { return panel->actionState() != QLatin1String("error"); }, 20000));
    QCOMPARE(panel->actionState(), QStringLiteral("button"));
    // The 400 ms allowance covers timer slack; a slow machine can only make the elapsed time
    // longer.
    QVERIFY2(first.since.elapsed() >= GiftCardScreen::resetDelayMs - 400, qPrintable(QString::number(first.since.elapsed())));
    QCOMPARE(panel->codeField()->text(), QStringLiteral("wxyz"));

    // Closed while the result shows: the reset falls due on nobody.
    const commercetest::GiftOutcome second = commercetest::giftOutcome(panel, [panel] { panel->submit(); });
    QCOMPARE(second.state, QStringLiteral("error"));
    // Pressing again sends the same code a second time.
    QCOMPARE(store().count("POST", QStringLiteral("/v1/gifts/code")), 2);
    OverlayHandle::containing(panel)->close();
    // The wait runs past the reset delay after the panel is closed, so a pending reset would fire
    // during it.
    QTest::qWait(GiftCardScreen::resetDelayMs + 200);
    GiftCardScreen *again = GiftCardScreen::show(window.window.get());
    // A newly shown panel starts with an empty field and the button.
    QCOMPARE(again->codeField()->text(), QString());
    QCOMPARE(again->actionState(), QStringLiteral("button"));
  }
};

LORVENDA_TEST(TestCreditGift)
#include "test_credit_gift.moc"
