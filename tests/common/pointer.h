#pragma once
// The mouse as a reader moves it, through the window, so that application
// filters and mouse grabs see the events the way they see real ones.
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace pointer {

inline QPoint inWindow(QWidget *w, QPoint at) { return w->mapTo(w->window(), at); }

// Presses at `from` (in w's coordinates), moves by `delta` in a few steps,
// holds still and lets go, through w's window.
inline void drag(QWidget *w, QPoint from, QPoint delta, int steps = 6) {
  QWindow *win = w->window()->windowHandle();
  const QPoint start = inWindow(w, from);
  QTest::mousePress(win, Qt::LeftButton, {}, start);
  for (int i = 1; i <= steps; ++i) {
    QTest::qWait(8);
    QTest::mouseMove(win, start + delta * i / steps);
  }
  // Held still before letting go: a drag, not a fling.
  QTest::qWait(120);
  QTest::mouseRelease(win, Qt::LeftButton, {}, start + delta);
}

// Press and release at one point, through the window.
inline void click(QWidget *w, QPoint at) {
  QWindow *win = w->window()->windowHandle();
  QTest::mouseClick(win, Qt::LeftButton, {}, inWindow(w, at));
}

}  // namespace pointer
