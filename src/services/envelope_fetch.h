#pragma once
// One GET of the catalogue's community pages: the reply's "data" when the
// service answers 200 or 201 with data of the expected kind. Another 2xx
// answer fails quietly; a failed request (no connection, a status outside
// 2xx, a refused address) or data of another kind fails with a console line
// that starts with the caller's prefix.
#include "core/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace envelope {
enum class DataKind { List, Object };

QCoro::Task<std::optional<QJsonValue>> fetchData(ApiRequest request, DataKind kind, QString logPrefix);
}  // namespace envelope
