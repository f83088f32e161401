/*
 * Adds keyboard handling and a focus ring to item views. attach creates a ListKeys filter parented
 * to the view, so the filter lives as long as the view. The filter turns the ring on for key
 * presses and keyboard focus, and off for mouse presses. Return, Enter or Space choose the current
 * row, and Up on the first top-level row moves focus to an optional widget above. The ring state
 * is stored in a property on the view, which ringShown reads and RingDelegate uses to paint the
 * ring in place of the style's focus frame.
 */
#include "screens/book_viewers/list_keys.h"

#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "widgets/key_activation.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace list_keys {
namespace {

bool isPress(const QKeyEvent *e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}

class ListKeys final : public QObject {
public:
  ListKeys(QAbstractItemView *view, std::function<void(const QModelIndex &)> choose, QWidget *above)
      : QObject(view), view_(view), viewport_(view->viewport()), choose_(std::move(choose)), above_(above) {
    // With TabFocus the list takes focus from the keyboard only. The ring property starts off.
    view->setFocusPolicy(Qt::TabFocus);
    view->setProperty(keys::kKeyFocusProperty, false);
    view->installEventFilter(this);
    viewport_->installEventFilter(this);
    watchPresses();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The viewport as it was met: the view may be half destroyed by now.
    if (watched == viewport_) {
      // A mouse press or double click on the viewport clears the ring. The event is never
      // consumed.
      if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) setRing(false);
      return false;
    }
    if (watched != view_) return false;
    switch (event->type()) {
      case QEvent::FocusIn: {
        const auto *e = static_cast<QFocusEvent *>(event);
        // Focus that comes from a mouse click does not force a current row, because the click sets
        // its own.
        if (e->reason() != Qt::MouseFocusReason) ensureCurrent();
        setRing(ringAfter(e, ring()));
        break;
      }
      case QEvent::FocusOut:
        setRing(ringAfter(static_cast<QFocusEvent *>(event), ring()));
        break;
      case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent *>(event));
      default:
        break;
    }
    return false;
  }

private:
  // The ring state lives in the view's property so that ringShown and the delegate read the same
  // value.
  bool ring() const { return view_->property(keys::kKeyFocusProperty).toBool(); }
  void setRing(bool on) {
    if (ring() == on) return;
    view_->setProperty(keys::kKeyFocusProperty, on);
    // The viewport is repainted because the ring is drawn by the delegate inside it.
    if (viewport_) viewport_->update();
  }

  // A list reached by the keys starts on its first row when none is current.
  void ensureCurrent() {
    QAbstractItemModel *model = view_->model();
    // Nothing happens when a row is already current, or when there is no model, an empty model or
    // no selection model. NoUpdate makes row 0 current without selecting it.
    if (view_->currentIndex().isValid() || !model || model->rowCount() == 0 || !view_->selectionModel()) return;
    view_->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
  }

  bool keyPress(QKeyEvent *e) {
    // Keys with Ctrl, Alt or Meta pass through untouched, and leave the ring unchanged.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    setRing(true);
    if (isPress(e)) {
      // A held key chooses once.
      if (e->isAutoRepeat()) return true;
      ensureCurrent();
      const QModelIndex current = view_->currentIndex();
      if (current.isValid() && choose_) {
        // The copy keeps the callback alive if choosing destroys the view, and with it this filter
        // and choose_.
        const auto choose = choose_;  // the choice may close the list's sheet
        choose(current);
      }
      // The press is consumed even when no row is current.
      return true;
    }
    if (e->key() == Qt::Key_Up && above_ && above_->isVisible() && above_->isEnabled()) {
      const QModelIndex current = view_->currentIndex();
      // Only having no current row, or being on the first top-level row, moves focus up. Row 0 of
      // a child in a tree does not.
      if (!current.isValid() || (current.row() == 0 && !current.parent().isValid())) {
        above_->setFocus(Qt::BacktabFocusReason);
        return true;
      }
    }
    // All other keys go to the view's own navigation, with the ring now on.
    return false;
  }

  QAbstractItemView *view_;
  QPointer<QWidget> viewport_;
  std::function<void(const QModelIndex &)> choose_;
  QPointer<QWidget> above_;
};

}  // namespace

void watchPresses() { keys::watchPresses(); }

bool lastPressByKeys() { return keys::lastPressByKeys(); }

// Decides whether the ring should show after a focus event. Window activation and popup reasons
// keep the previous state. FocusOut and mouse focus turn it off; Tab, Backtab and shortcut focus
// turn it on. Any other FocusIn follows whether the last press came from the keys.
bool ringAfter(const QFocusEvent *event, bool before) {
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return before;
  if (event->type() != QEvent::FocusIn || reason == Qt::MouseFocusReason) return false;
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
    return true;
  return lastPressByKeys();
}

void attach(QAbstractItemView *view, std::function<void(const QModelIndex &)> choose, QWidget *above) {
  // The filter is owned by the view, so nothing needs to be kept or freed here. A null view is
  // ignored.
  if (view) new ListKeys(view, std::move(choose), above);
}

bool ringShown(const QAbstractItemView *view, const QModelIndex &index) {
  return view && view->hasFocus() && view->property(keys::kKeyFocusProperty).toBool() && index.isValid() &&
         index == view->currentIndex();
}

void paintRing(QPainter *p, const QRectF &rect) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(reader_style::kBrand, 2));
  p->setBrush(Qt::NoBrush);
  // The rect is inset by one pixel so the 2-pixel pen stays inside the item; the corner radius is
  // 6.
  p->drawRoundedRect(rect.adjusted(1, 1, -1, -1), 6, 6);
  p->restore();
}

void RingDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyleOptionViewItem plain(option);
  // Clearing HasFocus stops the style from drawing its own focus frame. The ring is drawn on top
  // only when ringShown allows it.
  plain.state &= ~QStyle::State_HasFocus;
  QStyledItemDelegate::paint(p, plain, index);
  if (ringShown(qobject_cast<const QAbstractItemView *>(option.widget), index)) paintRing(p, QRectF(option.rect));
}

}  // namespace list_keys
