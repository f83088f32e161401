/*
 * Draws a row of stars filled up to a rating and lets a tap set it. The constructor clamps the
 * rating to [0, count] and, when animationMs is positive, creates an animation that drives shown_
 * and repaints. setRating moves rating_ at once, and moves shown_ through the animation only while
 * the widget is visible. paintEvent draws from shown_, and a press and release on the same star
 * set the rating and emit ratingChanged.
 */
#include "widgets/star_rating.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {
// A five-pointed star inside `box`.
QPainterPath starPath(const QRectF &box) {
  QPainterPath path;
  const QPointF c = box.center();
  const double outer = box.width() / 2.0;
  const double inner = outer * 0.45;
  // Ten corners alternate outer and inner radius, 36 degrees apart from the top; each is shifted
  // down by 8 % of the outer radius.
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a) + outer * 0.08);
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}
}  // namespace

StarRating::StarRating(double rating, Options options, QWidget *parent)
    : QWidget(parent), options_(options), rating_(qBound(0.0, rating, double(options.count))), shown_(rating_) {
  setObjectName(QStringLiteral("starRating"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (options_.interactive) setCursor(Qt::PointingHandCursor);
  // With no animation, animation_ stays null and setRating jumps straight to the new fill.
  if (options_.animationMs > 0) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(options_.animationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      shown_ = v.toDouble();
      update();
    });
  }
}

StarRating::~StarRating() = default;

void StarRating::setRating(double rating) {
  rating = qBound(0.0, rating, double(options_.count));
  // A repeated rating still restarts the animation when the shown fill has not yet reached it.
  if (rating == rating_ && shown_ == rating) return;
  rating_ = rating;
  if (animation_ && isVisible()) {
    animation_->stop();
    animation_->setStartValue(shown_);
    animation_->setEndValue(rating_);
    animation_->start();
  } else {
    shown_ = rating_;
    update();
  }
}

QSize StarRating::sizeHint() const {
  const int n = qMax(0, options_.count);
  // Default options: 5 stars of 20 with spacing 2 give 5 * 20 + 4 * 2 = 108 by 20.
  return {n * options_.starSize + qMax(0, n - 1) * options_.spacing, options_.starSize};
}

QRect StarRating::starRect(int star) const {
  // Stars run in reading order: the first at the right in right-to-left.
  const int step = options_.starSize + options_.spacing;
  const int offset = (star - 1) * step;
  // Mirroring uses the hinted width, not the widget's: in right-to-left, star 1 starts at 108 - 0
  // - 20 = 88.
  const int x = layoutDirection() == Qt::RightToLeft ? sizeHint().width() - offset - options_.starSize : offset;
  return {x, (height() - options_.starSize) / 2, options_.starSize, options_.starSize};
}

int StarRating::starAt(const QPoint &pos) const {
  // Where widened rectangles overlap, the lower-numbered star is found first and wins.
  for (int i = 1; i <= options_.count; ++i) {
    // The gap between two stars belongs to the nearer star's row position.
    if (starRect(i).adjusted(-options_.spacing, 0, options_.spacing, 0).contains(pos)) return i;
  }
  return 0;
}

void StarRating::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 1; i <= options_.count; ++i) {
    const QRectF box = starRect(i);
    const QPainterPath star = starPath(box);
    p.setBrush(options_.empty);
    p.drawPath(star);
    // For shown_ 3.4, star 4 gets 0.4 of its width and star 5 stays empty.
    const double fill = qBound(0.0, shown_ - (i - 1), 1.0);
    if (fill <= 0) continue;
    // A part-filled star fills from its reading start.
    const double w = box.width() * fill;
    const QRectF part = rtl ? QRectF(box.right() - w, box.top(), w, box.height()) : QRectF(box.left(), box.top(), w, box.height());
    p.save();
    p.setClipRect(part);
    p.setBrush(options_.filled);
    p.drawPath(star);
    p.restore();
  }
}

void StarRating::mousePressEvent(QMouseEvent *event) {
  if (!options_.interactive || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = starAt(event->position().toPoint());
  event->accept();
}

void StarRating::mouseReleaseEvent(QMouseEvent *event) {
  if (!options_.interactive || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const int star = starAt(event->position().toPoint());
  // A release outside every star gives 0 and never counts.
  const bool same = star != 0 && star == pressed_;
  pressed_ = 0;
  event->accept();
  if (!same) return;
  setRating(star);
  // Emitted after every counted tap, even when the star equals the current rating.
  Q_EMIT ratingChanged(rating_);
}
