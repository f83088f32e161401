/*
 * Builds the registration page: a phone number is checked, an SMS code is requested through
 * AuthCubit, then a CodeForm verifies it. Responsive calls one of three builders; desktop and
 * tablet share the card layout, and mobile uses a full-screen column. Each builder resets parts_
 * and records in it the widgets that the other methods touch. refresh_ copies showCode_ and the
 * cubit's state onto those widgets. onState_ reacts to each state by moving to the code form,
 * showing a red notice or routing to the dashboard. Typed text is kept in the screen's own
 * members, so a rebuilt layout keeps it.
 */
#include "screens/auth/register_screen.h"

#include "core/app_scope.h"
#include "core/assets.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/welcome_widgets.h"
#include "screens/main_view/shell_widgets.h"
#include "widgets/responsive.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 365;
// How long, in milliseconds, each red error notice stays on screen.
constexpr int kErrorNoticeMs = 800;
}  // namespace

RegisterScreen::RegisterScreen(AuthCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit ? cubit : AppScope::instance().get<AuthCubit>()) {
  setObjectName(QStringLiteral("registerScreen"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return tablet_(); },
                               [this] { return desktop_(); }, this);
  box->addWidget(responsive_);
  // Subscribes only when a cubit exists; each new state goes to onState_.
  if (cubit_) cubit_->listen([this](const AuthState &state) { onState_(state); }, this);
}

QWidget *RegisterScreen::desktop_() { return mainWidget_(); }

QWidget *RegisterScreen::tablet_() { return mainWidget_(); }

// Puts 40 px on the right when marginRight is true and on the left otherwise. The number page
// passes true with the picture before the form; the code page passes false with the picture after
// the form.
QWidget *RegisterScreen::picture_(QWidget *parent, bool marginRight) {
  auto *holder = new QWidget(parent);
  auto *h = new QHBoxLayout(holder);
  h->setContentsMargins(marginRight ? 0 : 40, 0, marginRight ? 40 : 0, 0);
  h->addWidget(new FittedPicture(QString::fromLatin1(assets::mainIcon), QSizeF(360, 334.56), holder));
  return holder;
}

QWidget *RegisterScreen::registerForm_(QWidget *parent) {
  auto *form = new QWidget(parent);
  form->setObjectName(QStringLiteral("registerForm"));
  auto *col = new QVBoxLayout(form);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addStretch(1);
  col->addSpacing(18);
  col->addWidget(authui::title(loc::t("register_account"), form), 0, Qt::AlignHCenter);
  col->addSpacing(18);
  // Its borders stay white when it is invalid.
  auto *phone = authui::phoneField(&phone_, form, Qt::white);
  parts_.phoneField = phone;
  auto *block = authui::labelled(loc::t("phone_number"), 20, phone, form);
  block->setFixedWidth(kFieldWidth);
  col->addWidget(block, 0, Qt::AlignHCenter);

  auto *google = new AuthButton(loc::t("login_with_google"), QSize(kFieldWidth, 56),
                                QStringLiteral(":/assets/icons/google_icon.svg"), form);
  google->setObjectName(QStringLiteral("googleButton"));
  // Google sign-in from this page uses the shared cubit, so GoogleSentState is handled by onState_
  // like any other state.
  connect(google, &AuthButton::clicked, this, [this] {
    if (cubit_) cubit_->googleLogin();
  });
  // Made with no parent and handed to the Google button through setLoadingExtra; refresh_ shows it
  // only during GoogleLoadingState.
  auto *cancel = new AuthLink(loc::t("cancel"), Qt::white, true, shell::font("sans", 13), nullptr);
  cancel->setObjectName(QStringLiteral("googleCancel"));
  connect(cancel, &AuthLink::clicked, this, [this] {
    if (cubit_) cubit_->cancelGoogleLogin();
  });
  google->setLoadingExtra(cancel);
  parts_.googleButton = google;
  parts_.googleCancel = cancel;
  col->addSpacing(15 + 16);
  col->addWidget(google, 0, Qt::AlignHCenter);

  auto *getCode = new AuthButton(loc::t("get_confirm_code"), QSize(kFieldWidth, 56), {}, form);
  getCode->setObjectName(QStringLiteral("getCodeButton"));
  connect(getCode, &AuthButton::clicked, this, &RegisterScreen::requestCode_);
  parts_.getCodeButton = getCode;
  col->addSpacing(15 + 16);
  col->addWidget(getCode, 0, Qt::AlignHCenter);

  QFont linkFont = shell::font("yekan", 18);
  auto *login = new AuthLink(loc::t("login"), auth::linkYellow, true, linkFont, form);
  login->setObjectName(QStringLiteral("loginLink"));
  // Pushes the login page on top of the stack, unlike the dashboard routes in onState_, which
  // clear it.
  connect(login, &AuthLink::clicked, this, [] {
    if (Router *router = Router::instance()) router->push(QStringLiteral("/login"));
  });
  auto *row = authui::linkRow(loc::t("do_you_have_account"), login, form);
  row->setFixedWidth(kFieldWidth);
  col->addSpacing(12);
  col->addWidget(row, 0, Qt::AlignHCenter);
  col->addStretch(1);
  return form;
}

// Builds the card layout shared by desktop and tablet. It resets parts_ first so that no pointer
// from the previous layout remains. The card is fixed at 544 high and at most 992 wide. refresh_
// at the end shows the current form and spinners in the new widgets.
QWidget *RegisterScreen::mainWidget_() {
  parts_ = {};
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("registerCard"));
  auth::paintBackground(page, auth::pageGrey);
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->addStretch(1);
  auto *card = new BrandCard(24, page);
  card->setPreferredSize(QSize(992, 544));
  card->setFixedHeight(544);
  card->setMaximumWidth(992);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  auto *stackHolder = new QWidget(card);
  auto *cardBox = new QVBoxLayout(card);
  cardBox->setContentsMargins(24, 12, 24, 12);
  cardBox->addWidget(stackHolder);
  // Index 0 is the number page and index 1 is a wrapper holding the CodeForm and its picture, so
  // the stack's page is the CodeForm's parent, not the form itself.
  parts_.forms = new QStackedLayout(stackHolder);

  // The number form: the picture first, 4 to 6.
  auto *numberPage = new QWidget(stackHolder);
  auto *numberRow = new QHBoxLayout(numberPage);
  numberRow->setContentsMargins(0, 0, 0, 0);
  numberRow->addWidget(picture_(numberPage, true), 4);
  numberRow->addWidget(registerForm_(numberPage), 6);
  parts_.numberPage = numberPage;
  parts_.forms->addWidget(numberPage);

  // The code form: the form first, 6 to 4.
  auto *codePage = new QWidget(stackHolder);
  auto *codeRow = new QHBoxLayout(codePage);
  codeRow->setContentsMargins(0, 0, 0, 0);
  auto *code = new CodeForm({loc::t("login_to_account"), true, false}, &code_, codePage);
  codeRow->addWidget(code, 6);
  codeRow->addWidget(picture_(codePage, false), 4);
  parts_.codeForm = code;
  parts_.forms->addWidget(codePage);
  connect(code, &CodeForm::submitted, this, &RegisterScreen::submitCode_);
  connect(code, &CodeForm::changeNumber, this, &RegisterScreen::changeNumber_);
  refresh_();
  return page;
}

QWidget *RegisterScreen::mobileWidget_() {
  parts_ = {};
  // Here the CodeForm is added to the stack directly, with no wrapper; refresh_ reads fullScreen
  // to know which widget is the code page.
  parts_.fullScreen = true;
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("registerFull"));
  auth::paintBackground(page, auth::brand);
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(12, 12, 12, 12);
  auto *inner = new QWidget;
  auto *innerBox = new QVBoxLayout(inner);
  innerBox->setContentsMargins(0, 0, 0, 0);
  auto *holder = new QWidget(inner);
  holder->setFixedWidth(kFieldWidth + 8);
  parts_.forms = new QStackedLayout(holder);
  auto *numberPage = registerForm_(holder);
  parts_.numberPage = numberPage;
  parts_.forms->addWidget(numberPage);
  auto *code = new CodeForm({loc::t("register"), false, true}, &code_, holder);
  parts_.codeForm = code;
  parts_.forms->addWidget(code);
  connect(code, &CodeForm::submitted, this, &RegisterScreen::submitCode_);
  connect(code, &CodeForm::changeNumber, this, &RegisterScreen::changeNumber_);
  innerBox->addWidget(holder, 1, Qt::AlignHCenter);
  outer->addWidget(authui::brandScroll(inner, page));
  refresh_();
  return page;
}

void RegisterScreen::refresh_() {
  // Returns at once until a builder has filled parts_, since refresh_ can run from onState_ before
  // any layout exists.
  if (!parts_.forms || !parts_.codeForm || !parts_.numberPage) return;
  // Read before switching pages, so the focus below moves only on the step from the number form
  // into the code form.
  const bool wasCode = parts_.forms->currentWidget() != parts_.numberPage;
  QWidget *codePage = parts_.fullScreen ? static_cast<QWidget *>(parts_.codeForm) : parts_.codeForm->parentWidget();
  parts_.forms->setCurrentWidget(showCode_ ? codePage : parts_.numberPage.data());
  // With no cubit, a default AuthState is used; it matches none of the loading states checked
  // below.
  const AuthState state = cubit_ ? cubit_->state() : AuthState{};
  const bool requesting = holds<LoginLoadingState>(state);
  if (parts_.googleButton) parts_.googleButton->setLoading(requesting || holds<GoogleLoadingState>(state));
  // The button also spins for a code request, which has nothing to cancel.
  if (parts_.googleCancel) parts_.googleCancel->setVisible(holds<GoogleLoadingState>(state));
  if (parts_.getCodeButton) parts_.getCodeButton->setLoading(requesting);
  parts_.codeForm->confirmButton()->setLoading(holds<CodeLoadingState>(state));
  if (showCode_ && !wasCode && parts_.codeForm->autofocus()) parts_.codeForm->field()->lineEdit()->setFocus();
}

void RegisterScreen::requestCode_() {
  // Does nothing without a phone field or a cubit, or when the number fails validation.
  if (!parts_.phoneField || !cubit_ || !parts_.phoneField->validate()) return;
  // The international form of the number is stored, because the phone field may change before
  // LoginSentState arrives.
  requestedPhone_ = auth::internationalPhone(phone_);
  cubit_->sendSms(requestedPhone_);
}

void RegisterScreen::submitCode_() {
  if (!parts_.codeForm || !cubit_ || !parts_.codeForm->validate()) return;
  // Verifies against codePhone_, the number the code was sent to, not the phone field's current
  // text.
  cubit_->verifyCode(codePhone_, code_);
}

void RegisterScreen::changeNumber_() {
  // Goes back to the number form; phone_ is kept, so the old number is still in the field.
  showCode_ = false;
  refresh_();
}

void RegisterScreen::onState_(const AuthState &state) {
  // Refreshes on every state, so spinners stop even when nothing else reacts.
  refresh_();
  auto go = [](const char *path) {
    if (Router *router = Router::instance()) router->pushAndRemoveAll(QString::fromLatin1(path));
  };
  // A signed-in state routes to the dashboard even while the page is hidden; every other reaction
  // below needs the page to be visible.
  if (AuthCubit::signedIn(state)) {
    go("/dashboard");
    return;
  }
  if (!isVisible()) return;
  if (!showCode_) {
    if (holds<LoginSentState>(state)) {
      // The code went to the number of the request, whatever the field holds now.
      const QString sent = auth::sentPhone(requestedPhone_, phone_);
      // With no number to show, the page stays on the number form.
      if (sent.isEmpty()) return;
      codePhone_ = sent;
      showCode_ = true;
      refresh_();
    } else if (const auto *e = std::get_if<LoginErrorState>(&state)) {
      auth::notice(this, e->message, auth::errorRed, kErrorNoticeMs);
    } else if (holds<GoogleSentState>(state)) {
      go("/dashboard");
    } else if (const auto *e = std::get_if<GoogleErrorState>(&state)) {
      auth::notice(this, e->message, auth::errorRed, kErrorNoticeMs);
    }
  } else {
    // On the code form, only the code states count; a code error shows a notice and keeps the
    // form.
    if (holds<CodeSentState>(state)) go("/dashboard");
    else if (const auto *e = std::get_if<CodeErrorState>(&state)) auth::notice(this, e->message, auth::errorRed, kErrorNoticeMs);
  }
}
