/*
 * Turns a widget's left press and release into a call of onTap_, through an event filter parented
 * to the widget so it goes with it. A left press arms pressed_ and is consumed; a left release
 * while armed disarms, is consumed, and taps only if it lands inside the widget. Hiding the widget
 * or DragArbiter's claimed signal disarms, so that gesture's release passes through untouched.
 */
#include "widgets/tappable.h"

#include "widgets/drag_scroll.h"

#include <QMouseEvent>
#include <QWidget>

Tappable *Tappable::attach(QWidget *widget, std::function<void()> onTap) {
  // A null widget gives null and no filter is made.
  return widget ? new Tappable(widget, std::move(onTap)) : nullptr;
}

Tappable::Tappable(QWidget *widget, std::function<void()> onTap)
    : QObject(widget), widget_(widget), onTap_(std::move(onTap)) {
  widget->setCursor(Qt::PointingHandCursor);
  widget->installEventFilter(this);
  // A view that takes the gesture as a drag makes it no tap.
  connect(&DragArbiter::instance(), &DragArbiter::claimed, this, [this] { pressed_ = false; });
}

bool Tappable::eventFilter(QObject *watched, QEvent *event) {
  if (watched != widget_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton) break;
    pressed_ = true;
    me->accept();
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !pressed_) break;
    pressed_ = false;
    me->accept();
    // position() is local to the widget, so a press dragged outside before release ends without a
    // tap.
    if (widget_->rect().contains(me->position().toPoint()) && onTap_) {
      // The tap may close the page holding the widget: call a copy.
      const auto tap = onTap_;
      tap();
    }
    return true;
  }
  case QEvent::Hide:
    pressed_ = false;
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
