/*
 * ThumbnailsView draws a column of fixed-height page entries straight onto its viewport and maps
 * the scroll position to entries through one constant pitch. setDocument cancels pending renders
 * and follows the document's page-size changes. updateRequests renders only the entries in view,
 * at the entry's pixel size, and cancels entries that have scrolled out. Finished images go into
 * the image cache. paintEvent draws each visible entry from that cache, and shows a blank white
 * sheet until its image arrives. A left-button release over an image emits that page's 1-based
 * number.
 */
#include "screens/book_viewers/pdf_thumbnails.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <cmath>

namespace {
// Each entry takes its height plus a margin above and below: 240 + 2 * 8 = 256 px, so 0-based page
// n starts at n * 256 in content coordinates.
constexpr int kPitch = ThumbnailsView::kEntryHeight + 2 * ThumbnailsView::kMargin;
const QColor kGrey(0xFFEEEEEE);
}  // namespace

ThumbnailsView::ThumbnailsView(QWidget *parent, PdfImageCache *cache)
    : QAbstractScrollArea(parent), cache_(cache ? cache : &PdfImageCache::shared()) {
  setObjectName(QStringLiteral("thumbnailsView"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(40);
  // Auto fill is off because paintEvent fills the whole viewport itself before drawing entries.
  viewport()->setAutoFillBackground(false);
}

ThumbnailsView::~ThumbnailsView() {
  for (const auto &job : std::as_const(inflight_)) job.cancel();
}

void ThumbnailsView::setDocument(std::shared_ptr<PdfDocument> document) {
  for (const auto &job : std::as_const(inflight_)) job.cancel();
  inflight_.clear();
  // Drops the old document's connections so its size changes cannot reach this view once it shows
  // another document.
  if (doc_) disconnect(doc_.get(), nullptr, this, nullptr);
  doc_ = std::move(document);
  if (doc_)
    connect(doc_.get(), &PdfDocument::pageSizesChanged, this, [this](const QList<int> &pages) {
      // A page whose size changed needs a new pixel size and so a new key: its pending render is
      // cancelled and its cached images dropped, and updateRequests then asks again at the new
      // size.
      for (int page : pages) {
        if (inflight_.contains(page)) inflight_.take(page).cancel();
        cache_->removePage(doc_->fileId(), page);
      }
      updateRequests();
      viewport()->update();
    });
  // The range is set first because updateRequests reads the scroll value, which the range clamps.
  updateRange();
  updateRequests();
  viewport()->update();
}

QRect ThumbnailsView::imageRect(int page) const {
  // For example, page 3 with the scroll at 500 gives 3 * 256 + 8 - 500 = 276.
  const int top = page * kPitch + kMargin - verticalScrollBar()->value();
  return QRect(kMargin, top, viewport()->width() - 2 * kMargin, kImageHeight);
}

QSize ThumbnailsView::imageSizePx(int page) const {
  const QSizeF pts = doc_->pageSize(page);
  const QRect box = imageRect(page);
  // An empty page size or a viewport with no width gives an empty size, and every caller skips
  // such a page.
  if (pts.isEmpty() || box.width() <= 0) return {};
  // The page is fitted into the box in points and then scaled by the device pixel ratio. A 612 x
  // 792 pt page in a 204 x 220 box gives min(0.333, 0.278) = 0.278, so about 170 x 220 px at ratio
  // 1. The scale is capped at 300 / 72 ≈ 4.17.
  double scale = std::min(box.width() / pts.width(), box.height() / pts.height()) * devicePixelRatioF();
  scale = std::min(scale, kMaxDpi / 72.0);
  // Each side is at least 1 px, so a very thin page still gets a usable key.
  return QSize(std::max(1, static_cast<int>(std::lround(pts.width() * scale))),
               std::max(1, static_cast<int>(std::lround(pts.height() * scale))));
}

void ThumbnailsView::scrollToPage(int page) { verticalScrollBar()->setValue(page * kPitch); }

void ThumbnailsView::updateRange() {
  const int count = doc_ ? doc_->pageCount() : 0;
  verticalScrollBar()->setPageStep(viewport()->height());
  // Content height minus viewport height: 10 pages in a 600 px view give 2560 - 600 = 1960. The
  // range is 0 when everything fits.
  verticalScrollBar()->setRange(0, std::max(0, count * kPitch - viewport()->height()));
}

void ThumbnailsView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRange();
  // A new width changes each entry's pixel size and so its cache key, which means new renders are
  // needed.
  updateRequests();
}

// The deltas are ignored because every position is recomputed from the scroll value.
void ThumbnailsView::scrollContentsBy(int, int) {
  updateRequests();
  viewport()->update();
}

void ThumbnailsView::updateRequests() {
  if (!doc_ || viewport()->height() <= 0) return;
  // With the scroll at 500 and the view 600 high, first = 500 / 256 = 1 and last = min(count - 1,
  // 1100 / 256 = 4).
  const int first = verticalScrollBar()->value() / kPitch;
  const int last = std::min(doc_->pageCount() - 1, (verticalScrollBar()->value() + viewport()->height()) / kPitch);
  // Entries that left the view: their renders are dropped.
  for (auto it = inflight_.begin(); it != inflight_.end();) {
    if (it.key() < first || it.key() > last) {
      it->cancel();
      it = inflight_.erase(it);
    } else {
      ++it;
    }
  }
  for (int page = first; page <= last; ++page) {
    const QSize px = imageSizePx(page);
    if (px.isEmpty()) continue;
    // The same key that paintEvent looks up, so a finished render is found on the next paint.
    const PdfImageKey key{doc_->fileId(), page, px.width(), QRect()};
    if (inflight_.contains(page) || cache_->contains(key)) continue;
    auto job = doc_->render(page, px, QRect(), PdfPriority::Thumbnail);
    inflight_.insert(page, job);
    QPointer<ThumbnailsView> self(this);
    PdfImageCache *cache = cache_;
    // The cache and key are captured by value, so the image is still cached after the view is
    // destroyed. The QPointer guards every use of the view itself.
    job.then([self, key, cache, page](const QImage &image) {
      cache->insert(key, image);
      if (!self) return;
      self->inflight_.remove(page);
      self->viewport()->update();
    });
  }
}

void ThumbnailsView::paintEvent(QPaintEvent *) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kGrey);
  if (!doc_) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int first = verticalScrollBar()->value() / kPitch;
  const int last = std::min(doc_->pageCount() - 1, (verticalScrollBar()->value() + viewport()->height()) / kPitch);
  QFont f = font();
  f.setPixelSize(12);
  p.setFont(f);
  for (int page = first; page <= last; ++page) {
    const QRect box = imageRect(page);
    const QSize px = imageSizePx(page);
    if (px.isEmpty()) continue;
    // The drawn size keeps the page's aspect ratio inside the box and is centred there. The pixel
    // size only selects the cached image.
    QSizeF shown = QSizeF(doc_->pageSize(page)).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
    const QRectF sheet(box.x() + (box.width() - shown.width()) / 2.0, box.y() + (box.height() - shown.height()) / 2.0,
                       shown.width(), shown.height());
    // A translucent shadow, offset by 1.5 px, lies under the white sheet. The sheet is drawn even
    // before the image exists.
    p.fillRect(sheet.translated(1.5, 1.5), QColor(0, 0, 0, 60));
    p.fillRect(sheet, Qt::white);
    if (const QImage *img = cache_->find(PdfImageKey{doc_->fileId(), page, px.width(), QRect()}))
      p.drawImage(sheet, *img);
    p.setPen(Qt::black);
    // The number sits in the 20 px strip under the image box (240 - 220).
    p.drawText(QRect(box.x(), box.bottom() + 1, box.width(), kEntryHeight - kImageHeight), Qt::AlignCenter,
               QString::number(page + 1));
  }
}

void ThumbnailsView::mouseReleaseEvent(QMouseEvent *event) {
  if (!doc_ || event->button() != Qt::LeftButton) return;
  // A release in a margin or on the number strip finds a page but fails the imageRect test, so it
  // emits nothing.
  const int page = (event->position().toPoint().y() + verticalScrollBar()->value()) / kPitch;
  if (page >= 0 && page < doc_->pageCount() && imageRect(page).contains(event->position().toPoint()))
    Q_EMIT pageTapped(page + 1);
}
