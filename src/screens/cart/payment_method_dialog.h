#pragma once
// The payment-method dialog of the cart page: the user's credit and its
// publisher credits, the gift's recipient, and the buttons that pay through
// the bank or from credit. It reads the page's state at every refresh.
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class CartScreen;
class QVBoxLayout;

class PaymentMethodDialog final : public QWidget {
  Q_OBJECT
public:
  PaymentMethodDialog(CartScreen *page, QJsonObject user, QWidget *parent = nullptr);
  // Builds the content again from the page's state.
  void refresh();
  // The credit is at least the payable amount.
  [[nodiscard]] static bool creditCovers(const QJsonObject &user, qint64 payable);

private:
  QPointer<CartScreen> page_;
  QJsonObject user_;
  QVBoxLayout *column_;
  QWidget *content_ = nullptr;
};
