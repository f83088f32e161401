// Drawing of the continuous view and the render requests behind it.
#include "core/pdf_text_search.h"
#include "screens/book_viewers/pdf_view.h"
#include "widgets/key_activation.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

namespace {
const QColor kBackground(0xFF9E9E9E);
const QColor kBrand(0xFF009883);
const QColor kMatch(255, 235, 59, 127);       // yellow
const QColor kCurrentMatch(255, 152, 0, 127); // orange
const QColor kSelection(33, 150, 243, 90);

// Black at 54 %, offset (2, 2), blur 4, spread 2, as fading rings. Each
// ring's shade is worked out against the background and filled opaque, and
// only around the page: blending thin strips costs a call per scan line, and
// what lies under the page is covered by it.
void paintShadow(QPainter &p, const QRectF &page) {
  constexpr int kSteps = 4;
  const double layer = 0.54 / (kSteps + 1);
  const QRectF base = page.translated(2, 2).adjusted(-2, -2, 2, 2);
  const QRegion covered(page.toAlignedRect().adjusted(1, 1, -1, -1));
  for (int ring = kSteps; ring >= 0; --ring) {
    // Rings reaching this far out lie over one another.
    const double alpha = 1.0 - std::pow(1.0 - layer, kSteps + 1 - ring);
    const QColor shade = QColor::fromRgbF(static_cast<float>(kBackground.redF() * (1 - alpha)),
                                          static_cast<float>(kBackground.greenF() * (1 - alpha)),
                                          static_cast<float>(kBackground.blueF() * (1 - alpha)));
    const QRegion band = QRegion(base.adjusted(-ring, -ring, ring, ring).toAlignedRect()).subtracted(covered);
    for (const QRect &r : band) p.fillRect(r, shade);
  }
}
}  // namespace

int PdfContinuousView::wholePageWidthPx(int page) const {
  const QSizeF s = layout_.pages[page].size();
  const double scale = std::min(zoom_ * devicePixelRatioF(), pdfview::kOnePassScale);
  double w = s.width() * scale;
  double h = s.height() * scale;
  if (w * h > kMaxRenderPixels) {
    const double shrink = std::sqrt(kMaxRenderPixels / (w * h));
    w *= shrink;
  }
  return std::max(1, static_cast<int>(std::lround(w)));
}

void PdfContinuousView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  if (ready_) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF visible = visibleDocRect();
    const double scale = zoom_ * devicePixelRatioF();
    auto first = std::lower_bound(layout_.pages.begin(), layout_.pages.end(), visible.top(),
                                  [](const QRectF &r, double top) { return r.bottom() < top; });
    for (auto it = first; it != layout_.pages.end() && it->top() <= visible.bottom(); ++it) {
      const int page = static_cast<int>(it - layout_.pages.begin());
      paintPage(p, page, pageRectInView(page), scale);
    }
    paintThumbs(p);
  }
  // Reached by Tab: a ring round the view, inside its edge.
  if (property(keys::kKeyFocusProperty).toBool()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBrand, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

void PdfContinuousView::paintPage(QPainter &p, int page, const QRectF &target, double scale) {
  paintShadow(p, target);
  p.fillRect(target, Qt::white);
  const PdfFileId id = doc_->fileId();
  const int wholeWidth = wholePageWidthPx(page);
  if (const QImage *img = cache_->bestWholePage(id, page, wholeWidth)) {
    // Links are read once the page shows: asked for earlier, reading them
    // (the file's structure first) would hold up the page's own image.
    ensureLinks(page);
    // An image made for this size goes on whole pixels, unscaled: a plain
    // copy instead of a filtered one.
    const double dpr = devicePixelRatioF();
    if (std::abs(img->width() - target.width() * dpr) < 1.0 && std::abs(img->height() - target.height() * dpr) < 1.0)
      p.drawImage(QRectF(QPointF(std::round(target.left() * dpr) / dpr, std::round(target.top() * dpr) / dpr),
                         QSizeF(img->width() / dpr, img->height() / dpr)),
                  *img);
    else
      p.drawImage(target, *img);
  }
  // Tiles sharpen the page beyond the one-pass scale.
  if (scale > pdfview::kOnePassScale && !isAnimating()) {
    const QSizeF s = layout_.pages[page].size();
    const int pw = static_cast<int>(std::lround(s.width() * scale));
    const int ph = static_cast<int>(std::lround(s.height() * scale));
    const double toView = 1.0 / devicePixelRatioF();
    for (int ty = 0; ty < ph; ty += kTilePx) {
      const double top = target.top() + ty * toView;
      if (top > height()) break;
      if (top + kTilePx * toView < 0) continue;
      for (int tx = 0; tx < pw; tx += kTilePx) {
        const double left = target.left() + tx * toView;
        if (left > width() || left + kTilePx * toView < 0) continue;
        const QRect tile(tx, ty, std::min(kTilePx, pw - tx), std::min(kTilePx, ph - ty));
        if (const QImage *img = cache_->find(PdfImageKey{id, page, pw, tile})) {
          // On white, hiding the whole page below: the engine's renders are
          // transparent and lie a pixel or so apart, and the coarser text
          // would show beside the sharp one as a grey ghost.
          const QRectF at(left, top, tile.width() * toView, tile.height() * toView);
          p.fillRect(at, Qt::white);
          p.drawImage(at, *img);
        }
      }
    }
  }
  if (searcher_) {
    if (const auto *rects = searcher_->matchRectsForPage(page)) {
      const std::optional<int> current = searcher_->currentIndex();
      for (int i = 0; i < rects->rects.size(); ++i) {
        const QColor c = current && *current == rects->firstMatch + i ? kCurrentMatch : kMatch;
        for (const QRectF &r : rects->rects[i])
          p.fillRect(QRectF(target.left() + r.x() * zoom_, target.top() + r.y() * zoom_, r.width() * zoom_,
                            r.height() * zoom_),
                     c);
      }
    }
  }
  if (selection_.page == page && !selection_.bounds.isEmpty()) {
    QPainterPath path;
    for (const QPolygonF &poly : selection_.bounds) {
      QPolygonF mapped;
      for (const QPointF &pt : poly) mapped << target.topLeft() + pt * zoom_;
      path.addPolygon(mapped);
      path.closeSubpath();
    }
    p.fillPath(path, kSelection);
  }
}

QRectF PdfContinuousView::vThumbRect() const {
  if (!ready_) return {};
  const QRectF range = pdfview::offsetRange(layout_, zoom_, viewSize());
  if (range.height() <= 0.5) return {};
  const double t = (offset_.y() - range.top()) / range.height();
  return QRectF(width() - 2 - 32, t * (height() - 25), 32, 25);
}

QRectF PdfContinuousView::hThumbRect() const {
  if (!ready_) return {};
  const QRectF range = pdfview::offsetRange(layout_, zoom_, viewSize());
  if (range.width() <= 0.5) return {};
  const double t = (offset_.x() - range.left()) / range.width();
  return QRectF(t * (width() - 50), height() - 2 - 25, 50, 25);
}

void PdfContinuousView::paintThumbs(QPainter &p) {
  const QRectF v = vThumbRect();
  if (!v.isEmpty()) {
    p.fillRect(v, kBrand);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(v, Qt::AlignCenter, QString::number(current_ + 1));
  }
  const QRectF h = hThumbRect();
  if (!h.isEmpty()) p.fillRect(h, kBrand);
}

bool PdfContinuousView::visiblePagesDrawn() const {
  if (!ready_) return false;
  const QRectF visible = visibleDocRect();
  for (int page = 0; page < layout_.count(); ++page) {
    if (!layout_.pages[page].intersects(visible)) continue;
    if (!cache_->contains(PdfImageKey{doc_->fileId(), page, wholePageWidthPx(page), QRect()})) return false;
  }
  return true;
}

void PdfContinuousView::scheduleRequests() {
  if (!requestTimer_.isActive()) requestTimer_.start();
}

void PdfContinuousView::request(const PdfImageKey &key, QSize pageSizePx, PdfPriority priority,
                                QSet<PdfImageKey> &wanted) {
  wanted.insert(key);
  if (inflight_.contains(key) || cache_->contains(key)) return;
  auto job = doc_->render(key.page, pageSizePx, key.tile, priority);
  inflight_.insert(key, job);
  QPointer<PdfContinuousView> self(this);
  PdfImageCache *cache = cache_;
  job.then([self, key, cache](const QImage &image) {
    cache->insert(key, image);
    if (!self) return;
    self->inflight_.remove(key);
    if (self->doc_ && self->doc_->fileId() == key.file && self->pageRectInView(key.page).intersects(self->rect())) {
      self->update();
      Q_EMIT self->pageDrawn(key.page);
    }
  });
}

void PdfContinuousView::updateRequests() {
  if (!ready_ || !doc_) return;
  QSet<PdfImageKey> wanted;
  const PdfFileId id = doc_->fileId();
  const QRectF visible = visibleDocRect();
  const double scale = zoom_ * devicePixelRatioF();
  // Visible pages first, then one view's width and height around them.
  const QRectF around = visible.adjusted(-visible.width(), -visible.height(), visible.width(), visible.height());
  auto first = std::lower_bound(layout_.pages.begin(), layout_.pages.end(), around.top(),
                                [](const QRectF &r, double top) { return r.bottom() < top; });
  for (auto it = first; it != layout_.pages.end() && it->top() <= around.bottom(); ++it) {
    const int page = static_cast<int>(it - layout_.pages.begin());
    if (!it->intersects(around)) continue;
    const bool isVisible = it->intersects(visible);
    const int w = wholePageWidthPx(page);
    const int h = std::max(1, static_cast<int>(std::lround(it->height() * w / it->width())));
    request(PdfImageKey{id, page, w, QRect()}, QSize(w, h), isVisible ? PdfPriority::Visible : PdfPriority::Predraw,
            wanted);
    if (!isVisible || scale <= pdfview::kOnePassScale) continue;
    const int pw = static_cast<int>(std::lround(it->width() * scale));
    const int ph = static_cast<int>(std::lround(it->height() * scale));
    // The part of the page on screen, in pixels of the page at this scale.
    const QRectF seen = it->intersected(visible).translated(-it->topLeft());
    const int x0 = static_cast<int>(seen.left() * scale) / kTilePx * kTilePx;
    const int y0 = static_cast<int>(seen.top() * scale) / kTilePx * kTilePx;
    const int x1 = std::min(pw, static_cast<int>(std::ceil(seen.right() * scale)));
    const int y1 = std::min(ph, static_cast<int>(std::ceil(seen.bottom() * scale)));
    for (int ty = y0; ty < y1; ty += kTilePx)
      for (int tx = x0; tx < x1; tx += kTilePx) {
        const QRect tile(tx, ty, std::min(kTilePx, pw - tx), std::min(kTilePx, ph - ty));
        request(PdfImageKey{id, page, pw, tile}, QSize(pw, ph), PdfPriority::Visible, wanted);
      }
  }
  // Requests for what is no longer wanted are dropped before they run.
  for (auto it = inflight_.begin(); it != inflight_.end();) {
    if (!wanted.contains(it.key())) {
      it->cancel();
      it = inflight_.erase(it);
    } else {
      ++it;
    }
  }
}
