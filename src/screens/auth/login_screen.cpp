#include "screens/auth/login_screen.h"

#include "core/app_scope.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/auth/auth_widgets.h"
#include "screens/auth/cubit/auth_cubit.h"
#include "screens/auth/forgot_password_panel.h"
#include "screens/auth/login_view.h"
#include "services/message_service.h"
#include "widgets/responsive.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kErrorNoticeMs = 800;
constexpr int kForgotErrorMs = 3000;
constexpr int kResetSentMs = 4000;
const QColor kGreen(0xFF4CAF50);

// A forgot-password error that names a network problem gets the plain
// network text.
QString forgotErrorText(const QString &message) {
  for (const char *word : {"timeout", "connection", "semaphore"})
    if (message.contains(QLatin1String(word))) return loc::t("network_error_try_again");
  return message;
}
}  // namespace

LoginScreen::LoginScreen(AuthCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit ? cubit : AppScope::instance().get<AuthCubit>()) {
  setObjectName(QStringLiteral("loginScreen"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return tablet_(); },
                               [this] { return desktop_(); }, this);
  box->addWidget(responsive_);
  if (cubit_) cubit_->listen([this](const AuthState &state) { onState_(state); }, this);
}

LoginView *LoginScreen::view() const { return view_; }

ForgotPasswordPanel *LoginScreen::forgotPanel() const { return forgotPanel_; }

LoginScreen::~LoginScreen() {
  if (forgotDialog_) forgotDialog_->close();
}

QWidget *LoginScreen::desktop_() { return view_ = new LoginView(this, false); }

QWidget *LoginScreen::tablet_() { return view_ = new LoginView(this, false); }

QWidget *LoginScreen::mobileWidget_() { return view_ = new LoginView(this, true); }

bool LoginScreen::fullScreen_() const { return view_ && view_->fullScreen(); }

void LoginScreen::refresh_() {
  if (view_) view_->sync();
  if (forgotPanel_) forgotPanel_->setLoading(cubit_ && holds<ForgotPasswordLoadingState>(cubit_->state()));
}

void LoginScreen::keyPressEvent(QKeyEvent *event) {
  // The keypad's Enter is another key; a held key submits once.
  if (event->key() == Qt::Key_Return && !event->isAutoRepeat()) {
    event->accept();
    // Enter does what the button does: nothing while its request runs (a
    // second text message, a used code refused).
    if (cubit_ && (showCode_ ? holds<CodeLoadingState>(cubit_->state()) : holds<LoginLoadingState>(cubit_->state()))) return;
    // A quick second press meant for the number finds the code form just
    // shown: an empty code is not called wrong.
    if (showCode_ && code_.isEmpty()) return;
    if (showCode_) submitCode_();
    else submitLogin_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void LoginScreen::submitLogin_() {
  if (!view_ || !cubit_ || !view_->validateLoginForm()) return;
  if (isPhone_) {
    requestedPhone_ = auth::internationalPhone(phone_);
    cubit_->sendSms(requestedPhone_);
  } else {
    cubit_->loginByPassword(username_, password_);
  }
}

void LoginScreen::submitCode_() {
  if (!view_ || !cubit_ || !view_->codeForm->validate()) return;
  cubit_->verifyCode(codePhone_, code_);
}

void LoginScreen::toggleMode_() {
  isPhone_ = !isPhone_;
  refresh_();
}

void LoginScreen::toggleObscure_() {
  obscurePassword_ = !obscurePassword_;
  refresh_();
}

void LoginScreen::changeNumber_() {
  showCode_ = false;
  refresh_();
}

void LoginScreen::openRegister_() {
  Router *router = Router::instance();
  if (!router) return;
  // The card replaces the stack; the full-screen form keeps the login page below.
  if (fullScreen_()) router->push(QStringLiteral("/register"));
  else router->pushAndRemoveAll(QStringLiteral("/register"));
}

void LoginScreen::goHome_() {
  if (Router *router = Router::instance()) router->pushAndRemoveAll(QStringLiteral("/dashboard"));
}

void LoginScreen::redNotice_(const QString &text, int durationMs) { auth::notice(this, text, auth::errorRed, durationMs); }

void LoginScreen::onState_(const AuthState &state) {
  refresh_();
  if (AuthCubit::signedIn(state)) {
    goHome_();
    return;
  }
  // Only the parts on screen react: a page covered by another route, or a
  // form that is not shown, lets the state pass.
  if (!isVisible()) return;
  if (!showCode_) {
    if (holds<LoginSentState>(state)) {
      // Nobody is signed in, so it ended a text-message request: the code
      // went to the number of the request, whatever the field or the mode
      // shows now.
      const QString sent = auth::sentPhone(requestedPhone_, phone_);
      if (sent.isEmpty()) return;
      isPhone_ = true;
      codePhone_ = sent;
      showCode_ = true;
      refresh_();
      return;
    }
    if (holds<GoogleSentState>(state)) {
      goHome_();
      return;
    }
    if (const auto *e = std::get_if<LoginErrorState>(&state))
      redNotice_(fullScreen_() ? loc::t("something_wrong") : e->message, kErrorNoticeMs);
    if (const auto *e = std::get_if<GoogleErrorState>(&state))
      redNotice_(fullScreen_() ? loc::t("something_wrong") : e->message, kErrorNoticeMs);
  } else {
    if (holds<CodeSentState>(state)) {
      goHome_();
      return;
    }
    if (const auto *e = std::get_if<CodeErrorState>(&state)) redNotice_(e->message, kErrorNoticeMs);
  }
  if (forgotDialog_ && forgotDialog_->isOpen()) {
    if (holds<ForgotPasswordSuccessState>(state)) {
      forgotDialog_->close();
      auth::notice(this, loc::t("password_reset_email_sent"), kGreen, kResetSentMs);
    } else if (const auto *e = std::get_if<ForgotPasswordErrorState>(&state)) {
      redNotice_(forgotErrorText(e->message), kForgotErrorMs);
    }
  }
}

void LoginScreen::showForgotPasswordModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  if (forgotDialog_ && forgotDialog_->isOpen()) return;
  auto *panel = new ForgotPasswordPanel(&email_);
  forgotPanel_ = panel;
  connect(panel, &ForgotPasswordPanel::submitted, this, &LoginScreen::submitForgot_);
  DialogOptions o;
  o.radius = 16;
  forgotDialog_ = overlay->showDialog(panel, o);
  connect(panel, &ForgotPasswordPanel::cancelled, forgotDialog_.data(), [handle = forgotDialog_] {
    if (handle) handle->close();
  });
  refresh_();
  panel->emailField()->setFocus();
}

void LoginScreen::submitForgot_() {
  if (!forgotPanel_ || !cubit_ || !forgotPanel_->validate()) return;
  cubit_->forgotPassword(email_);
}

QCoro::Task<void> LoginScreen::clearData() {
  QPointer<LoginScreen> self(this);
  auto forgetting = AuthCubit::forgetLocalData();
  co_await std::move(forgetting);
  if (self && self->isVisible()) MessageService::successMsg(self, loc::t("data_deleted_successfully"));
}
