/*
 * Implements the document holder's requests. getData and followAccount read the stored token
 * first, use a QPointer to guard against the holder being destroyed during each await, and change
 * state only through emit. getDocDataFuture and sendComment return the reply body instead and
 * leave the state alone. Failures are logged and end in the error state or an empty list.
 */
#include "screens/book_details/cubit/document_detail_cubit.h"

#include "core/api_client.h"
#include "services/message_service.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

namespace {
// For log lines: the transport error when there is one, otherwise "status" and the code.
QString why(const ApiResponse &reply) {
  return reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error;
}
}  // namespace

DocumentDetailCubit::DocumentDetailCubit(QObject *parent) : Cubit<DocumentDetailState>(DocumentDetailInitial{}, parent) {}

QString DocumentDetailCubit::documentPath(const QString &id) {
  // The id goes through ApiClient::segment as a single path segment.
  return QStringLiteral("/v1/web/documents/") + ApiClient::segment(id);
}

QCoro::Task<void> DocumentDetailCubit::getData(QString id) {
  QPointer<DocumentDetailCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // The holder may be destroyed while the token is read; nothing is emitted then.
  if (!self) co_return;
  emit(DocumentDetailLoadingState{});

  ApiRequest request = ApiRequest::get(documentPath(id));
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(std::move(request));
  const ApiResponse reply = co_await task;
  if (!self) co_return;
  // A transport failure ends in the error state.
  if (!reply.ok()) {
    qWarning().noquote() << "docdet" << reply.error;
    emit(DocumentDetailErrorState{});
    co_return;
  }
  const QJsonValue data = reply.data();
  // Only 200 or 201 with an object as data counts. A 200 without an object also logs that no
  // document came.
  if ((reply.status != 200 && reply.status != 201) || !data.isObject()) {
    if (reply.status == 200 || reply.status == 201) qWarning() << "docdet" << "the reply carries no document";
    emit(DocumentDetailErrorState{});
    co_return;
  }
  emit(DocumentDetailSuccessState{data.toObject()});
}

QCoro::Task<void> DocumentDetailCubit::followAccount(QString id) {
  // Only a page already showing a document is followed; in any other state nothing is fetched.
  if (!std::holds_alternative<DocumentDetailSuccessState>(state())) co_return;
  QPointer<DocumentDetailCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  ApiRequest request = ApiRequest::get(documentPath(id));
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(std::move(request));
  const ApiResponse reply = co_await task;
  // Failures are silent here, and the page keeps what it shows.
  if (!self || !reply.isSuccess() || !reply.data().isObject()) co_return;
  // The state is read again after the await, since it may have changed meanwhile.
  const auto *shown = std::get_if<DocumentDetailSuccessState>(&state());
  const QJsonObject fresh = reply.data().toObject();
  const QString bought = QStringLiteral("is_bought");
  // Re-emits only when "is_bought" differs. An equal flag leaves the page as it is, even if other
  // fields changed.
  if (shown && shown->data.value(bought).toBool() != fresh.value(bought).toBool()) emit(DocumentDetailSuccessState{fresh});
}

QCoro::Task<QJsonValue> DocumentDetailCubit::getDocDataFuture(QString id) {
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(ApiRequest::get(documentPath(id)));
  const ApiResponse reply = co_await task;
  if (!reply.ok()) {
    qWarning().noquote() << "document " << reply.error;
    // An empty array marks failure, so callers can tell it apart from the object a success
    // returns.
    co_return QJsonArray();
  }
  if ((reply.status != 200 && reply.status != 201) || !reply.json || !reply.json->isObject()) co_return QJsonArray();
  co_return *reply.json;
}

QCoro::Task<QJsonValue> DocumentDetailCubit::sendComment(QString comment, QString id, QString rate, QWidget *context) {
  // The notice goes only to a context widget that is still alive when the reply comes.
  QPointer<QWidget> ctx(context);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  ApiRequest request = ApiRequest::postForm(QStringLiteral("/v1/comments"), {{QStringLiteral("comment"), comment},
                                                                            {QStringLiteral("id"), id},
                                                                            {QStringLiteral("table"), QStringLiteral("document")},
                                                                            {QStringLiteral("rate"), rate}});
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(std::move(request));
  const ApiResponse reply = co_await task;
  if (!reply.ok()) {
    qWarning().noquote() << "comment " << why(reply);
    co_return QJsonArray();
  }
  // Any other status gives the empty array and no notice.
  if (reply.status != 200 && reply.status != 201) co_return QJsonArray();
  if (ctx) MessageService::successMsg(ctx, QString::fromUtf8(commentSentText));
  // A success without a parsed body yields an empty object.
  co_return reply.json.value_or(QJsonValue(QJsonObject()));
}
