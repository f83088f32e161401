#include "widgets/key_activation.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace keys {
namespace {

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
        break;
      case QEvent::FocusIn:
        ring_->setGeometry(target_->rect());
        ring_->raise();
        ring_->show();
        break;
      case QEvent::FocusOut:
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
  QWidget *target_;
  std::function<void()> activate_;
  FocusRing *ring_;
};

}  // namespace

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
