/*
 * Makes the section holder an entity-documents cubit over the section kind, with its flag off.
 */
#include "screens/section_details/cubit/section_details_cubit.h"

SectionDetailsCubit::SectionDetailsCubit(QObject *parent)
    : EntityDocumentsCubit<SectionDetailsTag>(EntityMember{entitykind::section, false}, parent) {}
