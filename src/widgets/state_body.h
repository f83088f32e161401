#pragma once
// The one body a state-driven page shows. The new body takes the old one's
// place in the stack; the old one goes once the event loop is back, since a
// tap handler inside it may still be running.
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QVariant>

namespace statebody {

inline void replace(QStackedLayout *stack, QPointer<QWidget> &body, QWidget *next, const QString &objectName,
                    const QString &state) {
  next->setObjectName(objectName);
  next->setProperty("state", state);
  if (body) {
    stack->removeWidget(body);
    body->hide();
    body->deleteLater();
  }
  body = next;
  stack->addWidget(next);
  stack->setCurrentWidget(next);
}

}  // namespace statebody
