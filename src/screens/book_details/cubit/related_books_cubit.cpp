/*
 * Builds and sends the related-books query for a publisher. The holder's state never changes; the
 * reply body goes straight back to the caller.
 */
#include "screens/book_details/cubit/related_books_cubit.h"

#include "core/api_client.h"

#include <QDebug>
#include <QJsonArray>

RelatedBooksCubit::RelatedBooksCubit(QObject *parent) : Cubit<RelatedBooksState>(RelatedBooksInitial{}, parent) {}

ApiRequest RelatedBooksCubit::request(const QString &publisherId) {
  ApiRequest r = ApiRequest::get(QStringLiteral("/v1/documents"));
  // The query reads "search=language:" then languageId, then ";publisher.id:" and the encoded id,
  // then ordering by title descending with searchJoin=and. Only the id passes through segment.
  r.encodedQuery = QStringLiteral("search=language:") + QString::fromLatin1(languageId) + QStringLiteral(";publisher.id:") +
                   ApiClient::segment(publisherId) + QStringLiteral("&orderBy=title&sortedBy=desc&searchJoin=and");
  return r;
}

QCoro::Task<QJsonValue> RelatedBooksCubit::getRelatedDataFuture(QString publisherId) {
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(request(publisherId));
  const ApiResponse reply = co_await task;
  if (!reply.ok()) {
    qWarning().noquote() << "related" << reply.error;
    co_return QJsonArray();
  }
  // Only 200 or 201 with an object body is returned. Anything else yields the empty array, the
  // same as a transport failure.
  if ((reply.status != 200 && reply.status != 201) || !reply.json || !reply.json->isObject()) co_return QJsonArray();
  co_return *reply.json;
}
