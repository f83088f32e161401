/*
 * The show-more grid: a document grid of 7, 5 or 3 columns in cells of 0.53, its cards set with
 * alwaysRight.
 */
#include "screens/show_more/show_more_item_builder_widget.h"

GridCardStyle ShowMoreItemBuilderWidget::cardStyle() {
  GridCardStyle s;
  s.alwaysRight = true;
  return s;
}

ShowMoreItemBuilderWidget::ShowMoreItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : DocumentGrid(data, generation, cardStyle(), Layout{&PagedGrid::sevenFiveThree, 0.53}, parent) {
  setObjectName(QStringLiteral("showMoreItemBuilder"));
}
