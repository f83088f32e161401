#include "screens/library/cubit/library_cubit.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/favorite_service.h"
#include "services/pref_service.h"
#include "services/auth_session.h"
#include "services/reading_positions.h"
#include "utils/shared_preferences_manager.h"

#include <QDebug>
#include <QPointer>
#include <utility>

namespace {
ApiRequest listRequest(const QString &path, const QString &token, bool allItems) {
  ApiRequest request = ApiRequest::get(path, allItems ? ApiQuery{{QStringLiteral("limit"), QStringLiteral("0")}} : ApiQuery{});
  request.withToken(token);
  return request;
}

QString why(const ApiResponse &r) {
  if (!r.ok()) return r.hasReply() ? QStringLiteral("status %1: %2").arg(r.status).arg(QString::fromUtf8(r.body.left(300)))
                                   : r.error;
  if (r.status != 200) return QStringLiteral("status %1").arg(r.status);
  return QStringLiteral("\"data\" is not a list");
}
}  // namespace

LibraryCubit::LibraryCubit(QObject *parent)
    : Cubit<LibraryState>(LibraryInitial{}, parent), favoriteCopy_(FavoriteService::storedFavorites()) {
  connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this, &LibraryCubit::followFavorites);
  loadInitialData();
}

void LibraryCubit::followFavorites(const QJsonArray &favorites) {
  // Only ids that left the copy count: a copy that never held a record says
  // nothing about it.
  const QJsonArray before = std::exchange(favoriteCopy_, favorites);
  const auto *shown = std::get_if<LibrarySuccessState>(&state());
  if (!shown) return;
  QJsonArray kept;
  for (const QJsonValue &record : shown->favorites) {
    const QString id = FavoriteService::normalizeId(json::object(record.toObject(), QStringLiteral("document")).value(QStringLiteral("id")));
    if (!FavoriteService::contains(before, id) || FavoriteService::contains(favorites, id)) kept.append(record);
  }
  if (kept.size() == shown->favorites.size()) return;
  LibrarySuccessState next = *shown;
  next.favorites = kept;
  emit(std::move(next));
}

QCoro::Task<void> LibraryCubit::loadInitialData() { return load(false); }

QCoro::Task<void> LibraryCubit::refresh() { return load(true); }

QCoro::Task<void> LibraryCubit::load(bool quiet) {
  QPointer self(this);
  const quint64 generation = ++generation_;
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  const auto stored = SharedPreferencesManager::instance().getString(QStringLiteral("user"));
  user = json::object(json::parse(stored.value_or(QString()).toUtf8()).value_or(QJsonValue()));
  if (!quiet) emit(LibraryLoadingState{});

  const ApiClient client;
  const QString bearer = token.value_or(QString());
  QCoro::Task<ApiResponse> libraryTask = client.send(listRequest(QStringLiteral("/v1/user/library"), bearer, true));
  QCoro::Task<ApiResponse> studyTask = client.send(listRequest(QStringLiteral("/v1/user/study"), bearer, false));
  QCoro::Task<ApiResponse> favoritesTask =
      client.send(listRequest(QStringLiteral("/v1/user/doc/favorite"), bearer, true));
  const ApiResponse library = co_await std::move(libraryTask);
  const ApiResponse study = co_await std::move(studyTask);
  const ApiResponse favorites = co_await std::move(favoritesTask);
  if (!self || generation != generation_) co_return;  // a later load decides

  if (!AuthSession::isCurrent(session)) {
    qWarning() << "library: signed out while the library loaded";
    emit(LibraryErrorState{});
    co_return;
  }
  for (const ApiResponse *r : {&library, &study, &favorites}) {
    if (r->ok() && r->status == 200 && r->data().isArray()) continue;
    qWarning().noquote() << "library:" << why(*r);
    // A quiet refresh keeps lists on screen when the service answered, but
    // ends a load it took over from; a service out of reach is told as at
    // an opening (the stored books, with a retry), never shown as lists.
    if (!quiet || !r->hasReply() || !std::holds_alternative<LibrarySuccessState>(state()))
      emit(LibraryErrorState{!r->hasReply()});
    co_return;
  }
  // The readers open a book this machine has no position for where the service has one.
  ReadingPositions::remember(study.data().toArray(), library.data().toArray(), session);
  emit(LibrarySuccessState{library.data().toArray(), study.data().toArray(), favorites.data().toArray(),
                           json::text(user, QStringLiteral("id"))});
}
