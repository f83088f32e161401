#include "widgets/drag_scroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

DragArbiter &DragArbiter::instance() {
  static DragArbiter arbiter;
  return arbiter;
}

DragScroll::DragScroll(QAbstractScrollArea *area, Qt::Orientation orientation)
    : QObject(area), area_(area), orientation_(orientation) {
  setObjectName(QStringLiteral("dragScroll"));
  connect(&DragArbiter::instance(), &DragArbiter::claimed, this, [this](QObject *owner) {
    if (owner == this || !pressed_) return;
    pressed_ = dragging_ = false;
    setOverscroll(0);
  });
  // Application-wide: a press on a card inside is the card's first, and the
  // card accepts it, so a filter on the viewport alone would never see it.
  qApp->installEventFilter(this);
}

DragScroll::~DragScroll() {
  if (qApp) qApp->removeEventFilter(this);
}

QScrollBar *DragScroll::bar() const {
  if (!area_) return nullptr;
  return orientation_ == Qt::Vertical ? area_->verticalScrollBar() : area_->horizontalScrollBar();
}

bool DragScroll::owns(QObject *watched) const {
  if (!area_ || !watched->isWidgetType()) return false;
  QWidget *viewport = area_->viewport();
  const auto *w = static_cast<QWidget *>(watched);
  return viewport && (w == viewport || viewport->isAncestorOf(w));
}

void DragScroll::setOverscroll(double distance) {
  if (qFuzzyCompare(distance + 1.0, overscroll_ + 1.0)) return;
  overscroll_ = distance;
  Q_EMIT overscrollChanged(overscroll_);
}

bool DragScroll::eventFilter(QObject *watched, QEvent *event) {
  // Each mouse event reaches an application filter once per widget it is
  // offered to; every step below depends only on the pointer's position.
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !owns(watched)) break;
    if (pressed_ && me->globalPosition() == pressGlobal_) break;
    pressed_ = true;
    dragging_ = false;
    declined_ = false;
    pressGlobal_ = me->globalPosition();
    pressValue_ = bar() ? bar()->value() : 0;
    break;
  }
  case QEvent::MouseMove: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (!pressed_ || declined_ || !(me->buttons() & Qt::LeftButton) || !watched->isWidgetType()) break;
    QScrollBar *sb = bar();
    if (!sb) break;
    const QPointF d = me->globalPosition() - pressGlobal_;
    const double along = orientation_ == Qt::Vertical ? d.y() : d.x();
    const double across = orientation_ == Qt::Vertical ? d.x() : d.y();
    if (!dragging_) {
      if (d.manhattanLength() < QApplication::startDragDistance()) break;
      if (std::abs(along) <= std::abs(across)) {
        declined_ = true;
        break;
      }
      dragging_ = true;
      DragArbiter::instance().claim(this);
      Q_EMIT dragStarted();
    }
    // A right-to-left area counts across from its right edge: the value
    // grows as the content moves right.
    const bool mirrored = orientation_ == Qt::Horizontal && area_->isRightToLeft();
    const double wanted = pressValue_ - (mirrored ? -along : along);
    sb->setValue(static_cast<int>(std::lround(qBound<double>(sb->minimum(), wanted, sb->maximum()))));
    setOverscroll(wanted < sb->minimum() ? sb->minimum() - wanted : 0.0);
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !pressed_ || !watched->isWidgetType()) break;
    const bool wasDragging = dragging_;
    pressed_ = false;
    dragging_ = false;
    if (!wasDragging) break;
    const double pulled = overscroll_;
    setOverscroll(0);
    Q_EMIT dragFinished(pulled);
    return true;
  }
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
