/*
 * Paints its whole rectangle as one antialiased rounded shape in the fill colour; child widgets
 * are not clipped to the corners.
 */
#include "widgets/rounded_panel.h"

#include <QPainter>

RoundedPanel::RoundedPanel(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill_);
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}
