#pragma once
// The show-more list's grid: the grid document card in cells of 0.53,
// clipped at corners of 15; its title, publisher and rate always at the
// right and its numbers in "sans", whatever the direction. 7, 5 or 3 columns.
#include "screens/catalogue/document_grid.h"

class ShowMoreItemBuilderWidget final : public DocumentGrid {
  Q_OBJECT
public:
  explicit ShowMoreItemBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
  static GridCardStyle cardStyle();
};
