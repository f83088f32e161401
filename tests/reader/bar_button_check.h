#pragma once
// A check of the buttons on the readers' brand-coloured bars.
#include <QColor>
#include <QImage>
#include <QString>
#include <QToolButton>

namespace pdftest {

// What is wrong with a title-bar button drawn under the mouse, empty when
// nothing is: it keeps the bar's dark fill and shows its white icon.
inline QString hoveredBarButtonFault(QToolButton *b) {
  b->setAttribute(Qt::WA_UnderMouse, true);
  // Seen on the bar: a button's own grab has no bar behind its translucent parts.
  const QImage img = b->parentWidget()->grab(b->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  b->setAttribute(Qt::WA_UnderMouse, false);
  if (img.isNull()) return QStringLiteral("nothing drawn");
  double sum = 0;
  qsizetype bright = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      const double l = (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
      sum += l;
      if (l > 0.9) ++bright;
    }
  const double pixels = double(img.width()) * img.height();
  if (sum / pixels > 0.6) return QStringLiteral("%1 drawn as a light box").arg(b->objectName());
  if (bright < 20) return QStringLiteral("%1 shows no white icon").arg(b->objectName());
  return {};
}

}  // namespace pdftest
