/*
 * Centres the cart icon and floats a round count label over its top end corner, outside the
 * layout. setCount clamps the count, redraws and re-places the label, and signals only real
 * changes. The badge's own CartService feeds each new cart list through setCount, and every resize
 * re-places the label.
 */
#include "screens/main_view/cart_badge.h"

#include "screens/main_view/shell_widgets.h"
#include "services/cart_service.h"

#include <QLabel>
#include <QVBoxLayout>

CartBadge::CartBadge(QWidget *face, int startCount, QWidget *parent) : QWidget(parent), face_(face) {
  setObjectName(QStringLiteral("cartBadge"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(face_, 0, Qt::AlignCenter);
  bubble_ = new QLabel(this);
  bubble_->setObjectName(QStringLiteral("cartBadgeCount"));
  bubble_->setAlignment(Qt::AlignCenter);
  bubble_->setFont(shell::font("sans", 11, true));
  bubble_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubble_->setStyleSheet(QStringLiteral("QLabel { background: #009883; color: white; border-radius: 9px; padding: 0 4px; }"));
  setCount(startCount);
  service_ = new CartService(this);
  connect(service_, &CartService::cartStream, this, [this](const QList<CartItem> &items) { setCount(int(items.size())); });
}

void CartBadge::setCount(int count) {
  count = qMax(0, count);
  // count_ starts at -1, so the first setCount, even with 0, counts as a change and emits.
  const bool changed = count != count_;
  count_ = count;
  bubble_->setText(QString::number(count_));
  bubble_->adjustSize();
  // At least 18 wide, so one digit gives a circle with the 9px radius and longer numbers widen it
  // into a pill.
  bubble_->resize(qMax(18, bubble_->width()), 18);
  place();
  bubble_->raise();
  if (changed) Q_EMIT countChanged(count_);
}

void CartBadge::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

void CartBadge::place() {
  // The top end corner: right in left-to-right layouts, left otherwise.
  const int x = layoutDirection() == Qt::RightToLeft ? -2 : width() - bubble_->width() + 2;
  // The bound keeps the label inside the badge, so both offsets end clamped: 0 in right-to-left,
  // width minus label width otherwise.
  bubble_->move(qBound(0, x, qMax(0, width() - bubble_->width())), 0);
}
