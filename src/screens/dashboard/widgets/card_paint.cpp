/*
 * Painting helpers for the home page's cards: drop shadows, the white card frame, images clipped
 * to rounded shapes, the rating star, the bookmark and cart icons, and the layout of the text
 * panel under a card's image. Costly pictures such as shadows, close frames and the cart icon are
 * drawn once per size and kept in static caches that are cleared when they grow past a bound. The
 * close-frame and cart-icon caches are guarded by a mutex. panel spreads the card's spare height
 * as equal gaps between its rows, and it can drop the rate row when space is short.
 */
#include "screens/dashboard/widgets/card_paint.h"

#include "core/assets.h"
#include "screens/dashboard/widgets/home_style.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

namespace cardpaint {
namespace {
// kBlur is the margin the shadow spreads beyond the card; kDrop lowers it under the card.
constexpr int kBlur = 12;
constexpr int kDrop = 5;
constexpr int kShrink = 6;  // drawn this much smaller, then enlarged: a cheap blur

// One shadow picture per card size; the cards of a carousel share one.
const QPixmap &shadowFor(QSize card, int radius) {
  static QHash<quint64, QPixmap> cache;
  // Width in the high 32 bits, height in the low ones: 120x180 gives (120 << 32) | 180.
  const quint64 key = (quint64(card.width()) << 32) | quint64(card.height());
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  // The whole cache is dropped once it passes 64 entries, which bounds its growth.
  if (cache.size() > 64) cache.clear();
  const QSize full(card.width() + 2 * kBlur, card.height() + 2 * kBlur);
  // Example: a 120x180 card gives a 144x204 picture; the small image is 26x36, drawn at one sixth
  // scale, then smoothly enlarged back to 144x204, which softens the edge into a blur; the extra 2
  // keeps the edge from being cut.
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

// Ten points alternate between the outer and inner radius, 36 degrees apart from the top; a
// 20-wide box gives outer 9.2 and inner 4.14, and the shape is lowered by 4% of the height.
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

constexpr int kPad = 8;
constexpr int kActionHeight = 24;
constexpr int kRing = 6;  // room the close shadow takes around the box

// The box with its close shadow, once per size and shared by every card of it.
QImage closeFrame(QSizeF box, double radius, qreal dpr) {
  static QMutex lock;
  static QHash<QString, QImage> frames;
  // Size, sharpness and radius all enter the key, so each combination gets its own frame.
  const QString key = QStringLiteral("%1x%2@%3/%4").arg(box.width()).arg(box.height()).arg(dpr).arg(radius);
  QMutexLocker locked(&lock);
  auto it = frames.find(key);
  if (it != frames.end()) return *it;
  if (frames.size() > 32) frames.clear();  // only a few sizes are ever shown at once
  const QSizeF size(box.width() + 2 * kRing, box.height() + 2 * kRing);
  QImage frame((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(dpr);
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF inner(QPointF(kRing, kRing), box);
  // The shadow layers sit 2 right and 2 down of the box.
  const QRectF base = inner.translated(2, 2);
  const int alphas[] = {10, 14, 20, 26};
  // The layers expand by 3, 2, 1 and 0 with alpha 10, 14, 20 and 26, so they darken towards the
  // box; the largest, at offset 2 plus 3, stays within kRing.
  for (int i = 0; i < 4; ++i) {
    const double grow = 4 - i;
    p.setBrush(QColor(0, 0, 0, alphas[i]));
    p.drawRoundedRect(base.adjusted(-grow + 1, -grow + 1, grow - 1, grow - 1), radius + grow, radius + grow);
  }
  // The white box covers the inner part of the shadow layers.
  p.setBrush(Qt::white);
  p.drawRoundedRect(inner, radius, radius);
  p.end();
  return *frames.insert(key, frame);
}

// A rounded box, or one rounded at its top only.
QPainterPath roundedShape(const QRectF &r, double radius, bool topOnly) {
  QPainterPath path;
  if (!topOnly) {
    path.addRoundedRect(r, radius, radius);
    return path;
  }
  // The radius is limited to half the height so the top arcs fit: radius 12 on a height of 16 uses
  // 8. The bottom corners stay square.
  const double t = qMin(radius, r.height() / 2);
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.top() + t);
  path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
  path.lineTo(r.right() - t, r.top());
  path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  return path;
}

}  // namespace

void shadow(QPainter &p, const QRectF &card, double radius) {
  // The radius is truncated to a whole number for the cached picture.
  const QPixmap &pic = shadowFor(card.size().toSize(), static_cast<int>(radius));
  // The picture is placed kBlur up and left, so the card sits in its middle, then lowered by
  // kDrop.
  p.drawPixmap(QPointF(card.left() - kBlur, card.top() - kBlur + kDrop), pic);
}

// A half star draws the full outline, then fills only the left half, or the right half when rtl is
// set.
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
  // The mark takes 56% of the box's width and 74% of its height, with small rounded top corners
  // and a notch at the bottom centre that rises 28% of its height.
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
  // Rendered at device pixels; the same logical size at another sharpness gets its own cache
  // entry.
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
    // An SVG that does not load leaves a transparent image, which is cached like any other.
    if (renderer.isValid()) renderer.render(&ip, QRectF(QPointF(0, 0), QSizeF(device)));
    ip.end();
    img.setDevicePixelRatio(dpr);
    it = cache.insert(key, img);
  }
  // The picture is copied under the lock, and the lock is released before drawing so painting does
  // not hold it.
  const QImage picture = *it;
  locked.unlock();
  p.drawImage(box.topLeft(), picture);
}

void frame(QPainter &p, const QRectF &box, double radius, Shadow kind) {
  // A box under 4 in either side draws nothing.
  if (box.width() < 4 || box.height() < 4) return;
  if (kind == Shadow::Close) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The frame image includes the kRing margin, so it is placed kRing up and to the left.
    p.drawImage(box.topLeft() - QPointF(kRing, kRing), closeFrame(box.size(), radius, dpr));
    return;
  }
  shadow(p, box, radius);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(box, radius, radius);
  p.restore();
}

void roundedImage(QPainter &p, const QRectF &area, double radius, bool topOnly, const QImage &image,
                  const QColor &placeholder) {
  if (area.width() < 4 || area.height() < 4) return;
  const QPainterPath shape = roundedShape(area, radius, topOnly);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (image.isNull()) {
    p.fillPath(shape, placeholder);
    p.restore();
    return;
  }
  // Stretched to fill; smoothly when it is not already at the size drawn.
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QSizeF device = area.size() * dpr;
  // Example: a 100x60 area at sharpness 2 wants 200x120; a 200x121 image draws without smoothing,
  // and a 400x240 one draws with it.
  if (qAbs(image.width() - device.width()) > 1 || qAbs(image.height() - device.height()) > 1)
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  QBrush brush(image);
  QTransform place;
  place.translate(area.left(), area.top());
  // Maps the whole image onto the area without keeping its aspect ratio.
  place.scale(area.width() / image.width(), area.height() / image.height());
  brush.setTransform(place);
  p.fillPath(shape, brush);
  p.restore();
}

namespace {
constexpr double kRateHeight = 20;
constexpr double kDividerHeight = 1;
}  // namespace

double panelMinimum(const QList<double> &rowHeights, bool withRate) {
  // Example: rows of 18 and 16 with the rate give 8 + 4 + 1 + 24 + 20 + 34 = 91.
  double used = kPad + 4 + kDividerHeight + kActionHeight + (withRate ? kRateHeight : 0);
  for (double h : rowHeights) used += h;
  return used;
}

Panel panel(const QRectF &card, const QRectF &area, const QList<double> &rowHeights, bool dropRateWhenShort) {
  Panel out;
  double used = panelMinimum(rowHeights, true);
  // The 0.5 tolerance keeps the rate row for rounding-level shortfalls.
  if (dropRateWhenShort && used > area.height() + 0.5) {
    out.rateShown = false;
    used -= kRateHeight;
  }
  // One gap follows each placed item: each row, the rate row when shown, and the divider.
  const qsizetype gaps = rowHeights.size() + (out.rateShown ? 2 : 1);
  // Example: an area 131 high with rows of 18 and 16 and the rate row gives (131 - 91) / 4 = 10,
  // so the divider ends 103 below the top, leaving 4 plus the 24 of the action row; a short area
  // gives a gap of 0 and the rows run past its bottom.
  const double gap = qMax(0.0, (area.height() - used) / double(qMax<qsizetype>(1, gaps)));
  const double width = qMax(0.0, card.width() - 2 * kPad);
  double y = area.top() + kPad;
  auto next = [&](double h) {
    const QRectF r(card.left() + kPad, y, width, h);
    y += h + gap;
    return r;
  };
  for (double h : rowHeights) out.rows << next(h);
  if (out.rateShown) out.rate = next(kRateHeight);
  out.divider = next(kDividerHeight);
  return out;
}

void textRow(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color, bool right) {
  p.setFont(font);
  p.setPen(color);
  // AlignAbsolute keeps left and right from being mirrored by the layout direction; the text is
  // elided to the row's width.
  p.drawText(r, Qt::AlignVCenter | Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft),
             QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width()));
}

void rateRow(QPainter &p, const QRectF &r, const QString &rate, bool full, bool right, const QFont &font) {
  // The 20x20 star sits at the row's right end when right is set; the text takes the rest, less 24
  // for the star and a 4 gap.
  const QRectF box = right ? QRectF(r.right() - 20, r.top(), 20, 20) : QRectF(r.left(), r.top(), 20, 20);
  star(p, box, home::amber, full, right);
  const QRectF text = right ? QRectF(r.left(), r.top(), r.width() - 24, 20) : QRectF(r.left() + 24, r.top(), r.width() - 24, 20);
  p.setFont(font);
  p.setPen(QColor(0xFF424242));
  p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft), rate);
}

void divider(QPainter &p, const QRectF &card, double top) {
  // A 0.6-high line inset by kPad on both sides, in translucent black.
  p.fillRect(QRectF(card.left() + kPad, top, card.width() - 2 * kPad, 0.6), QColor(0, 0, 0, 60));
}
}  // namespace cardpaint
