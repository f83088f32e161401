#pragma once
// The holder of a search list (documents, authors, producers, publishers):
// GET <path>?search=<params>&page=N with the bearer token; page 1 replaces
// the list, a later page adds what it has that the list lacks. Which loads
// may go out, and which replies count, is PagedList's to say.
#include "core/api_client.h"
#include "core/cubit.h"
#include "core/paged_list.h"
#include "screens/catalogue/paged_states.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>
#include <QCoro/QCoroTask>

struct SearchListMember {
  const char *path;    // "/v1/documents"
  const char *prefix;  // of the console line of a failure
  const char *idKey;   // what tells two items apart
};

template <class Tag>
class PagedSearchCubit : public Cubit<SearchListState<Tag>> {
public:
  using State = SearchListState<Tag>;
  using Loading = SearchListLoading<Tag>;
  using Success = SearchListSuccess<Tag>;
  using Error = SearchListError<Tag>;

  PagedSearchCubit(SearchListMember member, QObject *parent)
      : Cubit<State>(SearchListInitial<Tag>{}, parent), member_(member), list_(QString::fromLatin1(member.idKey)) {}

  // Page 1 always goes out (the load under way no longer counts); a later
  // page only as the next one of the list on screen.
  QCoro::Task<void> getData(QString params, int page = 1) {
    std::optional<PagedList::Ticket> ticket;
    if (page <= 1) {
      ticket = list_.startFirstPage(params);
      this->emit(Loading{params});
    } else if (page == list_.page() + 1) {
      ticket = list_.startNextPage(params);
    }
    if (!ticket) co_return;
    QCoro::Task<void> task = fetch(*ticket);
    co_await task;
  }
  QCoro::Task<void> loadMoreData(QString params) {
    QCoro::Task<void> task = getData(std::move(params), list_.page() + 1);
    co_await task;
  }

  [[nodiscard]] int page() const { return list_.page(); }
  [[nodiscard]] bool isLoading() const { return list_.isLoading(); }
  [[nodiscard]] const QJsonArray &data() const { return list_.items(); }
  [[nodiscard]] const PagedList &list() const { return list_; }

private:
  QCoro::Task<void> fetch(PagedList::Ticket ticket) {
    QPointer<QObject> self(this);
    PrefService prefs;
    const std::optional<QString> token = co_await prefs.getToken();
    if (!self) co_return;
    ApiRequest request = ApiRequest::get(QString::fromLatin1(member_.path),
                                         {{QStringLiteral("search"), ticket.filter},
                                          {QStringLiteral("page"), QString::number(ticket.page)}});
    request.withToken(token.value_or(QString()));
    const ApiClient client;
    QCoro::Task<ApiResponse> task = client.send(std::move(request));
    const ApiResponse reply = co_await task;
    if (!self || !list_.isCurrent(ticket)) co_return;

    // A failed request or a list that is not one is printed; another 2xx
    // status is a failure without a word.
    std::optional<PagedReply> parsed;
    const QString prefix = QString::fromLatin1(member_.prefix);
    if (!reply.ok()) {
      qWarning().noquote() << prefix + reply.error;
    } else if (reply.status == 200) {
      parsed = PagedReply::read(reply.json.value_or(QJsonValue()));
      if (!parsed) qWarning().noquote() << prefix + QStringLiteral("\"data\" is not a list");
    }
    if (!parsed) {
      list_.fail(ticket);
      this->emit(Error{ticket.filter});
      co_return;
    }
    list_.accept(ticket, *parsed);
    this->emit(Success{ticket.filter, list_.items(), PagedListShape{list_.generation(), list_.atEnd()}});
  }

  SearchListMember member_;
  PagedList list_;
};
