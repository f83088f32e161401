/*
 * Shows one PDF page at a time with its neighbours. Pages are turned by a drag or an animated
 * jump, zoomed with Ctrl and the wheel, and panned while zoomed. position_ is the settled page and
 * shown_ the fractional page being drawn; paintEvent places each page at (shown_ - page) widths,
 * so pages slide right to left. requestImages asks the document to render the current page and its
 * two neighbours at the width the view needs, tracks the jobs in inflight_ and stores results in
 * the image cache, which paintEvent reads, falling back to the best other whole-page image.
 */
#include "screens/book_viewers/pdf_page_view.h"

#include "core/pdf_image_cache.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {
const QColor kBackground(0xFFEEEEEE);
constexpr double kTurnShare = 0.2;  // of the width: a drag this long turns the page
}  // namespace

PdfPageView::PdfPageView(QWidget *parent, PdfImageCache *cache)
    : QWidget(parent), cache_(cache ? cache : &PdfImageCache::shared()) {
  setObjectName(QStringLiteral("pdfPageView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  turn_.setDuration(kTurnMs);
  turn_.setEasingCurve(QEasingCurve::OutBounce);
  // Each animation step moves shown_ and repaints; when the turn ends, its target becomes the
  // settled position.
  connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    shown_ = v.toDouble();
    update();
  });
  connect(&turn_, &QVariantAnimation::finished, this, [this] { setPosition(turnTarget_); });
}

// Pending jobs are cancelled; their callbacks hold only a weak reference to alive_, which expires
// once the view's members are destroyed.
PdfPageView::~PdfPageView() {
  *alive_ = false;
  cancelAll();
}

void PdfPageView::setDocument(std::shared_ptr<PdfDocument> doc, int position) {
  cancelAll();
  turn_.stop();
  // Signals from the previous document are cut, so its late size changes do not reach this view.
  if (doc_) disconnect(doc_.get(), nullptr, this, nullptr);
  doc_ = std::move(doc);
  if (doc_)
    connect(doc_.get(), &PdfDocument::pageSizesChanged, this, [this](const QList<int> &pages) {
      // Images made at the size guessed for these pages are of no more use.
      for (int page : pages) {
        // A job in flight at the old size is cancelled and cached images dropped, then the pages
        // are asked for again.
        if (inflight_.contains(page)) inflight_.take(page).job.cancel();
        cache_->removePage(doc_->fileId(), page);
      }
      clampPan();
      requestImages();
      update();
    });
  // A position past the end clamps: 40 on a 30-page document becomes 29, and with no pages it is
  // 0.
  position_ = doc_ ? std::clamp(position, 0, std::max(0, doc_->pageCount() - 1)) : 0;
  shown_ = position_;
  zoom_ = 1.0;
  pan_ = {};
  requestImages();
  update();
}

void PdfPageView::cancelAll() {
  for (const Pending &p : std::as_const(inflight_)) p.job.cancel();
  inflight_.clear();
}

void PdfPageView::setZoom(double zoom) {
  // Zoom stays between 1 and kMaxZoom; back at exactly 1 the pan resets.
  zoom_ = std::clamp(zoom, 1.0, kMaxZoom);
  if (zoom_ == 1.0) pan_ = {};
  clampPan();
  requestImages();
  update();
}

void PdfPageView::jumpTo(int position) {
  if (!doc_) return;
  turn_.stop();
  setPosition(std::clamp(position, 0, std::max(0, pageCount() - 1)));
}

void PdfPageView::animateTo(int position) {
  if (!doc_) return;
  position = std::clamp(position, 0, std::max(0, pageCount() - 1));
  turn_.stop();
  turnTarget_ = position;
  turn_.setStartValue(shown_);
  turn_.setEndValue(static_cast<double>(position));
  turn_.start();
  // paintEvent reads the turn's progress from this clock.
  turnClock_.start();
  // The first frame of the turn comes at once, not with the next tick.
  update();
  // Ask for the coming page now, so that it is drawn sharp as it comes in.
  if (position != position_) {
    // position_ is swapped in only for the request, so the target and its neighbours are rendered;
    // the settled position changes when the turn finishes, through setPosition.
    const int old = position_;
    position_ = position;
    requestImages();
    position_ = old;
  }
}

// A new page resets zoom and pan and emits positionChanged; the same page, such as a drag that
// sprang back, only repaints.
void PdfPageView::setPosition(int position) {
  shown_ = position;
  if (position != position_) {
    position_ = position;
    zoom_ = 1.0;
    pan_ = {};
    requestImages();
    update();
    Q_EMIT positionChanged(position);
    return;
  }
  update();
}

int PdfPageView::renderWidthPx(int page) const {
  if (!doc_ || page < 0 || page >= pageCount()) return 0;
  const QSizeF pts = doc_->pageSize(page);
  // An empty page size gives width 1, keeping 0 for a missing page or document.
  if (pts.isEmpty()) return 1;
  // The width the page is drawn at: fitted into the view, then zoomed.
  double w = pts.scaled(size(), Qt::KeepAspectRatio).width() * devicePixelRatioF() * zoom_;
  // Never finer than 600 dots per inch, nor more than the pixel cap.
  w = std::min(w, pts.width() / 72.0 * kMaxDpi);
  // Example: a 612 by 792 point page in a 600 by 800 view fits at 600 wide; at ratio 2 and zoom 1,
  // w is 1200 and h is 1200 * 792 / 612, about 1553. Too many pixels shrink both sides by the root
  // of the excess, keeping the aspect.
  const double h = pts.height() * w / pts.width();
  if (w * h > kMaxRenderPixels) w *= std::sqrt(kMaxRenderPixels / (w * h));
  return std::max(1, static_cast<int>(std::lround(w)));
}

bool PdfPageView::hasImage(int page) const {
  if (!doc_) return false;
  // Only an image at exactly the current render width counts, not a fallback of another size.
  return cache_->contains(PdfImageKey{doc_->fileId(), page, renderWidthPx(page), QRect()});
}

void PdfPageView::requestImages() {
  QList<int> asked;
  // With no document or a view without size, every job is cancelled and nothing is asked for.
  if (!doc_ || width() <= 0 || height() <= 0) {
    cancelAll();
    return;
  }
  // The current page comes first, then the next, then the previous.
  QList<int> wanted{position_};
  if (position_ + 1 < pageCount()) wanted << position_ + 1;
  if (position_ > 0) wanted << position_ - 1;
  // Pages passed over, or wanted at another size, are dropped.
  for (auto it = inflight_.begin(); it != inflight_.end();) {
    // Jobs for pages no longer near, or made at a width that has since changed, are cancelled.
    if (!wanted.contains(it.key()) || it->widthPx != renderWidthPx(it.key())) {
      it->job.cancel();
      it = inflight_.erase(it);
    } else {
      ++it;
    }
  }
  for (int page : std::as_const(wanted)) {
    const int w = renderWidthPx(page);
    const PdfImageKey key{doc_->fileId(), page, w, QRect()};
    // Nothing is asked for a page already cached or in flight.
    if (cache_->contains(key) || inflight_.contains(page)) continue;
    const QSizeF pts = doc_->pageSize(page);
    // The height follows the page's aspect; the width divisor is at least 1, so an empty size
    // cannot divide by zero.
    const QSize px(w, std::max(1, static_cast<int>(std::lround(pts.height() * w / std::max(1.0, pts.width())))));
    // Only the page on screen renders at visible priority; its neighbours are drawn ahead.
    auto job = doc_->render(page, px, QRect(), page == position_ ? PdfPriority::Visible : PdfPriority::Predraw);
    inflight_.insert(page, Pending{w, job});
    asked << page;
    PdfImageCache *cache = cache_;
    std::weak_ptr<bool> alive = alive_;
    // The in-flight entry is removed only if it still has this width, since a newer request at
    // another width may have replaced it.
    job.then([this, alive, cache, key, page](const QImage &image) {
      if (alive.expired()) return;
      if (!image.isNull()) cache->insert(key, image);
      if (inflight_.value(page).widthPx == key.pageWidthPx) inflight_.remove(page);
      update();
      Q_EMIT imageReady(page);
    });
  }
  // Kept only when this call asked for something new.
  if (!asked.isEmpty()) lastRequests_ = asked;
}

QRectF PdfPageView::pageRect(int page, double x) const {
  const QSizeF pts = doc_->pageSize(page);
  // A page with no size fills the view.
  QSizeF fit = pts.isEmpty() ? QSizeF(width(), height()) : pts.scaled(size(), Qt::KeepAspectRatio);
  // Zoom and pan apply to the settled page only, not to its neighbours sliding in.
  fit *= (page == position_ ? zoom_ : 1.0);
  QRectF r(QPointF(0, 0), fit);
  r.moveCenter(QPointF(x + width() / 2.0, height() / 2.0) + (page == position_ ? pan_ : QPointF()));
  return r;
}

void PdfPageView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  if (!doc_) return;
  if (isAnimating()) {
    // Progress is taken from the clock at paint time, so a frame drawn between animation ticks is
    // current; t is held to 0..1.
    const double t = std::clamp(static_cast<double>(turnClock_.nsecsElapsed()) / (kTurnMs * 1e6), 0.0, 1.0);
    const double from = turn_.startValue().toDouble();
    const double to = turn_.endValue().toDouble();
    shown_ = from + (to - from) * turn_.easingCurve().valueForProgress(t);
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Example: shown_ 3.4 considers pages 2 to 5; pages 2 and 5 lie a full width or more away and
  // are skipped.
  const int first = std::max(0, static_cast<int>(std::floor(shown_)) - 1);
  const int last = std::min(pageCount() - 1, static_cast<int>(std::ceil(shown_)) + 1);
  for (int page = first; page <= last; ++page) {
    // Right to left: a later page stands to the left.
    const double x = (shown_ - page) * width();
    if (x >= width() || x <= -width()) continue;
    const QRectF r = pageRect(page, x);
    // White first, so a page whose image has not arrived shows blank.
    p.fillRect(r, Qt::white);
    const QImage *img = cache_->find(PdfImageKey{doc_->fileId(), page, renderWidthPx(page), QRect()});
    if (!img) img = cache_->bestWholePage(doc_->fileId(), page, renderWidthPx(page));
    if (!img) continue;
    // An image made for this size goes on whole pixels, unscaled: a plain
    // copy, as sharp as rendered, instead of a filtered one.
    const double dpr = devicePixelRatioF();
    // Within one device pixel of the drawn size, the image is placed on whole device pixels at its
    // own size.
    if (std::abs(img->width() - r.width() * dpr) < 1.0 && std::abs(img->height() - r.height() * dpr) < 1.0)
      p.drawImage(QRectF(QPointF(std::round(r.left() * dpr) / dpr, std::round(r.top() * dpr) / dpr),
                         QSizeF(img->width() / dpr, img->height() / dpr)),
                  *img);
    else
      p.drawImage(r, *img);
  }
}

void PdfPageView::resizeEvent(QResizeEvent *) {
  clampPan();
  requestImages();
}

void PdfPageView::clampPan() {
  // Pan only exists while zoomed.
  if (!doc_ || zoom_ <= 1.0) {
    pan_ = {};
    return;
  }
  // Without pan, the page may move by half its overflow on each axis: a page 1000 wide in a
  // 600-wide view allows x from -200 to 200.
  const QRectF r = pageRect(position_, 0).translated(-pan_);
  const double mx = std::max(0.0, (r.width() - width()) / 2.0);
  const double my = std::max(0.0, (r.height() - height()) / 2.0);
  pan_ = QPointF(std::clamp(pan_.x(), -mx, mx), std::clamp(pan_.y(), -my, my));
}

void PdfPageView::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton || !doc_) return;
  pressed_ = true;
  dragging_ = false;
  pressPos_ = e->position();
  pressShown_ = shown_;
  pressPan_ = pan_;
  // A press stops a running turn where it stands, and a drag continues from there.
  turn_.stop();
}

void PdfPageView::mouseMoveEvent(QMouseEvent *e) {
  if (!pressed_) return;
  const QPointF d = e->position() - pressPos_;
  // Moves under 4 pixels (Manhattan length) still count as a tap.
  if (!dragging_ && d.manhattanLength() < 4) return;
  dragging_ = true;
  if (zoom_ > 1.0) {
    pan_ = pressPan_ + d;
    clampPan();
  } else {
    // A rightward drag brings the next page in from the left.
    shown_ = std::clamp(pressShown_ + d.x() / std::max(1, width()), 0.0, std::max(0.0, pageCount() - 1.0));
  }
  update();
}

void PdfPageView::mouseReleaseEvent(QMouseEvent *e) {
  if (!pressed_) return;
  pressed_ = false;
  // A tap, or a pan while zoomed, sets shown_ back to the settled page without a turn.
  if (!dragging_ || zoom_ > 1.0) {
    shown_ = position_;
    return;
  }
  const double dx = (e->position() - pressPos_).x() / std::max(1, width());
  int target = position_;
  // Example: in an 800-wide view, a 200-pixel drag right (0.25) turns to the next page, while 100
  // (0.125) springs back; animateTo clamps at either end.
  if (dx > kTurnShare) target = position_ + 1;
  if (dx < -kTurnShare) target = position_ - 1;
  animateTo(target);
}

void PdfPageView::mouseDoubleClickEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) Q_EMIT doubleTapped();
}

void PdfPageView::wheelEvent(QWheelEvent *e) {
  if (!doc_) return;
  // One wheel notch is 120 units. With Ctrl each notch zooms by 1.25; while zoomed each notch pans
  // 60 pixels; unzoomed without Ctrl the event is accepted and does nothing.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  if (e->modifiers() & Qt::ControlModifier) {
    setZoom(zoom_ * std::pow(1.25, steps));
  } else if (zoom_ > 1.0) {
    pan_.ry() += steps * 60;
    clampPan();
    update();
  }
  e->accept();
}
