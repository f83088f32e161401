/*
 * The author holder: a PagedSearchCubit given "/v1/authors", "Authors : " and "web_id".
 */
#include "screens/authors_list/cubit/authors_list_cubit.h"

AuthorsListCubit::AuthorsListCubit(QObject *parent)
    : PagedSearchCubit<AuthorsListTag>(SearchListMember{"/v1/authors", "Authors : ", "web_id"}, parent) {}
