/*
 * Sets up the paged search for documents from "/v1/documents", keyed by "id".
 */
#include "screens/documents_list/cubit/documents_list_cubit.h"

DocumentsListCubit::DocumentsListCubit(QObject *parent)
    : PagedSearchCubit<DocumentsListTag>(SearchListMember{"/v1/documents", "SectionDetails: ", "id"}, parent) {}
