/*
 * Makes each contributor page's holder an entity-documents cubit over contributors, with its flag
 * off.
 */
#include "screens/staff_details/cubit/staff_details_cubit.h"

StaffDetailsCubit::StaffDetailsCubit(QObject *parent)
    : EntityDocumentsCubit<StaffDetailsTag>(EntityMember{entitykind::contributor, false}, parent) {}
