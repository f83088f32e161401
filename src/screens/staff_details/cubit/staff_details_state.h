#pragma once
// States of StaffDetailsCubit: nothing yet, page 1 loading, the entity with the
// documents so far, or a failure; each but the first names its kind and id.
#include "screens/catalogue/paged_states.h"

struct StaffDetailsTag {};
using StaffDetailsInitial = EntityInitial<StaffDetailsTag>;
using StaffDetailsLoadingState = EntityLoading<StaffDetailsTag>;
using StaffDetailsSuccessState = EntitySuccess<StaffDetailsTag>;
using StaffDetailsErrorState = EntityError<StaffDetailsTag>;
using StaffDetailsState = EntityState<StaffDetailsTag>;
