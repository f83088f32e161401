#pragma once
// Scrolls a scroll area by dragging its content with the mouse, or with a
// finger through the mouse events Qt makes of touches. A press becomes a drag
// once it moves past the drag distance mostly along the area's axis; from then
// on the moves and the release are the area's, so the card under the pointer
// does not take the drag for a click. A move mostly across the axis is left
// to whatever is inside (a carousel). Pulling the content past its start is
// reported, for pull-to-refresh.
#include <QObject>
#include <QPointF>
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;

// One drag per press: the watcher that takes a drag says so, and every other
// watcher of that press (a carousel inside a scrolling page, the page around
// a carousel) lets go of it, as it will not see the rest of the gesture.
class DragArbiter final : public QObject {
  Q_OBJECT
public:
  static DragArbiter &instance();
  void claim(QObject *owner) { Q_EMIT claimed(owner); }
Q_SIGNALS:
  void claimed(QObject *owner);
};

class DragScroll final : public QObject {
  Q_OBJECT
public:
  explicit DragScroll(QAbstractScrollArea *area, Qt::Orientation orientation = Qt::Vertical);
  ~DragScroll() override;

  [[nodiscard]] bool isDragging() const { return dragging_; }
  // How far the content is pulled past its start during the drag (0 when not).
  [[nodiscard]] double overscroll() const { return overscroll_; }

Q_SIGNALS:
  void dragStarted();
  void overscrollChanged(double distance);
  // The drag ended; `overscroll` is how far past the start it was pulled.
  void dragFinished(double overscroll);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  [[nodiscard]] bool owns(QObject *watched) const;
  [[nodiscard]] QScrollBar *bar() const;
  void setOverscroll(double distance);

  QPointer<QAbstractScrollArea> area_;
  Qt::Orientation orientation_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool declined_ = false;
  QPointF pressGlobal_;
  int pressValue_ = 0;
  double overscroll_ = 0;
};
