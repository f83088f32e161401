#pragma once
// The branded list's grid: the grid document card in cells of 0.53, not
// clipped; the title in a block 40 high, a bookmark that toggles the
// favourite, the "discount" struck in place of the printed price, a cart
// mark 24 high. 7, 5 or 3 columns. It asks for the reader's favourites when
// it is made; its bookmarks follow them when they arrive.
#include "screens/catalogue/document_grid.h"

#include <QCoro/QCoroTask>

class LorvendaneBuilderWidget final : public DocumentGrid {
  Q_OBJECT
public:
  explicit LorvendaneBuilderWidget(const QJsonArray &data, quint64 generation = 0, QWidget *parent = nullptr);
  static GridCardStyle cardStyle();

  QCoro::Task<void> getFavorites();
};
