/*
 * Carries out the cart changes behind AddToCartCubit. addToCart and deleteFromCart both run
 * change(), which reads the token, emits loading, syncs a CartService to learn the server cart,
 * builds the full id list from it and posts that list to /v1/cart. The reply's list becomes the
 * local copy and the shell's cartHandler is called. Success is emitted only when that list shows
 * the change, while an outcome left unclear by the reply is settled by syncing the server cart
 * again.
 */
#include "screens/cart/cubit/add_to_cart_cubit.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "screens/main_view/main_view_screen.h"
#include "services/cart_service.h"
#include "services/message_service.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

AddToCartCubit::AddToCartCubit(QObject *parent) : Cubit<AddToCartState>(AddToCartInitial{}, parent) {}

QStringList AddToCartCubit::addList(const QString &id, const QList<CartItem> &cart) {
  // Duplicates are not checked. Adding a to [b, c] sends [a, b, c], and adding an id the cart
  // already holds sends it twice.
  QStringList ids{id};
  for (const CartItem &item : cart) ids.append(item.id);
  return ids;
}

QStringList AddToCartCubit::removeList(const QString &id, const QList<CartItem> &cart) {
  // The comparison uses normalized ids, so every differently written form of the same id is
  // dropped, while the kept entries keep their original spelling.
  const QString wanted = CartService::normalizeId(id);
  QStringList ids;
  for (const CartItem &item : cart)
    if (CartService::normalizeId(item.id) != wanted) ids.append(item.id);
  return ids;
}

QCoro::Task<void> AddToCartCubit::addToCart(QString id, QWidget *context) {
  QCoro::Task<void> task = change(std::move(id), true, context);
  co_await task;
}

QCoro::Task<void> AddToCartCubit::deleteFromCart(QString id, QWidget *context) {
  QCoro::Task<void> task = change(std::move(id), false, context);
  co_await task;
}

QCoro::Task<void> AddToCartCubit::change(QString id, bool add, QWidget *context) {
  QPointer<AddToCartCubit> self(this);
  QPointer<QWidget> ctx(context);
  // The error state is emitted only while the cubit exists, but the message is shown either way,
  // with whatever ctx then holds.
  auto fail = [&] {
    if (self) emit(AddToCartErrorState{});
    MessageService::errorMsg(ctx, loc::t("an_error_occurred"));
  };

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  // Busy from here: the server cart is fetched before the change is sent.
  emit(AddToCartLoadingState{});

  CartService server;
  QCoro::Task<void> synced = server.whenSynced();
  co_await synced;
  if (!self) co_return;
  // No list is sent unless the server cart was read, since a list built without it would overwrite
  // entries it does not know.
  if (!server.fetched()) {
    qWarning() << "addToCart: the server cart could not be read";
    fail();
    co_return;
  }
  const QStringList ids = add ? addList(id, server.items()) : removeList(id, server.items());

  const ApiClient client;
  ApiRequest request = ApiRequest::post(QStringLiteral("/v1/cart"), QJsonObject{{QStringLiteral("cart"), QJsonArray::fromStringList(ids)}});
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  if (!self) co_return;
  if (!reply.isSuccess() || reply.unreadableSuccess()) {
    qWarning().noquote() << "addToCart:"
                         << (!reply.error.isEmpty()      ? reply.error
                             : reply.unreadableSuccess() ? QStringLiteral("the reply cannot be read")
                                                         : QStringLiteral("status %1").arg(reply.status));
    // A known refusal ends at once. Only an unknown outcome leads to reading the cart again.
    if (!reply.outcomeUnknown()) {
      fail();
      co_return;
    }
    // The change may have been made without the answer saying so (no
    // answer, one that cannot be read, or the service failing after it
    // acted): the server cart tells (and becomes the local copy).
    CartService again;
    QCoro::Task<void> reread = again.whenSynced();
    co_await reread;
    if (!self) co_return;
    if (MainViewScreen *shell = MainViewScreen::globalKey) shell->cartHandler();
    if (!again.fetched()) {
      emit(AddToCartErrorState{});
      MessageService::infoMsg(ctx, loc::t("cart_outcome_unknown"), MessageService::outcomeMs);
    } else if (CartService::containsId(again.items(), id) == add) {
      emit(AddToCartSuccessState{});
      MessageService::successMsg(ctx, add ? loc::t("book_added_to_cart") : loc::t("book_removed_from_cart"));
    } else {
      fail();
    }
    co_return;
  }

  const QJsonValue data = reply.data();
  // An undefined value, null or an empty array all count as an empty cart rather than a shape
  // error.
  const bool noItems = data.isUndefined() || data.isNull() || (data.isArray() && data.toArray().isEmpty());
  const std::optional<QList<CartItem>> items = noItems ? QList<CartItem>() : CartItem::listFromJson(data);
  if (!items) {
    // The service has applied the change; the next fetch brings the copy up to date.
    qWarning() << "addToCart: the reply is not a list of cart entries";
    fail();
    co_return;
  }
  // An add that lists nothing leaves the copy alone; a remove always rewrites it.
  if (!add || !items->isEmpty()) {
    QCoro::Task<void> write = server.setCart(*items);
    co_await write;
    if (!self) co_return;
  }
  if (MainViewScreen *shell = MainViewScreen::globalKey) shell->cartHandler();

  // The same test as for the re-read cart: presence of the id must match the direction asked for.
  if (CartService::containsId(*items, id) != add) {
    qWarning() << "addToCart: the reply does not show the change";
    fail();
    co_return;
  }
  emit(AddToCartSuccessState{});
  MessageService::successMsg(ctx, add ? loc::t("book_added_to_cart") : loc::t("book_removed_from_cart"));
}
