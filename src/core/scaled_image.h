#pragma once
// Network images at the size a view shows them: loaded through the shared
// loader, stretched to the asked size with smooth scaling on a worker
// thread, and kept in a cache of their own (bounded in bytes), so a view
// made again for an image seen before has it at once and only copies it.
#include "core/network_image.h"

#include <QSize>

namespace scaledimage {

// `size` is in device pixels; an empty size gives the image as it comes.
QCoro::Task<ImageResult> load(QString address, QSize size);
[[nodiscard]] bool isCached(const QString &address, QSize size);
// Bytes the scaled images take.
[[nodiscard]] qint64 cachedBytes();
// Forgets the scaled images.
void clearCache();

}  // namespace scaledimage
