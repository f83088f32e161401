#pragma once
// Rendered page images and tiles, bounded in bytes (least recently used go
// first), shared by every PDF view of the process. Keys name the file by its
// identity, so two views of one file share their images.
#include "core/pdf_engine.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>

struct PdfImageKey {
  PdfFileId file;
  int page = 0;
  int pageWidthPx = 0;  // width of the whole page at the rendered scale
  QRect tile;           // empty: the whole page

  bool operator==(const PdfImageKey &o) const {
    return file == o.file && page == o.page && pageWidthPx == o.pageWidthPx && tile == o.tile;
  }
};
size_t qHash(const PdfImageKey &key, size_t seed = 0) noexcept;

class PdfImageCache final {
public:
  // Pages are rendered at the size they are drawn: at 1280 x 800 a page
  // filling the width takes 9 MB (the continuous view draws and holds
  // ahead up to four of them), a page of the paged view 2 MB. 64 MiB keeps
  // those and the pages just left.
  static constexpr qint64 kDefaultBytes = 64 * 1024 * 1024;
  // Larger pages (a finer screen) grow the default budget up to this, so
  // that it still holds the pages a view draws at once.
  static constexpr qint64 kMaxBytes = 104857600;  // 100 MiB
  static constexpr int kPagesHeld = 4;

  // A budget other than the default stays as given.
  explicit PdfImageCache(qint64 maxBytes = kDefaultBytes);
  // The cache of the user-interface thread.
  static PdfImageCache &shared();

  void insert(const PdfImageKey &key, const QImage &image);
  // The image, or null; a hit counts as a use.
  [[nodiscard]] const QImage *find(const PdfImageKey &key);
  [[nodiscard]] bool contains(const PdfImageKey &key) const { return cache_.contains(key); }
  // The sharpest whole-page image held for a page (for drawing while a
  // sharper one renders), preferring widths up to `maxWidthPx`; null if none.
  [[nodiscard]] const QImage *bestWholePage(const PdfFileId &file, int page, int maxWidthPx);

  // Forgets every image of a page (its size turned out otherwise).
  void removePage(const PdfFileId &file, int page);

  [[nodiscard]] qint64 bytes() const { return cache_.totalCost(); }
  [[nodiscard]] qint64 maxBytes() const { return cache_.maxCost(); }
  [[nodiscard]] int count() const { return static_cast<int>(cache_.count()); }
  void clear();

private:
  struct PageRef {
    PdfFileId file;
    int page;
    bool operator==(const PageRef &o) const { return file == o.file && page == o.page; }
  };
  friend size_t qHash(const PageRef &r, size_t seed) noexcept { return qHashMulti(seed, r.file, r.page); }

  QCache<PdfImageKey, QImage> cache_;
  qint64 ceiling_;
  QHash<PageRef, QSet<int>> wholeWidths_;  // may name images already evicted
};
