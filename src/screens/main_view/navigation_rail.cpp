/*
 * Builds the rail as a vertical column of cells separated by stretches, inside a margin that
 * leaves room for a hand-painted shadow around a rounded card. Empty items become fixed gaps; the
 * other items become clickable cells that call onTap_ with their position in the item list. All
 * cells share one width, computed from the widest title before any cell is built.
 */
#include "screens/main_view/navigation_rail.h"

#include "screens/main_view/shell_widgets.h"
#include "widgets/fitted_label.h"
#include "widgets/hover_text.h"
#include "widgets/key_activation.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kRadius = 24;
constexpr int kShadow = 6;  // room for the card's elevation
// Kept clear on each side of a title: the focus ring's line and a gap.
constexpr int kRingRoom = 6;

// A cell that reports a click without any ink effect.
class RailCell final : public QWidget {
public:
  // Keyboard activation and a left-button release inside the cell both run the same callback.
  explicit RailCell(std::function<void()> onClick, QWidget *parent = nullptr)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    keys::makeActivatable(this, [this] {
      if (onClick_) onClick_();
    });
  }

protected:
  void mouseReleaseEvent(QMouseEvent *event) override {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
  }

private:
  std::function<void()> onClick_;
};
}  // namespace

NavigationRail::NavigationRail(const QList<RailItem> &items, bool rtl, std::function<void(int)> onTap,
                               QWidget *parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("navigationRail"));
  // The shadow margin is added on both sides, so the card itself is railWidth(rtl) wide.
  setFixedWidth(railWidth(rtl) + 2 * kShadow);
  setMaximumHeight(maxHeight + 2 * kShadow);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(kShadow, kShadow + 8, kShadow, kShadow + 8);
  col->setSpacing(0);
  // A stretch before the first cell and after each one spreads the cells evenly down the rail.
  col->addStretch(1);
  // Every cell wide enough for the widest title to stay clear of the focus
  // ring, within the card: a title as wide as the plain cell (the Persian
  // "categories") would lose its end under the ring.
  const QFontMetrics titleMetrics(shell::font("yekan", 14));
  int widest = 0;
  for (const RailItem &item : items)
    if (!item.isEmpty) widest = qMax(widest, titleMetrics.horizontalAdvance(item.title));
  // Example: a widest title of 80 gives 92, raised to 100 left to right, and a very wide title is
  // cut back to railWidth(rtl). This has to come before railItem_, which reads cellWidth_.
  cellWidth_ = qBound(rtl ? 70 : 100, widest + 2 * kRingRoom, railWidth(rtl));
  for (int i = 0; i < items.size(); ++i) {
    // When more than one item is marked selected, the last one's route is kept.
    if (items[i].isSelected && !items[i].isEmpty) selectedRoute_ = items[i].route;
    col->addWidget(railItem_(items[i], i), 0, Qt::AlignHCenter);
    col->addStretch(1);
  }
}

QWidget *NavigationRail::railItem_(const RailItem &item, int index) {
  if (item.isEmpty) {
    auto *gap = new QWidget(this);
    gap->setObjectName(QStringLiteral("railSpacer"));
    gap->setFixedSize(10, spacerHeight);
    return gap;
  }
  auto *cell = new RailCell([this, index] {
    // index counts spacers too, since it is the item's position in items.
    if (onTap_) onTap_(index);
  });
  cell->setObjectName(QStringLiteral("railItem_") + item.route);
  cell->setProperty("selected", item.isSelected);
  cell->setFixedSize(cellWidth_, cellHeight);
  auto *box = new QVBoxLayout(cell);
  box->setContentsMargins(0, 2, 0, 2);
  box->setSpacing(2);
  const QSize iconSize = item.isSelected ? item.iconSelectedSize : QSize(24, 24);
  auto *icon = new QLabel(cell);
  icon->setAlignment(Qt::AlignCenter);
  // The icon row is held between 28 and 34 pixels high whatever the icon size.
  icon->setFixedHeight(qMin(34, qMax(28, iconSize.height())));
  icon->setPixmap(shell::picture(item.isSelected ? item.iconSelected : item.icon, iconSize, devicePixelRatioF()));
  box->addWidget(icon);
  auto *title = new FittedLabel(item.title, cell);
  title->setObjectName(QStringLiteral("railTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setFont(shell::font("yekan", 14));
  QPalette pal = title->palette();
  pal.setColor(QPalette::WindowText, item.isSelected ? shell::brand : item.titleColor);
  title->setPalette(pal);
  title->setContentsMargins(kRingRoom, 0, kRingRoom, 0);
  box->addWidget(title);
  QColor tint = shell::brand;
  tint.setAlphaF(0.7);
  auto *hover = new HoverText(cell, tint, this);
  // The hover wrapper, sized to the cell, is what goes into the column.
  hover->setFixedSize(cell->size());
  return hover;
}

void NavigationRail::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // Six rings, from 6 pixels out at alpha 4 to 1 pixel out at alpha 19, each pushed 2 pixels down,
  // build the card's elevation before the card is filled with the Base colour.
  for (int i = kShadow; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 4 + (kShadow - i) * 3));
    p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
  }
  p.setBrush(palette().color(QPalette::Base));
  p.drawRoundedRect(card, kRadius, kRadius);
}
