#pragma once
// States of PublishersListCubit: nothing yet, page 1 loading, the list so far, or a
// failure; each but the first names its search expression.
#include "screens/catalogue/paged_states.h"

struct PublishersListTag {};
using PublishersListInitial = SearchListInitial<PublishersListTag>;
using PublishersListLoadingState = SearchListLoading<PublishersListTag>;
using PublishersListSuccessState = SearchListSuccess<PublishersListTag>;
using PublishersListErrorState = SearchListError<PublishersListTag>;
using PublishersListState = SearchListState<PublishersListTag>;
