/*
 * Loads a category, the list of every category and one page of that category's documents as three
 * requests, and turns the replies into CategoriesCubit states. getData decides whether anything
 * goes out by asking PagedList for a ticket. fetch sends all three requests, and waits until every
 * one has returned. It drops the result if the cubit is gone or list_ no longer holds the ticket
 * as current, so a reply for a category left behind or an older page never overwrites a newer one.
 * loadMoreData asks for the page after the one held.
 */
#include "screens/categories/cubit/categories_cubit.h"

#include "core/api_client.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>

// Starts page 1 of the opening category; the returned task is not kept, so nothing here waits on
// it.
CategoriesCubit::CategoriesCubit(QObject *parent) : Cubit<CategoriesState>(CategoriesInitial{}, parent) {
  getData(openingCategory);
}

// Page 1 or below resets to the given category: it records webId_, takes a first-page ticket and
// shows the loading state before any reply. A later page goes out only when it is exactly one past
// list_.page(). For example, with page 3 held, page 4 is sent, but page 6 or page 3 again is not.
// No ticket means nothing is sent.
QCoro::Task<void> CategoriesCubit::getData(QString webId, int page) {
  std::optional<PagedList::Ticket> ticket;
  if (page <= 1) {
    webId_ = webId;
    ticket = list_.startFirstPage(webId);
    emit(CategoriesLoadingState{webId});
  } else if (page == list_.page() + 1) {
    ticket = list_.startNextPage(webId);
  }
  if (!ticket) co_return;
  QCoro::Task<void> task = fetch(*ticket);
  co_await task;
}

QCoro::Task<void> CategoriesCubit::loadMoreData() {
  QCoro::Task<void> task = getData(webId_, list_.page() + 1);
  co_await task;
}

QCoro::Task<void> CategoriesCubit::fetch(PagedList::Ticket ticket) {
  // The guard tells whether the cubit was destroyed while the token or the replies were awaited;
  // after that `this` must not be touched.
  QPointer<CategoriesCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;

  // The filter goes in as one segment through ApiClient::segment, and the same path serves the
  // category and its documents.
  const QString path = QStringLiteral("/v1/web/categories/") + ApiClient::segment(ticket.filter);
  auto withToken = [&token](ApiRequest r) {
    r.withToken(token.value_or(QString()));
    return r;
  };
  // The three are under way before any is awaited.
  const ApiClient client;
  QCoro::Task<ApiResponse> categoryTask = client.send(withToken(ApiRequest::get(path)));
  QCoro::Task<ApiResponse> allTask = client.send(withToken(ApiRequest::get(QStringLiteral("/v1/categories"))));
  QCoro::Task<ApiResponse> documentsTask = client.send(withToken(
      ApiRequest::get(path + QStringLiteral("/documents"), {{QStringLiteral("page"), QString::number(ticket.page)}})));
  const ApiResponse category = co_await categoryTask;
  const ApiResponse all = co_await allTask;
  const ApiResponse documents = co_await documentsTask;
  if (!self || !list_.isCurrent(ticket)) co_return;

  std::optional<PagedReply> parsed;
  const QString prefix = QStringLiteral("Categories: ");
  // A transport failure logs the first failing reply's error. A status other than 200 on any reply
  // logs nothing. Both leave parsed empty and end in the error state.
  if (!category.ok() || !all.ok() || !documents.ok()) {
    qWarning().noquote() << prefix + (!category.ok() ? category.error : !all.ok() ? all.error : documents.error);
  } else if (category.status == 200 && all.status == 200 && documents.status == 200) {
    parsed = PagedReply::read(documents.json.value_or(QJsonValue()));
    // The documents reply must read as a paged reply and the all-categories data must be an array;
    // otherwise the parsed page is thrown away.
    if (!parsed || !all.data().isArray()) {
      parsed.reset();
      qWarning().noquote() << prefix + QStringLiteral("\"data\" is not a list");
    }
  }
  // The ticket is marked failed in list_ so its page can be asked for again by a later call, and
  // the error state names the ticket's category.
  if (!parsed) {
    list_.fail(ticket);
    emit(CategoriesErrorState{ticket.filter});
    co_return;
  }
  // The accepted page joins list_. The success state carries every document gathered so far, with
  // the list's generation and end flag.
  list_.accept(ticket, *parsed);
  emit(CategoriesSuccessState{ticket.filter, category.data(), all.data().toArray(), list_.items(),
                              PagedListShape{list_.generation(), list_.atEnd()}});
}
