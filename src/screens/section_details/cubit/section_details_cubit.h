#pragma once
// One tag, language, category or group with its documents. The application's
// one instance serves every section page.
#include "screens/catalogue/entity_documents_cubit.h"
#include "screens/section_details/cubit/section_details_state.h"

class SectionDetailsCubit final : public EntityDocumentsCubit<SectionDetailsTag> {
  Q_OBJECT
public:
  explicit SectionDetailsCubit(QObject *parent = nullptr);
};
