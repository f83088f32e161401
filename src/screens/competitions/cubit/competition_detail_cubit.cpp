/*
 * Loads one competition for its page: it reads the stored token, emits loading, and fetches the
 * id's match path expecting an object. It then emits success with that object, or an error.
 */
#include "screens/competitions/cubit/competition_detail_cubit.h"

#include "services/envelope_fetch.h"
#include "services/pref_service.h"

#include <QPointer>

CompetitionDetailCubit::CompetitionDetailCubit(QObject *parent)
    : Cubit<CompetitionDetailState>(CompetitionDetailInitial{}, parent) {}

QCoro::Task<void> CompetitionDetailCubit::getData(QString id) {
  QPointer<CompetitionDetailCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // self turns null if the cubit is destroyed during the await; then nothing more is emitted.
  if (!self) co_return;
  emit(CompetitionDetailLoadingState{});
  // One segment, whatever the id holds; "." and ".." are refused by the client.
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/web/match/") + ApiClient::segment(id));
  // Without a stored token, an empty one is sent.
  request.withToken(token.value_or(QString()));
  QCoro::Task<std::optional<QJsonValue>> task =
      envelope::fetchData(std::move(request), envelope::DataKind::Object, QStringLiteral("comp"));
  const std::optional<QJsonValue> data = co_await task;
  if (!self) co_return;
  if (data)
    emit(CompetitionDetailSuccessState{data->toObject()});
  else
    emit(CompetitionDetailErrorState{});
}
