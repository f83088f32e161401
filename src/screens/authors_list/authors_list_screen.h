#pragma once
// "/authors/all/:params": the author directory of a search expression ("title:" and
// the search text), page by page.
#include "screens/catalogue/search_list_screen.h"

class AuthorsListCubit;

class AuthorsListScreen final : public SearchListScreen {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit AuthorsListScreen(const QString &params, AuthorsListCubit *cubit = nullptr, QWidget *parent = nullptr);

protected:
  PagedGrid *makeGrid(const QJsonArray &data, quint64 generation) override;
  void updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) override;
};
