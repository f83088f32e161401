#pragma once
// The card that invites a signed-out reader to sign in.
#include <QWidget>

class QAbstractButton;

class LoginNeededWidget final : public QWidget {
  Q_OBJECT
public:
  explicit LoginNeededWidget(QWidget *parent = nullptr);

  [[nodiscard]] QAbstractButton *loginButton() const { return login_; }

private:
  QAbstractButton *login_ = nullptr;
};
