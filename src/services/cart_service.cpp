/*
 * Keeps the cart as compact JSON in the "cart" preference. storedCart parses it, getCart caches it
 * in items_, and getAllCart fetches GET /v1/cart with the saved token. The constructor starts
 * syncCartWithServerOnce, which stores a fetched list through setCart, emits it on cartStream,
 * then sets synced_ and emits syncFinished for whenSynced. Writes are skipped once the session
 * captured at construction is no longer current.
 */
#include "services/cart_service.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/pref_service.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>

namespace {
QString encode(const QList<CartItem> &items) { return QString::fromUtf8(json::compact(CartItem::listToJson(items))); }

// Writes the copy; the write lands in memory before this returns.
QCoro::Task<void> store(QList<CartItem> items) {
  QCoro::Task<void> task = SharedPreferencesManager::instance().saveString(QString::fromLatin1(CartService::prefKey), encode(items));
  co_await task;
}
}  // namespace

CartService::CartService(QObject *parent) : QObject(parent) { syncCartWithServerOnce(); }

std::optional<QList<CartItem>> CartService::storedCart() {
  const std::optional<QString> text = SharedPreferencesManager::instance().getString(QString::fromLatin1(prefKey));
  // An absent preference is an empty cart, while text that does not parse gives nullopt, so
  // callers can tell nothing stored from something broken.
  if (!text) return QList<CartItem>();
  const std::optional<QJsonValue> parsed = json::parse(text->toUtf8());
  if (!parsed) return std::nullopt;
  return CartItem::listFromJson(*parsed);
}

QString CartService::normalizeId(const QString &id) {
  QString text = id.trimmed();
  // Only one leading "00" goes: "0012" becomes "12", "00012" becomes "012".
  if (text.startsWith(QLatin1String("00"))) text.remove(0, 2);
  return text;
}

bool CartService::containsId(const QList<CartItem> &items, const QString &id) {
  const QString wanted = normalizeId(id);
  // An id that is blank after trimming matches nothing, not even an item whose id is blank.
  if (wanted.isEmpty()) return false;
  for (const CartItem &item : items)
    if (normalizeId(item.id) == wanted) return true;
  return false;
}

QCoro::Task<std::optional<QList<CartItem>>> CartService::getCart() {
  const std::optional<QList<CartItem>> items = storedCart();
  if (!items) {
    qWarning() << "getCart: the stored cart is not a list of cart entries";
    co_return std::nullopt;
  }
  items_ = *items;
  co_return items;
}

QCoro::Task<std::optional<QList<CartItem>>> CartService::getAllCart() {
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/cart"));
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  const ApiResponse reply = co_await client.send(std::move(request));
  if (!reply.ok()) {
    qWarning().noquote() << "Error in getAllCart: " << reply.error;
    co_return std::nullopt;
  }
  // A reply that arrived but has a status other than 200 or 201 gives nullopt with no warning.
  if (reply.status != 200 && reply.status != 201) co_return std::nullopt;
  std::optional<QList<CartItem>> items = CartItem::listFromJson(reply.data());
  if (!items) qWarning().noquote() << "Error in getAllCart: " << "the cart reply is not a list of cart entries";
  co_return items;
}

QCoro::Task<void> CartService::setCart(QList<CartItem> items) {
  // A list that came back after a sign-out belongs to no one here.
  if (!AuthSession::isCurrent(session_)) co_return;
  // Tells, after the awaited write, whether this instance was destroyed meanwhile, so no signal is
  // emitted from it.
  QPointer<CartService> self(this);
  QCoro::Task<void> task = store(items);
  co_await task;
  if (self) Q_EMIT cartStream(items);
}

QCoro::Task<void> CartService::syncCartWithServerOnce() {
  if (synced_ || syncing_) co_return;
  syncing_ = true;
  QPointer<CartService> self(this);
  // Copied before the await, because the member cannot be read if the instance is destroyed during
  // the fetch.
  const quint64 session = session_;
  QCoro::Task<std::optional<QList<CartItem>>> fetch = getAllCart();
  const std::optional<QList<CartItem>> list = co_await fetch;
  if (list && AuthSession::isCurrent(session)) {
    if (self) {
      items_ = *list;
      fetched_ = true;
      QCoro::Task<void> write = setCart(*list);
      co_await write;
      if (self) Q_EMIT cartStream(items_);
    } else {
      // The creator has gone; the fetched cart is still the copy to keep.
      QCoro::Task<void> write = store(*list);
      co_await write;
    }
  }
  // A destroyed instance's flags and signals no longer exist, so nothing more is touched.
  if (!self) co_return;
  syncing_ = false;
  synced_ = true;
  Q_EMIT syncFinished();
}

QCoro::Task<void> CartService::whenSynced() {
  if (synced_) co_return;
  co_await qCoro(this, &CartService::syncFinished);
}
