#pragma once
// "/producers/all/:params": the producer directory of a search expression ("title:" and
// the search text), page by page.
#include "screens/catalogue/search_list_screen.h"

class ProducersListCubit;

class ProducersListScreen final : public SearchListScreen {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit ProducersListScreen(const QString &params, ProducersListCubit *cubit = nullptr, QWidget *parent = nullptr);

protected:
  PagedGrid *makeGrid(const QJsonArray &data, quint64 generation) override;
  void updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) override;
};
