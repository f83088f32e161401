#pragma once
// Every document of one contributor, page by page, each fetch after a
// request for the free and discounted list. The application's one instance
// serves every show-more page.
#include "screens/catalogue/entity_documents_cubit.h"
#include "screens/show_more/cubit/show_more_state.h"

class ShowMoreCubit final : public EntityDocumentsCubit<ShowMoreTag> {
  Q_OBJECT
public:
  explicit ShowMoreCubit(QObject *parent = nullptr);
};
