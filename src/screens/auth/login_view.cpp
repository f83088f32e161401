/*
 * Builds the sign-in page's widgets in one of two layouts: a grey page holding a card with the
 * form beside the logo, or a brand-coloured column for full screen. Each layout stacks the login
 * form (phone block and user-name block together) and a CodeForm in one QStackedLayout. sync()
 * then picks the form and the visible block, and sets the spinners, from LoginScreen's flags and
 * the cubit's state. Fields write straight into the screen's QString members through pointers, and
 * every click goes to a LoginScreen slot, so a layout rebuilt after a width change shows the same
 * text and view.
 */
#include "screens/auth/login_view.h"

#include "core/assets.h"
#include "core/localization.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/main_view/shell_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Pixel sizes of the card layout: the card prefers kCardWidth by kCardHeight, and the area around
// it is capped at kCardWidth by kAreaHeight.
constexpr int kCardWidth = 992;
constexpr int kCardHeight = 544;
constexpr int kAreaHeight = 644;
// kFormWidth is the card's form column; kFieldWidth is shared by the field blocks, the login
// button, the divider, the button pair and the register row, so their edges line up.
constexpr int kFormWidth = 429;
constexpr int kFieldWidth = 365;

// A thin white rule of the divider.
class Rule final : public QWidget {
public:
  // One pixel high and stretching sideways, so two rules fill whatever width the "or" label
  // leaves.
  explicit Rule(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auth::paintBackground(this, Qt::white);
  }
};
}  // namespace

// The flags already on screen are recorded before sync() runs, so the first sync sees no change in
// form or mode and moves no focus; the first focus comes from showEvent instead.
LoginView::LoginView(LoginScreen *screen, bool fullScreen, QWidget *parent)
    : QWidget(parent), screen_(screen), fullScreen_(fullScreen) {
  setObjectName(fullScreen ? QStringLiteral("loginFull") : QStringLiteral("loginCard"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(fullScreen ? full_() : card_());
  shownCode_ = screen_->showCode_;
  shownPhone_ = screen_->isPhone_;
  sync();
}

// Both mode blocks are built into the same column and sync() hides one, so toggling the mode never
// rebuilds widgets; the stretches above and below centre the content vertically.
QWidget *LoginView::loginForm_(QWidget *parent) {
  LoginScreen *s = screen_;
  auto *form = new QWidget(parent);
  form->setObjectName(QStringLiteral("loginForm"));
  auto *col = new QVBoxLayout(form);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addStretch(1);
  col->addSpacing(8);
  col->addWidget(authui::title(loc::t("login_to_account"), form), 0, Qt::AlignHCenter);
  col->addSpacing(8);

  phoneField = authui::phoneField(&s->phone_, form);
  phoneBlock_ = authui::labelled(loc::t("phone_number"), 18, phoneField, form);
  phoneBlock_->setFixedWidth(kFieldWidth);
  col->addWidget(phoneBlock_, 0, Qt::AlignHCenter);

  userBlock_ = new QWidget(form);
  userBlock_->setFixedWidth(kFieldWidth);
  auto *userCol = new QVBoxLayout(userBlock_);
  userCol->setContentsMargins(0, 0, 0, 0);
  userCol->setSpacing(6);
  AuthFieldStyle userStyle;
  userStyle.prefixIcon = QStringLiteral(":/assets/icons/user_outline_icon.svg");
  userStyle.hint = loc::t("username");
  usernameField = new AuthTextField(userStyle, &s->username_, userBlock_);
  usernameField->setObjectName(QStringLiteral("usernameField"));
  // Shared by both user-name fields: returns nullopt for any non-empty text, and a QString instead
  // of nullopt only for empty text.
  const FieldValidator notEmpty = [](const QString &t) -> std::optional<QString> {
    if (!t.isEmpty()) return std::nullopt;
    return QString();
  };
  usernameField->setValidator(notEmpty);
  userCol->addWidget(authui::labelled(loc::t("username"), 18, usernameField, userBlock_));
  AuthFieldStyle passwordStyle;
  passwordStyle.prefixIcon = QStringLiteral(":/assets/icons/key_icon.svg");
  passwordStyle.prefixIconSize = 22;
  passwordStyle.hint = loc::t("password");
  passwordStyle.password = true;
  passwordStyle.fontFamily = "dana";
  passwordField = new AuthTextField(passwordStyle, &s->password_, userBlock_);
  passwordField->setObjectName(QStringLiteral("passwordField"));
  passwordField->setValidator(notEmpty);
  // The eye state lives on the screen (obscurePassword_), and sync() applies it to passwordField,
  // so the choice survives a layout rebuild.
  connect(passwordField, &AuthTextField::eyeToggled, s, &LoginScreen::toggleObscure_);
  userCol->addWidget(authui::labelled(loc::t("password"), 18, passwordField, userBlock_));
  forgotLink = new AuthLink(loc::t("forgot_password"), Qt::white, true, shell::font("yekan", 15), userBlock_);
  forgotLink->setObjectName(QStringLiteral("forgotPassword"));
  connect(forgotLink, &AuthLink::clicked, s, &LoginScreen::showForgotPasswordModal_);
  userCol->addWidget(forgotLink, 0, Qt::AlignLeft | Qt::AlignAbsolute);
  col->addWidget(userBlock_, 0, Qt::AlignHCenter);

  loginButton = new AuthButton(loc::t("login"), QSize(kFieldWidth, 56), {}, form);
  loginButton->setObjectName(QStringLiteral("loginButton"));
  connect(loginButton, &AuthButton::clicked, s, &LoginScreen::submitLogin_);
  col->addSpacing(14);
  col->addWidget(loginButton, 0, Qt::AlignHCenter);
  col->addSpacing(10);
  col->addWidget(divider_(form), 0, Qt::AlignHCenter);
  col->addSpacing(10);

  auto *pair = new QWidget(form);
  pair->setFixedWidth(kFieldWidth);
  auto *pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(0);
  modeToggle = new AuthButton(QString(), QSize(175, 56), {}, pair);
  modeToggle->setObjectName(QStringLiteral("modeToggle"));
  connect(modeToggle, &AuthButton::clicked, s, &LoginScreen::toggleMode_);
  googleButton = new AuthButton(loc::t("login_with_google"), QSize(175, 56), QStringLiteral(":/assets/icons/google_icon.svg"), pair);
  googleButton->setObjectName(QStringLiteral("googleButton"));
  // Google goes straight to the cubit; the button's spinner is set later by sync() from
  // GoogleLoadingState, not here.
  connect(googleButton, &AuthButton::clicked, s, [s] { s->cubit()->googleLogin(); });
  // Made with no parent and handed to the Google button through setLoadingExtra; a click cancels
  // the Google sign-in on the cubit.
  googleCancel = new AuthLink(loc::t("cancel"), Qt::white, true, shell::font("sans", 13), nullptr);
  googleCancel->setObjectName(QStringLiteral("googleCancel"));
  connect(googleCancel, &AuthLink::clicked, s, [s] { s->cubit()->cancelGoogleLogin(); });
  googleButton->setLoadingExtra(googleCancel);
  pairRow->addWidget(modeToggle);
  pairRow->addStretch(1);
  pairRow->addWidget(googleButton);
  col->addWidget(pair, 0, Qt::AlignHCenter);
  col->addSpacing(12);

  registerLink = new AuthLink(loc::t("register"), auth::linkYellow, false, shell::font("yekan", 18), form);
  registerLink->setObjectName(QStringLiteral("registerLink"));
  connect(registerLink, &AuthLink::clicked, s, &LoginScreen::openRegister_);
  auto *row = authui::linkRow(loc::t("do_not_have_account"), registerLink, form);
  row->setFixedWidth(kFieldWidth);
  col->addWidget(row, 0, Qt::AlignHCenter);
  col->addSpacing(8);
  col->addStretch(1);
  return form;
}

// Builds a kFieldWidth row of rule, "or" label and rule, with 10 px between them; each rule has
// stretch 1, so the label stays centred.
QWidget *LoginView::divider_(QWidget *parent) {
  auto *d = new QWidget(parent);
  d->setFixedWidth(kFieldWidth);
  auto *row = new QHBoxLayout(d);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new Rule(d), 1, Qt::AlignVCenter);
  auto *t = new QLabel(loc::t("or"), d);
  t->setFont(shell::font("yekan", 16));
  t->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(t);
  row->addWidget(new Rule(d), 1, Qt::AlignVCenter);
  return d;
}

// The grey page centres an area, capped at kCardWidth by kAreaHeight, using stretches on every
// side; the card sits centred inside that area. Within the card, the form column and the logo
// split the width 6 to 4, with a stretch of 1 between them.
QWidget *LoginView::card_() {
  LoginScreen *s = screen_;
  auto *page = new QWidget(this);
  auth::paintBackground(page, auth::pageGrey);
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->addStretch(1);
  auto *area = new QWidget(page);
  area->setMaximumSize(kCardWidth, kAreaHeight);
  area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *areaBox = new QVBoxLayout(area);
  areaBox->setContentsMargins(0, 0, 0, 0);
  auto *card = new BrandCard(24, area);
  card->setObjectName(QStringLiteral("loginCardBox"));
  card->setPreferredSize(QSize(kCardWidth, kCardHeight));
  // Its own height unless a script's taller lines need more: the form then
  // grows the card rather than squeezing its fields.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  areaBox->addStretch(1);
  areaBox->addWidget(card);
  areaBox->addStretch(1);
  outer->addWidget(area, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(24, 12, 24, 12);
  row->setSpacing(0);
  auto *formHolder = new QWidget(card);
  formHolder->setFixedWidth(kFormWidth);
  // Index 0 is the login form and index 1 is the code form; sync() switches by widget, not by
  // index.
  forms_ = new QStackedLayout(formHolder);
  loginPage_ = loginForm_(formHolder);
  forms_->addWidget(loginPage_);
  codeForm = new CodeForm({loc::t("login_to_account"), true, false}, &s->code_, formHolder);
  forms_->addWidget(codeForm);
  row->addWidget(formHolder, 6);
  row->addStretch(1);
  auto *logo = new FittedPicture(QString::fromLatin1(assets::mainIcon), QSizeF(360, 334.56), card);
  auto *logoBox = new QWidget(card);
  auto *logoLayout = new QHBoxLayout(logoBox);
  logoLayout->setContentsMargins(40, 0, 0, 0);
  logoLayout->addWidget(logo);
  row->addWidget(logoBox, 4);

  // Parented to the view itself and placed in no layout, so resizeEvent positions it by hand;
  // full_() makes none, so clearDataLabel stays null there.
  auto *clear = new AuthLink(loc::t("delete_database_data"), auth::brand, false, shell::font("sans", 10), this);
  clear->setObjectName(QStringLiteral("clearData"));
  clear->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #009883; border-radius: 12px;"
                                      " padding: 3px 10px; background: transparent; }"));
  clear->adjustSize();
  connect(clear, &AuthLink::clicked, s, [s] { s->clearData(); });
  clearDataLabel = clear;
  // Connected only after both forms exist; full_() makes the same two connections for its own
  // CodeForm.
  connect(codeForm, &CodeForm::submitted, s, &LoginScreen::submitCode_);
  connect(codeForm, &CodeForm::changeNumber, s, &LoginScreen::changeNumber_);
  return page;
}

// Builds the mobile layout: a brand-coloured page whose form holder is kFieldWidth + 8 wide and
// centred, with the same stack of login form and code form.
QWidget *LoginView::full_() {
  LoginScreen *s = screen_;
  auto *page = new QWidget(this);
  auth::paintBackground(page, auth::brand);
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(12, 12, 12, 12);
  auto *inner = new QWidget;
  auto *innerBox = new QVBoxLayout(inner);
  innerBox->setContentsMargins(0, 0, 0, 0);
  auto *formHolder = new QWidget(inner);
  formHolder->setFixedWidth(kFieldWidth + 8);
  forms_ = new QStackedLayout(formHolder);
  loginPage_ = loginForm_(formHolder);
  forms_->addWidget(loginPage_);
  codeForm = new CodeForm({loc::t("login_to_account"), true, false}, &s->code_, formHolder);
  forms_->addWidget(codeForm);
  innerBox->addWidget(formHolder, 1, Qt::AlignHCenter);
  outer->addWidget(authui::brandScroll(inner, page));
  connect(codeForm, &CodeForm::submitted, s, &LoginScreen::submitCode_);
  connect(codeForm, &CodeForm::changeNumber, s, &LoginScreen::changeNumber_);
  return page;
}

// Pins the clear-data link to the bottom-left corner. Example: a view 600 high with a link 24 high
// puts the link's top at 600 − 10 − 24 = 566. raise() keeps it above the page widget, which fills
// the view.
void LoginView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // 10 pixels from the page's left and bottom edges.
  if (clearDataLabel) {
    clearDataLabel->move(10, height() - 10 - clearDataLabel->height());
    clearDataLabel->raise();
  }
}

// Runs once per view. The zero-delay timer waits for a later turn of the event loop, when the view
// is in its window. It focuses the first field only if the view is still visible and the focus is
// not already inside it, so a field the user has clicked keeps the keyboard.
void LoginView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (everShown_) return;
  everShown_ = true;
  // The field asked for the keyboard before the view was in its window; the
  // page it replaces may hold it still (the shell's search at a sign-out).
  QTimer::singleShot(0, this, [this] {
    const QWidget *focused = QApplication::focusWidget();
    if (isVisible() && (!focused || !isAncestorOf(focused))) focusFirstField();
  });
}

// Compares the screen's flags with the ones last shown, and moves focus only when the form or the
// mode changed; a state change that only starts or stops a spinner leaves the focus where it is.
// Example: going from phone to user name gives shownPhone_ true and isPhone_ false, so modeChanged
// is true and usernameField gets the focus.
void LoginView::sync() {
  const LoginScreen *s = screen_;
  const AuthState &state = s->cubit()->state();
  const bool codeChanged = shownCode_ != s->showCode_;
  const bool modeChanged = shownPhone_ != s->isPhone_;
  shownCode_ = s->showCode_;
  shownPhone_ = s->isPhone_;
  forms_->setCurrentWidget(s->showCode_ ? static_cast<QWidget *>(codeForm) : loginPage_);
  phoneBlock_->setVisible(s->isPhone_);
  userBlock_->setVisible(!s->isPhone_);
  modeToggle->setText(s->isPhone_ ? loc::t("login_with_username") : loc::t("login_with_phone"),
                      s->isPhone_ ? QStringLiteral(":/assets/icons/user_outline_icon.svg")
                                  : QStringLiteral(":/assets/icons/phone_fill_icon.svg"));
  passwordField->setObscured(s->obscurePassword_);
  // Each button spins only for its own loading state: login for LoginLoadingState, Google for
  // GoogleLoadingState, confirm for CodeLoadingState.
  loginButton->setLoading(holds<LoginLoadingState>(state));
  googleButton->setLoading(holds<GoogleLoadingState>(state));
  codeForm->confirmButton()->setLoading(holds<CodeLoadingState>(state));
  if (codeChanged || modeChanged) focusFirstField();
}

// Both fields are validated before the results are combined, so each one shows its own error;
// writing the two calls inside one `&&` would skip the password check whenever the user name
// fails.
bool LoginView::validateLoginForm() {
  if (screen_->isPhone_) return phoneField->validate();
  const bool user = usernameField->validate();
  const bool password = passwordField->validate();
  return user && password;
}

// On the code form, the focus moves only when the CodeForm's autofocus() says so; otherwise the
// phone field or the user-name field gets it, by mode.
void LoginView::focusFirstField() {
  if (screen_->showCode_) {
    if (codeForm->autofocus()) codeForm->field()->lineEdit()->setFocus();
  } else {
    (screen_->isPhone_ ? phoneField : usernameField)->lineEdit()->setFocus();
  }
}
