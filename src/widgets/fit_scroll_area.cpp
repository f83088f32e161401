/*
 * Sizes the scroll area from its content: the height for a width is the content's own height for
 * that width, or else its preferred height, and never less than its minimum height.
 */
#include "widgets/fit_scroll_area.h"

#include <algorithm>

FitScrollArea::FitScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent) {
  setWidget(content);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

int FitScrollArea::heightForWidth(int width) const {
  QWidget *w = widget();
  if (!w) return 0;
  const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
  return std::max(h, w->minimumSizeHint().height());
}

QSize FitScrollArea::sizeHint() const {
  QWidget *w = widget();
  const int width = w ? w->sizeHint().width() : 0;
  return {width, heightForWidth(std::max(1, width))};
}
