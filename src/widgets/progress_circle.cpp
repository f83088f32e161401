/*
 * Draws a three-quarter arc that turns 8 degrees every 16 ms while the widget is visible. The
 * timer runs only between showEvent and hideEvent, so a hidden circle does not repaint.
 */
#include "widgets/progress_circle.h"

#include <QPainter>
#include <QTimer>

ProgressCircle::ProgressCircle(QColor color, int diameter, QWidget *parent)
    : QWidget(parent), color_(color), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("progressCircle"));
  setFixedSize(diameter, diameter);
  // Clicks pass through to whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void ProgressCircle::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke is a tenth of the width but at least 2: a 40-pixel circle gets 4, a 16-pixel one
  // gets 2. The rect is inset by half a stroke so the pen stays inside.
  const qreal stroke = std::max<qreal>(2.0, width() / 10.0);
  QPen pen(color_, stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  // Qt counts angles in sixteenths of a degree, counter-clockwise.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

void ProgressCircle::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  timer_->start();
}

void ProgressCircle::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  timer_->stop();
}
