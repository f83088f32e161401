/*
 * Draws a named reader SVG at 1× and 2× the size and tints it. The SourceIn fill paints the colour
 * only where the drawing left pixels and keeps their alpha, so the line shape survives in any
 * colour, and each pixmap serves its own screen density.
 */
#include "screens/book_viewers/reader_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace reader_icons {
QIcon icon(const char *name, const QColor &color, int size) {
  QIcon out;
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pix(QSize(size, size) * ratio);
    pix.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/assets/icons/reader/%1.svg").arg(QLatin1String(name)));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, pix.width(), pix.height()));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pix.rect(), color);
    p.end();
    pix.setDevicePixelRatio(ratio);
    out.addPixmap(pix);
  }
  return out;
}
}  // namespace reader_icons
