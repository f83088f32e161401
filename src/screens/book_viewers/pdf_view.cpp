/*
 * PdfContinuousView keeps page rectangles in document points, plus a zoom and an offset in view
 * pixels, where a view pixel equals point * zoom - offset. setDocument resets all state.
 * becomeReadyIfLaidOut picks the zoom and the start position only once the widget is visible and
 * sized, and input and navigation do nothing before then. Each view change passes through setView
 * and viewChanged, which update the current page and schedule image requests on a zero-interval
 * timer. Requests are skipped while an animation runs and made when it finishes. Link lists and
 * text selections arrive from asynchronous engine jobs, and selection jobs run one at a time.
 */
#include "screens/book_viewers/pdf_view.h"

#include "core/localization.h"
#include "core/pdf_text_search.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

PdfContinuousView::PdfContinuousView(QWidget *parent, PdfImageCache *cache)
    : QWidget(parent), cache_(cache ? cache : &PdfImageCache::shared()) {
  setObjectName(QStringLiteral("pdfView"));
  // Keys move the view once it is clicked or reached by Tab, with a ring then.
  setFocusPolicy(Qt::StrongFocus);
  keys::markKeyboardFocus(this);
  setMouseTracking(true);
  // Qt does not clear the widget before each paint, so every paint must cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  animation_.setDuration(kAnimationMs);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  // The animation value runs from 0 to 1 on an OutCubic curve, and zoom and offset are
  // interpolated linearly with it. At t = 0.5, a zoom going from 1 to 2 is 1.5.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    const double t = v.toDouble();
    const double z = animFromZoom_ + (animToZoom_ - animFromZoom_) * t;
    const QPointF o = animFromOffset_ + (animToOffset_ - animFromOffset_) * t;
    setView(o, z);
  });
  // The finish lands exactly on the target and asks for images, since viewChanged skipped requests
  // throughout the animation.
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    setView(animToOffset_, animToZoom_);
    scheduleRequests();
  });
  requestTimer_.setSingleShot(true);
  // A single shot with zero interval fires on the next pass of the event loop.
  requestTimer_.setInterval(0);
  connect(&requestTimer_, &QTimer::timeout, this, &PdfContinuousView::updateRequests);
  keyRepeat_.setSingleShot(false);
  connect(&keyRepeat_, &QTimer::timeout, this, &PdfContinuousView::repeatKey);
}

PdfContinuousView::~PdfContinuousView() {
  for (const auto &job : std::as_const(inflight_)) job.cancel();
  for (const auto &job : std::as_const(linkJobs_)) job.cancel();
}

void PdfContinuousView::setDocument(std::shared_ptr<PdfDocument> document) {
  // Old jobs and links are dropped so results for the previous document are not used; link answers
  // also check the file id.
  for (const auto &job : std::as_const(inflight_)) job.cancel();
  inflight_.clear();
  for (const auto &job : std::as_const(linkJobs_)) job.cancel();
  links_.clear();
  linkJobs_.clear();
  selection_ = {};
  if (doc_) disconnect(doc_.get(), nullptr, this, nullptr);
  doc_ = std::move(document);
  if (doc_) connect(doc_.get(), &PdfDocument::pageSizesChanged, this, &PdfContinuousView::takePageSizes);
  layout_ = doc_ ? pdfview::Layout::build(doc_->pageSizes()) : pdfview::Layout();
  ready_ = false;
  // The zoom is chosen again for each new document.
  zoomChosen_ = false;
  current_ = 0;
  navTarget_.reset();
  animation_.stop();
  Q_EMIT documentChanged(doc_ != nullptr);
  // The view may become ready at once if it is already visible and sized.
  becomeReadyIfLaidOut();
  update();
}

void PdfContinuousView::takePageSizes(const QList<int> &pages) {
  if (!doc_) return;
  // Images made at the size guessed for these pages are of no more use.
  for (int page : pages) {
    // Every pending image of the page is cancelled, whatever its zoom or tile.
    for (auto it = inflight_.begin(); it != inflight_.end();) {
      if (it.key().page == page) {
        it->cancel();
        it = inflight_.erase(it);
      } else {
        ++it;
      }
    }
    cache_->removePage(doc_->fileId(), page);
  }
  // Before the view is ready only the layout changes; becomeReadyIfLaidOut sets zoom and offset
  // later.
  if (!ready_) {
    layout_ = pdfview::Layout::build(doc_->pageSizes());
    return;
  }
  // The current page keeps its place in the view.
  const double top = pageRectInView(current_).top();
  layout_ = pdfview::Layout::build(doc_->pageSizes());
  // A running animation is stopped because its targets were computed in the old layout.
  animation_.stop();
  const QRectF &r = layout_.pages[current_];
  offset_ = pdfview::clampOffset(layout_, zoom_, viewSize(), QPointF(offset_.x(), r.top() * zoom_ - top));
  viewChanged();
}

void PdfContinuousView::setSearcher(PdfTextSearcher *searcher) {
  if (searcher_) disconnect(searcher_, nullptr, this, nullptr);
  searcher_ = searcher;
  if (searcher_) {
    // qOverload<> picks the update() overload that takes no arguments.
    connect(searcher_, &PdfTextSearcher::changed, this, qOverload<>(&QWidget::update));
    connect(searcher_, &PdfTextSearcher::pageRectsReady, this, qOverload<>(&QWidget::update));
    connect(searcher_, &PdfTextSearcher::revealRequested, this,
            [this](int page, QRectF rect) { ensureVisible(page, rect); });
  }
  update();
}

double PdfContinuousView::minimumZoom() const {
  return pdfview::minimumZoom(layout_, current_, viewSize());
}

bool PdfContinuousView::isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

QRectF PdfContinuousView::pageRectInView(int page) const {
  if (page < 0 || page >= layout_.count()) return {};
  const QRectF &r = layout_.pages[page];
  return QRectF(r.x() * zoom_ - offset_.x(), r.y() * zoom_ - offset_.y(), r.width() * zoom_, r.height() * zoom_);
}

QRectF PdfContinuousView::visibleDocRect() const {
  // An offset of (100, 2000) at zoom 2 in an 800 x 600 view gives (50, 1000) with a size of 400 x
  // 300 pt.
  return QRectF(offset_.x() / zoom_, offset_.y() / zoom_, width() / zoom_, height() / zoom_);
}

void PdfContinuousView::becomeReadyIfLaidOut() {
  // Not before it is shown: a screen built hidden gives its view the final
  // size only then, and the zoom and the first page are chosen for that size.
  if (ready_ || !doc_ || layout_.count() == 0 || width() <= 0 || height() <= 0 || !isVisible()) return;
  if (!zoomChosen_) {
    // The cover scale is clamped between the least zoom and the maximum, and it is chosen once per
    // document.
    zoom_ = std::clamp(pdfview::coverScale(layout_, viewSize()), minimumZoom(), pdfview::kMaxZoom);
    zoomChosen_ = true;
  }
  // Clamping offset (0, 0) starts the view at the top of page 1.
  offset_ = pdfview::clampOffset(layout_, zoom_, viewSize(), QPointF(0, 0));
  ready_ = true;
  current_ = 0;
  lastSize_ = viewSize();
  Q_EMIT pageChanged(1);
  Q_EMIT ready();
  scheduleRequests();
}

void PdfContinuousView::setView(QPointF offset, double zoom) {
  // Clamps only to the absolute zoom range. goTo and wheelEvent clamp to minimumZoom before
  // calling it.
  zoom_ = std::clamp(zoom, pdfview::kMinZoomSetting, pdfview::kMaxZoom);
  offset_ = pdfview::clampOffset(layout_, zoom_, viewSize(), offset);
  viewChanged();
}

void PdfContinuousView::viewChanged() {
  updateCurrentPage();
  if (!isAnimating()) scheduleRequests();
  update();
}

void PdfContinuousView::updateCurrentPage() {
  if (!ready_) return;
  const QRectF visible = visibleDocRect();
  // The navigation target stays while an animation runs or while more than 20% of the target page
  // shows, and is passed to currentPage.
  if (navTarget_ && pdfview::visibleShare(layout_.pages.value(*navTarget_), visible) <= 0.2 && !isAnimating())
    navTarget_.reset();
  const int page = pdfview::currentPage(layout_, visible, navTarget_);
  // Only a non-negative result that differs from the current page changes it, and the signal
  // carries the 1-based number.
  if (page >= 0 && page != current_) {
    current_ = page;
    Q_EMIT pageChanged(page + 1);
  }
}

void PdfContinuousView::goTo(QPointF offset, double zoom, bool animated) {
  if (!ready_) return;
  // Emitted even when the target equals the current view.
  Q_EMIT moved();
  zoom = std::clamp(zoom, minimumZoom(), pdfview::kMaxZoom);
  const QPointF target = pdfview::clampOffset(layout_, zoom, viewSize(), offset);
  // A new animation starts from the current view, even mid-animation, so an interrupted move
  // carries on without a jump.
  animation_.stop();
  if (!animated) {
    setView(target, zoom);
    return;
  }
  animFromOffset_ = offset_;
  animFromZoom_ = zoom_;
  animToOffset_ = target;
  animToZoom_ = zoom;
  animation_.start();
}

void PdfContinuousView::goToPage(int pageNumber, bool animated, bool anchorLastAtBottom) {
  if (!ready_ || layout_.count() == 0) return;
  // In a 10-page book, 0 becomes page 0 and 999 becomes page 9.
  const int page = std::clamp(pageNumber, 1, layout_.count()) - 1;
  navTarget_ = page;
  const double y = pdfview::anchoredOffsetY(layout_, page, zoom_, height(), anchorLastAtBottom);
  goTo(QPointF(offset_.x(), y), zoom_, animated);
  if (!animated) updateCurrentPage();
}

void PdfContinuousView::goToDestination(int page, qreal top) {
  if (!ready_ || page < 0 || page >= layout_.count()) return;
  // A negative top goes through goToPage with the last-page anchoring off, so the page's top lands
  // at the view's top.
  if (top < 0) {
    goToPage(page + 1, true, false);
    return;
  }
  navTarget_ = page;
  // A page top of 3000 pt, a top of 100 and zoom 1.5 give y = 4650.
  goTo(QPointF(offset_.x(), (layout_.pages[page].top() + top) * zoom_), zoom_, true);
}

QList<double> PdfContinuousView::zoomStops() const {
  return pdfview::zoomStops(pdfview::fitPageScale(layout_, current_, viewSize()),
                            pdfview::coverScale(layout_, viewSize()));
}

void PdfContinuousView::zoomStep(bool in) {
  if (!ready_) return;
  // While animating, the step starts from the animation's target so repeated presses add up: with
  // zoom 1 heading to 1.25, the next step goes from 1.25.
  const double from = isAnimating() ? animToZoom_ : zoom_;
  const QPointF fromOffset = isAnimating() ? animToOffset_ : offset_;
  const double z = std::clamp(pdfview::nextZoomStop(zoomStops(), from, in), minimumZoom(), pdfview::kMaxZoom);
  // The document point at the view's centre stays at the centre at the new zoom.
  const QPointF centre = pdfview::centreDocPoint(fromOffset, from, viewSize());
  goTo(pdfview::offsetCentring(centre, z, viewSize()), z, true);
}

void PdfContinuousView::ensureVisible(int page, const QRectF &rect, bool animated) {
  if (!ready_ || page < 0 || page >= layout_.count()) return;
  navTarget_ = page;
  const QRectF &pr = layout_.pages[page];
  // An empty rectangle becomes a strip 1 pt high at the page's top, so the view shows the page
  // top.
  const QRectF target = rect.isEmpty() ? QRectF(pr.topLeft(), QSizeF(pr.width(), 1))
                                       : rect.translated(pr.topLeft());
  const QRectF t(target.x() * zoom_, target.y() * zoom_, target.width() * zoom_, target.height() * zoom_);
  QPointF o = offset_;
  const double pad = 16;
  // Each axis moves only when the target, padded by 16 px, does not fit, and then centres the
  // target. With a height of 600, offset.y 1000 and a target at 1700–1720, 1736 > 1600, so y =
  // 1710 - 300 = 1410.
  if (t.top() - pad < o.y() || t.bottom() + pad > o.y() + height())
    o.setY(t.center().y() - height() / 2.0);
  if (t.left() - pad < o.x() || t.right() + pad > o.x() + width())
    o.setX(t.center().x() - width() / 2.0);
  goTo(o, zoom_, animated);
  if (!animated) updateCurrentPage();
}

void PdfContinuousView::resizeEvent(QResizeEvent *) {
  // Read before becomeReadyIfLaidOut can overwrite lastSize_.
  const QSizeF previous = lastSize_;
  if (!ready_) {
    becomeReadyIfLaidOut();
    return;
  }
  if (zoom_ < minimumZoom()) {
    // A wider view raises the least zoom: the point at the centre of the
    // view as it was stays there, or the place in the book would move with
    // the ratio of the zooms.
    const double least = minimumZoom();
    const QPointF half(previous.width() / 2.0, previous.height() / 2.0);
    // Old view 400 wide, zoom 1, offset.x 0, least zoom 2: the offset becomes (0 + 200) / 1 * 2 -
    // 200 = 200, so point 200 stays at view x 200.
    if (!previous.isEmpty()) offset_ = (offset_ + half) / zoom_ * least - half;
    zoom_ = least;
  }
  // A new size changes the allowed offset range.
  offset_ = pdfview::clampOffset(layout_, zoom_, viewSize(), offset_);
  lastSize_ = viewSize();
  viewChanged();
  if (previous != lastSize_) Q_EMIT viewSizeChanged(lastSize_, previous);
}

void PdfContinuousView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Showing can be the first moment the widget is both visible and at its final size.
  becomeReadyIfLaidOut();
}

void PdfContinuousView::wheelEvent(QWheelEvent *event) {
  if (!ready_) return;
  const QPointF delta = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // The desktop form of a pinch: zoom about the pointer.
    const double factor = std::pow(1.1, delta.y() / 120.0);
    const double z = std::clamp(zoom_ * factor, minimumZoom(), pdfview::kMaxZoom);
    const QPointF pos = event->position();
    // The point under the pointer stays there: offset 0, pointer (100, 100), zoom 1 → 1.1 gives
    // offset (10, 10).
    const QPointF docPt = (offset_ + pos) / zoom_;
    animation_.stop();
    Q_EMIT moved();
    setView(docPt * z - pos, z);
    event->accept();
    return;
  }
  animation_.stop();
  Q_EMIT moved();
  // One notch of 120 scrolls 24 px. A horizontal delta scrolls x in the same way.
  setView(offset_ - delta * kWheelFactor, zoom_);
  event->accept();
}

bool PdfContinuousView::moveForKey(int key) {
  QPointF d;
  switch (key) {
    case Qt::Key_Up: d = {0, -kArrowStep}; break;
    case Qt::Key_Down: d = {0, kArrowStep}; break;
    case Qt::Key_Left: d = {-kArrowStep, 0}; break;
    case Qt::Key_Right: d = {kArrowStep, 0}; break;
    // One arrow step of the old view stays in sight: 600 px high moves 575.
    case Qt::Key_PageUp: d = {0, -double(height() - kArrowStep)}; break;
    case Qt::Key_PageDown: d = {0, double(height() - kArrowStep)}; break;
    // These go through goToPage, animated; End anchors the last page's bottom at the view's
    // bottom.
    case Qt::Key_Home: goToPage(1); return true;
    case Qt::Key_End: goToPage(layout_.count()); return true;
    default: return false;
  }
  animation_.stop();
  Q_EMIT moved();
  setView(offset_ + d, zoom_);
  return true;
}

void PdfContinuousView::keyPressEvent(QKeyEvent *event) {
  // Copy is checked before readiness so it works whenever there is selected text.
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
    return;
  }
  if (!ready_) return QWidget::keyPressEvent(event);
  // Our own repeat: the first after 500 ms, then every 100 ms.
  if (event->isAutoRepeat()) {
    // The system's repeats of the held key are ignored; keyRepeat_ repeats instead.
    if (heldKey_ == event->key()) return;
  }
  if (!moveForKey(event->key())) return QWidget::keyPressEvent(event);
  heldKey_ = event->key();
  // The first timeout comes after 500 ms, and repeatKey then sets 100 ms.
  keyRepeat_.start(kKeyRepeatDelayMs);
}

void PdfContinuousView::keyReleaseEvent(QKeyEvent *event) {
  // Auto-repeat releases are ignored so the held key is not dropped between system repeats.
  if (event->isAutoRepeat()) return;
  if (event->key() == heldKey_) {
    heldKey_ = 0;
    keyRepeat_.stop();
  }
  QWidget::keyReleaseEvent(event);
}

void PdfContinuousView::repeatKey() {
  if (!heldKey_ || !moveForKey(heldKey_)) {
    keyRepeat_.stop();
    return;
  }
  keyRepeat_.setInterval(kKeyRepeatMs);
}

void PdfContinuousView::focusOutEvent(QFocusEvent *event) {
  // A key released after focus moves away would never be seen here, so the repeat stops now.
  heldKey_ = 0;
  keyRepeat_.stop();
  QWidget::focusOutEvent(event);
}

std::optional<std::pair<int, QPointF>> PdfContinuousView::pageAt(QPointF viewPos) const {
  if (!ready_) return std::nullopt;
  const QPointF docPt = (offset_ + viewPos) / zoom_;
  for (int i = 0; i < layout_.count(); ++i) {
    const QRectF &r = layout_.pages[i];
    // Relies on the pages being laid out with increasing tops, so the search ends at the first
    // page below the point.
    if (r.top() > docPt.y()) break;
    if (r.contains(docPt)) return std::make_pair(i, docPt - r.topLeft());
  }
  return std::nullopt;
}

const PdfLink *PdfContinuousView::linkAt(QPointF viewPos) const {
  const auto at = pageAt(viewPos);
  if (!at) return nullptr;
  // Links are known only for pages whose link job has answered; until then there are none.
  auto it = links_.constFind(at->first);
  if (it == links_.constEnd()) return nullptr;
  // The pointer refers into links_ and holds only until links_ changes.
  for (const PdfLink &l : *it)
    if (l.rect.contains(at->second)) return &l;
  return nullptr;
}

void PdfContinuousView::ensureLinks(int page) {
  // A page in linkJobs_ is never asked again, answered or not.
  if (!doc_ || linkJobs_.contains(page)) return;
  QPointer<PdfContinuousView> self(this);
  auto job = doc_->links(page);
  linkJobs_.insert(page, job);
  const PdfFileId id = doc_->fileId();
  job.then([self, page, id](const QList<PdfLink> &links) {
    // Answers for a document that has since been replaced are dropped.
    if (!self || !self->doc_ || self->doc_->fileId() != id) return;
    self->links_.insert(page, links);
  });
}

void PdfContinuousView::mousePressEvent(QMouseEvent *event) {
  pressPos_ = event->position();
  pressOffset_ = offset_;
  moved_ = false;
  drag_ = Drag::None;
  if (!ready_) return;
  // Order of choice: middle button pans; left button tries the thumbs, then a link, then page
  // text, and pans outside pages.
  if (event->button() == Qt::MiddleButton) {
    drag_ = Drag::Pan;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  animation_.stop();
  if (vThumbRect().contains(pressPos_)) {
    drag_ = Drag::VThumb;
    return;
  }
  if (hThumbRect().contains(pressPos_)) {
    drag_ = Drag::HThumb;
    return;
  }
  if (const PdfLink *link = linkAt(pressPos_)) {
    // A copy is kept because links_ may change before the release.
    pressedLink_ = *link;
    drag_ = Drag::Link;
    return;
  }
  const auto at = pageAt(pressPos_);
  if (!at) {
    drag_ = Drag::Pan;
    return;
  }
  drag_ = Drag::Select;
  selection_.page = at->first;
  selection_.from = at->second;
  selection_.to = at->second;
}

void PdfContinuousView::mouseMoveEvent(QMouseEvent *event) {
  const QPointF pos = event->position();
  if (drag_ == Drag::None) {
    if (linkAt(pos))
      setCursor(Qt::PointingHandCursor);
    else if (pageAt(pos))
      setCursor(Qt::IBeamCursor);
    else
      unsetCursor();
    return;
  }
  // moved_ stays true until the next press once the pointer has gone the drag distance
  // (Manhattan).
  if ((pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) moved_ = true;
  // Selecting and pressing a link do not move the view, so they do not report a move.
  if (moved_ && drag_ != Drag::Select && drag_ != Drag::Link) Q_EMIT moved();
  const QRectF range = pdfview::offsetRange(layout_, zoom_, viewSize());
  switch (drag_) {
    case Drag::Pan:
      setView(pressOffset_ - (pos - pressPos_), zoom_);
      break;
    case Drag::VThumb: {
      // The pointer y minus 12.5 maps linearly onto the offset range: height 625, a range of
      // 0–10000 and y 312.5 give 300 / 600 * 10000 = 5000.
      const double track = height() - 25.0;
      if (track > 0) setView(QPointF(offset_.x(), range.top() + (pos.y() - 12.5) / track * range.height()), zoom_);
      break;
    }
    case Drag::HThumb: {
      const double track = width() - 50.0;
      if (track > 0) setView(QPointF(range.left() + (pos.x() - 25.0) / track * range.width(), offset_.y()), zoom_);
      break;
    }
    case Drag::Select:
      if (moved_) {
        const QRectF &r = layout_.pages[selection_.page];
        // The point is clamped to the page where selection began, so the selection stays on that
        // page.
        const QPointF docPt = (offset_ + pos) / zoom_ - r.topLeft();
        selection_.to = QPointF(std::clamp(docPt.x(), 0.0, r.width()), std::clamp(docPt.y(), 0.0, r.height()));
        requestSelection();
      }
      break;
    default:
      break;
  }
}

void PdfContinuousView::mouseReleaseEvent(QMouseEvent *event) {
  // The drag ends on any button's release.
  const Drag drag = std::exchange(drag_, Drag::None);
  if (event->button() == Qt::LeftButton && !moved_) {
    if (drag == Drag::Link) {
      const PdfLink link = pressedLink_;
      Q_EMIT linkTapped(link);
      return;
    }
    // A plain left click, on a page or beside the pages, clears the selection.
    if (drag == Drag::Select || drag == Drag::Pan) clearSelection();
  }
}

void PdfContinuousView::requestSelection() {
  if (!doc_ || selection_.page < 0) return;
  // Moves during a running job only mark it dirty; the callback asks again with the latest points.
  if (selectionBusy_) {
    selectionDirty_ = true;
    return;
  }
  selectionBusy_ = true;
  selectionDirty_ = false;
  // clearSelection also bumps the serial, so a result arriving after a clear is dropped.
  const int serial = ++selectionSerial_;
  QPointer<PdfContinuousView> self(this);
  auto job = doc_->selectText(selection_.page, selection_.from, selection_.to);
  job.then([self, serial](const PdfSelectionResult &r) {
    if (!self) return;
    self->selectionBusy_ = false;
    if (serial == self->selectionSerial_ && self->selection_.page >= 0) {
      self->selection_.bounds = r.bounds;
      self->selection_.text = r.text;
      self->update();
    }
    // Busy is reset first so this call is not turned away.
    if (self->selectionDirty_) self->requestSelection();
  });
}

void PdfContinuousView::clearSelection() {
  ++selectionSerial_;
  selection_ = {};
  update();
}

void PdfContinuousView::copySelection() const {
  // Empty text leaves the clipboard as it was.
  if (!selection_.text.isEmpty()) QGuiApplication::clipboard()->setText(selection_.text);
}

void PdfContinuousView::contextMenuEvent(QContextMenuEvent *event) {
  if (selection_.text.isEmpty()) return;
  auto *menu = new QMenu(this);
  // The menu pops up without blocking and deletes itself once closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(loc::t("copy"), QKeySequence::Copy, this, &PdfContinuousView::copySelection);
  menu->popup(event->globalPos());
}
