/*
 * Fetches the active languages at construction and again on demand, emitting loading and then
 * either the parsed list or an error.
 */
#include "screens/main_view/cubit/language_cubit.h"

#include <QJsonArray>
#include <QPointer>

LanguageCubit::LanguageCubit(QObject *parent) : Cubit<LanguageState>(LanguageInitial{}, parent) {
  getLanguages();
}

QCoro::Task<void> LanguageCubit::getLanguages() {
  QPointer self(this);
  emit(LanguageLoadingState{});
  const ApiResponse reply = co_await client_.get(QStringLiteral("/v1/languages"),
                                                 ApiClient::rawQuery(QStringLiteral("search=status:1")));
  if (!self) co_return;
  // A failed reply, a status other than 200 or 201, data that is not an array, or any entry that
  // is not an object or does not parse makes the whole result an error. No partial list is
  // emitted.
  if (!reply.ok() || (reply.status != 200 && reply.status != 201)) {
    emit(LanguageErrorState{});
    co_return;
  }
  const QJsonValue data = reply.data();
  if (!data.isArray()) {
    emit(LanguageErrorState{});
    co_return;
  }
  QList<LanguageModel> list;
  for (const QJsonValue &v : data.toArray()) {
    if (!v.isObject()) {
      emit(LanguageErrorState{});
      co_return;
    }
    auto model = LanguageModel::fromJson(v.toObject());
    if (!model) {
      emit(LanguageErrorState{});
      co_return;
    }
    list.append(*model);
  }
  emit(LanguageLoadedState{list});
}
