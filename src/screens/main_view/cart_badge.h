#pragma once
// The cart icon with the number of cart items over its top end corner.
#include <QWidget>

class QLabel;

class CartBadge final : public QWidget {
  Q_OBJECT
public:
  // face: the icon under the badge (taken over).
  explicit CartBadge(QWidget *face, QWidget *parent = nullptr);

  [[nodiscard]] int count() const { return count_; }
  void setCount(int count);

  // Items in the local cart copy, the preference "cart" (a JSON list); 0
  // when it is absent or not a list.
  static int storedCount();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void place();
  QWidget *face_;
  QLabel *bubble_;
  int count_ = 0;
};
