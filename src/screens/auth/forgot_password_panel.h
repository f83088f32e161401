#pragma once
// The forgot-password dialog's content: one e-mail field with its check,
// "cancel" and "submit". The login page opens it on the overlay and keeps
// the typed address between openings.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class ShellSpinner;

class ForgotPasswordPanel final : public QWidget {
  Q_OBJECT
public:
  ForgotPasswordPanel(QString *email, QWidget *parent = nullptr);

  [[nodiscard]] QLineEdit *emailField() const { return field_; }
  [[nodiscard]] QPushButton *submitButton() const { return submit_; }
  [[nodiscard]] QPushButton *cancelButton() const { return cancel_; }
  [[nodiscard]] QString errorText() const;
  // Empty: "email_required"; without "@": "invalid_email"; else valid.
  bool validate();
  void setLoading(bool loading);
  [[nodiscard]] bool isLoading() const { return loading_; }

Q_SIGNALS:
  void submitted();
  void cancelled();

private:
  QString *email_;
  QLineEdit *field_;
  QLabel *error_;
  QPushButton *submit_;
  QPushButton *cancel_;
  ShellSpinner *spinner_;
  bool loading_ = false;
};
