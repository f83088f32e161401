#pragma once
// The local copy of the server cart (the preference "cart") and a stream of
// cart lists for the views that show it. Each instance fetches the server
// cart once, at construction; it is never shared, so every new instance
// brings the copy up to date. An instance made before a sign-out writes
// nothing after it.
#include "data/models/cart_item.h"
#include "services/auth_session.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

class CartService final : public QObject {
  Q_OBJECT
public:
  // Starts the one server fetch without waiting for it.
  explicit CartService(QObject *parent = nullptr);

  // The copy read from the preference; nullopt when it is not a list of
  // cart entries (`items` then keeps what it held). Absent reads as empty.
  QCoro::Task<std::optional<QList<CartItem>>> getCart();
  // The server cart, or nullopt when the fetch fails or the reply is unreadable.
  QCoro::Task<std::optional<QList<CartItem>>> getAllCart();
  // Stores the list as the copy and adds it to the stream.
  QCoro::Task<void> setCart(QList<CartItem> items);
  // Fetches the server cart once per instance and makes it the copy.
  QCoro::Task<void> syncCartWithServerOnce();
  // Returns once this instance's fetch has been tried.
  QCoro::Task<void> whenSynced();

  [[nodiscard]] const QList<CartItem> &items() const { return items_; }
  [[nodiscard]] bool synced() const { return synced_; }
  // True when the last fetch of this instance brought a list.
  [[nodiscard]] bool fetched() const { return fetched_; }

  static constexpr const char *prefKey = "cart";
  // The copy as it is now, read synchronously; nullopt when unreadable.
  static std::optional<QList<CartItem>> storedCart();
  // Ids compare after one leading "00" is dropped, as the document page
  // names its document.
  static QString normalizeId(const QString &id);
  static bool containsId(const QList<CartItem> &items, const QString &id);

Q_SIGNALS:
  // Every list this instance writes or fetches, in order.
  void cartStream(const QList<CartItem> &items);
  void syncFinished();

private:
  QList<CartItem> items_;
  bool synced_ = false;
  bool syncing_ = false;
  bool fetched_ = false;
  quint64 session_ = AuthSession::current();
};
