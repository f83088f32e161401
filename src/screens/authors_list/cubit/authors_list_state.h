#pragma once
// States of AuthorsListCubit: nothing yet, page 1 loading, the list so far, or a
// failure; each but the first names its search expression.
#include "screens/catalogue/paged_states.h"

struct AuthorsListTag {};
using AuthorsListInitial = SearchListInitial<AuthorsListTag>;
using AuthorsListLoadingState = SearchListLoading<AuthorsListTag>;
using AuthorsListSuccessState = SearchListSuccess<AuthorsListTag>;
using AuthorsListErrorState = SearchListError<AuthorsListTag>;
using AuthorsListState = SearchListState<AuthorsListTag>;
