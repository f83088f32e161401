#include "widgets/key_activation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace keys {
namespace {

// Whether the last press came from the keyboard rather than a pointer. Qt
// moves the focus on from a widget that hides "as by Tab", also when a
// click hid it: only a press of a key makes such a move the keys' own.
class LastPress final : public QObject {
public:
  // Watches from the first ring on.
  static LastPress &instance() {
    static LastPress *watcher = [] {
      auto *w = new LastPress(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(w);
      return w;
    }();
    return *watcher;
  }
  static bool fromKeys() { return instance().keys_; }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
        keys_ = true;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        keys_ = false;
        break;
      default:
        break;
    }
    return false;
  }

private:
  using QObject::QObject;
  bool keys_ = false;
};

// Whether the keyboard is where it is by the keys (Tab, Backtab, a
// shortcut), after a focus event, given what held before: a window leaving
// and coming back, or a popup, keeps it; a click or any other move ends it.
bool byKeysAfter(const QEvent *event, bool before) {
  const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
  if (reason == Qt::ActiveWindowFocusReason || (event->type() == QEvent::FocusOut && reason == Qt::PopupFocusReason))
    return before;
  return event->type() == QEvent::FocusIn && LastPress::fromKeys() &&
         (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
}

// Tab or Backtab pressed where the keyboard is: the keys' own from now on,
// also when the focus has nowhere else to go and stays.
bool isTabKey(const QEvent *event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent *>(event)->key();
  return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool pressKey(const QKeyEvent *e) {
  if (e->isAutoRepeat() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}

// Drawn over its widget, as its last child, while the widget has the keyboard.
class FocusRing final : public QWidget {
public:
  FocusRing(QWidget *target, qreal radius, QColor color, qreal inset)
      : QWidget(target), radius_(radius), color_(color), inset_(inset) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_), radius_, radius_);
  }

private:
  qreal radius_;
  QColor color_;
  qreal inset_;
};

class Activation final : public QObject {
public:
  Activation(QWidget *target, std::function<void()> activate, qreal radius, const QColor &color, qreal inset)
      : QObject(target), target_(target), activate_(std::move(activate)),
        ring_(new FocusRing(target, radius, color, inset)) {
    target->setFocusPolicy(Qt::TabFocus);
    target->installEventFilter(this);
    LastPress::instance();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != target_) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        if (pressKey(static_cast<QKeyEvent *>(event))) {
          if (activate_ && target_->isEnabled()) activate_();
          return true;
        }
        if (isTabKey(event)) {
          byKeys_ = true;
          showRing();
        }
        break;
      case QEvent::FocusIn:
        // The ring is for one who moves with the keys: not for a click, nor
        // for the first stop a window hands the focus as it becomes active.
        byKeys_ = byKeysAfter(event, byKeys_);
        if (byKeys_) showRing();
        break;
      case QEvent::FocusOut:
        byKeys_ = byKeysAfter(event, byKeys_);
        ring_->hide();
        break;
      case QEvent::Resize:
        ring_->setGeometry(target_->rect());
        break;
      default:
        break;
    }
    return false;
  }

private:
  void showRing() {
    ring_->setGeometry(target_->rect());
    ring_->raise();
    ring_->show();
  }

  QWidget *target_;
  std::function<void()> activate_;
  FocusRing *ring_;
  bool byKeys_ = false;
};

class KeyFocusMark final : public QObject {
public:
  explicit KeyFocusMark(QWidget *target) : QObject(target), target_(target) {
    target->setProperty(kKeyFocusProperty, false);
    target->installEventFilter(this);
    LastPress::instance();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != target_) return false;
    bool marked = false;
    if (isTabKey(event)) {
      byKeys_ = true;
      marked = true;
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      byKeys_ = byKeysAfter(event, byKeys_);
      marked = event->type() == QEvent::FocusIn && byKeys_;
    } else {
      return false;
    }
    if (target_->property(kKeyFocusProperty).toBool() != marked) {
      target_->setProperty(kKeyFocusProperty, marked);
      // A style sheet reads the property when the widget is polished again.
      target_->style()->unpolish(target_);
      target_->style()->polish(target_);
      target_->update();
    }
    return false;
  }

private:
  QWidget *target_;
  bool byKeys_ = false;
};

}  // namespace

void watchPresses() { LastPress::instance(); }

bool lastPressByKeys() { return LastPress::fromKeys(); }

void markKeyboardFocus(QWidget *target) {
  if (target) new KeyFocusMark(target);
}

void makeActivatable(QWidget *target, std::function<void()> activate, qreal radius, const QColor &color, qreal inset) {
  if (target) new Activation(target, std::move(activate), radius, color, inset);
}

bool EnterPressesButtons::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto *e = static_cast<QKeyEvent *>(event);
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  auto *button = qobject_cast<QAbstractButton *>(watched);
  if (!button || !button->hasFocus() || !button->isEnabled()) return false;
  auto *push = qobject_cast<QPushButton *>(button);
  if (!push && !qobject_cast<QToolButton *>(button)) return false;
  if (!pressKey(e)) return true;  // held: once is enough
  // A dialog's own buttons already take Enter.
  if (push && (push->autoDefault() || push->isDefault())) return false;
  button->click();
  return true;
}

}  // namespace keys
