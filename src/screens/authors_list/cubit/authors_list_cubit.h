#pragma once
// The author directory's holder: authors by a search expression. One instance serves every
// screen of its kind for the whole run.
#include "screens/catalogue/paged_search_cubit.h"
#include "screens/authors_list/cubit/authors_list_state.h"

class AuthorsListCubit final : public PagedSearchCubit<AuthorsListTag> {
  Q_OBJECT
public:
  explicit AuthorsListCubit(QObject *parent = nullptr);
};
