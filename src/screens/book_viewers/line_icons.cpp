/*
 * Paints each icon kind on a transparent square pixmap, with every coordinate given as a fraction
 * of the side, so the shapes scale with size. The pen has round caps and joins, and is size/12
 * wide but never less than 1.5. The pixmap is allocated at size×dpr device pixels and carries that
 * device pixel ratio, so all drawing stays in logical units. icon puts the pixmaps at ratios 1 and
 * 2 into one QIcon. The forward arrow is mirrored horizontally when rtl is set.
 */
#include "screens/book_viewers/line_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace lineicons {
namespace {
// The lens spans 0.14 to 0.66 of the side, with centre 0.4 and radius 0.26. The handle's start at
// 0.58 lies about 0.255 from the centre, which is right on the rim.
void magnifier(QPainter &p, double s) {
  p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.52, s * 0.52));
  p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
}

// Traces the top edge, goes down the right side, cuts a notch up to 0.7 at the middle, then goes
// down to the left corner and closes.
void bookmarkPath(QPainterPath &path, double s) {
  path.moveTo(s * 0.25, s * 0.12);
  path.lineTo(s * 0.75, s * 0.12);
  path.lineTo(s * 0.75, s * 0.88);
  path.lineTo(s * 0.5, s * 0.7);
  path.lineTo(s * 0.25, s * 0.88);
  path.closeSubpath();
}

// Draws two strokes from the tip to points half away from back on either side, at right angles to
// the shaft. Example: tip (0.82s, 0.5s), back (0.58s, 0.5s) and half 0.24s give u = (0, 0.24s), so
// the strokes end at (0.58s, 0.74s) and (0.58s, 0.26s). When tip equals back, u is zero and both
// strokes fall on the shaft.
void arrowHead(QPainter &p, QPointF tip, QPointF back, double half) {
  const QPointF d = tip - back;
  const QPointF n(-d.y(), d.x());
  const double len = std::hypot(n.x(), n.y());
  const QPointF u = len > 0 ? n / len * half : QPointF();
  p.drawLine(tip, back + u);
  p.drawLine(tip, back - u);
}
}  // namespace

QPixmap pixmap(Kind kind, const QColor &color, int size, qreal dpr, bool rtl) {
  // Example: size 24 at dpr 2 gives a 48×48 pixel buffer that is drawn as 24×24.
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  // Example: size 24 gives a pen 2.0 wide; size 12 gives 1.0, which is raised to 1.5.
  QPen pen(color, std::max(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Translating and then flipping maps x to s − x, which mirrors the drawing about the vertical
  // centre line.
  if (rtl && kind == Kind::ArrowForward) {
    p.translate(s, 0);
    p.scale(-1, 1);
  }
  switch (kind) {
    case Kind::Menu:
      for (double y : {0.28, 0.5, 0.72}) p.drawLine(QPointF(s * 0.18, s * y), QPointF(s * 0.82, s * y));
      break;
    case Kind::RotateLeft: {
      // Three quarters of a circle with the arrow at its upper left end.
      const QRectF arc(s * 0.2, s * 0.24, s * 0.6, s * 0.6);
      // Qt gives arc angles in sixteenths of a degree. The arc starts at the top (90°) and sweeps
      // 270° clockwise, ending at the left. The arrow head sits on the arc's top point, with its
      // strokes opening to the right.
      p.drawArc(arc, 90 * 16, -270 * 16);
      const QPointF end(arc.center().x(), arc.top());
      p.drawLine(end, end + QPointF(s * 0.16, -s * 0.12));
      p.drawLine(end, end + QPointF(s * 0.16, s * 0.12));
      break;
    }
    case Kind::Search:
      magnifier(p, s);
      break;
    case Kind::ZoomIn:
    case Kind::ZoomOut:
      magnifier(p, s);
      p.drawLine(QPointF(s * 0.28, s * 0.4), QPointF(s * 0.52, s * 0.4));
      // Both zoom icons share the horizontal stroke centred on the lens at (0.4, 0.4); ZoomIn adds
      // the vertical stroke to make a plus.
      if (kind == Kind::ZoomIn) p.drawLine(QPointF(s * 0.4, s * 0.28), QPointF(s * 0.4, s * 0.52));
      break;
    case Kind::ArrowForward:
      p.drawLine(QPointF(s * 0.18, s * 0.5), QPointF(s * 0.82, s * 0.5));
      arrowHead(p, QPointF(s * 0.82, s * 0.5), QPointF(s * 0.58, s * 0.5), s * 0.24);
      break;
    case Kind::Bookmark:
    case Kind::BookmarkOutline: {
      QPainterPath path;
      bookmarkPath(path, s);
      // Only the filled bookmark gets a brush; the outline keeps the NoBrush set above.
      if (kind == Kind::Bookmark) p.setBrush(color);
      p.drawPath(path);
      break;
    }
    case Kind::Picture: {
      p.drawRoundedRect(QRectF(s * 0.14, s * 0.2, s * 0.72, s * 0.6), s * 0.06, s * 0.06);
      QPainterPath hill;
      hill.moveTo(s * 0.2, s * 0.72);
      hill.lineTo(s * 0.42, s * 0.46);
      hill.lineTo(s * 0.58, s * 0.62);
      hill.lineTo(s * 0.68, s * 0.52);
      hill.lineTo(s * 0.8, s * 0.72);
      p.drawPath(hill);
      p.drawEllipse(QPointF(s * 0.68, s * 0.34), s * 0.05, s * 0.05);
      break;
    }
    case Kind::ArrowDown:
      p.drawLine(QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.82));
      arrowHead(p, QPointF(s * 0.5, s * 0.82), QPointF(s * 0.5, s * 0.58), s * 0.24);
      break;
    case Kind::ArrowUp:
      p.drawLine(QPointF(s * 0.5, s * 0.82), QPointF(s * 0.5, s * 0.18));
      arrowHead(p, QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.42), s * 0.24);
      break;
    case Kind::Close:
      p.drawLine(QPointF(s * 0.24, s * 0.24), QPointF(s * 0.76, s * 0.76));
      p.drawLine(QPointF(s * 0.76, s * 0.24), QPointF(s * 0.24, s * 0.76));
      break;
  }
  return pm;
}

QIcon icon(Kind kind, const QColor &color, int size, bool rtl) {
  QIcon i;
  // The two resolutions let Qt pick the sharper pixmap on high-density screens.
  i.addPixmap(pixmap(kind, color, size, 1.0, rtl));
  i.addPixmap(pixmap(kind, color, size, 2.0, rtl));
  return i;
}
}  // namespace lineicons
