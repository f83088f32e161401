#pragma once
// The cart icon with the number of cart items over its top end corner. It
// follows the cart lists of a CartService of its own, whose construction
// fetches the server cart; until that answers it shows the count it was
// started with.
#include <QWidget>

class QLabel;
class CartService;

class CartBadge final : public QWidget {
  Q_OBJECT
public:
  // face: the icon under the badge (taken over); startCount: what to show
  // until the first list arrives (the count of the badge this one replaces).
  explicit CartBadge(QWidget *face, int startCount = 0, QWidget *parent = nullptr);

  [[nodiscard]] int count() const { return count_; }
  void setCount(int count);
  [[nodiscard]] CartService *service() const { return service_; }

Q_SIGNALS:
  void countChanged(int count);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void place();
  QWidget *face_;
  QLabel *bubble_;
  CartService *service_;
  int count_ = -1;
};
