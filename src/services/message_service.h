#pragma once
// Short notices at the bottom of the window: errors, successes, information.
#include <QString>

class QColor;
class QWidget;

class MessageService {
public:
  // Each shows `text` in the window that holds `context`; a notice asked for
  // while another is visible waits its turn.
  // `ms` is the time on screen.
  static void errorMsg(QWidget *context, const QString &text, int ms = durationMs);
  static void successMsg(QWidget *context, const QString &text, int ms = durationMs);
  static void infoMsg(QWidget *context, const QString &text, int ms = durationMs);

  static constexpr unsigned int errorColor = 0xFFF44336;
  static constexpr unsigned int successColor = 0xFF009883;
  static constexpr unsigned int infoColor = 0xFF448AFF;
  static constexpr int durationMs = 800;
  // What became of a payment, a code or the cart after a lost reply: a
  // sentence or two the reader must be able to read.
  static constexpr int outcomeMs = 6000;

private:
  static void show(QWidget *context, const QString &text, const QColor &color, int ms);
};
