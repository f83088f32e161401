#pragma once
// The section page's grid: the grid document card in cells of 0.53, clipped
// at corners of 15, its rate row always at the right. 7, 5 or 3 columns.
#include "screens/catalogue/document_grid.h"

class SectionItemBuilderWidget final : public DocumentGrid {
  Q_OBJECT
public:
  explicit SectionItemBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
  static GridCardStyle cardStyle();
};
