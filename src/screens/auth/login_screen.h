#pragma once
// The sign-in page: phone number and SMS code (shown first), user name and
// password, or Google; a link to the register page, a forgot-password
// dialog and a clear-data action. All requests go through the
// application-wide AuthCubit; the page draws and reacts to its states.
#include "screens/auth/cubit/auth_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthCubit;
class LoginView;
class ForgotPasswordPanel;
class OverlayHandle;
class Responsive;

class LoginScreen final : public QWidget {
  Q_OBJECT
public:
  // `cubit` null: the application root's AuthCubit.
  explicit LoginScreen(AuthCubit *cubit = nullptr, QWidget *parent = nullptr);
  ~LoginScreen() override;

  [[nodiscard]] Responsive *responsive() const { return responsive_; }
  [[nodiscard]] LoginView *view() const;
  [[nodiscard]] ForgotPasswordPanel *forgotPanel() const;
  [[nodiscard]] bool isPhone() const { return isPhone_; }
  [[nodiscard]] bool showCode() const { return showCode_; }
  [[nodiscard]] QString codePhone() const { return codePhone_; }
  [[nodiscard]] AuthCubit *cubit() const { return cubit_; }

  void submitLogin_();
  void submitCode_();
  void showForgotPasswordModal_();
  void toggleMode_();
  void toggleObscure_();
  void changeNumber_();
  void openRegister_();
  // Clears every preference and empties the book database; the page stays.
  QCoro::Task<void> clearData();

protected:
  // The Enter rule: the main Enter key (not the keypad's, not a repeat)
  // sends the form on screen, from whichever field has the focus.
  void keyPressEvent(QKeyEvent *event) override;

private:
  friend class LoginView;
  QWidget *desktop_();
  QWidget *tablet_();
  QWidget *mobileWidget_();
  [[nodiscard]] bool fullScreen_() const;
  void onState_(const AuthState &state);
  void refresh_();
  void submitForgot_();
  void redNotice_(const QString &text, int durationMs);
  void goHome_();

  AuthCubit *cubit_;
  Responsive *responsive_ = nullptr;
  QPointer<LoginView> view_;
  QPointer<OverlayHandle> forgotDialog_;
  QPointer<ForgotPasswordPanel> forgotPanel_;

  bool isPhone_ = true;
  bool showCode_ = false;
  QString codePhone_;
  bool obscurePassword_ = true;
  // The number of this page's last code request: the code went there.
  QString requestedPhone_;
  // The texts of the fields, kept across modes, forms and layouts.
  QString phone_;
  QString username_;
  QString password_;
  QString code_;
  QString email_;
};
