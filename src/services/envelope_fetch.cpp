/*
 * Sends one request and yields the reply's "data" only when the status is 200 or 201 and the data
 * is a list or an object, as asked.
 */
#include "services/envelope_fetch.h"

#include <QDebug>

namespace envelope {
QCoro::Task<std::optional<QJsonValue>> fetchData(ApiRequest request, DataKind kind, QString logPrefix) {
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(std::move(request));
  const ApiResponse reply = co_await task;
  if (!reply.ok()) {
    qWarning().noquote() << logPrefix << reply.error;
    co_return std::nullopt;
  }
  // A reply that passed ok() with another status ends here without a console line.
  if (reply.status != 200 && reply.status != 201) co_return std::nullopt;
  const QJsonValue data = reply.data();
  const bool fits = kind == DataKind::List ? data.isArray() : data.isObject();
  if (!fits) {
    qWarning().noquote() << logPrefix
                         << (kind == DataKind::List ? "the reply's \"data\" is not a list"
                                                    : "the reply's \"data\" is not an object");
    co_return std::nullopt;
  }
  co_return data;
}
}  // namespace envelope
