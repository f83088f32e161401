/*
 * Turns service ids into route paths and opens them, and holds two painting helpers for catalogue
 * cards: an SVG drawn through an image cache keyed by size, and text broken into a fixed number of
 * lines with the last one elided.
 */
#include "screens/catalogue/catalogue_links.h"

#include "screens/dashboard/widgets/home_style.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>

namespace cataloguelinks {

bool isUsableId(const QString &id) { return home::namesPage(id); }

QString path(const QString &prefix, const QString &id) {
  // An unusable id gives an empty path, which open then refuses.
  if (!isUsableId(id)) return {};
  return home::routePath(prefix, id);
}

bool open(const QString &path, const QVariantMap &args) {
  if (path.isEmpty()) return false;
  return home::push(path, args);
}

void drawSvg(QPainter &p, const QRectF &box, const QString &resource) {
  // Grids paint their cards on a worker too.
  static QMutex lock;
  // Keyed by resource and device-pixel size, so a 24 by 24 box at ratio 2 is cached as a 48x48
  // image. Once the cache holds more than 64 entries it is emptied all at once; no single entry is
  // evicted.
  static QHash<QString, QImage> cache;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QSize device = (box.size() * dpr).toSize();
  if (device.isEmpty()) return;
  const QString key = resource + QLatin1Char('@') + QString::number(device.width()) + QLatin1Char('x') +
                      QString::number(device.height());
  QMutexLocker locked(&lock);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() > 64) cache.clear();
    QImage img(device, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    // An SVG that fails to load still leaves a transparent image in the cache, so it is not read
    // again at that size.
    if (renderer.isValid()) {
      QPainter ip(&img);
      ip.setRenderHint(QPainter::Antialiasing);
      // Kept in proportion, centred in the box.
      QSizeF size = renderer.defaultSize();
      size.scale(QSizeF(device), Qt::KeepAspectRatio);
      renderer.render(&ip, QRectF(QPointF((device.width() - size.width()) / 2, (device.height() - size.height()) / 2), size));
    }
    img.setDevicePixelRatio(dpr);
    it = cache.insert(key, img);
  }
  // The implicitly shared copy is taken under the lock, and the lock is released before drawing,
  // so painting holds no lock.
  const QImage picture = *it;
  locked.unlock();
  p.drawImage(box.topLeft(), picture);
}

QString elideLines(const QString &text, const QFont &font, double width, int lines) {
  if (text.isEmpty() || width <= 0 || lines <= 0) return {};
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList out;
  int start = 0;
  for (int n = 0; n < lines; ++n) {
    // createLine gives an invalid line once the text runs out, so a short text returns fewer lines
    // than asked for.
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    start = line.textStart();
    if (n == lines - 1) {
      // The last line takes the rest, cut to fit.
      out << QFontMetricsF(font).elidedText(text.mid(start), Qt::ElideRight, width);
      break;
    }
    out << text.mid(start, line.textLength()).trimmed();
  }
  layout.endLayout();
  return out.join(QLatin1Char('\n'));
}
}  // namespace cataloguelinks
