/*
 * Draws the curved bottom bar by hand and builds the mobile top block from child widgets. The bar
 * keeps two selection values: index_, the clamped target, and position_, a real number that the
 * animation moves toward it. Painting reads only position_, so the notch and raised button glide
 * while the lifted icon swaps at the halfway point. Taps become an entry index and are only
 * emitted, so the owner has to call setIndex. The top block's buttons and search field forward to
 * callbacks in Actions, and an unset callback makes its control do nothing.
 */
#include "screens/main_view/mobile_bars.h"

#include "core/localization.h"
#include "screens/main_view/cart_badge.h"
#include "screens/main_view/shell_widgets.h"
#include "widgets/fitted_label.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kButtonRadius = 24;  // the raised button
constexpr int kNotch = 34;         // half width of the notch's mouth
}  // namespace

CurvedNavigationBar::CurvedNavigationBar(QList<BottomBarEntry> entries, int index, QWidget *parent)
    : QWidget(parent), entries_(std::move(entries)), animation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("curvedNavigationBar"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(barHeight + rise);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Clamped into the entry range; with no entries the upper bound is qMax(0, -1) = 0, so the index
  // is 0.
  index_ = qBound(0, index, qMax(0, int(entries_.size()) - 1));
  position_ = index_;
  animation_->setDuration(animationMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  // Each animation step moves position_ and repaints, and paintEvent derives both the notch and
  // the raised entry from it.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    position_ = v.toReal();
    update();
  });
}

void CurvedNavigationBar::setEntries(QList<BottomBarEntry> entries) {
  entries_ = std::move(entries);
  index_ = qBound(0, index_, qMax(0, int(entries_.size()) - 1));
  update();
}

void CurvedNavigationBar::setIndex(int index) {
  index = qBound(0, index, qMax(0, int(entries_.size()) - 1));
  if (index == index_) return;
  index_ = index;
  // Stopping and then starting from the current position_ lets a tap during a glide continue from
  // where the notch is, for example from 1.4 toward 3, instead of jumping back to the old index.
  animation_->stop();
  // A hidden bar jumps straight to the new index with no animation.
  if (!isVisible()) {
    position_ = index_;
    update();
    return;
  }
  animation_->setStartValue(position_);
  animation_->setEndValue(qreal(index_));
  animation_->start();
}

QSize CurvedNavigationBar::sizeHint() const { return {360, barHeight + rise}; }

qreal CurvedNavigationBar::entryCentre(qreal position) const {
  // qMax keeps the divisor at least 1 when there are no entries. Example: width 360 and four
  // entries give a step of 90, so position 1 is centred at 135, or at 360 − 135 = 225 right to
  // left.
  const int n = qMax(1, int(entries_.size()));
  const qreal step = qreal(width()) / n;
  const qreal x = (position + 0.5) * step;
  return layoutDirection() == Qt::RightToLeft ? width() - x : x;
}

int CurvedNavigationBar::entryAt(const QPoint &pos) const {
  const int n = int(entries_.size());
  if (n == 0 || width() <= 0) return -1;
  // Example: width 360, four entries and x = 200 give 200·4/360 = 2.2, truncated to 2, mirrored to
  // 1 right to left; qBound catches x = width, which would give 4.
  int i = int(qreal(pos.x()) * n / width());
  if (layoutDirection() == Qt::RightToLeft) i = n - 1 - i;
  return qBound(0, i, n - 1);
}

void CurvedNavigationBar::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // Only a left-button release still inside the bar counts, so a press dragged off it is dropped;
  // the index itself changes only when the owner calls setIndex.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  const int i = entryAt(event->position().toPoint());
  if (i >= 0) Q_EMIT tapped(i);
}

void CurvedNavigationBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal top = rise;
  const qreal w = width();
  const qreal h = height();
  const qreal cx = entryCentre(position_);
  // The notch sinks 32 pixels below the bar's top edge, under a button of radius 24.
  const qreal depth = kButtonRadius + 8;

  // The bar with a smooth notch under the raised button.
  QPainterPath bar;
  bar.moveTo(0, top);
  // With cx = 135 the flat edge stops at 87, curves down to (135, 54) and climbs back to the edge
  // at 183.
  bar.lineTo(cx - kNotch - 14, top);
  bar.cubicTo(cx - kNotch, top, cx - kNotch + 2, top + depth, cx, top + depth);
  bar.cubicTo(cx + kNotch - 2, top + depth, cx + kNotch, top, cx + kNotch + 14, top);
  bar.lineTo(w, top);
  bar.lineTo(w, h);
  bar.lineTo(0, h);
  bar.closeSubpath();
  p.setPen(Qt::NoPen);
  // A soft edge above the bar, so it reads on a light page.
  for (int i = 3; i >= 1; --i) {
    // Copies shifted up by 3, 2 and 1 pixels with alpha 10, 16 and 22 are drawn before the white
    // bar, so only their upper rims show.
    p.setBrush(QColor(0, 0, 0, 10 + (3 - i) * 6));
    p.drawPath(bar.translated(0, -i));
  }
  p.setBrush(Qt::white);
  p.drawPath(bar);

  const qreal dpr = devicePixelRatioF();
  // Rounding position_ swaps the lifted icon at the glide's halfway point while the button follows
  // cx smoothly; the raised entry is left out of the plain row.
  const int selected = qRound(position_);
  for (int i = 0; i < entries_.size(); ++i) {
    if (i == selected) continue;
    const BottomBarEntry &e = entries_[i];
    const qreal x = entryCentre(i);
    const QPixmap icon = shell::picture(e.icon, QSize(24, 24), dpr);
    p.drawPixmap(QPointF(x - 12, top + 8), icon);
    p.setPen(QColor(0, 0, 0, 200));
    p.setFont(shell::font("sans", 12));
    // Each label box is one equal share of the width, centred on its entry.
    const qreal slot = w / entries_.size();
    // A label wider than its slot ends in an ellipsis rather than running into the next.
    const QString label = p.fontMetrics().elidedText(e.label, Qt::ElideRight, int(slot) - 4);
    p.drawText(QRectF(x - slot / 2, top + 34, slot, 20), Qt::AlignCenter, label);
  }

  // The range test covers an empty bar, where selected is still 0.
  if (selected >= 0 && selected < entries_.size()) {
    const BottomBarEntry &e = entries_[selected];
    // The centre sits 2 pixels below the bar's top, so the 24-pixel radius spans y = 0 to 48 and
    // uses the rise above the bar.
    const QPointF centre(cx, top + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    // A slightly larger dark disc 2 pixels lower serves as the button's shadow.
    p.drawEllipse(centre + QPointF(0, 2), kButtonRadius + 1, kButtonRadius + 1);
    p.setBrush(shell::brand);
    p.drawEllipse(centre, kButtonRadius, kButtonRadius);
    const QSize s = e.iconSelectedSize;
    p.drawPixmap(QPointF(centre.x() - s.width() / 2.0, centre.y() - s.height() / 2.0),
                 shell::picture(e.iconSelected, s, dpr));
  }
}

MobileTopBlock::MobileTopBlock(const QString &searchText, bool rtl, Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("mobileTopBlock"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(12, 8, 12, 8);
  col->setSpacing(8);
  col->addWidget(topBar_(rtl));
  col->addWidget(searchRow_(searchText, rtl));
}

QWidget *MobileTopBlock::topBar_(bool rtl) {
  Q_UNUSED(rtl);
  auto *bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("mobileTopBar"));
  bar->setFixedHeight(40);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  auto *chip = new QWidget(bar);
  chip->setObjectName(QStringLiteral("brandChip"));
  chip->setFixedSize(110, 35);
  chip->setAttribute(Qt::WA_StyledBackground);
  chip->setStyleSheet(QStringLiteral("#brandChip { background: #009883; border-radius: 17px; }"));
  auto *chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(4, 0, 10, 0);
  chipRow->setSpacing(6);
  auto *logo = new QLabel(chip);
  logo->setPixmap(shell::picture(QStringLiteral(":/assets/icons/main_icon2.png"), QSize(30, 30), devicePixelRatioF()));
  chipRow->addWidget(logo);
  auto *name = new FittedLabel(loc::t("lorvenda"), chip);
  name->setFont(shell::font("yekan", 14, true));
  name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  chipRow->addWidget(name, 1);
  row->addWidget(chip);
  row->addStretch(1);

  // Each button is a label inside a ShellTile; the action is copied into the click handler and
  // called only when set.
  auto button = [this, bar](const char *object, const QString &icon, const std::function<void()> &action) {
    auto *face = new QLabel;
    face->setAlignment(Qt::AlignCenter);
    face->setPixmap(shell::picture(icon, QSize(20, 20), devicePixelRatioF()));
    auto *tile = new ShellTile(face, QSize(30, 30), 8, bar);
    tile->setObjectName(QString::fromLatin1(object));
    QObject::connect(tile, &ShellTile::clicked, this, [action] {
      if (action) action();
    });
    return tile;
  };
  row->addWidget(button("trophyButton", QStringLiteral(":/assets/icons/trophy_svg.svg"), actions_.competitions));
  row->addWidget(button("giftButton", QStringLiteral(":/assets/icons/gift_svg.svg"), actions_.gift));
  auto *cartTile = button("cartButton", QStringLiteral(":/assets/icons/cart_icon.svg"), actions_.cart);
  // The cart tile enters the row inside its badge, which starts from actions_.cartCount; count
  // changes go back through cartCountChanged when that is set.
  auto *badge = new CartBadge(cartTile, actions_.cartCount, bar);
  if (actions_.cartCountChanged) QObject::connect(badge, &CartBadge::countChanged, this, actions_.cartCountChanged);
  row->addWidget(badge);
  return bar;
}

QWidget *MobileTopBlock::searchRow_(const QString &text, bool rtl) {
  auto *box = new QWidget(this);
  box->setObjectName(QStringLiteral("mobileSearch"));
  box->setFixedHeight(48);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#mobileSearch { background: #F2F4F5; border-radius: 24px; }"));
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(10, 0, 14, 0);
  row->setSpacing(6);
  auto *icon = new QToolButton(box);
  icon->setObjectName(QStringLiteral("mobileSearchIcon"));
  icon->setAutoRaise(true);
  icon->setCursor(Qt::PointingHandCursor);
  icon->setIconSize(QSize(24, 24));
  icon->setIcon(QIcon(shell::picture(QStringLiteral(":/assets/icons/search_duotone_line.svg"), QSize(24, 24),
                                     devicePixelRatioF())));
  icon->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  row->addWidget(icon);
  search_ = shell::searchField(text, rtl, box);
  row->addWidget(search_, 1);
  // The icon and Return in the field both run the same search callback.
  connect(icon, &QToolButton::clicked, this, [this] {
    if (actions_.search) actions_.search();
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (actions_.search) actions_.search();
  });
  // QLineEdit emits textEdited for user edits only, not for text set from code, so the callback
  // sees typing alone.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString &t) {
    if (actions_.textEdited) actions_.textEdited(t);
  });
  return box;
}
