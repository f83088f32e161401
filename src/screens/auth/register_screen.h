#pragma once
// Starting with a mobile number alone: an SMS code is requested for the
// number, then verified, which signs the reader in and opens the home page.
// Works with the application-wide AuthCubit and sends nothing of its own.
#include "screens/auth/cubit/auth_state.h"

#include <QPointer>
#include <QWidget>

class AuthButton;
class AuthCubit;
class AuthLink;
class AuthTextField;
class CodeForm;
class QStackedLayout;
class Responsive;

class RegisterScreen final : public QWidget {
  Q_OBJECT
public:
  // `cubit` null: the application root's AuthCubit.
  explicit RegisterScreen(AuthCubit *cubit = nullptr, QWidget *parent = nullptr);

  [[nodiscard]] Responsive *responsive() const { return responsive_; }
  [[nodiscard]] bool showCode() const { return showCode_; }
  [[nodiscard]] QString codePhone() const { return codePhone_; }

  // The parts of the layout on screen.
  struct Parts {
    QPointer<AuthTextField> phoneField;
    QPointer<AuthButton> googleButton;
    // Shown in the Google button while the browser is out.
    QPointer<AuthLink> googleCancel;
    QPointer<AuthButton> getCodeButton;
    QPointer<CodeForm> codeForm;
    QStackedLayout *forms = nullptr;
    QPointer<QWidget> numberPage;
    bool fullScreen = false;
  };
  [[nodiscard]] const Parts &parts() const { return parts_; }

  void requestCode_();
  void submitCode_();
  void changeNumber_();

private:
  QWidget *desktop_();
  QWidget *tablet_();
  QWidget *mobileWidget_();
  QWidget *mainWidget_();
  QWidget *registerForm_(QWidget *parent);
  QWidget *picture_(QWidget *parent, bool marginRight);
  void onState_(const AuthState &state);
  void refresh_();

  AuthCubit *cubit_;
  Responsive *responsive_ = nullptr;
  Parts parts_;
  bool showCode_ = false;
  QString phone_;
  QString code_;
  QString codePhone_;
  QString requestedPhone_;
};
