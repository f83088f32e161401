#pragma once
// What the cards of one document page share: the favourite and cart lists
// and the marks worked out from them, the chosen tabs of both tab panels and
// the reading direction. The page owns it; a card reads and writes it and
// redraws when the marks change.
#include "data/models/cart_item.h"
#include "widgets/dynamic_image_generator.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class CartService;

class DocumentDetailScreenState final : public QObject {
  Q_OBJECT
public:
  explicit DocumentDetailScreenState(QObject *parent = nullptr);

  bool isFavorite = false;
  bool isInCart = false;
  QJsonArray favourites;
  QList<CartItem> cartItems;
  int tabIndex = 0;        // the three-tab panel
  int tabIndexMobile = 0;  // the five-tab panel
  bool isRTL = true;
  // Draws the document's share card.
  DynamicImageGenerator imageGenerator;

  // Reload the shared lists; each redraws the marks when it arrives. The
  // cart list also follows the server cart that the new service fetches.
  QCoro::Task<void> getFavorites();
  QCoro::Task<void> getCart();
  // The marks are to be worked out anew.
  void redraw() { Q_EMIT marksChanged(); }

  // The record's "id" with one leading "00" removed.
  [[nodiscard]] static QString removeLeadingZeros(const QString &text);
  // The book key: the text of "web_id" before its first "-", trimmed.
  [[nodiscard]] static QString bookKey(const QJsonObject &doc);

Q_SIGNALS:
  void marksChanged();

private:
  QPointer<CartService> cartService_;
};
