#pragma once
// States of ProducersListCubit: nothing yet, page 1 loading, the list so far, or a
// failure; each but the first names its search expression.
#include "screens/catalogue/paged_states.h"

struct ProducersListTag {};
using ProducersListInitial = SearchListInitial<ProducersListTag>;
using ProducersListLoadingState = SearchListLoading<ProducersListTag>;
using ProducersListSuccessState = SearchListSuccess<ProducersListTag>;
using ProducersListErrorState = SearchListError<ProducersListTag>;
using ProducersListState = SearchListState<ProducersListTag>;
