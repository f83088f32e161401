/*
 * Loads the home page's sections and publishers together and emits loading, then success or
 * failure. Each getData call bumps a generation counter, and after both replies arrive only the
 * call whose number still matches emits, so overlapping loads resolve to the latest one started.
 * The token and the "lang" preference are read first; the language goes out as a header when set
 * and is kept in the success state.
 */
#include "screens/dashboard/cubit/dashboard_cubit.h"

#include "core/api_client.h"
#include "services/pref_service.h"

#include <QPointer>

DashboardCubit::DashboardCubit(QObject *parent) : Cubit<DashboardState>(DashboardInitial{}, parent) { getData(); }

QCoro::Task<void> DashboardCubit::getData() {
  QPointer<DashboardCubit> self(this);
  // Example: load A takes generation 1, then load B takes 2; when A's replies come back
  // generation_ is 2, so A returns without emitting.
  const quint64 generation = ++generation_;

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  const std::optional<QString> lang = co_await prefs.getPref(QStringLiteral("lang"));
  if (!self) co_return;

  // Captures token and lang by reference; it is used only in this frame, while both are still
  // alive.
  auto withHeaders = [&](ApiRequest request) {
    request.withToken(token.value_or(QString()));
    if (lang) request.withLanguage(*lang);
    return request;
  };
  // Every load emits loading, even one that a later load will supersede.
  emit(DashboardLoadingState{});

  // Both requests are under way before either is awaited.
  const ApiClient client;
  QCoro::Task<ApiResponse> sectionsTask = client.send(withHeaders(ApiRequest::get(QStringLiteral("/v1/shop"))));
  QCoro::Task<ApiResponse> publishersTask =
      client.send(withHeaders(ApiRequest::get(QStringLiteral("/v1/publishers"), {{QStringLiteral("limit"), QStringLiteral("150")}})));
  const ApiResponse sections = co_await sectionsTask;
  const ApiResponse publishers = co_await publishersTask;
  if (!self) co_return;
  // A later load has started: its outcome is the one that counts.
  if (generation != generation_) co_return;

  const QJsonValue sectionsData = sections.data();
  const QJsonValue publishersData = publishers.data();
  // Success needs both replies ok, both statuses exactly 200 and both bodies lists; a 201, or one
  // object body, gives the error state.
  if (sections.ok() && publishers.ok() && sections.status == 200 && publishers.status == 200 &&
      sectionsData.isArray() && publishersData.isArray()) {
    emit(DashboardSuccessState{sectionsData.toArray(), publishersData.toArray(), lang.value_or(QString())});
  } else {
    emit(DashboardErrorState{});
  }
}
