#pragma once
// Tells the screens that the signed-in account may have changed on the
// service, so that what they show follows it: after a purchase the service
// settled (from credit, free, a gift), a redeemed gift card, and when the
// reader comes back to the application after the bank's payment page was
// opened (the page answers nothing back, so the return is the moment to
// look). The shell re-reads the user and the cart on `refreshWanted`; pages
// that show the user's record follow `userChanged`.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <optional>

class AccountWatch final : public QObject {
  Q_OBJECT
public:
  static AccountWatch &instance();

  // Something changed the account (its credit, its library, its cart).
  void changed();
  // The bank's page was opened: the next return to the application asks
  // for a refresh, once.
  void paymentPageOpened();
  [[nodiscard]] bool paymentPending() const { return pending_; }
  // A fresh user record of the service was stored as the preference "user".
  void userStored(const QJsonObject &user);
  // The account's record as the service holds it now, read and nothing
  // more; nullopt when it cannot be read.
  static QCoro::Task<std::optional<QJsonObject>> fetchUser(QString token);

Q_SIGNALS:
  void refreshWanted();
  void userChanged(const QJsonObject &user);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  AccountWatch() = default;
  bool pending_ = false;
};
