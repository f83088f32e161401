/*
 * The author directory screen: a SearchListScreen that ties the shared holder to its list and
 * builds or refreshes an author grid for each change of data.
 */
#include "screens/authors_list/authors_list_screen.h"

#include "core/app_scope.h"
#include "screens/authors_list/cubit/authors_list_cubit.h"
#include "screens/authors_list/authors_list_item_builder_widget.h"

AuthorsListScreen::AuthorsListScreen(const QString &params, AuthorsListCubit *cubit, QWidget *parent)
    : SearchListScreen(params, parent) {
  setObjectName(QStringLiteral("authorsListScreen"));
  // Without an injected holder, the application's is taken. If neither exists, the screen attaches
  // no list.
  if (!cubit) cubit = AppScope::instance().get<AuthorsListCubit>();
  if (cubit) attachSearchList<AuthorsListTag>(this, cubit, [this](Holder h) { start(std::move(h)); });
}

PagedGrid *AuthorsListScreen::makeGrid(const QJsonArray &data, quint64 generation) {
  return new AuthorsListItemBuilderWidget(data, generation);
}

void AuthorsListScreen::updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) {
  // A grid of any other type is left unchanged.
  if (auto *g = qobject_cast<AuthorsListItemBuilderWidget *>(grid)) g->setData(data, generation);
}
