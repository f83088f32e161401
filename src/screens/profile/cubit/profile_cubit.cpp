/*
 * Loads the profile: six authenticated GET requests sent together, or the stored user when the
 * machine is offline. Each load takes a new generation number and notes the current sign-in
 * session. After every await it returns silently if the holder is gone, a newer load has started
 * or the session has changed. Replies are then judged in order: the first one not ok decides
 * between the offline view and a failure, any status other than 200 fails, and a non-object
 * account check fails. On success the account record is stored as compact JSON under "user" and
 * announced before the success state is emitted.
 */
#include "screens/profile/cubit/profile_cubit.h"

#include "core/api_client.h"
#include "core/connectivity.h"
#include "core/json.h"
#include "services/account_watch.h"
#include "services/auth_session.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <array>

namespace {
const QString kUser = QStringLiteral("user");

// Only an array counts: an object, a null or an absent "data" gives nullopt, which the success
// state keeps as nullopt.
std::optional<QJsonArray> listOf(const ApiResponse &response) {
  const QJsonValue data = response.data();
  if (data.isArray()) return data.toArray();
  return std::nullopt;
}

// The connection failed to open or broke off: no reply came at all.
bool isSocketFailure(const ApiResponse &response) { return !response.hasReply() && !response.refused; }
}  // namespace

// Loading is emitted before the first await, so a newly built holder leaves Initial at once.
ProfileCubit::ProfileCubit(QObject *parent) : Cubit<ProfileState>(ProfileInitial{}, parent) { getData(); }

const QStringList &ProfileCubit::paths() {
  static const QStringList list{QStringLiteral("/v1/auth/check"), QStringLiteral("/v1/cities"),
                                QStringLiteral("/v1/degrees"),    QStringLiteral("/v1/jobs"),
                                QStringLiteral("/v1/user/sessions"), QStringLiteral("/v1/user/transactions")};
  return list;
}

void ProfileCubit::emitStored() {
  const std::optional<QString> stored = SharedPreferencesManager::instance().getString(kUser);
  // No stored user means there is nothing to show offline, so the state becomes a failure rather
  // than an empty profile.
  if (!stored) {
    emit(ProfileErrorState{});
    return;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
  // Text that fails to parse, or parses to an array, is rejected the same way and logged.
  if (!doc.isObject()) {
    qWarning() << "Profile: the stored user is not a JSON object";
    emit(ProfileErrorState{});
    return;
  }
  emit(ProfileOfflineState{doc.object()});
}

QCoro::Task<void> ProfileCubit::getData() {
  QPointer<ProfileCubit> self(this);
  // Raising the counter first makes any older load still in flight drop its outcome when it next
  // checks.
  const quint64 generation = ++generation_;
  const quint64 session = AuthSession::current();
  emit(ProfileLoadingState{});

  if (!Connectivity::instance().isOnline()) {
    emitStored();
    co_return;
  }

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // Reading the token can outlast the screen, a newer load or a sign-out, so this is checked
  // before any request goes out.
  if (!self || generation != generation_ || !AuthSession::isCurrent(session)) co_return;

  // All six are under way before any is awaited.
  const ApiClient client;
  // A missing token is sent as an empty string on every request.
  std::array<QCoro::Task<ApiResponse>, 6> tasks{
      client.send(ApiRequest::get(paths()[0]).withToken(token.value_or(QString()))),
      client.send(ApiRequest::get(paths()[1]).withToken(token.value_or(QString()))),
      client.send(ApiRequest::get(paths()[2]).withToken(token.value_or(QString()))),
      client.send(ApiRequest::get(paths()[3]).withToken(token.value_or(QString()))),
      client.send(ApiRequest::get(paths()[4]).withToken(token.value_or(QString()))),
      client.send(ApiRequest::get(paths()[5]).withToken(token.value_or(QString())))};
  std::array<ApiResponse, 6> replies;
  // Replies are awaited in path order, but all six requests already run, so the total wait is
  // about that of the slowest.
  for (std::size_t i = 0; i < tasks.size(); ++i) replies[i] = co_await tasks[i];
  // Closed, overtaken by a newer load, or the account signed out meanwhile:
  // this load's outcome no longer counts.
  if (!self || generation != generation_ || !AuthSession::isCurrent(session)) co_return;

  for (const ApiResponse &r : replies) {
    if (r.ok()) continue;
    // A reply that never came and was not refused falls back to the stored user, if there is one;
    // every other failure is logged and fails.
    if (isSocketFailure(r) && SharedPreferencesManager::instance().getString(kUser)) {
      emitStored();
    } else {
      qWarning() << "Profile: load failed:" << r.error;
      emit(ProfileErrorState{});
    }
    co_return;
  }
  for (const ApiResponse &r : replies) {
    // Even replies that passed ok() fail the load unless their status is exactly 200, so a 204,
    // for example, shows the error state.
    if (r.status != 200) {
      emit(ProfileErrorState{});
      co_return;
    }
  }
  const QJsonValue user = replies[0].data();
  if (!user.isObject()) {
    qWarning() << "Profile: the account check's \"data\" is not an object";
    emit(ProfileErrorState{});
    co_return;
  }
  // Writing the record back means a later offline load shows this refreshed user.
  SharedPreferencesManager::instance().saveString(kUser, QString::fromUtf8(json::compact(user)));
  AccountWatch::instance().userStored(user.toObject());
  emit(ProfileSuccessState{user.toObject(), listOf(replies[1]), listOf(replies[2]), listOf(replies[3]),
                           listOf(replies[4]), listOf(replies[5])});
}
