#pragma once
// The categories browser's grid: the grid document card in cells of 0.5,
// not clipped; a title block 40 high, a bookmark that toggles the
// favourite, the action row 2 in from the sides, and smaller prices in a
// left-to-right interface. 6, 4 or 2 columns.
#include "screens/catalogue/document_grid.h"

class CategoriesBuilderWidget final : public DocumentGrid {
  Q_OBJECT
public:
  explicit CategoriesBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
  static GridCardStyle cardStyle();
};
