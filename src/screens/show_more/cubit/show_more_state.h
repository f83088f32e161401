#pragma once
// States of ShowMoreCubit: nothing yet, page 1 loading, the entity with the
// documents so far, or a failure; each but the first names its kind and id.
#include "screens/catalogue/paged_states.h"

struct ShowMoreTag {};
using ShowMoreInitial = EntityInitial<ShowMoreTag>;
using ShowMoreLoadingState = EntityLoading<ShowMoreTag>;
using ShowMoreSuccessState = EntitySuccess<ShowMoreTag>;
using ShowMoreErrorState = EntityError<ShowMoreTag>;
using ShowMoreState = EntityState<ShowMoreTag>;
