/*
 * The section grid: a document grid of 7, 5 or 3 columns in cells of 0.53, each card's rate row
 * set at the right.
 */
#include "screens/section_details/section_item_builder_widget.h"

GridCardStyle SectionItemBuilderWidget::cardStyle() {
  GridCardStyle s;
  s.rateRight = true;
  return s;
}

SectionItemBuilderWidget::SectionItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : DocumentGrid(data, generation, cardStyle(), Layout{&PagedGrid::sevenFiveThree, 0.53}, parent) {
  setObjectName(QStringLiteral("sectionItemBuilder"));
}
