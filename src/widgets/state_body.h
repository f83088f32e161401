#pragma once
// The one body a state-driven page shows. The new body takes the old one's
// place; the old one goes once the event loop is back, since a tap handler
// inside it may still be running.
#include <QLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QVariant>

namespace statebody {

// `next` (none leaves the place empty) ends `layout` as the body, its
// "state" property naming the state it shows.
inline void replace(QLayout *layout, QPointer<QWidget> &body, QWidget *next, const QString &state) {
  if (body) {
    layout->removeWidget(body);
    body->hide();
    body->deleteLater();
  }
  body = next;
  if (!next) return;
  next->setProperty("state", state);
  if (auto *stack = qobject_cast<QStackedLayout *>(layout)) {
    stack->addWidget(next);
    stack->setCurrentWidget(next);
  } else {
    layout->addWidget(next);
  }
}

inline void replace(QStackedLayout *stack, QPointer<QWidget> &body, QWidget *next, const QString &objectName,
                    const QString &state) {
  next->setObjectName(objectName);
  replace(stack, body, next, state);
}

}  // namespace statebody
