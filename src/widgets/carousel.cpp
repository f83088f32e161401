#include "widgets/carousel.h"

#include "core/router_view.h"
#include "widgets/drag_scroll.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <cmath>

namespace {
// Mathematical modulo: page -1 of a wrapping carousel shows the last item.
int wrapIndex(int page, int count) {
  const int r = page % count;
  return r < 0 ? r + count : r;
}

// A release faster than this (pages per second) goes on to the next page in
// its direction even when the drag covered less than half a page; a slower
// one settles on the page nearest to where the drag left the carousel.
constexpr double kFlingPagesPerSecond = 0.8;
constexpr qint64 kVelocityWindowMs = 80;
}  // namespace

QEasingCurve CarouselOptions::fastOutSlowIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  return curve;
}

Carousel::Carousel(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("carousel"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  autoPlayTimer_.setObjectName(QStringLiteral("carouselAutoPlay"));
  connect(&autoPlayTimer_, &QTimer::timeout, this, [this] { autoPlayTick(); });
  connect(&DragArbiter::instance(), &DragArbiter::claimed, this, [this](QObject *owner) {
    if (owner == this || !pressed_) return;
    pressed_ = dragging_ = false;
    settle(0);
    updateTimer();
  });
  // Presses anywhere inside are seen before the page under them takes them,
  // so a drag that starts on a card moves the carousel instead of opening it.
  qApp->installEventFilter(this);
  clock_.start();
}

Carousel::~Carousel() {
  if (qApp) qApp->removeEventFilter(this);
  stopAnimation();
}

void Carousel::setOptions(const CarouselOptions &options) {
  options_ = options;
  options_.viewportFraction = options_.viewportFraction > 0 ? options_.viewportFraction : 1.0;
  position_ = clamp(position_);
  updateTimer();
  relayout();
}

void Carousel::setItems(int count, Builder builder) {
  stopAnimation();
  for (auto &[page, w] : pages_) {
    if (w) {
      w->hide();
      w->deleteLater();
    }
  }
  pages_.clear();
  count_ = qMax(0, count);
  builder_ = std::move(builder);
  pressed_ = dragging_ = false;
  position_ = 0;
  position_ = count_ > 0 ? clamp(options_.initialPage) : 0;
  lastReported_ = -1;
  updateTimer();
  relayout();
}

void Carousel::appendItems(int more) {
  if (more <= 0) return;
  const bool wrapped = wraps();
  count_ += more;
  // A carousel that starts wrapping now shows other items on its pages.
  if (wraps() != wrapped) {
    for (auto &[page, w] : pages_) {
      if (w) {
        w->hide();
        w->deleteLater();
      }
    }
    pages_.clear();
  }
  updateTimer();
  relayout();
}

int Carousel::currentIndex() const { return itemForPage(static_cast<int>(std::lround(position_))); }

double Carousel::pageExtent() const { return width() * options_.viewportFraction; }

double Carousel::maxPosition() const {
  if (count_ <= 0) return 0;
  if (options_.padEnds) return count_ - 1;
  // The last page ends at the view's far edge.
  return qMax(0.0, count_ - 1.0 / options_.viewportFraction);
}

double Carousel::clamp(double position) const {
  if (wraps()) return position;
  return qBound(0.0, position, maxPosition());
}

int Carousel::itemForPage(int page) const {
  if (count_ <= 0) return -1;
  if (wraps()) return wrapIndex(page, count_);
  return page >= 0 && page < count_ ? page : -1;
}

bool Carousel::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void Carousel::setPosition(double position) {
  position_ = clamp(position);
  relayout();
  const int now = currentIndex();
  if (now != lastReported_) {
    lastReported_ = now;
    Q_EMIT pageChanged(now);
  }
}

void Carousel::jumpToPage(double page) {
  stopAnimation();
  setPosition(page);
}

void Carousel::animateToPage(double page, int durationMs, const QEasingCurve &curve) {
  stopAnimation();
  const double target = clamp(page);
  if (durationMs <= 0 || qFuzzyCompare(target + 1.0, position_ + 1.0)) {
    setPosition(target);
    return;
  }
  auto *anim = new QVariantAnimation(this);
  anim->setStartValue(position_);
  anim->setEndValue(target);
  anim->setDuration(durationMs);
  anim->setEasingCurve(curve);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toDouble()); });
  animation_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Carousel::stopAnimation() {
  if (!animation_) return;
  QVariantAnimation *anim = animation_;
  animation_ = nullptr;
  anim->stop();
}

bool Carousel::autoPlayTick() {
  if (!playsByItself() || pressed_ || dragging_ || !isOnCurrentPage(this)) return false;
  const double from = isAnimating() ? animation_->endValue().toDouble() : std::round(position_);
  // Without wrapping, the turn after the last page goes back to the first.
  const double to = !wraps() && from >= maxPosition() - 1e-9 ? 0.0 : from + 1;
  animateToPage(to, options_.autoPlayAnimationMs, CarouselOptions::fastOutSlowIn());
  return true;
}

bool Carousel::isOnCurrentPage(const QWidget *w) {
  if (!w || !w->isVisible()) return false;
  for (const QWidget *page = w; page; page = page->parentWidget()) {
    const auto *host = qobject_cast<const RouterPageHost *>(page->parentWidget());
    if (host && host->currentPage() != page) return false;
  }
  return true;
}

void Carousel::updateTimer() {
  autoPlayTimer_.setInterval(qMax(1, options_.autoPlayIntervalMs));
  if (playsByItself() && isVisible() && !pressed_)
    autoPlayTimer_.start();
  else
    autoPlayTimer_.stop();
}

QList<QWidget *> Carousel::pageWidgets() const {
  QList<QWidget *> out;
  for (const auto &[page, w] : pages_)
    if (w) out << w;
  return out;
}

QList<int> Carousel::visibleItems() const {
  QList<int> out;
  for (const auto &[page, w] : pages_)
    if (w) out << itemForPage(page);
  return out;
}

void Carousel::relayout() {
  const double extent = pageExtent();
  const int w = width();
  if (count_ <= 0 || extent <= 0 || w <= 0) {
    for (auto &[page, widget] : pages_) {
      if (widget) {
        widget->hide();
        widget->deleteLater();
      }
    }
    pages_.clear();
    return;
  }
  const double base = options_.padEnds ? (w - extent) / 2.0 : 0.0;
  // Pages whose span [x, x + extent) meets [0, w), in reading order.
  const int first = static_cast<int>(std::floor(position_ - base / extent - 1.0)) + 1;
  const int last = static_cast<int>(std::ceil(position_ + (w - base) / extent)) - 1;
  const bool rtl = layoutDirection() == Qt::RightToLeft;

  for (auto it = pages_.begin(); it != pages_.end();) {
    if (it->first < first || it->first > last || itemForPage(it->first) < 0 || !it->second) {
      if (it->second) {
        it->second->hide();
        it->second->deleteLater();
      }
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  for (int page = first; page <= last; ++page) {
    const int item = itemForPage(page);
    if (item < 0) continue;
    QPointer<QWidget> &slot = pages_[page];
    if (!slot) {
      QWidget *made = builder_ ? builder_(item) : nullptr;
      if (!made) {
        pages_.erase(page);
        continue;
      }
      made->setParent(this);
      slot = made;
    }
    const double start = base + (page - position_) * extent;
    const int left = static_cast<int>(std::lround(start));
    const int right = static_cast<int>(std::lround(start + extent));
    QRect r(left, 0, right - left, height());
    if (rtl) r.moveLeft(w - r.right() - 1);
    slot->setGeometry(r);
    if (!slot->isVisible()) slot->show();
  }
}

bool Carousel::owns(QObject *watched) const {
  if (!watched->isWidgetType()) return false;
  const auto *w = static_cast<QWidget *>(watched);
  return w == this || isAncestorOf(w);
}

bool Carousel::eventFilter(QObject *watched, QEvent *event) {
  // The same mouse event reaches this filter once for every widget it is
  // offered to on its way up, so each step below only depends on where the
  // pointer is, never on how often it was seen.
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || count_ <= 0 || !owns(watched)) break;
    if (pressed_ && me->globalPosition() == pressGlobal_) break;
    stopAnimation();
    pressed_ = true;
    dragging_ = false;
    declined_ = false;
    pressGlobal_ = me->globalPosition();
    pressPosition_ = position_;
    samples_.clear();
    samples_.emplace_back(clock_.elapsed(), position_);
    autoPlayTimer_.stop();
    break;
  }
  case QEvent::MouseMove: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (!pressed_ || declined_ || !(me->buttons() & Qt::LeftButton) || !watched->isWidgetType()) break;
    const QPointF d = me->globalPosition() - pressGlobal_;
    if (!dragging_) {
      if (d.manhattanLength() < QApplication::startDragDistance()) break;
      if (std::abs(d.x()) <= std::abs(d.y())) {
        declined_ = true;  // a vertical drag: the page around scrolls
        break;
      }
      dragging_ = true;
      DragArbiter::instance().claim(this);
    }
    const double extent = pageExtent();
    if (extent > 0) {
      // Content follows the pointer: in a right-to-left view the next page
      // comes in from the left, so a drag to the right moves forward.
      const double along = layoutDirection() == Qt::RightToLeft ? d.x() : -d.x();
      setPosition(pressPosition_ + along / extent);
      const qint64 now = clock_.elapsed();
      samples_.emplace_back(now, position_);
      while (samples_.size() > 2 && now - samples_.front().first > kVelocityWindowMs) samples_.pop_front();
    }
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !pressed_ || !watched->isWidgetType()) break;
    const bool wasDragging = dragging_;
    pressed_ = false;
    dragging_ = false;
    // The speed of the last moments only: a drag held still before the
    // release is no fling.
    double velocity = 0;
    const qint64 now = clock_.elapsed();
    while (!samples_.empty() && now - samples_.front().first > kVelocityWindowMs) samples_.pop_front();
    if (wasDragging && samples_.size() >= 2) {
      const auto &[t0, p0] = samples_.front();
      const auto &[t1, p1] = samples_.back();
      if (t1 > t0) velocity = (p1 - p0) * 1000.0 / static_cast<double>(t1 - t0);
    }
    samples_.clear();
    settle(velocity);
    updateTimer();
    // A drag is not a click on the page under it.
    return wasDragging;
  }
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

void Carousel::settle(double velocity) {
  if (!options_.pageSnapping) return;
  double target = std::round(position_);
  if (velocity > kFlingPagesPerSecond)
    target = std::floor(position_) + 1;
  else if (velocity < -kFlingPagesPerSecond)
    target = std::ceil(position_) - 1;
  if (!wraps() && !options_.padEnds && target > maxPosition()) target = maxPosition();
  animateToPage(target, options_.snapAnimationMs, QEasingCurve(QEasingCurve::OutCubic));
}

void Carousel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  position_ = clamp(position_);
  relayout();
}

void Carousel::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  updateTimer();
  relayout();
}

void Carousel::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  autoPlayTimer_.stop();
  // A press that never saw its release (the page went away under it).
  pressed_ = dragging_ = false;
}

void Carousel::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) relayout();
}
