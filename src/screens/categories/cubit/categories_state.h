#pragma once
// States of CategoriesCubit: nothing yet, a category's page 1 loading, the
// category with the list of all categories and its documents so far, or a
// failure; each but the first names the category.
#include "screens/catalogue/paged_states.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <variant>

struct CategoriesInitial {};
struct CategoriesLoadingState {
  QString webId;
};
struct CategoriesSuccessState {
  QString webId;
  QJsonValue category;    // the category reply's "data"
  QJsonArray categories;  // every category, in reply order
  QJsonArray documents;   // the category's documents so far
  PagedListShape shape;
};
struct CategoriesErrorState {
  QString webId;
};

using CategoriesState = std::variant<CategoriesInitial, CategoriesLoadingState, CategoriesSuccessState, CategoriesErrorState>;
