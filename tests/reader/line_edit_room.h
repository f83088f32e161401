#pragma once
// The width a line edit has for its text, as its style lays the field out
// (frame, padding and the field's own two-pixel margins taken off).
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

inline int lineEditTextRoom(const QLineEdit *field) {
  QStyleOptionFrame opt;
  opt.initFrom(field);
  opt.rect = field->rect();
  opt.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
  const QMargins margins = field->textMargins();
  return contents.width() - margins.left() - margins.right() - 4;
}
