/*
 * Holds the competitions list: the constructor starts getData, which reads the stored token, emits
 * loading, fetches "/v1/matches" expecting a list, and emits success with the array or an error.
 */
#include "screens/competitions/cubit/competitions_cubit.h"

#include "services/envelope_fetch.h"
#include "services/pref_service.h"

#include <QPointer>

CompetitionsCubit::CompetitionsCubit(QObject *parent) : Cubit<CompetitionsState>(CompetitionsInitial{}, parent) {
  getData();
}

QCoro::Task<void> CompetitionsCubit::getData() {
  QPointer<CompetitionsCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // Stops if the cubit was destroyed while the token was read.
  if (!self) co_return;
  emit(CompetitionsLoadingState{});
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/matches"));
  request.withToken(token.value_or(QString()));
  QCoro::Task<std::optional<QJsonValue>> task =
      envelope::fetchData(std::move(request), envelope::DataKind::List, QStringLiteral("comp"));
  const std::optional<QJsonValue> data = co_await task;
  if (!self) co_return;
  if (data)
    emit(CompetitionsSuccessState{data->toArray()});
  else
    emit(CompetitionsErrorState{});
}
