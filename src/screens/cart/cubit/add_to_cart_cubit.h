#pragma once
// Adds a document to the server cart or removes one from it, then makes the
// reply the local copy and refreshes the shell's badge. One instance serves
// the whole application, so every view of a cart button shows the same
// operation.
//
// The list sent is built from the server cart fetched just before, never
// from the local copy alone (which another device or a late fetch may have
// left behind), and success is reported only when the reply shows the change,
// or, when the reply is lost, the server cart read again does.
#include "core/cubit.h"
#include "data/models/cart_item.h"
#include "screens/cart/cubit/add_to_cart_state.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class QWidget;

class AddToCartCubit final : public Cubit<AddToCartState> {
  Q_OBJECT
public:
  explicit AddToCartCubit(QObject *parent = nullptr);

  // `context`: the view whose window shows the notices.
  QCoro::Task<void> addToCart(QString id, QWidget *context);
  QCoro::Task<void> deleteFromCart(QString id, QWidget *context);

  // The ids sent: the new one first, then the cart's in its order.
  static QStringList addList(const QString &id, const QList<CartItem> &cart);
  // The cart's ids in its order without every entry of `id`.
  static QStringList removeList(const QString &id, const QList<CartItem> &cart);

private:
  QCoro::Task<void> change(QString id, bool add, QWidget *context);
};
