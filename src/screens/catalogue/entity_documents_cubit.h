#pragma once
// The holder of one entity of the catalogue (a tag, language, category,
// group or contributor) and its documents: each fetch asks for the entity
// and one page of its documents together (the show-more list asks the free
// and discounted list first, and goes on only when that answers). Page 1
// replaces the documents, a later page adds those the list lacks; PagedList
// says which loads may go out and which replies count.
#include "core/api_client.h"
#include "core/cubit.h"
#include "core/paged_list.h"
#include "screens/catalogue/paged_states.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>
#include <QCoro/QCoroTask>

namespace entitykind {
// The collection a route's kind names on the service.
QString section(const QString &kind);      // "category" → "categories"
QString contributor(const QString &kind);  // "publisher" → "publishers", "author" → "authors"
// The kinds a contributor route may carry, singular and plural.
bool isContributor(const QString &kind);
}  // namespace entitykind

struct EntityMember {
  QString (*mapKind)(const QString &);
  bool furtherRequest = false;
};

template <class Tag>
class EntityDocumentsCubit : public Cubit<EntityState<Tag>> {
public:
  using State = EntityState<Tag>;
  using Loading = EntityLoading<Tag>;
  using Success = EntitySuccess<Tag>;
  using Error = EntityError<Tag>;

  EntityDocumentsCubit(EntityMember member, QObject *parent)
      : Cubit<State>(EntityInitial<Tag>{}, parent), member_(member) {}

  // `kind` as the route names it; mapped first.
  QCoro::Task<void> getData(QString kind, QString id, int page = 1) {
    kind = member_.mapKind(kind);
    const QString filter = filterOf(kind, id);
    std::optional<PagedList::Ticket> ticket;
    if (page <= 1) {
      ticket = list_.startFirstPage(filter);
      this->emit(Loading{kind, id});
    } else if (page == list_.page() + 1) {
      ticket = list_.startNextPage(filter);
    }
    if (!ticket) co_return;
    QCoro::Task<void> task = fetch(*ticket, kind, id);
    co_await task;
  }
  QCoro::Task<void> loadMoreData(QString kind, QString id) {
    QCoro::Task<void> task = getData(std::move(kind), std::move(id), list_.page() + 1);
    co_await task;
  }

  [[nodiscard]] int page() const { return list_.page(); }
  [[nodiscard]] bool isLoading() const { return list_.isLoading(); }
  [[nodiscard]] const QJsonArray &data() const { return list_.items(); }
  [[nodiscard]] const PagedList &list() const { return list_; }
  // Whether the list held (or being fetched) is that of this kind and id.
  [[nodiscard]] bool holds(const QString &kind, const QString &id) const {
    return list_.filter() == filterOf(member_.mapKind(kind), id);
  }

private:
  static QString filterOf(const QString &kind, const QString &id) { return kind + QLatin1Char('\n') + id; }

  QCoro::Task<void> fetch(PagedList::Ticket ticket, QString kind, QString id) {
    QPointer<QObject> self(this);
    const QString prefix = QStringLiteral("SectionDetails: ");
    const ApiClient client;
    PrefService prefs;
    const std::optional<QString> token = co_await prefs.getToken();
    if (!self) co_return;

    if (member_.furtherRequest) {
      // Its reply is not read; only that one came.
      QCoro::Task<ApiResponse> further = client.send(ApiRequest::get(
          QStringLiteral("/v2/documents"), {{QStringLiteral("search"), QStringLiteral("free_or_discount:1")},
                                            {QStringLiteral("page"), QString::number(ticket.page)}}));
      const ApiResponse done = co_await further;
      if (!self || !list_.isCurrent(ticket)) co_return;
      if (!done.ok()) {
        qWarning().noquote() << prefix + done.error;
        failed(ticket, kind, id);
        co_return;
      }
    }

    const QString path = QStringLiteral("/v1/web/") + ApiClient::segment(kind) + QLatin1Char('/') + ApiClient::segment(id);
    ApiRequest entityRequest = ApiRequest::get(path);
    entityRequest.withToken(token.value_or(QString()));
    ApiRequest documentsRequest =
        ApiRequest::get(path + QStringLiteral("/documents"), {{QStringLiteral("page"), QString::number(ticket.page)}});
    documentsRequest.withToken(token.value_or(QString()));
    // Both under way before either is awaited.
    QCoro::Task<ApiResponse> entityTask = client.send(std::move(entityRequest));
    QCoro::Task<ApiResponse> documentsTask = client.send(std::move(documentsRequest));
    const ApiResponse entity = co_await entityTask;
    const ApiResponse documents = co_await documentsTask;
    if (!self || !list_.isCurrent(ticket)) co_return;

    std::optional<PagedReply> parsed;
    if (!entity.ok() || !documents.ok()) {
      qWarning().noquote() << prefix + (entity.ok() ? documents.error : entity.error);
    } else if (entity.status == 200 && documents.status == 200) {
      // An entity reply that cannot be read is a failure, not an entity
      // without information.
      if (entity.json) parsed = PagedReply::read(documents.json.value_or(QJsonValue()));
      if (!entity.json) qWarning().noquote() << prefix + QStringLiteral("the entity reply is not JSON");
      else if (!parsed) qWarning().noquote() << prefix + QStringLiteral("\"data\" is not a list");
    }
    if (!parsed) {
      failed(ticket, kind, id);
      co_return;
    }
    list_.accept(ticket, *parsed);
    this->emit(Success{kind, id, entity.data(), list_.items(), PagedListShape{list_.generation(), list_.atEnd()}});
  }

  void failed(const PagedList::Ticket &ticket, const QString &kind, const QString &id) {
    list_.fail(ticket);
    this->emit(Error{kind, id});
  }

  EntityMember member_;
  PagedList list_;
};
