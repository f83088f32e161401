#pragma once
// The producer directory's grid: contributor cards in cells of 0.85; 6, 4 or 2
// columns; a card opens "/producers/" and the contributor's web id.
#include "screens/catalogue/document_grid.h"

class ProducersListItemBuilderWidget final : public ContributorGrid {
  Q_OBJECT
public:
  explicit ProducersListItemBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
};
