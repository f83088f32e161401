#pragma once
// The interface languages the service offers, fetched once per run.
#include "core/api_client.h"
#include "core/cubit.h"
#include "screens/main_view/cubit/language_state.h"

#include <QCoro/QCoroTask>

class LanguageCubit final : public Cubit<LanguageState> {
  Q_OBJECT
public:
  // Starts getLanguages at once.
  explicit LanguageCubit(QObject *parent = nullptr);
  QCoro::Task<void> getLanguages();

private:
  ApiClient client_{ApiClientOptions::languages()};
};
