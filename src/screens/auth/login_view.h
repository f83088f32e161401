#pragma once
// The two layouts of the login page: the card (desktop and tablet) and the
// full-screen form (mobile). A layout only draws the page's state; the page
// (LoginScreen) keeps the texts and flags, so a layout built anew after a
// width change shows the same view with the same typed text.
#include <QPointer>
#include <QWidget>

class AuthButton;
class AuthLink;
class AuthTextField;
class CodeForm;
class LoginScreen;
class QStackedLayout;

class LoginView final : public QWidget {
  Q_OBJECT
public:
  LoginView(LoginScreen *screen, bool fullScreen, QWidget *parent = nullptr);

  [[nodiscard]] bool fullScreen() const { return fullScreen_; }
  // Shows the form, mode and spinners that the page's state asks for.
  void sync();
  // Validates the fields of the mode on screen; true when all pass.
  bool validateLoginForm();
  void focusFirstField();

  AuthTextField *phoneField = nullptr;
  AuthTextField *usernameField = nullptr;
  AuthTextField *passwordField = nullptr;
  AuthButton *loginButton = nullptr;
  AuthButton *modeToggle = nullptr;
  AuthButton *googleButton = nullptr;
  AuthLink *forgotLink = nullptr;
  AuthLink *registerLink = nullptr;
  AuthLink *googleCancel = nullptr;
  CodeForm *codeForm = nullptr;
  QWidget *clearDataLabel = nullptr;  // card layout only

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  QWidget *loginForm_(QWidget *parent);
  QWidget *divider_(QWidget *parent);
  QWidget *card_();
  QWidget *full_();

  LoginScreen *screen_;
  bool fullScreen_;
  QStackedLayout *forms_ = nullptr;
  QWidget *loginPage_ = nullptr;
  QWidget *phoneBlock_ = nullptr;
  QWidget *userBlock_ = nullptr;
  bool shownCode_ = false;
  bool shownPhone_ = true;
  bool everShown_ = false;
};
