#pragma once
// Whether each Tab stop of a page shows that it has the keyboard: its look
// while it has it, against its look once Tab moved on.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace focusmarks {

// The name of what has the keyboard, for messages and checks.
inline QString focusName() {
  QWidget *w = QApplication::focusWidget();
  return w ? w->objectName() : QStringLiteral("<none>");
}

// Whether `w` wears the keyboard's ring (the one keys::makeActivatable gives).
inline bool ringShown(QWidget *w) {
  auto *ring = w ? w->findChild<QWidget *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly) : nullptr;
  return ring && ring->isVisible();
}

// Pixels of `a` and `b` (one widget's two looks) apart by at least
// `contrast` in some channel: what a reader can tell apart at a glance.
inline int changedPixels(const QImage &a, const QImage &b, int contrast = 64) {
  if (a.size() != b.size()) return a.width() * a.height();
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int changed = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row);
      const QRgb q = y.pixel(col, row);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (d >= contrast) ++changed;
    }
  return changed;
}

// A field for typing marks itself with its caret.
inline bool isTextField(const QWidget *w) {
  return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// What the window shows where `w` is, with all that lies under it.
inline QImage seen(QWidget *w) {
  QWidget *window = w->window();
  return window->grab(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).toImage();
}

// A stop the walk passed, and how many of its pixels changed clearly.
struct Stop {
  QPointer<QWidget> widget;
  QString name;  // class and object name, for messages
  int changed = 0;
};

inline QString nameOf(const QWidget *w) {
  QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) name += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
  return name;
}

// Presses Tab from `start` (which has the keyboard) round the window until
// the keyboard is back at `start`, at most `most` times; the stops inside
// `area` in the order reached. A stop held over several presses (a text
// going through its links) is one.
inline QList<Stop> walk(QWidget *start, QWidget *area, int most = 80) {
  QList<Stop> stops;
  QPointer<QWidget> current;
  QImage marked;
  for (int i = 0; i < most; ++i) {
    QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : start;
    QTest::keyClick(from, Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    if (now == current) continue;
    if (current && !marked.isNull()) stops.last().changed = changedPixels(marked, seen(current));
    current = now;
    marked = QImage();
    if (!now || now == start) break;
    if (area->isAncestorOf(now)) {
      stops.append({now, nameOf(now), 0});
      marked = seen(now);
    }
  }
  return stops;
}

// The stops of `stops` that show no clear mark; text fields are left out.
inline QStringList unmarked(const QList<Stop> &stops, int least = 40) {
  QStringList out;
  for (const Stop &s : stops)
    if (s.changed < least && !(s.widget && isTextField(s.widget))) out << s.name + QStringLiteral(" (") + QString::number(s.changed) + QLatin1Char(')');
  return out;
}

// The object names of the stops, in order.
inline QStringList names(const QList<Stop> &stops) {
  QStringList out;
  for (const Stop &s : stops) out << (s.widget ? s.widget->objectName() : QString());
  return out;
}

}  // namespace focusmarks
