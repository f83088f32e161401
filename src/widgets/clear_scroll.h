#pragma once
// A scroll area whose content lets the card behind it show through.
// QScrollArea::setWidget turns the content's background fill back on, which
// paints the page colour over a white card; the fill goes off after the
// content is placed.
class QScrollArea;
class QWidget;

namespace clear_scroll {
// Places `content` in `area`; neither the viewport nor the content paints a background.
void setContent(QScrollArea *area, QWidget *content);
}  // namespace clear_scroll
