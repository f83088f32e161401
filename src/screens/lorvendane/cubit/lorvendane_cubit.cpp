/*
 * Loads the store's free and discounted documents page by page into a PagedList and turns each
 * answer into a state. getData asks the list for a ticket, and fetch sends the request for that
 * ticket's page. fetch drops the answer if the cubit is gone or the ticket is stale; otherwise it
 * hands the answer to the list and emits success or error. A success carries the list's items
 * together with its generation and end flag.
 */
#include "screens/lorvendane/cubit/lorvendane_cubit.h"

#include "core/api_client.h"

#include <QDebug>
#include <QPointer>

namespace {
const QString kFilter = QStringLiteral("free_or_discount:1");
}

LorvendaneCubit::LorvendaneCubit(QObject *parent) : Cubit<LorvendaneState>(LorvendaneInitial{}, parent) { getData(); }

QCoro::Task<void> LorvendaneCubit::getData(int page) {
  std::optional<PagedList::Ticket> ticket;
  // A page of 0 or below counts as page 1. A page that is neither 1 nor the list's page plus one
  // gets no ticket and does nothing.
  if (page <= 1) {
    ticket = list_.startFirstPage(kFilter);
    emit(LorvendaneLoadingState{});
  } else if (page == list_.page() + 1) {
    ticket = list_.startNextPage(kFilter);
  }
  if (!ticket) co_return;
  QCoro::Task<void> task = fetch(*ticket);
  co_await task;
}

QCoro::Task<void> LorvendaneCubit::loadMoreData() {
  QCoro::Task<void> task = getData(list_.page() + 1);
  co_await task;
}

QCoro::Task<void> LorvendaneCubit::fetch(PagedList::Ticket ticket) {
  QPointer<LorvendaneCubit> self(this);
  // No token: the list is the same for everyone.
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(ApiRequest::get(
      QStringLiteral("/v2/documents"), {{QStringLiteral("search"), kFilter}, {QStringLiteral("page"), QString::number(ticket.page)}}));
  const ApiResponse reply = co_await task;
  // An answer whose ticket the list no longer counts as current leaves both the list and the state
  // untouched.
  if (!self || !list_.isCurrent(ticket)) co_return;

  std::optional<PagedReply> parsed;
  const QString prefix = QStringLiteral("Lorvendane: ");
  if (!reply.ok()) {
    qWarning().noquote() << prefix + reply.error;
  } else if (reply.status == 200 || reply.status == 201) {
    parsed = PagedReply::read(reply.json.value_or(QJsonValue()));
    if (!parsed) qWarning().noquote() << prefix + QStringLiteral("\"data\" is not a list");
  }
  if (!parsed) {
    list_.fail(ticket);
    emit(LorvendaneErrorState{});
    co_return;
  }
  list_.accept(ticket, *parsed);
  emit(LorvendaneSuccessState{list_.items(), PagedListShape{list_.generation(), list_.atEnd()}});
}
