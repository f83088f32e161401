/*
 * Loads the store's blog posts. The constructor starts getData, which reads the token, emits
 * loading, asks "/v1/blogs" for a list through envelope::fetchData and emits either success with
 * the array or an error state. The QPointer is checked after each await, so a holder destroyed
 * meanwhile emits nothing more.
 */
#include "screens/news/cubit/news_cubit.h"

#include "services/envelope_fetch.h"
#include "services/pref_service.h"

#include <QPointer>

NewsCubit::NewsCubit(QObject *parent) : Cubit<NewsState>(NewsInitial{}, parent) { getData(); }

QCoro::Task<void> NewsCubit::getData() {
  QPointer<NewsCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  emit(NewsLoadingState{});
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/blogs"));
  // A missing token is passed on as an empty string.
  request.withToken(token.value_or(QString()));
  QCoro::Task<std::optional<QJsonValue>> task =
      envelope::fetchData(std::move(request), envelope::DataKind::List, QStringLiteral("news"));
  const std::optional<QJsonValue> data = co_await task;
  if (!self) co_return;
  if (data)
    emit(NewsSuccessState{data->toArray()});
  else
    emit(NewsErrorState{});
}
