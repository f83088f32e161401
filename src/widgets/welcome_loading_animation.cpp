#include "widgets/welcome_loading_animation.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
QEasingCurve easeInOut() {
  // The usual ease-in-out: cubic Bézier (0.42, 0) (0.58, 1).
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return c;
}
}  // namespace

WelcomeLoadingAnimation::WelcomeLoadingAnimation(const QColor &color, double size, QWidget *parent)
    : QWidget(parent), color_(color), size_(std::max(0.0, size)) {
  setObjectName(QStringLiteral("welcomeLoadingAnimation"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QEasingCurve curve = easeInOut();
  for (int k = 0; k < dotCount; ++k) {
    auto *c = new QVariantAnimation(this);
    c->setStartValue(0.0);
    c->setEndValue(-rise);
    c->setDuration(runMs);
    c->setEasingCurve(curve);
    connect(c, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(c, &QAbstractAnimation::finished, this, [this, c, k] {
      if (c->direction() == QAbstractAnimation::Forward) {
        c->setDirection(QAbstractAnimation::Backward);
        c->start();
      } else if (k == dotCount - 1) {
        // Timers bound to this widget die with it, so a removed animation
        // never restarts.
        QTimer::singleShot(staggerMs, this, [this] { startAnimation(); });
      }
    });
    controllers_[static_cast<size_t>(k)] = c;
  }
  startAnimation();
}

WelcomeLoadingAnimation::~WelcomeLoadingAnimation() {
  // Release the controllers before the widget part goes, so none of them
  // reaches back into a half-destroyed widget.
  for (auto *&c : controllers_) {
    disconnect(c, nullptr, this, nullptr);
    delete c;
    c = nullptr;
  }
}

void WelcomeLoadingAnimation::startAnimation() {
  for (int k = 0; k < dotCount; ++k) {
    QTimer::singleShot(k * staggerMs, this, [this, k] {
      QVariantAnimation *c = controllers_[static_cast<size_t>(k)];
      if (!c) return;
      c->stop();
      c->setDirection(QAbstractAnimation::Forward);
      c->start();
    });
  }
}

double WelcomeLoadingAnimation::dotOffset(int dot) const {
  if (dot < 0 || dot >= dotCount) return 0.0;
  const QVariantAnimation *c = controllers_[static_cast<size_t>(dot)];
  if (!c || c->state() == QAbstractAnimation::Stopped) return 0.0;
  return c->currentValue().toDouble();
}

QRectF WelcomeLoadingAnimation::dotRect(int dot) const {
  if (dot < 0 || dot >= dotCount) return {};
  // Evenly spread: the same free space before, between and after the dots.
  const double gap = std::max(0.0, (width() - dotCount * size_) / (dotCount + 1));
  // The first slot in reading order shows the last dot, so the dot at the end
  // side rises first.
  const int slot = dotCount - 1 - dot;
  const int visual = layoutDirection() == Qt::RightToLeft ? dotCount - 1 - slot : slot;
  const double x = gap * (visual + 1) + size_ * visual;
  // Rest in the middle, but never so low that the top of the rise is cut off.
  const double restTop = std::max((height() - size_) / 2.0, rise);
  return QRectF(x, restTop + dotOffset(dot), size_, size_);
}

QSize WelcomeLoadingAnimation::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return QSize(dotCount * side + (dotCount + 1) * side / 2, side + static_cast<int>(rise));
}

void WelcomeLoadingAnimation::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  const double radius = std::min(35.0, size_ / 2.0);
  for (int k = 0; k < dotCount; ++k) p.drawRoundedRect(dotRect(k), radius, radius);
}
