#include "screens/dashboard/widgets/card_paint.h"

#include "core/assets.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

namespace cardpaint {
namespace {
constexpr int kBlur = 12;
constexpr int kDrop = 5;
constexpr int kShrink = 6;  // drawn this much smaller, then enlarged: a cheap blur

// One shadow picture per card size; the cards of a carousel share one.
const QPixmap &shadowFor(QSize card, int radius) {
  static QHash<quint64, QPixmap> cache;
  const quint64 key = (quint64(card.width()) << 32) | quint64(card.height());
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  if (cache.size() > 64) cache.clear();
  const QSize full(card.width() + 2 * kBlur, card.height() + 2 * kBlur);
  QImage small(full.width() / kShrink + 2, full.height() / kShrink + 2, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::transparent);
  {
    QPainter sp(&small);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.scale(1.0 / kShrink, 1.0 / kShrink);
    sp.setPen(Qt::NoPen);
    sp.setBrush(QColor(0, 0, 0, 46));
    sp.drawRoundedRect(QRectF(kBlur, kBlur, card.width(), card.height()), radius, radius);
  }
  return *cache.insert(key, QPixmap::fromImage(small.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

QPainterPath starPath(const QRectF &box) {
  QPainterPath path;
  const QPointF c = box.center();
  const double outer = box.width() * 0.46;
  const double inner = outer * 0.45;
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 == 0 ? outer : inner;
    const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle) + box.height() * 0.04);
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}
}  // namespace

void shadow(QPainter &p, const QRectF &card, double radius) {
  const QPixmap &pic = shadowFor(card.size().toSize(), static_cast<int>(radius));
  p.drawPixmap(QPointF(card.left() - kBlur, card.top() - kBlur + kDrop), pic);
}

void star(QPainter &p, const QRectF &box, const QColor &color, bool full, bool rtl) {
  const QPainterPath path = starPath(box);
  p.save();
  if (full) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
  } else {
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QRectF half = rtl ? QRectF(box.center().x(), box.top(), box.width() / 2, box.height())
                            : QRectF(box.left(), box.top(), box.width() / 2, box.height());
    p.setClipRect(half);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
  }
  p.restore();
}

void bookmark(QPainter &p, const QRectF &box, const QColor &color, bool filled) {
  const double w = box.width() * 0.56;
  const double h = box.height() * 0.74;
  const QRectF r(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
  QPainterPath path;
  path.moveTo(r.left(), r.top() + 2);
  path.quadTo(r.left(), r.top(), r.left() + 2, r.top());
  path.lineTo(r.right() - 2, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + 2);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.center().x(), r.bottom() - h * 0.28);
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.save();
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
  p.drawPath(path);
  p.restore();
}

void cartIcon(QPainter &p, const QRectF &box) {
  // Rendered once per size and sharpness, then only copied; grids paint
  // cards on a worker too.
  static QMutex lock;
  static QHash<quint64, QImage> cache;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QSize device = (box.size() * dpr).toSize();
  const quint64 key = (quint64(device.width()) << 32) | quint64(device.height());
  QMutexLocker locked(&lock);
  auto it = cache.find(key);
  if (it == cache.end()) {
    QImage img(device, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer renderer(QString::fromLatin1(assets::cartIcPrim));
    QPainter ip(&img);
    ip.setRenderHint(QPainter::Antialiasing);
    if (renderer.isValid()) renderer.render(&ip, QRectF(QPointF(0, 0), QSizeF(device)));
    ip.end();
    img.setDevicePixelRatio(dpr);
    it = cache.insert(key, img);
  }
  const QImage picture = *it;
  locked.unlock();
  p.drawImage(box.topLeft(), picture);
}
}  // namespace cardpaint
