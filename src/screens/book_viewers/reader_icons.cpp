#include "screens/book_viewers/reader_icons.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace reader_icons {
QIcon icon(const char *name, const QColor &color, int size) {
  return fromPath(QStringLiteral(":/assets/icons/reader/%1.svg").arg(QLatin1String(name)), color, size);
}

QIcon fromPath(const QString &path, const QColor &color, int size) {
  QIcon out;
  const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  const QImage raster = svg ? QImage() : QImage(path);
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pix(QSize(size, size) * ratio);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, pix.width(), pix.height());
    if (svg) {
      QSvgRenderer renderer(path);
      renderer.render(&p, box);
    } else if (!raster.isNull()) {
      const QSizeF fitted = QSizeF(raster.size()).scaled(box.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted),
                  raster);
    }
    if (color.isValid()) {
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(pix.rect(), color);
    }
    p.end();
    pix.setDevicePixelRatio(ratio);
    out.addPixmap(pix);
  }
  return out;
}
}  // namespace reader_icons
