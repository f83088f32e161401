#pragma once
// States of DocumentsListCubit: nothing yet, page 1 loading, the list so far, or a
// failure; each but the first names its search expression.
#include "screens/catalogue/paged_states.h"

struct DocumentsListTag {};
using DocumentsListInitial = SearchListInitial<DocumentsListTag>;
using DocumentsListLoadingState = SearchListLoading<DocumentsListTag>;
using DocumentsListSuccessState = SearchListSuccess<DocumentsListTag>;
using DocumentsListErrorState = SearchListError<DocumentsListTag>;
using DocumentsListState = SearchListState<DocumentsListTag>;
