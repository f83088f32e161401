#pragma once
// "/publishers/all/:params": the publisher directory of a search expression ("title:" and
// the search text), page by page.
#include "screens/catalogue/search_list_screen.h"

class PublishersListCubit;

class PublishersListScreen final : public SearchListScreen {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit PublishersListScreen(const QString &params, PublishersListCubit *cubit = nullptr, QWidget *parent = nullptr);

protected:
  PagedGrid *makeGrid(const QJsonArray &data, quint64 generation) override;
  void updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) override;
};
