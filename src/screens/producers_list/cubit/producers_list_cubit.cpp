/*
 * Builds the producer directory's holder on the shared paged search base, using the producers
 * path.
 */
#include "screens/producers_list/cubit/producers_list_cubit.h"

ProducersListCubit::ProducersListCubit(QObject *parent)
    : PagedSearchCubit<ProducersListTag>(SearchListMember{"/v1/producers", "Producers : ", "web_id"}, parent) {}
