/*
 * Serves each address and size from a byte-bounded cache; on a miss it loads through the shared
 * network loader, scales on a background job and caches only the scaled result.
 */
#include "core/scaled_image.h"

#include "core/background.h"

#include <QCache>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace scaledimage {
namespace {
constexpr qint64 kCacheBytes = 24LL * 1024 * 1024;

QCache<QString, QImage> &cache() {
  static QCache<QString, QImage> scaled(kCacheBytes);
  return scaled;
}

// The address " a.png " at 120x80 gives "a.png@120x80", so surrounding blanks never split one
// image into two entries.
QString keyOf(const QString &address, QSize size) {
  return address.trimmed() + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
         QString::number(size.height());
}
}  // namespace

bool isCached(const QString &address, QSize size) { return cache().contains(keyOf(address, size)); }

qint64 cachedBytes() { return cache().totalCost(); }

void clearCache() { cache().clear(); }

QCoro::Task<ImageResult> load(QString address, QSize size) {
  const QString key = keyOf(address, size);
  if (const QImage *hit = cache().object(key)) {
    ImageResult r;
    r.image = *hit;
    co_return r;
  }
  QCoro::Task<ImageResult> loading = NetworkImage::shared().load(std::move(address));
  ImageResult r = co_await loading;
  // Failed loads, empty sizes and images already at the asked size go back unscaled and are never
  // put in this cache.
  if (!r.ok() || size.isEmpty() || r.image.size() == size) co_return r;
  QFuture<QImage> job = background::runImage([image = r.image, size] {
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  });
  r.image = co_await job;
  // The cost is the image's byte size; an image larger than the whole budget is left out rather
  // than inserted.
  if (r.image.sizeInBytes() <= kCacheBytes) cache().insert(key, new QImage(r.image), r.image.sizeInBytes());
  co_return r;
}

}  // namespace scaledimage
