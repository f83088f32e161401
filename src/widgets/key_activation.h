#pragma once
// Keyboard use of the application's own clickable widgets and of Qt's
// buttons: Tab reaches them, Enter and Space press them, and a ring marks
// the one that has the keyboard.
#include <QColor>
#include <QObject>
#include <functional>

class QWidget;

namespace keys {

// `target` is reached by Tab (a click does not take the keyboard from where
// it is) and pressed by Enter or Space, which call `activate`; while it has
// the keyboard it wears a ring of `radius` in `color`, `inset` pixels inside
// its edge. The widget keeps its mouse handling.
void makeActivatable(QWidget *target, std::function<void()> activate, qreal radius = 8,
                     const QColor &color = QColor(0xFF009883), qreal inset = 1);

// The dynamic property that markKeyboardFocus() keeps: true while the
// widget has the keyboard and got it by the keys (Tab, Backtab, a shortcut),
// for a style sheet's ring ([keyFocus="true"]); a click, or the focus a
// window hands its first stop as it becomes active, leaves it false.
inline constexpr char kKeyFocusProperty[] = "keyFocus";
void markKeyboardFocus(QWidget *target);

// Starts watching the presses (a list opened by a key then knows it), and
// whether the last press was a key's rather than a pointer's.
void watchPresses();
[[nodiscard]] bool lastPressByKeys();

// Enter presses the focused push or tool button as Space does; Qt leaves
// Enter to the default buttons of its own dialogs. A held Enter presses
// nothing more, on those too.
class EnterPressesButtons final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace keys
