/*
 * Gives the shared paged search holder its three publisher settings; all paging lives in the base.
 */
#include "screens/publisher_list/cubit/publishers_list_cubit.h"

PublishersListCubit::PublishersListCubit(QObject *parent)
    : PagedSearchCubit<PublishersListTag>(SearchListMember{"/v1/publishers", "publishers : ", "web_id"}, parent) {}
