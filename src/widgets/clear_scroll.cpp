/*
 * Puts content into a scroll area, then turns off the background fill of the area, its viewport
 * and the content.
 */
#include "widgets/clear_scroll.h"

#include <QScrollArea>

namespace clear_scroll {
void setContent(QScrollArea *area, QWidget *content) {
  area->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  area->setWidget(content);
  content->setAutoFillBackground(false);
}
}  // namespace clear_scroll
