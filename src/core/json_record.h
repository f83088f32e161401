#pragma once
// A record read from and written to JSON through one list of its fields
// (see core/json_fields.h, included where the list is written).
#include <QJsonObject>
#include <QString>
#include <optional>

namespace jsonfields {
class Reader;
}

// What every record offers: the strict reading of a map, the reading of one
// object by a reader, and the JSON form written back.
template <typename R>
struct JsonRecord {
  static std::optional<R> fromJson(const QJsonObject &map, QString *error = nullptr);
  static R read(jsonfields::Reader &r);
  [[nodiscard]] QJsonObject toJson() const;
};
