#pragma once
// One entry of the local cart copy: the document id and its title, stored
// as a JSON list under the preference "cart" in the order the service gave.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct CartItem {
  QString id;
  QString title;

  // Both keys must be texts; any other keys are ignored.
  static std::optional<CartItem> fromJson(const QJsonValue &value);
  [[nodiscard]] QJsonObject toJson() const;

  // A whole list, or nullopt when it is not a list or one entry is unreadable.
  static std::optional<QList<CartItem>> listFromJson(const QJsonValue &value);
  static QJsonArray listToJson(const QList<CartItem> &items);

  bool operator==(const CartItem &other) const = default;
};
