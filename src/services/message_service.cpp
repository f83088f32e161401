/*
 * Colours a notice by its kind and hands it to the overlay of the window that holds the widget.
 * Each public method passes its own ARGB constant to the one shared show().
 */
#include "services/message_service.h"

#include "core/fonts.h"
#include "core/overlay.h"

#include <QColor>
#include <QDebug>
#include <QWidget>

void MessageService::show(QWidget *context, const QString &text, const QColor &color, int ms) {
  Overlay *overlay = Overlay::of(context);
  // Without an overlay the notice is dropped with a warning, and nothing is shown later.
  if (!overlay) {
    qWarning() << "MessageService: no window to show the notice in";
    return;
  }
  NoticeOptions o;
  o.background = color;
  o.textColor = Qt::white;
  o.fontFamily = fonts::family(QStringLiteral("sans"));
  o.durationMs = ms;
  overlay->showNotice(text, o);
}

void MessageService::errorMsg(QWidget *context, const QString &text, int ms) {
  show(context, text, QColor::fromRgba(errorColor), ms);
}

void MessageService::successMsg(QWidget *context, const QString &text, int ms) {
  show(context, text, QColor::fromRgba(successColor), ms);
}

void MessageService::infoMsg(QWidget *context, const QString &text, int ms) {
  show(context, text, QColor::fromRgba(infoColor), ms);
}
