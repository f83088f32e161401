#pragma once
// One author, producer or publisher with its documents. Each contributor
// page makes one of its own.
#include "screens/catalogue/entity_documents_cubit.h"
#include "screens/staff_details/cubit/staff_details_state.h"

class StaffDetailsCubit final : public EntityDocumentsCubit<StaffDetailsTag> {
  Q_OBJECT
public:
  explicit StaffDetailsCubit(QObject *parent = nullptr);
};
