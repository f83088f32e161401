#pragma once
// States of SectionDetailsCubit: nothing yet, page 1 loading, the entity with the
// documents so far, or a failure; each but the first names its kind and id.
#include "screens/catalogue/paged_states.h"

struct SectionDetailsTag {};
using SectionDetailsInitial = EntityInitial<SectionDetailsTag>;
using SectionDetailsLoadingState = EntityLoading<SectionDetailsTag>;
using SectionDetailsSuccessState = EntitySuccess<SectionDetailsTag>;
using SectionDetailsErrorState = EntityError<SectionDetailsTag>;
using SectionDetailsState = EntityState<SectionDetailsTag>;
