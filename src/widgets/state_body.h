#pragma once
// The one body a state-driven page shows, and the plain bodies those pages
// share. The new body takes the old one's place; the old one goes once the
// event loop is back, since a tap handler inside it may still be running.
#include <QLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace statebody {

// The plain green area a page shows before its first state.
QWidget *initialView(QWidget *parent = nullptr);
// `child` centred in a page of its own (a state's spinner or error).
QWidget *centred(QWidget *child);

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
