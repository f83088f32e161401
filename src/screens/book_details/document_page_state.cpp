/*
 * Fetches and holds the lists the document page's cards share, and tells the cards to work out
 * their marks again whenever a list changes, through redraw() and its marksChanged signal.
 * Favourites arrive from the service once and then from the global notifier; the cart comes from
 * one CartService, first as a single answer and then as a stream. Both fetches keep a QPointer to
 * this object across their await, so nothing is touched if the page is gone when the answer comes.
 */
#include "screens/book_details/document_page_state.h"

#include "core/json.h"
#include "services/cart_service.h"
#include "services/favorite_service.h"
#include "utils/utils.h"

DocumentDetailScreenState::DocumentDetailScreenState(QObject *parent) : QObject(parent) {
  isRTL = Utils::isAppDirectionRTL();
  // A toggle anywhere (a related card's bookmark) reaches this page's mark too.
  connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this, [this](const QJsonArray &list) {
    favourites = list;
    redraw();
  });
}

// Only one pair is taken off: "00123" gives "123", "000012" gives "0012", and "0123" is returned
// as it is.
QString DocumentDetailScreenState::removeLeadingZeros(const QString &text) {
  return text.startsWith(QLatin1String("00")) ? text.mid(2) : text;
}

// Example: "ab12 -x-y" gives "ab12". Without a "-" the whole trimmed "web_id" is the key.
QString DocumentDetailScreenState::bookKey(const QJsonObject &doc) {
  return json::text(doc, QStringLiteral("web_id")).section(QLatin1Char('-'), 0, 0).trimmed();
}

QCoro::Task<void> DocumentDetailScreenState::getFavorites() {
  QPointer<DocumentDetailScreenState> self(this);
  FavoriteService service;
  QCoro::Task<std::optional<QJsonArray>> task = service.getAllFav();
  const std::optional<QJsonArray> list = co_await task;
  // An empty optional (a failed fetch) keeps the list held before.
  if (!self || !list) co_return;
  favourites = *list;
  redraw();
}

QCoro::Task<void> DocumentDetailScreenState::getCart() {
  QPointer<DocumentDetailScreenState> self(this);
  // Only one service feeds cartItems at a time: deleting the old one also drops its cartStream
  // connection. The QPointer is null if that service is already gone.
  delete cartService_;
  auto *service = new CartService(this);
  cartService_ = service;
  // After the first answer, the stream keeps cartItems in step with the server cart.
  connect(service, &CartService::cartStream, this, [this](const QList<CartItem> &items) {
    cartItems = items;
    redraw();
  });
  QCoro::Task<std::optional<QList<CartItem>>> task = service->getCart();
  const std::optional<QList<CartItem>> items = co_await task;
  if (!self || !items) co_return;
  cartItems = *items;
  redraw();
}
