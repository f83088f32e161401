#pragma once
// The producer directory's holder: producers by a search expression. One instance serves every
// screen of its kind for the whole run.
#include "screens/catalogue/paged_search_cubit.h"
#include "screens/producers_list/cubit/producers_list_state.h"

class ProducersListCubit final : public PagedSearchCubit<ProducersListTag> {
  Q_OBJECT
public:
  explicit ProducersListCubit(QObject *parent = nullptr);
};
