#pragma once
// The document list's grid: the grid document card in cells of 0.55,
// clipped at corners of 15; 6, 4 or 2 columns.
#include "screens/catalogue/document_grid.h"

class DocumentsListItemBuilderWidget final : public DocumentGrid {
  Q_OBJECT
public:
  explicit DocumentsListItemBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
  static GridCardStyle cardStyle();
};
