#pragma once
// "/document/all/:params": the documents of a search expression ("title:"
// and the search text, or a home section's "link2"), page by page, in a
// grid of document cards.
#include "screens/catalogue/search_list_screen.h"

class DocumentsListCubit;

class DocumentsListScreen final : public SearchListScreen {
  Q_OBJECT
public:
  // The holder is the application's unless one is given (tests).
  explicit DocumentsListScreen(const QString &params, DocumentsListCubit *cubit = nullptr, QWidget *parent = nullptr);

protected:
  PagedGrid *makeGrid(const QJsonArray &data, quint64 generation) override;
  void updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) override;
};
