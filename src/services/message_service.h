#pragma once
// Short notices at the bottom of the window: errors, successes, information.
#include <QString>

class QColor;
class QWidget;

class MessageService {
public:
  // Each shows `text` in the window that holds `context`; a notice asked for
  // while another is visible waits its turn.
  static void errorMsg(QWidget *context, const QString &text);
  static void successMsg(QWidget *context, const QString &text);
  static void infoMsg(QWidget *context, const QString &text);

  static constexpr unsigned int errorColor = 0xFFF44336;
  static constexpr unsigned int successColor = 0xFF009883;
  static constexpr unsigned int infoColor = 0xFF448AFF;
  static constexpr int durationMs = 800;

private:
  static void show(QWidget *context, const QString &text, const QColor &color);
};
