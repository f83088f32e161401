/*
 * Converts cart entries between JSON and CartItem, one at a time or as a whole list; listFromJson
 * reads each element through fromJson and listToJson writes each one through toJson.
 */
#include "data/models/cart_item.h"

std::optional<CartItem> CartItem::fromJson(const QJsonValue &value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue id = o.value(QStringLiteral("id"));
  const QJsonValue title = o.value(QStringLiteral("title"));
  if (!id.isString() || !title.isString()) return std::nullopt;
  return CartItem{id.toString(), title.toString()};
}

QJsonObject CartItem::toJson() const { return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}}; }

// An empty array gives an empty list, not nullopt; the first element that is not an object with
// text "id" and "title" throws away everything read so far.
std::optional<QList<CartItem>> CartItem::listFromJson(const QJsonValue &value) {
  if (!value.isArray()) return std::nullopt;
  QList<CartItem> items;
  for (const QJsonValue &v : value.toArray()) {
    std::optional<CartItem> item = fromJson(v);
    if (!item) return std::nullopt;
    items.append(std::move(*item));
  }
  return items;
}

QJsonArray CartItem::listToJson(const QList<CartItem> &items) {
  QJsonArray out;
  for (const CartItem &item : items) out.append(item.toJson());
  return out;
}
