/*
 * Wraps one child in a widget with a graphics effect. The effect is enabled only while the pointer
 * is over the widget, and it paints the hover colour over the pixels the child drew.
 */
#include "widgets/hover_text.h"

#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

class HoverTintEffect final : public QGraphicsEffect {
public:
  HoverTintEffect(const QColor &color, QObject *parent) : QGraphicsEffect(parent), color_(color) {}

protected:
  void draw(QPainter *painter) override {
    QPoint offset;
    // With NoPad the source has no extra margin, so the tinted image lines up with the child at
    // the returned offset.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    QImage tinted = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&tinted);
      // SourceAtop keeps the pixmap's alpha, so the colour covers only what the child drew and
      // transparent areas stay clear.
      p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      p.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color_);
    }
    painter->drawImage(offset, tinted);
  }

private:
  QColor color_;
};

HoverText::HoverText(QWidget *child, const QColor &hoverColor, QWidget *parent)
    : QWidget(parent), child_(child), hoverColor_(hoverColor) {
  setObjectName(QStringLiteral("hoverText"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
  effect_ = new HoverTintEffect(hoverColor_, this);
  effect_->setEnabled(false);
  setGraphicsEffect(effect_);
}

void HoverText::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  // Without the tint the child is drawn straight, untouched.
  effect_->setEnabled(hovered_ && hoverColor_.alpha() > 0);
  update();
}

void HoverText::enterEvent(QEnterEvent *event) {
  QWidget::enterEvent(event);
  setHovered(true);
}

void HoverText::leaveEvent(QEvent *event) {
  QWidget::leaveEvent(event);
  setHovered(false);
}
