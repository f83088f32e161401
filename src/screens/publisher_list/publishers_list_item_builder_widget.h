#pragma once
// The publisher directory's grid: contributor cards in cells of 0.85; 6, 4 or 2
// columns; a card opens "/publishers/" and the contributor's web id.
#include "screens/catalogue/document_grid.h"

class PublishersListItemBuilderWidget final : public ContributorGrid {
  Q_OBJECT
public:
  explicit PublishersListItemBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
};
