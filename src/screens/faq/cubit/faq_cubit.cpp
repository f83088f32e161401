/*
 * Loads the questions and answers for the application-wide holder. getData reads the stored token
 * and language, sends them with the request, and emits loading, then success carrying the language
 * it sent, or error. isStale compares that language with the one the page has stored.
 */
#include "screens/faq/cubit/faq_cubit.h"

#include "services/envelope_fetch.h"
#include "services/pref_service.h"

#include <QPointer>

FAQCubit::FAQCubit(QObject *parent) : Cubit<FAQState>(FAQInitial{}, parent) { getData(); }

bool FAQCubit::isStale(const std::optional<QString> &storedLang) const {
  // A load under way is never stale, so the page does not start a second one.
  if (loading_) return false;
  if (std::holds_alternative<FAQErrorState>(state())) return true;
  if (const auto *success = std::get_if<FAQSuccessState>(&state())) return success->lang != storedLang;
  return false;
}

QCoro::Task<void> FAQCubit::getData() {
  if (loading_) co_return;
  loading_ = true;
  QPointer<FAQCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // The holder may be destroyed while the coroutine waits; each resume checks the guard before
  // touching members.
  if (!self) co_return;
  const std::optional<QString> lang = co_await prefs.getPref(QStringLiteral("lang"));
  if (!self) co_return;
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/faqs"));
  request.withToken(token.value_or(QString()));
  if (lang) request.withLanguage(*lang);
  emit(FAQLoadingState{});
  QCoro::Task<std::optional<QJsonValue>> task =
      envelope::fetchData(std::move(request), envelope::DataKind::List, QStringLiteral("faq"));
  const std::optional<QJsonValue> data = co_await task;
  if (!self) co_return;
  loading_ = false;
  if (data)
    emit(FAQSuccessState{data->toArray(), lang});
  else
    emit(FAQErrorState{});
}
