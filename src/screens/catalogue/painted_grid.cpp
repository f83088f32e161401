#include "screens/catalogue/painted_grid.h"

#include "core/background.h"
#include "core/scaled_image.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>

namespace {
// One worker paints the cards of every grid, nearest first, giving way to
// the interface thread as the image workers do; the covers' decoding and
// scaling keep the image pool.
QThreadPool &painterPool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool(QCoreApplication::instance());
    p->setMaxThreadCount(1);
    p->setExpiryTimeout(5000);
    return p;
  }();
  return *pool;
}
// Cards in the worker's queue at once: enough to keep it busy, few enough
// that a quick scroll does not leave it painting rows long gone.
constexpr int kAwayAtOnce = 8;
// Rows made ahead of the view each way: a steady scroll finds them painted.
constexpr int kAheadRows = 4;
// Images under way at once: as many as the connections to one host, so a
// scroll never queues more downloads than are running.
constexpr int kImagesAtOnce = 6;
}  // namespace

PaintedGrid::PaintedGrid(Layout layout, QWidget *parent)
    : PagedGrid(std::move(layout), CellFactory(), parent), idle_(new QTimer(this)) {
  idle_->setInterval(0);
  connect(idle_, &QTimer::timeout, this, &PaintedGrid::makeAhead);
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRect PaintedGrid::outerRect(int index) const {
  const int o = overhang();
  return cellRect(index).adjusted(-o, -o, o, o);
}

int PaintedGrid::indexAt(QPoint pos) const {
  const int cols = columns();
  const QSizeF cell = cellSize();
  const int rows = (count() + cols - 1) / cols;
  // The row by the pitch, then the cell of that row holding the point.
  const double pitch = cell.height() + layout().spacing;
  const int guess = static_cast<int>(std::floor((pos.y() - layout().verticalMargin) / qMax(1.0, pitch)));
  for (int row = qMax(0, guess - 1); row <= qMin(rows - 1, guess + 1); ++row)
    for (int index = row * cols; index < qMin(count(), (row + 1) * cols); ++index)
      if (cellRect(index).contains(pos)) return index;
  return -1;
}

void PaintedGrid::cellsReset() {
  for (auto &[index, cell] : cells_) letGo(cell);
  cells_.clear();
  waiting_.clear();
  ++generation_;
  pressed_ = -1;
  current_ = -1;
  painted_.clear();
  update();
}

void PaintedGrid::repaintCell(int index) {
  auto it = cells_.find(index);
  if (it == cells_.end()) return;
  letGo(it->second);
  // A picture the worker paints now has the old look.
  ++it->second.look;
  update(outerRect(index));
}

PaintedGrid::Cell &PaintedGrid::cellFor(int index) {
  Cell &cell = cells_[index];
  const QSize size = outerRect(index).size();
  if (cell.size != size) {
    // Another width: everything of the cell is made again at the new size.
    letGo(cell);
    cell = Cell{};
    cell.size = size;
  }
  return cell;
}

void PaintedGrid::askImage(int index, Cell &cell) {
  if (cell.asked) return;
  cell.asked = true;
  const QString address = imageAddress(index);
  const QSize device = (imageRect(QSizeF(cell.size)).size() * dpr_).toSize();
  if (address.isEmpty() || device.isEmpty()) {
    cell.settled = true;
    return;
  }
  if (scaledimage::isCached(address, device)) {
    // Comes at once, with no download or decoding.
    cell.loading = true;
    ++loading_;
    loadImage(index, address, device);
    return;
  }
  waiting_.insert(index);
  loadWaiting();
}

void PaintedGrid::loadWaiting() {
  if (waiting_.empty() || loading_ >= kImagesAtOnce) return;
  const auto [first, last] = reach(0);
  const int cols = qMax(1, columns());
  while (loading_ < kImagesAtOnce && !waiting_.empty()) {
    // The nearest to the rows in view: the first at or after them, or the
    // last before them, whichever row is closer.
    const auto after = waiting_.lower_bound(first * cols);
    auto pick = after;
    if (after != waiting_.begin()) {
      const auto before = std::prev(after);
      const int behind = first - *before / cols;
      const int ahead = after == waiting_.end() ? INT_MAX : qMax(0, *after / cols - last);
      if (behind < ahead) pick = before;
    }
    const int index = *pick;
    waiting_.erase(pick);
    const auto it = cells_.find(index);
    if (it == cells_.end()) continue;
    Cell &cell = it->second;
    if (!cell.asked || cell.loading || cell.settled) continue;
    const QSize device = (imageRect(QSizeF(cell.size)).size() * dpr_).toSize();
    cell.loading = true;
    ++loading_;
    loadImage(index, imageAddress(index), device);
  }
}

QCoro::Task<void> PaintedGrid::loadImage(int index, QString address, QSize device) {
  QPointer<PaintedGrid> self(this);
  const quint64 generation = generation_;
  QCoro::Task<ImageResult> task = scaledimage::load(address, device);
  const ImageResult result = co_await task;
  if (!self) co_return;
  --self->loading_;
  // The next image starts once this one is placed.
  const auto next = qScopeGuard([self] {
    if (self) self->loadWaiting();
  });
  if (generation != self->generation_) co_return;
  auto it = self->cells_.find(index);
  if (it == self->cells_.end() || !it->second.asked) co_return;
  Cell &cell = it->second;
  cell.loading = false;
  if ((self->imageRect(QSizeF(cell.size)).size() * self->dpr_).toSize() != device) co_return;
  cell.settled = true;
  if (!result.ok()) co_return;
  cell.image = result.image;
  // The worker paints the image over the picture; one under way sees the
  // image when it is done.
  if (!cell.picture.isNull() && !cell.making) self->makeAway(index);
  self->update(self->outerRect(index));
}

// Not cleared yet: whoever paints it clears it first.
QImage PaintedGrid::blank(QSize size) {
  QImage picture = spare(size);
  if (picture.isNull()) {
    picture = QImage(size * dpr_, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr_);
  }
  return picture;
}

QImage PaintedGrid::spare(QSize size) {
  const QSize device = size * dpr_;
  for (qsizetype i = spare_.size() - 1; i >= 0; --i)
    if (spare_.at(i).size() == device) return spare_.takeAt(i);
  return {};
}

void PaintedGrid::letGo(Cell &cell) {
  // As many as the cells kept around a view, no more.
  if (!cell.picture.isNull() && spare_.size() < 16 && cell.picture.isDetached()) spare_ << cell.picture;
  cell.picture = QImage();
}

const QImage *PaintedGrid::pictureOf(int index, bool opening) {
  Cell &cell = cellFor(index);
  askImage(index, cell);
  if (!cell.picture.isNull()) return &cell.picture;
  if (cell.making) return nullptr;
  // A picture in fresh memory faults in its pages as it is first written,
  // which costs a frame more than the painting: only a picture let go is
  // painted here, or any when the grid opens with nothing to show yet.
  // Otherwise the worker paints it.
  cell.picture = opening ? blank(cell.size) : spare(cell.size);
  if (cell.picture.isNull()) {
    makeAway(index);
    return nullptr;
  }
  cell.picture.fill(Qt::transparent);
  QPainter p(&cell.picture);
  cardPaint(index).card(p, QSizeF(cell.size), cell.image);
  return &cell.picture;
}

QCoro::Task<void> PaintedGrid::makeAway(int index) {
  QPointer<PaintedGrid> self(this);
  Cell &cell = cellFor(index);
  askImage(index, cell);
  cell.making = true;
  ++away_;
  const quint64 generation = generation_;
  const QSize size = cell.size;
  const QImage image = cell.image;
  // A cell with a picture has only its image and what stands on it painted
  // again, over a copy: the frame goes on showing the picture meanwhile.
  const bool whole = cell.picture.isNull();
  const quint32 look = cell.look;
  // Handed back through its own holder, not the future's result: the
  // future's watcher lives on a while, and a picture it still shared would
  // be copied, into fresh memory, the next time it is painted again.
  auto out = std::make_shared<QImage>();
  QFuture<void> job = QtConcurrent::run(&painterPool(), [paint = cardPaint(index), canvas = whole ? blank(size) : cell.picture,
                                                          whole, size, image, out]() mutable {
    background::yieldToInterface(background::kImageNice);
    if (whole) canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    if (whole) paint.card(p, QSizeF(size), image);
    else paint.image(p, QSizeF(size), image);
    p.end();
    *out = std::move(canvas);
  });
  co_await job;
  QImage made = std::move(*out);
  if (!self) co_return;
  --self->away_;
  if (generation == self->generation_) {
    auto it = self->cells_.find(index);
    if (it != self->cells_.end() && it->second.size == size && it->second.making) {
      Cell &c = it->second;
      c.making = false;
      if (c.look != look) {
        self->update(self->outerRect(index));
      } else if (c.picture.isNull() || !whole) {
        self->letGo(c);
        c.picture = std::move(made);
        // The image came while the worker painted without it.
        if (c.image.cacheKey() != image.cacheKey() && !c.image.isNull()) self->makeAway(index);
        self->update(self->outerRect(index));
      }
    }
  }
  if (!made.isNull() && self->spare_.size() < 16) self->spare_ << made;
  if (self->isVisible()) self->idle_->start();
}

void PaintedGrid::place() {
  dpr_ = devicePixelRatioF();
  const int cols = columns();
  const auto [keepFirst, keepLast] = reach(kAheadRows + 1);
  for (auto it = cells_.begin(); it != cells_.end();) {
    const int row = it->first / cols;
    if (it->first >= count() || row < keepFirst || row > keepLast) {
      letGo(it->second);
      waiting_.erase(it->first);
      it = cells_.erase(it);
    } else
      ++it;
  }
  // Images of the rows about to come in are asked for now, so they are
  // scaled on the loader's worker by the time the rows show.
  const auto [first, last] = reach(kAheadRows);
  for (int index = first * cols; index < qMin(count(), (last + 1) * cols); ++index) askImage(index, cellFor(index));
  if (isVisible()) idle_->start();
}

// The pictures of the rows in view, then of those around it nearest first,
// go to the worker; the timer stops once they are all made or under way.
void PaintedGrid::makeAhead() {
  if (!isVisible()) {
    idle_->stop();
    return;
  }
  const int cols = columns();
  const auto [first, last] = reach(0);
  const auto [aheadFirst, aheadLast] = reach(kAheadRows);
  QList<int> rows;
  for (int row = first; row <= last; ++row) rows << row;
  for (int step = 1; step <= kAheadRows; ++step) rows << last + step << first - step;
  for (const int row : rows) {
    if (row < aheadFirst || row > aheadLast) continue;
    for (int index = row * cols; index < qMin(count(), (row + 1) * cols); ++index) {
      const auto it = cells_.find(index);
      if (it != cells_.end() && it->second.size == outerRect(index).size() &&
          (!it->second.picture.isNull() || it->second.making))
        continue;
      if (away_ >= kAwayAtOnce) {
        // A finished picture starts the timer again.
        idle_->stop();
        return;
      }
      makeAway(index);
    }
  }
  idle_->stop();
}

bool PaintedGrid::imageShown(int index) const {
  const auto it = cells_.find(index);
  return it != cells_.end() && !it->second.image.isNull();
}

bool PaintedGrid::imagesSettled() const {
  const int cols = columns();
  const auto [first, last] = reach(0);
  for (int index = first * cols; index < qMin(count(), (last + 1) * cols); ++index) {
    const auto it = cells_.find(index);
    if (it == cells_.end() || !it->second.settled || it->second.picture.isNull() || it->second.making) return false;
  }
  return true;
}

void PaintedGrid::paintEvent(QPaintEvent *event) {
  if (!qFuzzyCompare(dpr_, devicePixelRatioF())) {
    dpr_ = devicePixelRatioF();
    cells_.clear();
    spare_.clear();
  }
  // Nothing shown or under way: the grid opens, or has jumped far.
  const bool opening = std::none_of(cells_.begin(), cells_.end(), [](const auto &entry) {
    return !entry.second.picture.isNull() || entry.second.making;
  });
  painted_.clear();
  const QRect dirty = event->rect();
  const int cols = columns();
  const int rows = (count() + cols - 1) / cols;
  if (rows == 0) return;
  const double pitch = qMax(1.0, cellSize().height() + layout().spacing);
  const double top = layout().verticalMargin + overhang();
  const int first = qBound(0, static_cast<int>(std::floor((dirty.top() - top) / pitch)) - 1, rows - 1);
  const int last = qBound(0, static_cast<int>(std::floor((dirty.bottom() + top) / pitch)) + 1, rows - 1);
  QPainter p(this);
  for (int index = first * cols; index < qMin(count(), (last + 1) * cols); ++index) {
    const QRect outer = outerRect(index);
    if (!outer.intersects(dirty)) continue;
    // Clipped to its cell, a picture is copied at once; under the frame's
    // clip of many rectangles the engine would split the copy among the
    // shared pool's threads and wait for them.
    p.setClipRect(outer);
    if (const QImage *picture = pictureOf(index, opening)) {
      p.drawImage(outer.topLeft(), *picture);
      painted_ << index;
      continue;
    }
    const Cell &cell = cells_[index];
    const CardPaint paint = cardPaint(index);
    p.save();
    p.translate(outer.topLeft());
    paint.box(p, QSizeF(cell.size));
    paint.image(p, QSizeF(cell.size), cell.image);
    p.restore();
  }
  p.setClipping(false);
  if (hasFocus() && current_ >= 0 && current_ < count()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cellRect(current_)).adjusted(1, 1, -1, -1), 15, 15);
  }
}

void PaintedGrid::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    PagedGrid::mousePressEvent(event);
    return;
  }
  pressed_ = indexAt(event->position().toPoint());
  event->accept();
}

void PaintedGrid::mouseReleaseEvent(QMouseEvent *event) {
  const int was = pressed_;
  pressed_ = -1;
  const QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton || was < 0 || indexAt(at) != was) {
    PagedGrid::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  activate(was, QPointF(at - outerRect(was).topLeft()));
}

void PaintedGrid::updateCursor(QPoint pos) {
  const int index = indexAt(pos);
  if (index >= 0 && leadsSomewhere(index))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void PaintedGrid::mouseMoveEvent(QMouseEvent *event) {
  updateCursor(event->position().toPoint());
  PagedGrid::mouseMoveEvent(event);
}

void PaintedGrid::leaveEvent(QEvent *event) {
  unsetCursor();
  PagedGrid::leaveEvent(event);
}

void PaintedGrid::setCurrentIndex(int index) {
  if (count() == 0) return;
  index = qBound(0, index, count() - 1);
  const int before = current_;
  current_ = index;
  if (before >= 0 && before < count()) update(outerRect(before));
  update(outerRect(current_));
  // The scroll area around keeps the cell in view.
  if (auto *area = qobject_cast<QScrollArea *>(scrollArea())) {
    const QRect r = outerRect(current_);
    area->ensureVisible(r.center().x(), mapTo(area->widget(), r.center()).y(), r.width() / 2, r.height() / 2 + 8);
  }
  announce();
}

void PaintedGrid::announce() {
  if (current_ < 0 || current_ >= count()) return;
  setAccessibleName(accessibleText(current_));
  if (hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void PaintedGrid::keyPressEvent(QKeyEvent *event) {
  if (count() == 0) {
    PagedGrid::keyPressEvent(event);
    return;
  }
  const int cols = columns();
  // Left and right go by what is seen: in a right-to-left grid the next
  // item stands to the left.
  const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
  const int at = qMax(0, current_);
  switch (event->key()) {
  case Qt::Key_Right: setCurrentIndex(at + forward); break;
  case Qt::Key_Left: setCurrentIndex(at - forward); break;
  case Qt::Key_Down: setCurrentIndex(qMin(count() - 1, at + cols)); break;
  case Qt::Key_Up: setCurrentIndex(at - cols >= 0 ? at - cols : at); break;
  case Qt::Key_Home: setCurrentIndex(0); break;
  case Qt::Key_End: setCurrentIndex(count() - 1); break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
    if (current_ >= 0) activate(current_, QRectF(QPointF(0, 0), QSizeF(outerRect(current_).size())).center());
    break;
  default: PagedGrid::keyPressEvent(event); return;
  }
  event->accept();
}

void PaintedGrid::focusInEvent(QFocusEvent *event) {
  PagedGrid::focusInEvent(event);
  if (current_ < 0 && count() > 0) {
    // The first cell in view, not the first of the list.
    const auto [first, last] = reach(0);
    Q_UNUSED(last);
    setCurrentIndex(first * columns());
  } else {
    announce();
    if (current_ >= 0) update(outerRect(current_));
  }
}

void PaintedGrid::focusOutEvent(QFocusEvent *event) {
  PagedGrid::focusOutEvent(event);
  if (current_ >= 0 && current_ < count()) update(outerRect(current_));
}

void PaintedGrid::changeEvent(QEvent *event) {
  if (event->type() == QEvent::LayoutDirectionChange) {
    for (auto &[index, cell] : cells_) letGo(cell);
    cells_.clear();
    update();
  }
  PagedGrid::changeEvent(event);
}
