/*
 * Lays out a grid whose fixed height holds every row, and keeps child widgets only for the rows
 * near the followed scroll area's view. place() drops cells more than three rows beyond the view
 * and makes the rows one row beyond it at once. Every place() pass with an area on a visible grid
 * starts the zero-interval timer, whose makeAhead fills rows up to two beyond the view in slices
 * of about two milliseconds. Resizes, shows, direction changes and the scroll bar's value and
 * range all call place(); reset() lets every cell go before placing the new count.
 */
#include "screens/catalogue/paged_grid.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <cmath>

PagedGrid::PagedGrid(Layout layout, CellFactory factory, QWidget *parent)
    : QWidget(parent), layout_(std::move(layout)), factory_(std::move(factory)), ahead_(new QTimer(this)) {
  // A zero interval fires on each idle turn of the event loop, so makeAhead runs between other
  // events.
  ahead_->setInterval(0);
  connect(ahead_, &QTimer::timeout, this, &PagedGrid::makeAhead);
  setObjectName(QStringLiteral("pagedGrid"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A missing column rule falls back to sixFourTwo, and a ratio at or below zero becomes 1, so the
  // cell height never divides by zero or goes negative.
  if (!layout_.columns) layout_.columns = &PagedGrid::sixFourTwo;
  if (layout_.ratio <= 0) layout_.ratio = 1;
  updateHeight();
}

int PagedGrid::sixFourTwo(double width) {
  if (width > 1200) return 6;
  if (width > 800) return 4;
  return 2;
}

int PagedGrid::sevenFiveThree(double width) {
  if (width > 1200) return 7;
  if (width > 800) return 5;
  return 3;
}

void PagedGrid::reset(int count) {
  // Cells are hidden at once so nothing of the old list shows, and deleted later by the event
  // loop.
  for (auto &[index, w] : cells_) {
    if (w) {
      w->hide();
      w->deleteLater();
    }
  }
  cells_.clear();
  cellsReset();
  count_ = qMax(0, count);
  updateHeight();
  place();
  Q_EMIT cellsChanged();
}

void PagedGrid::append(int count) {
  // A count not above the current one is ignored; shrinking the list needs reset().
  if (count <= count_) return;
  count_ = count;
  updateHeight();
  place();
}

void PagedGrid::followScrollArea(QAbstractScrollArea *area) {
  // Only the old scroll bar's connections to this grid are dropped; the grid follows one area at a
  // time.
  if (area_) disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
  area_ = area;
  if (!area_) return;
  connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  connect(area_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { place(); });
  place();
}

QAbstractScrollArea *PagedGrid::scrollArea() const { return area_; }

int PagedGrid::contentWidth(int width) const { return qMax(0, width - 2 * layout_.overhang); }

int PagedGrid::columns() const { return qMax(1, layout_.columns(contentWidth(width()))); }

QSizeF PagedGrid::cellSize() const {
  const int cols = columns();
  // Example: width 1000 with no overhang gives 4 columns; with spacing 12, (1000 - 36) / 4 = 241
  // wide, and 241 / 0.55 ≈ 438.2 high.
  const double w = qMax(1.0, (contentWidth(width()) - (cols - 1.0) * layout_.spacing) / cols);
  return {w, w / layout_.ratio};
}

int PagedGrid::heightFor(int width) const {
  const int content = contentWidth(width);
  const int cols = qMax(1, layout_.columns(content));
  const double w = qMax(1.0, (content - (cols - 1.0) * layout_.spacing) / cols);
  const double h = w / layout_.ratio;
  // Rows round up: 9 items in 4 columns make 3 rows.
  const int rows = (count_ + cols - 1) / cols;
  // With that cell, 3 rows give 15 + 1314.5 + 24 = 1353.5, and ceil makes it 1354.
  const double total = 2 * layout_.verticalMargin + rows * h + qMax(0, rows - 1) * layout_.spacing;
  return static_cast<int>(std::ceil(total));
}

QRect PagedGrid::cellRect(int index) const {
  const int cols = columns();
  const QSizeF cell = cellSize();
  const int row = index / cols;
  const int col = index % cols;
  double x = col * (cell.width() + layout_.spacing);
  // The x is mirrored within the content width, so column 0 ends at the right edge.
  if (layoutDirection() == Qt::RightToLeft) x = contentWidth(width()) - x - cell.width();
  x += layout_.overhang;
  const double y = layout_.verticalMargin + row * (cell.height() + layout_.spacing);
  // Both edges are rounded and the size taken as their difference, so neighbouring cells meet
  // without rounding gaps or overlaps.
  const int left = static_cast<int>(std::lround(x));
  const int top = static_cast<int>(std::lround(y));
  return {left, top, static_cast<int>(std::lround(x + cell.width())) - left,
          static_cast<int>(std::lround(y + cell.height())) - top};
}

QList<QWidget *> PagedGrid::cells() const {
  QList<QWidget *> out;
  for (const auto &[index, w] : cells_)
    if (w) out << w;
  return out;
}

QWidget *PagedGrid::cell(int index) const {
  const auto it = cells_.find(index);
  return it == cells_.end() ? nullptr : it->second.data();
}

QSize PagedGrid::sizeHint() const { return {qMax(width(), 200), heightFor(qMax(width(), 200))}; }

QSize PagedGrid::minimumSizeHint() const { return {0, heightFor(width())}; }

void PagedGrid::updateHeight() {
  const int h = heightFor(width());
  if (minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
}

std::pair<int, int> PagedGrid::reach(int extraRows) const {
  const int cols = columns();
  const int rows = (count_ + cols - 1) / cols;
  // An empty grid gives the empty range {0, -1}, so loops over it run no rows.
  if (rows == 0) return {0, -1};
  QWidget *viewport = area_ ? area_->viewport() : nullptr;
  // Without a viewport holding the grid, every row counts as in view.
  if (!viewport || !viewport->isAncestorOf(this)) return {0, rows - 1};
  const int top = mapFrom(viewport, QPoint(0, 0)).y();
  const int bottom = top + viewport->height();
  const double pitch = cellSize().height() + layout_.spacing;
  // Example: margin 7.5, pitch 450.2 and a view top at 1000 give floor(992.5 / 450.2) = 2, less
  // extraRows.
  int first = static_cast<int>(std::floor((top - layout_.verticalMargin) / pitch)) - extraRows;
  int last = static_cast<int>(std::floor((bottom - layout_.verticalMargin) / pitch)) + extraRows;
  first = qBound(0, first, rows - 1);
  // last may end at -1 when the view ends above the first row, leaving the range empty.
  last = qBound(-1, last, rows - 1);
  return {first, last};
}

void PagedGrid::place() {
  // The flag makes a call that comes while a pass runs return at once.
  if (placing_ || !factory_) return;
  placing_ = true;
  const int cols = columns();
  // Rows between the build and keep ranges are neither made nor dropped here.
  const auto [buildFirst, buildLast] = reach(1);
  const auto [keepFirst, keepLast] = reach(3);
  const int o = layout_.overhang;
  bool changed = false;

  for (auto it = cells_.begin(); it != cells_.end();) {
    const int row = it->first / cols;
    // A cell whose widget is gone, whose index is past the count, or whose row is out of the keep
    // range is erased.
    if (!it->second || it->first >= count_ || row < keepFirst || row > keepLast) {
      if (it->second) {
        it->second->hide();
        it->second->deleteLater();
      }
      it = cells_.erase(it);
      changed = true;
    } else {
      it->second->setGeometry(cellRect(it->first).adjusted(-o, -o, o, o));
      ++it;
    }
  }
  for (int row = buildFirst; row <= buildLast; ++row)
    for (int index = row * cols; index < qMin(count_, (row + 1) * cols); ++index)
      if (!cells_.count(index) && make(index)) changed = true;
  placing_ = false;
  if (area_ && isVisible()) ahead_->start();
  if (changed) Q_EMIT cellsChanged();
}

QWidget *PagedGrid::make(int index) {
  QWidget *made = factory_(index);
  if (!made) return nullptr;
  const int o = layout_.overhang;
  made->setParent(this);
  made->setGeometry(cellRect(index).adjusted(-o, -o, o, o));
  made->show();
  cells_[index] = made;
  return made;
}

// Two rows beyond the view each way, nearest first, within two milliseconds
// of an idle turn; the timer stops once they are all made.
void PagedGrid::makeAhead() {
  if (placing_ || !factory_ || !isVisible()) {
    ahead_->stop();
    return;
  }
  const int cols = columns();
  const auto [first, last] = reach(0);
  const auto [aheadFirst, aheadLast] = reach(2);
  QElapsedTimer spent;
  spent.start();
  bool changed = false;
  for (int step = 1; step <= qMax(last - aheadFirst, aheadLast - first) + 1; ++step) {
    for (const int row : {last + step, first - step}) {
      if (row < aheadFirst || row > aheadLast) continue;
      for (int index = row * cols; index < qMin(count_, (row + 1) * cols); ++index) {
        if (cells_.count(index)) continue;
        // After 2,000,000 ns it returns with the timer still running, so the next idle turn goes
        // on.
        if (spent.nsecsElapsed() > 2000000) {
          if (changed) Q_EMIT cellsChanged();
          return;
        }
        if (make(index)) changed = true;
      }
    }
  }
  ahead_->stop();
  if (changed) Q_EMIT cellsChanged();
}

void PagedGrid::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The height is set before place(), since a new width changes the cell size the rows depend on.
  updateHeight();
  place();
}

void PagedGrid::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  place();
}

void PagedGrid::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) place();
}
