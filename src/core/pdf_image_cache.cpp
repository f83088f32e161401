#include "core/pdf_image_cache.h"

#include <algorithm>

// Hashes every field that operator== compares, including all four sides of the tile, so each tile
// gets its own key.
size_t qHash(const PdfImageKey &key, size_t seed) noexcept {
  return qHashMulti(seed, key.file, key.page, key.pageWidthPx, key.tile.x(), key.tile.y(), key.tile.width(),
                    key.tile.height());
}

// Only the default budget may grow, up to kMaxBytes. Any other budget is also its own ceiling, so
// the growth check in insert never passes for it.
PdfImageCache::PdfImageCache(qint64 maxBytes)
    : cache_(maxBytes), ceiling_(maxBytes == kDefaultBytes ? kMaxBytes : maxBytes) {}

PdfImageCache &PdfImageCache::shared() {
  static PdfImageCache cache;
  return cache;
}

void PdfImageCache::insert(const PdfImageKey &key, const QImage &image) {
  if (image.isNull()) return;
  // The cache can grow to hold kPagesHeld images of this size. For example, a 20 MiB page gives 80
  // MiB, which raises a 64 MiB default to 80 MiB, and anything past 100 MiB stops at the ceiling.
  const qint64 cost = qMax<qint64>(1, image.sizeInBytes());
  if (cost * kPagesHeld > cache_.maxCost() && cache_.maxCost() < ceiling_)
    cache_.setMaxCost(std::min(ceiling_, cost * kPagesHeld));
  // An image larger than the whole budget is skipped before any copy of it is made.
  if (cost > cache_.maxCost()) return;
  cache_.insert(key, new QImage(image), cost);
  if (key.tile.isEmpty()) wholeWidths_[PageRef{key.file, key.page}].insert(key.pageWidthPx);
  // Pages whose images have all gone are forgotten now and then, so that
  // paging through a long book leaves no trail.
  if (wholeWidths_.size() > 2 * cache_.count() + 64) {
    for (auto it = wholeWidths_.begin(); it != wholeWidths_.end();) {
      for (auto w = it->begin(); w != it->end();)
        w = cache_.contains(PdfImageKey{it.key().file, it.key().page, *w, QRect()}) ? std::next(w) : it->erase(w);
      it = it->isEmpty() ? wholeWidths_.erase(it) : std::next(it);
    }
  }
}

// The pointer is owned by the cache and may be deleted by a later insert.
const QImage *PdfImageCache::find(const PdfImageKey &key) { return cache_.object(key); }

const QImage *PdfImageCache::bestWholePage(const PdfFileId &file, int page, int maxWidthPx) {
  auto it = wholeWidths_.find(PageRef{file, page});
  if (it == wholeWidths_.end()) return nullptr;
  const QImage *best = nullptr;
  int bestWidth = 0;
  bool bestFits = false;
  // Any width whose image has been evicted is erased while the search runs.
  for (auto w = it->begin(); w != it->end();) {
    const QImage *img = cache_.object(PdfImageKey{file, page, *w, QRect()});
    if (!img) {
      w = it->erase(w);
      continue;
    }
    const bool fits = *w <= maxWidthPx;
    // Prefer the widest that fits; failing that, the narrowest that does not.
    if (!best || (fits && (!bestFits || *w > bestWidth)) || (!fits && !bestFits && *w < bestWidth)) {
      best = img;
      bestWidth = *w;
      bestFits = fits;
    }
    ++w;
  }
  if (it->isEmpty()) wholeWidths_.erase(it);
  return best;
}

void PdfImageCache::removePage(const PdfFileId &file, int page) {
  wholeWidths_.remove(PageRef{file, page});
  // Scans every key, so that tiles of the page go along with its whole-page images.
  const QList<PdfImageKey> keys = cache_.keys();
  for (const PdfImageKey &k : keys)
    if (k.page == page && k.file == file) cache_.remove(k);
}

void PdfImageCache::clear() {
  cache_.clear();
  wholeWidths_.clear();
}
