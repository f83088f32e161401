#pragma once
// The document list's holder: documents by a search expression. One instance serves every
// screen of its kind for the whole run.
#include "screens/catalogue/paged_search_cubit.h"
#include "screens/documents_list/cubit/documents_list_state.h"

class DocumentsListCubit final : public PagedSearchCubit<DocumentsListTag> {
  Q_OBJECT
public:
  explicit DocumentsListCubit(QObject *parent = nullptr);
};
