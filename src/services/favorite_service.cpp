/*
 * Keeps the reader's favourites on the service and a copy of their ids in preferences. store()
 * writes that copy and emits FavoriteNotifier's changed signal together. getAllFav replaces the
 * copy with the service's list. addToFavorite picks add or remove from the copy, sends one
 * request, and on success edits the copy as it stands after the reply. Neither writes the copy
 * when the sign-in changed while it awaited, so one account's list never lands under another.
 */
#include "services/favorite_service.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/auth_session.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace {
const QString kKey = QStringLiteral("favorites");
const QString kPath = QStringLiteral("/v1/user/doc/favorite");

// Writing and signalling in one place keeps listeners in step with the array just stored.
void store(const QJsonArray &favorites) {
  SharedPreferencesManager::instance().setString(kKey, QString::fromUtf8(json::compact(favorites)));
  Q_EMIT FavoriteNotifier::instance().changed(favorites);
}
}  // namespace

FavoriteNotifier &FavoriteNotifier::instance() {
  static FavoriteNotifier notifier;
  return notifier;
}

QString FavoriteService::normalizeId(const QJsonValue &id) { return json::documentId(id); }

// Both sides go through normalizeId, so "00123", "123" and 123 match; an id that normalises to
// empty matches nothing.
bool FavoriteService::contains(const QJsonArray &favorites, const QString &documentId) {
  const QString wanted = normalizeId(documentId);
  if (wanted.isEmpty()) return false;
  for (const QJsonValue &v : favorites)
    if (normalizeId(v) == wanted) return true;
  return false;
}

QJsonArray FavoriteService::storedFavorites() {
  const auto text = SharedPreferencesManager::instance().getString(kKey);
  // A missing or empty preference, text that is not JSON, and JSON that is not an array all yield
  // an empty list.
  if (!text || text->isEmpty()) return {};
  const auto parsed = json::parse(text->toUtf8());
  return parsed && parsed->isArray() ? parsed->toArray() : QJsonArray();
}

QCoro::Task<std::optional<QJsonArray>> FavoriteService::getAllFav() {
  // Read before the first await, so a sign-out during the token read or the request is caught
  // below.
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  ApiRequest request = ApiRequest::get(kPath);
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  const ApiResponse reply = co_await client.send(std::move(request));
  if (!reply.isSuccess()) {
    qWarning().noquote() << "fav" << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    co_return std::nullopt;
  }
  const QJsonValue data = reply.data();
  if (!data.isArray()) {
    qWarning() << "fav" << "the favourite list is not a list";
    co_return std::nullopt;
  }
  QJsonArray ids;
  // Only entries with a text or numeric document.id are kept, so the stored list can be shorter
  // than the reply's.
  for (const QJsonValue &entry : data.toArray()) {
    const QJsonValue id = json::object(json::object(entry), QStringLiteral("document")).value(QStringLiteral("id"));
    if (id.isString() || id.isDouble()) ids.append(id);
  }
  // A sign-out while the request ran: the list belongs to the account that left.
  if (!AuthSession::isCurrent(session)) co_return std::nullopt;
  store(ids);
  co_return ids;
}

QCoro::Task<std::optional<QJsonValue>> FavoriteService::addToFavorite(QString documentId, QWidget *context) {
  // Becomes null if the widget is destroyed during the awaits below.
  QPointer<QWidget> ctx(context);
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const QJsonArray before = storedFavorites();
  // An id already in the copy means this call removes it; otherwise it adds it.
  const bool remove = contains(before, documentId);

  const ApiFormFields form{{QStringLiteral("id"), documentId}};
  ApiRequest request =
      remove ? ApiRequest::del(kPath + QLatin1Char('/') + ApiClient::segment(documentId) + QStringLiteral("/document"))
             : ApiRequest::postForm(kPath, form);
  // The DELETE carries the id form too.
  if (remove) request.body = form;
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  const ApiResponse reply = co_await client.send(std::move(request));

  if (reply.outcomeUnknown()) {
    // The service may have made the change: its own list says whether it did.
    qWarning().noquote() << "fav: no clear answer" << reply.error;
    const std::optional<QJsonArray> list = co_await getAllFav();
    // Fails when the list could not be had, the sign-in changed, or the list still shows the old
    // state. Example: remove is true and the list still contains the id, so contains equals remove
    // and the error notice is shown.
    if (!list || !AuthSession::isCurrent(session) || contains(*list, documentId) == remove) {
      MessageService::errorMsg(ctx, QString::fromUtf8(errorText));
      co_return std::nullopt;
    }
    MessageService::successMsg(ctx, QString::fromUtf8(remove ? removedText : addedText));
    // getAllFav already stored the fresh list, so nothing more is written; an undefined value
    // marks success without reply data.
    co_return QJsonValue();
  }

  const QJsonValue data = reply.data();
  const QJsonValue addedId = json::object(json::object(data), QStringLiteral("document")).value(QStringLiteral("id"));
  // An addition also needs document.id in the reply, because that id is what goes into the copy.
  if (!reply.isSuccess() || (!remove && !addedId.isString() && !addedId.isDouble())) {
    qWarning().noquote() << "fav " << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    MessageService::errorMsg(ctx, QString::fromUtf8(errorText));
    co_return std::nullopt;
  }

  // Another account is signed in now: the reply is returned, but the copy is left alone.
  if (!AuthSession::isCurrent(session)) co_return data;
  // Start again from the copy as it is now: another toggle may have landed meanwhile.
  QJsonArray now = storedFavorites();
  if (remove) {
    const QString wanted = normalizeId(documentId);
    // Walking backwards keeps removeAt from shifting entries not yet checked, so every form of the
    // id is removed.
    for (qsizetype i = now.size() - 1; i >= 0; --i)
      if (normalizeId(now.at(i)) == wanted) now.removeAt(i);
    store(now);
    MessageService::successMsg(ctx, QString::fromUtf8(removedText));
  } else {
    // The reply's id is appended as given, unless some form of it is already stored.
    if (!contains(now, normalizeId(addedId))) now.append(addedId);
    store(now);
    MessageService::successMsg(ctx, QString::fromUtf8(addedText));
  }
  co_return data;
}
