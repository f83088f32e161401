/*
 * Makes the show-more holder an entity-documents cubit over contributors, with its flag on.
 */
#include "screens/show_more/cubit/show_more_cubit.h"

ShowMoreCubit::ShowMoreCubit(QObject *parent)
    : EntityDocumentsCubit<ShowMoreTag>(EntityMember{entitykind::contributor, true}, parent) {}
