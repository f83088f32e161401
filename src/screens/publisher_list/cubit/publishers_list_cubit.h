#pragma once
// The publisher directory's holder: publishers by a search expression. One instance serves every
// screen of its kind for the whole run.
#include "screens/catalogue/paged_search_cubit.h"
#include "screens/publisher_list/cubit/publishers_list_state.h"

class PublishersListCubit final : public PagedSearchCubit<PublishersListTag> {
  Q_OBJECT
public:
  explicit PublishersListCubit(QObject *parent = nullptr);
};
