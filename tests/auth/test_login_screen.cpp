// The login and register pages against the local test store: the Enter
// rule, validation only on submit, the mode switch, the phone number sent,
// the code form, the reactions to the holder's states, the forgot-password
// dialog and the clear-data action.
#include "auth_fixture.h"
#include "common/focus_marks.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/forgot_password_panel.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/login_view.h"
#include "screens/auth/register_screen.h"
#include "services/auth_service.h"
#include "services/book_database.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Store paths whose POST counts and bodies the tests read: password token, SMS request, code
// verification and forgot password.
const QString kToken = QStringLiteral("/v1/oauth/token");
const QString kPhone = QStringLiteral("/v1/phone");
const QString kCode = QStringLiteral("/v1/oauth/phone/token");
const QString kForgot = QStringLiteral("/v1/password/forgot");

// Returns a form field decoded from UTF-8, or "<absent>" when the field is missing or the body is
// not a form. A missing field then fails a comparison with a readable value instead of matching an
// empty expected string.
QString formValue(const StoreRequest &r, const QString &name) {
  for (const auto &[key, value] : r.formFields().value_or(QList<QPair<QString, QByteArray>>()))
    if (key == name) return QString::fromUtf8(value);
  return QStringLiteral("<absent>");
}

// Clears the field, then sends key events one by one, so the field's input filters see each
// character as typed. This differs from insert(), which the paste rows use.
void type(AuthTextField *field, const QString &text) {
  field->lineEdit()->clear();
  QTest::keyClicks(field->lineEdit(), text);
}

// Returns the text of the notice shown in the overlay above w, or an empty string when there is no
// overlay or no notice. Callers read an empty string as "nothing shown".
QString noticeText(QWidget *w) {
  Overlay *o = Overlay::of(w);
  return o && o->hasNotice() ? o->currentNoticeText() : QString();
}
}  // namespace

class TestLoginScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;
  // The screen is given cubit_.get() as a raw pointer, so cleanup() destroys the screen before the
  // router and the cubit.
  std::unique_ptr<AuthCubit> cubit_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<LoginScreen> screen_;

  LocalStore &store() { return env_->store(); }
  // Null until the screen has built a layout, and replaced whenever the layout is rebuilt after a
  // width change, so it is re-read on each call.
  LoginView *view() { return screen_->view(); }

  // The layout depends on width: below Responsive::tabletFrom the view is full screen, otherwise a
  // card. The default of 1280 gives the card.
  void open(int width = 1280) {
    screen_ = std::make_unique<LoginScreen>(cubit_.get());
    screen_->resize(width, 800);
    screen_->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    QTRY_VERIFY(view());
  }
  // Polls until the store has logged n POSTs to path, within QTRY's default timeout.
  void waitForRequests(const QString &path, int n) { QTRY_COMPARE(store().count("POST", path), n); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
  }
  // Every test starts at /login as the only route, with a new holder and a card-width screen.
  void init() {
    env_->reset();
    cubit_ = std::make_unique<AuthCubit>();
    router_ = authtest::plainRouter({QStringLiteral("/login"), QStringLiteral("/dashboard"), QStringLiteral("/register")});
    QVERIFY(QCoro::waitFor(router_->pushAndRemoveAll(QStringLiteral("/login"))));
    open();
  }
  // Reverse order of creation, so nothing outlives what it points to.
  void cleanup() {
    screen_.reset();
    router_.reset();
    cubit_.reset();
  }
  void cleanupTestCase() { env_.reset(); }

  // In every language the card keeps its fields whole in both modes, in
  // the smallest window: a script with tall lines grows the card instead.
  void fieldsKeepTheirHeightInEveryLanguage_data() {
    QTest::addColumn<QString>("locale");
    // One row per locale; the row name is the locale code itself.
    for (const char *l : {"fa_IR", "en_US", "ar_AR", "ur_UR", "pa_PA", "ru_RU", "fr_FR", "tr_TR"}) QTest::newRow(l) << l;
  }
  void fieldsKeepTheirHeightInEveryLanguage() {
    QFETCH(QString, locale);
    // The faces the application draws each script with: their lines set the heights.
    fonts::registerInterfaceFaces();
    // Kept alive for the whole test, so the screen built below is created under this locale.
    testenv::InLocale language(locale);
    // Replaces the screen from init() with a 1280×720 one, the smallest window this check covers.
    screen_ = std::make_unique<LoginScreen>(cubit_.get());
    screen_->resize(1280, 720);
    screen_->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    QTRY_VERIFY(view());
    // Checks both modes, toggling only when needed, since the mode the screen starts in is taken
    // as it comes.
    for (bool phone : {true, false}) {
      if (screen_->isPhone() != phone) QTest::mouseClick(view()->modeToggle, Qt::LeftButton);
      QTRY_COMPARE(screen_->isPhone(), phone);
      // Lets pending layout events settle before any heights are read.
      QApplication::processEvents();
      for (AuthTextField *field : {view()->phoneField, view()->usernameField, view()->passwordField}) {
        // Fields hidden in the current mode are skipped; each mode shows either the phone field or
        // the user name and password.
        if (!field->isVisible()) continue;
        QVERIFY2(field->height() >= AuthTextField::fieldHeight,
                 qPrintable(QStringLiteral("%1: %2 px").arg(field->objectName()).arg(field->height())));
      }
      auto *card = screen_->findChild<QWidget *>(QStringLiteral("loginCardBox"));
      QVERIFY(card);
      // The card's bottom edge, mapped into the screen, must not pass the screen's height. The
      // card may grow, but it must stay inside the window.
      QVERIFY(card->mapTo(screen_.get(), QPoint(0, card->height())).y() <= screen_->height());
    }
  }

  void startsInPhoneModeWithTheFieldFocused() {
    QVERIFY(screen_->isPhone());
    QVERIFY(!screen_->showCode());
    QVERIFY(view()->phoneField->isVisible());
    QVERIFY(!view()->usernameField->isVisible());
    QTRY_VERIFY(view()->phoneField->lineEdit()->hasFocus());
    // The card layout shows the clear-data label; the full-screen layout has none, as the
    // mode-switch test checks.
    QVERIFY(view()->clearDataLabel && view()->clearDataLabel->isVisible());
  }

  // Only the main Enter key sends, once per press, from any field.
  void enterKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("sent");
    // Row values are the key, whether the keypad modifier is set, whether the event is an
    // autorepeat, and the expected POST count.
    QTest::newRow("Return") << int(Qt::Key_Return) << false << false << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << false << 0;
    QTest::newRow("held Return repeats nothing") << int(Qt::Key_Return) << false << true << 0;
    QTest::newRow("another key") << int(Qt::Key_Tab) << false << false << 0;
  }
  // Uses password mode with a wrong password, so the request fails and nothing navigates; only
  // POSTs to kToken are counted.
  void enterKey() {
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, repeat);
    QFETCH(int, sent);
    screen_->toggleMode_();
    type(view()->usernameField, QStringLiteral("demo"));
    type(view()->passwordField, QStringLiteral("wrong"));
    QLineEdit *focus = view()->passwordField->lineEdit();
    focus->setFocus();
    // Every row carries the text "\r", so only the key code, the modifier and the autorepeat flag
    // decide. A Tab carrying "\r" must still send nothing.
    QKeyEvent press(QEvent::KeyPress, key, keypad ? Qt::KeypadModifier : Qt::NoModifier, QStringLiteral("\r"), repeat);
    // sendEvent delivers the event synchronously to the line edit and makes it possible to set the
    // autorepeat flag.
    QApplication::sendEvent(focus, &press);
    if (sent > 0) {
      QTRY_COMPARE_WITH_TIMEOUT(store().count("POST", kToken), sent, 20000);
    } else {
      // Negative rows wait 300 ms and then require zero; checking at once could miss a request
      // sent late.
      QTest::qWait(300);
      QCOMPARE(store().count("POST", kToken), sent);
    }
  }

  // Enter does what the button does: while its request runs, a second press
  // sends nothing (a second text message, a used code refused).
  void enterWhileARequestRuns_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("phone number") << "phone";
    QTest::newRow("user name and password") << "password";
    QTest::newRow("code") << "code";
  }
  void enterWhileARequestRuns() {
    QFETCH(QString, form);
    QLineEdit *field = nullptr;
    QString path;
    if (form == QLatin1String("password")) {
      screen_->toggleMode_();
      type(view()->usernameField, QStringLiteral("demo"));
      type(view()->passwordField, QStringLiteral("demo1234"));
      field = view()->passwordField->lineEdit();
      path = kToken;
    } else {
      type(view()->phoneField, QStringLiteral("09121234567"));
      field = view()->phoneField->lineEdit();
      path = kPhone;
      if (form == QLatin1String("code")) {
        // Return in the phone field sends the SMS request, and its reply opens the code form.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(screen_->showCode());
        type(view()->codeForm->field(), QStringLiteral("1234"));
        field = view()->codeForm->field()->lineEdit();
        path = kCode;
      }
    }
    // Holds the next POST to path, so the first Enter's request keeps running.
    store().hold("POST", path);
    QTest::keyClick(field, Qt::Key_Return);
    // Waits until the request is actually held, so the second Enter lands while it runs.
    QTRY_COMPARE(store().heldCount(), 1);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(200);
    // Still exactly one request, after 200 ms of grace for a second one.
    QCOMPARE(store().count("POST", path), 1);
    store().releaseHeld();
    // The phone row ends on the code form; the password and code rows end with a stored token.
    if (form == QLatin1String("phone")) QTRY_VERIFY(screen_->showCode());
    else QTRY_VERIFY(SharedPreferencesManager::instance().getString(QStringLiteral("token")).has_value());
  }

  void validatorsRunOnlyOnSubmit() {
    AuthTextField *phone = view()->phoneField;
    // Four digits are too short, but typing alone marks nothing.
    type(phone, QStringLiteral("0912"));
    QVERIFY(!phone->isInvalid());
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    QVERIFY(phone->isInvalid());
    // The field is marked without a message, and no notice appears either.
    QCOMPARE(phone->errorText(), QString());  // marked without a message
    QVERIFY(noticeText(screen_.get()).isEmpty());
    // Typing does not run it again; the next submit does.
    type(phone, QStringLiteral("09121234567"));
    // A valid number typed after the mark leaves the mark in place; marks change only on submit.
    QVERIFY(phone->isInvalid());
    QTest::qWait(100);
    QCOMPARE(store().count("POST", kPhone), 0);
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    // The next submit clears the mark at once and sends the request.
    QVERIFY(!phone->isInvalid());
    waitForRequests(kPhone, 1);
    // A button still waiting for its reply takes no taps.
    QTRY_VERIFY_WITH_TIMEOUT(!view()->loginButton->isLoading(), 20000);

    // User-name mode: an empty password is marked, the user name is not.
    screen_->toggleMode_();
    type(view()->usernameField, QStringLiteral("demo"));
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    // An empty password is marked, a filled user name is not, and nothing is sent.
    QVERIFY(!view()->usernameField->isInvalid());
    QVERIFY(view()->passwordField->isInvalid());
    QTest::qWait(100);
    QCOMPARE(store().count("POST", kToken), 0);
  }

  void modeSwitchKeepsTheTexts() {
    type(view()->phoneField, QStringLiteral("0912"));
    QTest::mouseClick(view()->modeToggle, Qt::LeftButton);
    QVERIFY(!screen_->isPhone());
    QVERIFY(view()->usernameField->isVisible() && view()->passwordField->isVisible());
    QVERIFY(!view()->phoneField->isVisible());
    // The toggle names the other mode, so in user-name mode it offers the phone.
    QCOMPARE(view()->modeToggle->text(), loc::t("login_with_phone"));
    QTRY_VERIFY(view()->usernameField->lineEdit()->hasFocus());
    // Leading and trailing blanks are kept, to check below that nothing trims them.
    type(view()->usernameField, QStringLiteral(" demo "));
    // The eye shows and hides the password.
    QVERIFY(view()->passwordField->isObscured());
    screen_->toggleObscure_();
    QCOMPARE(view()->passwordField->lineEdit()->echoMode(), QLineEdit::Normal);
    // The eye by keyboard: the next stop after the password, Space presses it.
    screen_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen_->window()));
    QWidget *eye = view()->passwordField->findChild<QWidget *>(QStringLiteral("eyeButton"));
    QVERIFY(eye);
    view()->passwordField->lineEdit()->setFocus();
    QTRY_VERIFY(view()->passwordField->lineEdit()->hasFocus());
    // Tab from the password must land on the eye before any other stop.
    QTest::keyClick(view()->passwordField->lineEdit(), Qt::Key_Tab);
    QVERIFY(eye->hasFocus());
    // Space flips the eye back to obscured and Return flips it again, once per key.
    QTest::keyClick(eye, Qt::Key_Space);
    QVERIFY(view()->passwordField->isObscured());
    QTest::keyClick(eye, Qt::Key_Return);
    QVERIFY(!view()->passwordField->isObscured());
    QTest::mouseClick(view()->modeToggle, Qt::LeftButton);
    QVERIFY(screen_->isPhone());
    QCOMPARE(view()->modeToggle->text(), loc::t("login_with_username"));
    // The phone text survives two mode switches.
    QCOMPARE(view()->phoneField->text(), QStringLiteral("0912"));
    // A layout built anew after a width change shows the same texts and mode.
    screen_->toggleMode_();
    // 420 px is below Responsive::tabletFrom, so the view is rebuilt full screen. view() is polled
    // because the old pointer is replaced.
    screen_->resize(420, 800);
    QTRY_VERIFY(view() && view()->fullScreen());
    QVERIFY(!screen_->isPhone());
    QCOMPARE(view()->usernameField->text(), QStringLiteral(" demo "));
    // The full-screen layout has no clear-data label.
    QVERIFY(!view()->clearDataLabel);
    // Sent exactly as typed.
    type(view()->passwordField, QStringLiteral("demo1234"));
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    waitForRequests(kToken, 1);
    // The user name goes out with its blanks, exactly as typed.
    QCOMPARE(formValue(store().requestsTo("POST", kToken).first(), QStringLiteral("username")), QStringLiteral(" demo "));
  }

  void phoneNumberSent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sent");  // empty: nothing sent
    // The field keeps the typed text; the sent form drops the first character and prefixes "98".
    // For example, "09121234567" becomes "9121234567" and then "989121234567".
    QTest::newRow("national number") << "09121234567" << "09121234567" << "989121234567";
    // The first digit is dropped whatever it is, so "19121234567" is sent the same as
    // "09121234567".
    QTest::newRow("first digit dropped whatever it is") << "19121234567" << "19121234567" << "989121234567";
    // Ten digits are too short, so nothing is sent.
    QTest::newRow("too short") << "0912123456" << "0912123456" << "";
    // Letters are filtered as typed, leaving the 11 digits that are sent.
    QTest::newRow("letters refused") << "09a12b1234567" << "09121234567" << "989121234567";
    // The field refuses a twelfth digit, keeping the first 11.
    QTest::newRow("twelfth digit refused") << "091212345678" << "09121234567" << "989121234567";
  }
  void phoneNumberSent() {
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, sent);
    type(view()->phoneField, typed);
    QCOMPARE(view()->phoneField->text(), field);
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    if (sent.isEmpty()) {
      QTest::qWait(200);
      QCOMPARE(store().count("POST", kPhone), 0);
      return;
    }
    waitForRequests(kPhone, 1);
    QCOMPARE(formValue(store().requestsTo("POST", kPhone).first(), QStringLiteral("phone")), sent);
  }

  // Digits typed on a Persian or Arabic keyboard, or pasted with blanks,
  // dashes or the direction marks of a copy from Persian text, read as
  // ASCII ones in both fields and go out so.
  void keyboardDigits_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("paste");
    // One entry per keyboard form, with a name in typing::kFormNames for each. The last form is
    // reused below as a pasted value.
    const QStringList phones = typing::keyboardForms(QStringLiteral("09121234567"));
    const QStringList codes = typing::keyboardForms(QStringLiteral("1234"));
    for (int i = 0; i < phones.size(); ++i) QTest::newRow(typing::kFormNames[i]) << phones[i] << codes[i] << false;
    QTest::newRow("pasted with blanks") << phones.last() << codes.last() << true;
    QTest::newRow("pasted with dashes") << QStringLiteral("0912-123-4567") << QStringLiteral("12-34") << true;
    // Non-ASCII digits mixed with brackets, a dot and a space, pasted in one piece.
    QTest::newRow("pasted with brackets and dots") << QStringLiteral("(۰۹۱۲) ۱۲۳.۴۵۶۷") << QStringLiteral("۱۲.۳۴") << true;
    // Adds Unicode direction and embedding controls (U+200F, U+202A, U+202C, U+200E) and U+2010
    // hyphens, which must all be dropped.
    QTest::newRow("pasted with direction marks")
        << QStringLiteral("\u200F\u202A۰۹۱۲\u2010۱۲۳\u2010۴۵۶۷\u202C") << QStringLiteral("\u200E1234\u200E") << true;
  }
  void keyboardDigits() {
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(bool, paste);
    // A paste is one insert() call; typed rows go key by key through typing::typeText.
    const auto enter = [paste](AuthTextField *field, const QString &text) {
      field->lineEdit()->clear();
      if (paste)
        field->lineEdit()->insert(text);
      else
        typing::typeText(field->lineEdit(), text);
    };
    enter(view()->phoneField, phone);
    // Both paths must leave the same ASCII digits in the field.
    QCOMPARE(view()->phoneField->text(), QStringLiteral("09121234567"));
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    QTRY_VERIFY(screen_->showCode());
    // The number goes out in its sent form.
    QCOMPARE(formValue(store().requestsTo("POST", kPhone).first(), QStringLiteral("phone")), QStringLiteral("989121234567"));
    enter(view()->codeForm->field(), code);
    QCOMPARE(view()->codeForm->field()->text(), QStringLiteral("1234"));
    QTest::keyClick(view()->codeForm->field()->lineEdit(), Qt::Key_Return);
    // The correct code leads to the dashboard, and the code goes out in ASCII.
    QTRY_COMPARE(router_->currentPath(), QStringLiteral("/dashboard"));
    QCOMPARE(formValue(store().requestsTo("POST", kCode).first(), QStringLiteral("confirm_code")), QStringLiteral("1234"));
  }

  // Letters and a fifth digit stay out whatever the digits' script.
  void keyboardDigitsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    // Twelve non-ASCII digits: typing keeps the first 11, as ASCII.
    QTest::newRow("twelfth Persian digit") << QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷۸") << QStringLiteral("09121234567");
    // Letters among the digits are dropped as typed, so only the four digits remain.
    QTest::newRow("Persian letters among digits") << QStringLiteral("۰۹الف۱۲") << QStringLiteral("0912");
  }
  void keyboardDigitsRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, field);
    view()->phoneField->lineEdit()->clear();
    typing::typeText(view()->phoneField->lineEdit(), typed);
    QCOMPARE(view()->phoneField->text(), field);
    // A paste that would not fit is refused whole.
    view()->phoneField->lineEdit()->clear();
    // A paste that cannot fit is refused whole and the field stays empty, unlike typing, which
    // keeps the part that fits.
    view()->phoneField->lineEdit()->insert(typed);
    QCOMPARE(view()->phoneField->text(), QString());
  }

  // Phone number, code form, a wrong-length code, the right code, home.
  void codeFlow() {
    type(view()->phoneField, QStringLiteral("09121234567"));
    QTest::keyClick(view()->phoneField->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(screen_->showCode());
    // The code form keeps the number in its sent form.
    QCOMPARE(screen_->codePhone(), QStringLiteral("989121234567"));
    AuthTextField *code = view()->codeForm->field();
    // Focus moves to the code field once the code form shows.
    QTRY_VERIFY(code->lineEdit()->hasFocus());
    type(code, QStringLiteral("12345"));
    // Five digits typed, four kept: the code field holds at most four.
    QCOMPARE(code->text(), QStringLiteral("1234"));
    type(code, QStringLiteral("123"));
    // Three digits submitted: the error is local and no request goes out.
    QTest::keyClick(code->lineEdit(), Qt::Key_Return);
    QCOMPARE(code->errorText(), loc::t("code_is_not_correct"));
    QCOMPARE(noticeText(screen_.get()), loc::t("code_is_not_correct"));
    QTest::keyClick(code->lineEdit(), Qt::Key_Return);
    // The second Enter adds another notice to the overlay's queue instead of being dropped.
    QCOMPARE(Overlay::of(screen_.get())->queuedNoticeCount(), 1);  // told again
    QCOMPARE(store().count("POST", kCode), 0);
    // "change_number" brings the form back as it was; a new request brings
    // the code form back with its code.
    QTest::mouseClick(view()->codeForm->changeNumberLink(), Qt::LeftButton);
    // "change_number" returns to the phone form with the number still in place.
    QVERIFY(!screen_->showCode());
    QCOMPARE(view()->phoneField->text(), QStringLiteral("09121234567"));
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    QTRY_VERIFY(screen_->showCode());
    // The code form comes back with the "123" typed before.
    QCOMPARE(view()->codeForm->field()->text(), QStringLiteral("123"));
    type(view()->codeForm->field(), QStringLiteral("1234"));
    QTest::keyClick(view()->codeForm->field()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(router_->currentPath(), QStringLiteral("/dashboard"));
    // The history holds only /dashboard, so the stack was replaced and not pushed.
    QCOMPARE(router_->history(), QStringList{QStringLiteral("/dashboard")});
    QCOMPARE(formValue(store().requestsTo("POST", kCode).first(), QStringLiteral("phone")), QStringLiteral("989121234567"));
    QVERIFY(AuthService::isLoggedInNow());
  }

  // The code is verified against the number it was sent to, even when the
  // field changed while the request ran.
  void codeGoesWithTheRequestedNumber() {
    // Held, so the field can change while the SMS request runs.
    store().hold("POST", kPhone);
    type(view()->phoneField, QStringLiteral("09121234567"));
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    QTRY_COMPARE(store().heldCount(), 1);
    // Changing the field while the request is held must not change which number the code form
    // uses.
    type(view()->phoneField, QStringLiteral("0935"));
    store().releaseHeld();
    QTRY_VERIFY(screen_->showCode());
    QCOMPARE(screen_->codePhone(), QStringLiteral("989121234567"));
  }

  // The code form follows the text message whatever the page shows when the
  // reply comes: the mode switched meanwhile, or a second Enter meant for
  // the number that finds the code form already up.
  void codeFormAfterTheRequest_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("mode switched to the user name") << "toggle";
    QTest::newRow("second Enter on the code form") << "enter";
  }
  void codeFormAfterTheRequest() {
    QFETCH(QString, meanwhile);
    store().hold("POST", kPhone);
    type(view()->phoneField, QStringLiteral("09121234567"));
    QTest::keyClick(view()->phoneField->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(store().heldCount(), 1);
    // Switches to user-name mode while the request is held. After release the screen is back in
    // phone mode with the code form.
    if (meanwhile == QLatin1String("toggle")) screen_->toggleMode_();
    store().releaseHeld();
    QTRY_VERIFY(screen_->showCode());
    QVERIFY(screen_->isPhone());
    QCOMPARE(screen_->codePhone(), QStringLiteral("989121234567"));
    QTRY_VERIFY(view()->codeForm->field()->isVisible());
    // An Enter on the still empty code form shows no error or notice, and sends no code.
    if (meanwhile == QLatin1String("enter")) QTest::keyClick(view()->codeForm->field()->lineEdit(), Qt::Key_Return);
    QTest::qWait(200);
    QCOMPARE(router_->currentPath(), QStringLiteral("/login"));
    QCOMPARE(view()->codeForm->field()->errorText(), QString());
    QCOMPARE(noticeText(screen_.get()), QString());
    QCOMPARE(store().count("POST", kCode), 0);
  }

  void errorNotices_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("username");
    QTest::addColumn<QString>("notice");
    // The service's message text for a wrong password, shown as-is in the card layout.
    const QString wrong = QStringLiteral("نام کاربری یا رمز عبور اشتباه است.");
    QTest::newRow("card: the service's message") << 1280 << true << wrong;
    // The full-screen layout shows the fixed localized text instead of the service's message.
    QTest::newRow("full screen: the fixed text") << 420 << true << loc::t("something_wrong");
    // A failed SMS request shows the generic localized error.
    QTest::newRow("sms error, card") << 1280 << false << loc::t("an_error_occurred");
  }
  void errorNotices() {
    QFETCH(int, width);
    QFETCH(bool, username);
    QFETCH(QString, notice);
    screen_->resize(width, 800);
    // The layout follows the width against Responsive::tabletFrom.
    QTRY_COMPARE(view()->fullScreen(), width < Responsive::tabletFrom);
    if (username) {
      screen_->toggleMode_();
      type(view()->usernameField, QStringLiteral("demo"));
      type(view()->passwordField, QStringLiteral("wrong"));
    } else {
      // The SMS endpoint answers 500.
      store().failWith("POST", kPhone, 500);
      type(view()->phoneField, QStringLiteral("09121234567"));
    }
    QTest::mouseClick(view()->loginButton, Qt::LeftButton);
    QTRY_COMPARE(noticeText(screen_.get()), notice);
    // The notice is red, the button stops loading, and the page stays on /login.
    QCOMPARE(Overlay::of(screen_.get())->currentNoticeColor(), auth::errorRed);
    QVERIFY(!view()->loginButton->isLoading());
    QCOMPARE(router_->currentPath(), QStringLiteral("/login"));
  }

  void passwordSignInGoesHome() {
    screen_->toggleMode_();
    type(view()->usernameField, QStringLiteral("demo"));
    type(view()->passwordField, QStringLiteral("demo1234"));
    QTest::keyClick(view()->passwordField->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(router_->history(), QStringList{QStringLiteral("/dashboard")});
  }

  // A covered page, or a form in another mode, lets the states pass, but a
  // sign-in that ended with the account stored always leads home: the reader
  // is never left on a form that says they are signed out.
  void finishedSignInGoesHomeWhateverIsShown_data() {
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("phoneMode");
    // request is "password", "wrong password" or "sms", run on the holder directly; path is where
    // the router must end.
    QTest::addColumn<QString>("request");  // "password", "wrong password" or "sms"
    QTest::addColumn<QString>("path");
    QTest::newRow("covered page, sign-in") << true << false << "password" << "/dashboard";
    QTest::newRow("phone mode shown, password sign-in") << false << true << "password" << "/dashboard";
    QTest::newRow("covered page, refused password") << true << false << "wrong password" << "/login";
    QTest::newRow("covered page, code sent") << true << true << "sms" << "/login";
  }
  void finishedSignInGoesHomeWhateverIsShown() {
    QFETCH(bool, hidden);
    QFETCH(bool, phoneMode);
    QFETCH(QString, request);
    QFETCH(QString, path);
    // Rows with phoneMode false switch to user-name mode first.
    if (!phoneMode) screen_->toggleMode_();
    if (hidden) screen_->hide();
    // Calls the holder directly, not the form, so the page reacts only to the states it emits.
    if (request == QLatin1String("sms")) QCoro::waitFor(cubit_->sendSms(QStringLiteral("989121234567")));
    else QCoro::waitFor(cubit_->loginByPassword(QStringLiteral("demo"), request == QLatin1String("password") ? QStringLiteral("demo1234") : QStringLiteral("wrong")));
    // Gives navigation 100 ms to happen before the path is read.
    QTest::qWait(100);
    QCOMPARE(router_->currentPath(), path);
    // Pages left on /login show no code form, not even after the SMS sent from the holder.
    if (path == QLatin1String("/login")) QVERIFY(!screen_->showCode());
  }

  void forgotPasswordDialog_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");      // 0: the store's answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fieldError");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("staysOpen");
    // Empty and "no @" stop at the field check and send nothing.
    QTest::newRow("empty") << "" << 0 << QByteArray() << loc::t("email_required") << "" << true;
    QTest::newRow("no @") << "demo.example.com" << 0 << QByteArray() << loc::t("invalid_email") << "" << true;
    QTest::newRow("sent") << "demo@example.com" << 0 << QByteArray() << "" << loc::t("password_reset_email_sent") << false;
    // "a@" passes the field check and is sent; the store answers 204.
    QTest::newRow("a letter and @ is sent") << "a@" << 204 << QByteArray() << "" << loc::t("password_reset_email_sent") << false;
    // A 500 with "connection refused" shows the localized network error, and the dialog stays
    // open.
    QTest::newRow("network message") << "demo@example.com" << 500 << QByteArray(R"({"message":"connection refused"})") << ""
                                     << loc::t("network_error_try_again") << true;
    // A 500 with "Timeout" shows that text as it is.
    QTest::newRow("capital Timeout shown as it is") << "demo@example.com" << 500 << QByteArray(R"({"message":"Timeout"})")
                                                    << "" << "Timeout" << true;
  }
  void forgotPasswordDialog() {
    QFETCH(QString, email);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, fieldError);
    QFETCH(QString, notice);
    QFETCH(bool, staysOpen);
    // Status 0 keeps the store's normal answer.
    if (status) store().failWith("POST", kForgot, status, body);
    screen_->toggleMode_();
    // The forgot link is used in user-name mode, hence the toggle first.
    QTest::mouseClick(view()->forgotLink, Qt::LeftButton);
    QTRY_VERIFY(screen_->forgotPanel());
    ForgotPasswordPanel *panel = screen_->forgotPanel();
    QTest::keyClicks(panel->emailField(), email);
    QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
    // Field errors appear synchronously on click, before any request.
    QCOMPARE(panel->errorText(), fieldError);
    if (!fieldError.isEmpty()) {
      QTest::qWait(100);
      QCOMPARE(store().count("POST", kForgot), 0);
      return;
    }
    QTRY_COMPARE(noticeText(screen_.get()), notice);
    // The dialog stays open on failure and closes on success.
    QCOMPARE(Overlay::of(screen_.get())->topDialog() != nullptr, staysOpen);
    // The address goes out exactly as typed.
    QCOMPARE(formValue(store().requestsTo("POST", kForgot).first(), QStringLiteral("email")), email);
  }

  // Closed while its request runs, the dialog's outcome shows nothing; the
  // next opening shows the address typed before.
  void forgotDialogClosedEarly() {
    // Held, so the dialog can be closed while its request runs.
    store().hold("POST", kForgot);
    screen_->toggleMode_();
    screen_->showForgotPasswordModal_();
    QTRY_VERIFY(screen_->forgotPanel());
    QTest::keyClicks(screen_->forgotPanel()->emailField(), QStringLiteral("demo@example.com"));
    QTest::mouseClick(screen_->forgotPanel()->submitButton(), Qt::LeftButton);
    // The panel shows loading while the request is held.
    QTRY_VERIFY(screen_->forgotPanel()->isLoading());
    QTRY_COMPARE(store().heldCount(), 1);
    QTest::mouseClick(screen_->forgotPanel()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!Overlay::of(screen_.get())->topDialog());
    store().releaseHeld();
    // The holder still reaches ForgotPasswordSuccessState after the release, yet no notice appears
    // for the closed dialog.
    QTRY_VERIFY(holds<ForgotPasswordSuccessState>(cubit_->state()));
    QTest::qWait(100);
    QVERIFY(noticeText(screen_.get()).isEmpty());
    screen_->showForgotPasswordModal_();
    QTRY_VERIFY(screen_->forgotPanel());
    // Reopening shows the address typed before.
    QCOMPARE(screen_->forgotPanel()->emailField()->text(), QStringLiteral("demo@example.com"));
  }

  void clearDataForgetsEverything() {
    // Signs in first, so the token and user are present to be removed.
    env_->signIn();
    auto &prefs = SharedPreferencesManager::instance();
    prefs.setString(QStringLiteral("locale"), QStringLiteral("en_US"));
    prefs.setString(QStringLiteral("lang"), QStringLiteral("en"));
    BookDatabase *db = QCoro::waitFor(BookDatabase::getInstance());
    // One stored book, so clearing the database can be checked.
    QVERIFY(QCoro::waitFor(db->insertBook(QStringLiteral("7"), QStringLiteral("b"), QStringLiteral("7"))).ok());
    type(view()->phoneField, QStringLiteral("0912"));
    QTest::mouseClick(view()->clearDataLabel, Qt::LeftButton);
    QTRY_COMPARE(noticeText(screen_.get()), loc::t("data_deleted_successfully"));
    // The language keys are removed along with the account keys.
    for (const char *key : {"token", "user", "locale", "lang"}) QVERIFY2(!prefs.contains(QLatin1String(key)), key);
    // Polled until the book store reads empty.
    QTRY_VERIFY(!QCoro::waitFor(db->getBooks()).value().has_value());
    // The page stays as it was.
    QCOMPARE(router_->currentPath(), QStringLiteral("/login"));
    // The typed number stays in the field.
    QCOMPARE(view()->phoneField->text(), QStringLiteral("0912"));
  }

  // By mouse, or from the keyboard alone: Tab from the number reaches the
  // link and Enter follows it.
  void registerLink_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<QStringList>("history");
    // The card layout replaces the stack; the full-screen layout pushes /register over /login.
    QTest::newRow("card replaces the stack") << 1280 << false << QStringList{QStringLiteral("/register")};
    QTest::newRow("full screen keeps the login page below")
        << 420 << false << QStringList{QStringLiteral("/login"), QStringLiteral("/register")};
    QTest::newRow("keyboard") << 1280 << true << QStringList{QStringLiteral("/register")};
  }
  void registerLink() {
    QFETCH(int, width);
    QFETCH(bool, keyboard);
    QFETCH(QStringList, history);
    screen_->resize(width, 800);
    QTRY_COMPARE(view()->fullScreen(), width < Responsive::tabletFrom);
    if (!keyboard) {
      QTest::mouseClick(view()->registerLink, Qt::LeftButton);
    } else {
      screen_->window()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(screen_->window()));
      view()->phoneField->lineEdit()->setFocus();
      QTRY_VERIFY(view()->phoneField->lineEdit()->hasFocus());
      // Presses Tab from the number, up to 20 times, until the link has the focus.
      QVERIFY(typing::tabUntil([this] { return view()->registerLink->hasFocus(); }, view()->phoneField->lineEdit(), 20));
      QTest::keyClick(view()->registerLink, Qt::Key_Return);
    }
    QTRY_COMPARE(router_->history(), history);
  }

  // Google: a spinner with a cancel while the browser is out, then the
  // error notice; a second press is not possible meanwhile.
  void googleButtonWhileWaiting() {
    authtest::Browser tab;
    tab.mode = authtest::Browser::Mode::Ignore;
    QTest::mouseClick(view()->googleButton, Qt::LeftButton);
    QTRY_VERIFY(view()->googleButton->isLoading());
    QTRY_COMPARE(tab.opened.size(), 1);
    // A second click while loading opens no second tab.
    QTest::mouseClick(view()->googleButton, Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(tab.opened.size(), 1);
    QVERIFY(view()->googleCancel->isVisible());
    QTest::mouseClick(view()->googleCancel, Qt::LeftButton);
    // Cancelling shows the generic error notice and stops the spinner.
    QTRY_COMPARE(noticeText(screen_.get()), loc::t("an_error_occurred"));
    QVERIFY(!view()->googleButton->isLoading());
  }

  // From the keyboard: Tab goes round the form, and every stop looks
  // clearly different on the brand colour while it has the keyboard (the
  // white buttons and the yellow link too), in both modes and layouts.
  void everyStopShowsItsMark_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("phone");
    QTest::newRow("card, phone") << 1280 << true;
    QTest::newRow("card, user name") << 1280 << false;
    QTest::newRow("full screen, phone") << 420 << true;
  }
  void everyStopShowsItsMark() {
    QFETCH(int, width);
    QFETCH(bool, phone);
    screen_->resize(width, 800);
    QTRY_COMPARE(view()->fullScreen(), width < Responsive::tabletFrom);
    if (!phone) screen_->toggleMode_();
    screen_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen_->window()));
    QLineEdit *start = (phone ? view()->phoneField : view()->usernameField)->lineEdit();
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    // Walks the Tab stops from start through the screen; unmarked lists the stops with no visible
    // mark.
    const QList<focusmarks::Stop> stops = focusmarks::walk(start, screen_.get());
    const QStringList names = focusmarks::names(stops);
    const QStringList unmarked = focusmarks::unmarked(stops);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral(", "))));
    // These four controls must be among the stops reached.
    for (const char *control : {"loginButton", "modeToggle", "googleButton", "registerLink"})
      QVERIFY2(names.contains(QLatin1String(control)), qPrintable(names.join(QStringLiteral(", "))));
  }

  // Enter and Space press the white buttons as a tap does, once however
  // long the key is held: the mode switches once, the browser opens once
  // for Google, and the number goes out once.
  void buttonsByKeyboard_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Three buttons with two keys each: six rows.
    for (const char *button : {"modeToggle", "googleButton", "loginButton"}) {
      QTest::addRow("%s, Enter", button) << QString::fromLatin1(button) << int(Qt::Key_Return);
      QTest::addRow("%s, Space", button) << QString::fromLatin1(button) << int(Qt::Key_Space);
    }
  }
  void buttonsByKeyboard() {
    QFETCH(QString, button);
    QFETCH(int, key);
    authtest::Browser tab;
    tab.mode = authtest::Browser::Mode::Ignore;
    // A valid number is typed first, so the loginButton row has something to send.
    type(view()->phoneField, QStringLiteral("09121234567"));
    screen_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen_->window()));
    QLineEdit *field = view()->phoneField->lineEdit();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    auto *target = view()->findChild<AuthButton *>(button);
    QVERIFY(target);
    QVERIFY(typing::tabUntil([&] { return target->hasFocus(); }, field, 20));
    // The ring is a direct child of the button and must be visible while the button has keyboard
    // focus.
    auto *ring = target->findChild<QWidget *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
    QVERIFY(ring && ring->isVisible());

    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    // One press, three autorepeat presses, one release: each button's action must run exactly
    // once.
    QTest::keyPress(target, Qt::Key(key));
    for (int i = 0; i < 3; ++i) {
      QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, text, true);
      // The repeats go to the focus widget as it stands, which may change once the first press
      // switches the mode.
      QApplication::sendEvent(QApplication::focusWidget(), &again);
    }
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key));
    if (button == QLatin1String("modeToggle")) {
      QTRY_VERIFY(!screen_->isPhone());
    } else if (button == QLatin1String("googleButton")) {
      QTRY_COMPARE(tab.opened.size(), 1);
      // Cancels so the Google wait does not outlive this row.
      cubit_->cancelGoogleLogin();
    } else {
      waitForRequests(kPhone, 1);
      QTRY_VERIFY(screen_->showCode());
    }
    // Leaves 200 ms for any extra action the repeats might start.
    QTest::qWait(200);
    QCOMPARE(tab.opened.size(), button == QLatin1String("googleButton") ? 1 : 0);
    QCOMPARE(store().count("POST", kPhone), button == QLatin1String("loginButton") ? 1 : 0);
    // Only the modeToggle row leaves phone mode.
    QCOMPARE(screen_->isPhone(), button != QLatin1String("modeToggle"));
  }
};

// Tests RegisterScreen. Each test builds its own screen, since no screen is created in init().
class TestRegisterScreen final : public QObject {
  Q_OBJECT
  std::unique_ptr<authtest::Environment> env_;
  std::unique_ptr<AuthCubit> cubit_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<RegisterScreen> screen_;

  LocalStore &store() { return env_->store(); }
  const RegisterScreen::Parts &parts() { return screen_->parts(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<authtest::Environment>();
    QVERIFY(env_->ok());
  }
  // Starts at /register as the only route, with a new holder.
  void init() {
    env_->reset();
    cubit_ = std::make_unique<AuthCubit>();
    router_ = authtest::plainRouter({QStringLiteral("/login"), QStringLiteral("/dashboard"), QStringLiteral("/register")});
    QVERIFY(QCoro::waitFor(router_->pushAndRemoveAll(QStringLiteral("/register"))));
  }
  void cleanup() {
    screen_.reset();
    router_.reset();
    cubit_.reset();
  }
  void cleanupTestCase() { env_.reset(); }

  void registerWithTheDemoNumber_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("card") << 1280;
    QTest::newRow("full screen") << 420;
  }
  void registerWithTheDemoNumber() {
    QFETCH(int, width);
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(width, 800);
    screen_->show();
    // parts().phoneField is null until the layout is built.
    QTRY_VERIFY(parts().phoneField);
    QCOMPARE(parts().fullScreen, width < Responsive::tabletFrom);
    // The number field does not take the focus by itself.
    QVERIFY(!parts().phoneField->lineEdit()->hasFocus());
    // Ten digits are invalid: the field is marked and nothing is sent.
    type(parts().phoneField, QStringLiteral("0912123456"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QVERIFY(parts().phoneField->isInvalid());
    QTest::qWait(100);
    QCOMPARE(store().count("POST", kPhone), 0);

    // A failed request: one red notice with the state's text.
    store().failWith("POST", kPhone, 500, {}, 1);
    type(parts().phoneField, QStringLiteral("09351112222"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QTRY_COMPARE(noticeText(screen_.get()), loc::t("an_error_occurred"));
    QVERIFY(!screen_->showCode());

    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QTRY_VERIFY(screen_->showCode());
    QCOMPARE(screen_->codePhone(), QStringLiteral("989351112222"));
    // After "change_number" and a request for another number, the code goes
    // with the new number.
    QTest::mouseClick(parts().codeForm->changeNumberLink(), Qt::LeftButton);
    QVERIFY(!screen_->showCode());
    type(parts().phoneField, QStringLiteral("09121234567"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    // The code form now carries the new number in its sent form.
    QTRY_COMPARE(screen_->codePhone(), QStringLiteral("989121234567"));
    type(parts().codeForm->field(), QStringLiteral("123"));
    QTest::mouseClick(parts().codeForm->confirmButton(), Qt::LeftButton);
    // A three-digit code is refused locally and no request goes out.
    QCOMPARE(parts().codeForm->field()->errorText(), loc::t("code_is_not_correct"));
    QCOMPARE(store().count("POST", kCode), 0);
    type(parts().codeForm->field(), QStringLiteral("1234"));
    QTest::mouseClick(parts().codeForm->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(router_->history(), QStringList{QStringLiteral("/dashboard")});
    // The code goes out with the new number.
    QCOMPARE(formValue(store().requestsTo("POST", kCode).first(), QStringLiteral("phone")), QStringLiteral("989121234567"));
  }

  // The register page's number and code fields read a Persian or Arabic
  // keyboard's digits as ASCII ones.
  void keyboardDigits_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    const QStringList phones = typing::keyboardForms(QStringLiteral("09121234567"));
    // Uses the same keyboard forms as the login page's rows, typed only.
    const QStringList codes = typing::keyboardForms(QStringLiteral("1234"));
    for (int i = 0; i < phones.size(); ++i) QTest::newRow(typing::kFormNames[i]) << phones[i] << codes[i];
  }
  void keyboardDigits() {
    QFETCH(QString, phone);
    QFETCH(QString, code);
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(1280, 800);
    screen_->show();
    QTRY_VERIFY(parts().phoneField);
    typing::typeText(parts().phoneField->lineEdit(), phone);
    QCOMPARE(parts().phoneField->text(), QStringLiteral("09121234567"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QTRY_VERIFY(screen_->showCode());
    QCOMPARE(screen_->codePhone(), QStringLiteral("989121234567"));
    typing::typeText(parts().codeForm->field()->lineEdit(), code);
    QCOMPARE(parts().codeForm->field()->text(), QStringLiteral("1234"));
    QTest::mouseClick(parts().codeForm->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(router_->history(), QStringList{QStringLiteral("/dashboard")});
    QCOMPARE(formValue(store().requestsTo("POST", kCode).first(), QStringLiteral("confirm_code")), QStringLiteral("1234"));
  }

  void wrongCodeShowsTheMessage() {
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(1280, 800);
    screen_->show();
    QTRY_VERIFY(parts().phoneField);
    type(parts().phoneField, QStringLiteral("09121234567"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QTRY_VERIFY(screen_->showCode());
    QTRY_VERIFY(parts().codeForm->field()->lineEdit()->hasFocus());
    type(parts().codeForm->field(), QStringLiteral("9999"));
    QTest::mouseClick(parts().codeForm->confirmButton(), Qt::LeftButton);
    // The store refuses 9999, and the notice shows the store's message text; the page stays on
    // /register.
    QTRY_COMPARE(noticeText(screen_.get()), QStringLiteral("کد تایید اشتباه است."));
    QCOMPARE(router_->currentPath(), QStringLiteral("/register"));
  }

  // A password sign-in started on the login page ends while this page is up:
  // the reader goes home, not to a code form for an SMS never sent.
  void signInFinishedElsewhereGoesHome() {
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(1280, 800);
    screen_->show();
    QTRY_VERIFY(parts().phoneField);
    // The sign-in runs on the holder and not from this page; the page must go home and request no
    // SMS.
    QCoro::waitFor(cubit_->loginByPassword(QStringLiteral("demo"), QStringLiteral("demo1234")));
    QTRY_COMPARE(router_->history(), QStringList{QStringLiteral("/dashboard")});
    QCOMPARE(store().count("POST", kPhone), 0);
  }

  // Google waits for the browser with a cancel in its button, as on the
  // login page; a code request spins the button with nothing to cancel.
  void googleCancel() {
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(1280, 800);
    screen_->show();
    QTRY_VERIFY(parts().googleButton);
    authtest::Browser tab;
    tab.mode = authtest::Browser::Mode::Ignore;
    QTest::mouseClick(parts().googleButton, Qt::LeftButton);
    QTRY_COMPARE(tab.opened.size(), 1);
    QTRY_VERIFY(parts().googleButton->isLoading());
    QTRY_VERIFY(parts().googleCancel->isVisible());
    // Cancelling stops the spinner without signing anyone in.
    QTest::mouseClick(parts().googleCancel, Qt::LeftButton);
    QTRY_VERIFY(!parts().googleButton->isLoading());
    QVERIFY(!AuthService::isLoggedInNow());

    store().hold("POST", kPhone);
    type(parts().phoneField, QStringLiteral("09121234567"));
    QTest::mouseClick(parts().getCodeButton, Qt::LeftButton);
    QTRY_COMPARE(store().heldCount(), 1);
    // A held code request spins the Google button too, but shows no cancel.
    QTRY_VERIFY(parts().googleButton->isLoading());
    QVERIFY(!parts().googleCancel->isVisible());
    store().releaseHeld();
    QTRY_VERIFY(screen_->showCode());
  }

  void loginLinkPushesLogin() {
    screen_ = std::make_unique<RegisterScreen>(cubit_.get());
    screen_->resize(1280, 800);
    screen_->show();
    QTRY_VERIFY(parts().phoneField);
    auto *link = screen_->findChild<AuthLink *>(QStringLiteral("loginLink"));
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton);
    // /login is pushed on top of /register.
    QTRY_COMPARE(router_->history(), (QStringList{QStringLiteral("/register"), QStringLiteral("/login")}));
  }
};

// Both classes are registered, and one moc include serves them both.
LORVENDA_TEST(TestLoginScreen)
LORVENDA_TEST(TestRegisterScreen)
#include "test_login_screen.moc"
