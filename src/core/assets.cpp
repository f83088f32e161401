#include "core/assets.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace assets {
QImage readImage(const QString &path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  // Not a format Qt reads by itself: the plug-ins decide after all.
  if (image.isNull() && reader.error() != QImageReader::FileNotFoundError) image = QImage(path);
  return image;
}
}  // namespace assets
