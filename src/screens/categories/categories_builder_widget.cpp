/*
 * Sets up the categories browser's grid as a DocumentGrid with its own card style and the
 * six-four-two column layout in 0.5 cells; cardStyle() only fills in fixed values.
 */
#include "screens/categories/categories_builder_widget.h"

GridCardStyle CategoriesBuilderWidget::cardStyle() {
  GridCardStyle s;
  s.clipped = false;
  s.titleBlock = 40;
  s.bookmarkActs = true;
  s.actionInset = 2;
  s.struckSizeRtl = 12;
  s.struckSizeLtr = 10;
  s.priceSizeRtl = 14;
  s.priceSizeLtr = 12;
  return s;
}

CategoriesBuilderWidget::CategoriesBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : DocumentGrid(data, generation, cardStyle(), Layout{&PagedGrid::sixFourTwo, 0.5}, parent) {
  setObjectName(QStringLiteral("categoriesBuilder"));
}
