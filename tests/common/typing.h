#pragma once
// Typing as a keyboard does, and a number written the ways a Persian or
// Arabic keyboard writes it.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace typing {

// Types any text (QTest's key clicks take Latin-1 only), one key per character.
inline void typeText(QWidget *w, const QString &text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// A field in `window`, the window active and the keyboard in the field:
// somewhere for a page shown next to take the keyboard from. Null when the
// window cannot be made active or the field take the keyboard.
inline std::unique_ptr<QLineEdit> focusedField(QWidget *window) {
  auto field = std::make_unique<QLineEdit>(window);
  field->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) return nullptr;
  field->setFocus();
  if (!QTest::qWaitFor([&] { return field->hasFocus(); })) return nullptr;
  return field;
}

// Presses Tab where the keyboard is (or at `from` while nothing has it)
// until `reached` holds, at most `most` times; whether it was reached.
inline bool tabUntil(const std::function<bool()> &reached, QWidget *from, int most = 60) {
  for (int i = 0; i < most && !reached(); ++i)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : from, Qt::Key_Tab);
  return reached();
}

// The names of the forms keyboardForms() gives, in its order.
inline constexpr std::array<const char *, 4> kFormNames{"Persian digits", "Arabic-Indic digits", "mixed digits",
                                                        "Persian digits with blanks"};

// An ASCII number in Persian digits, in Arabic-Indic digits, in the three
// kinds taking turns, and in Persian digits with blanks around and inside.
inline QStringList keyboardForms(const QString &ascii) {
  QString persian, arabic, mixed, blanks = QStringLiteral(" ");
  for (qsizetype i = 0; i < ascii.size(); ++i) {
    const char16_t d = ascii.at(i).unicode() - u'0';
    persian += QChar(char16_t(0x06F0 + d));
    arabic += QChar(char16_t(0x0660 + d));
    mixed += i % 3 == 0 ? QChar(char16_t(0x06F0 + d)) : i % 3 == 1 ? QChar(char16_t(0x0660 + d)) : ascii.at(i);
    blanks += persian.back();
    if (i % 2 == 1 && i + 1 < ascii.size()) blanks += QLatin1Char(' ');
  }
  blanks += QLatin1Char(' ');
  return {persian, arabic, mixed, blanks};
}

}  // namespace typing
