/*
 * Reads a list reply body into items and pagination numbers, and applies each load's reply or
 * failure to a PagedList. Every start hands out a ticket with a new serial, and accept and fail
 * act only on the latest ticket, so an older answer changes nothing. Page 1 replaces the items and
 * keys; later pages append only items whose key is not held yet.
 */
#include "core/paged_list.h"

#include "core/json.h"

namespace {
// Nullopt for a missing or null value, and for anything json::integer reads as negative (its
// fallback is -1) or above one billion, so the cast to int cannot overflow.
std::optional<int> positive(const QJsonObject &o, const QString &key) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const qint64 n = json::integer(v, -1);
  if (n < 0 || n > 1000000000) return std::nullopt;
  return static_cast<int>(n);
}
}  // namespace

std::optional<PagedReply> PagedReply::read(const QJsonValue &body) {
  const QJsonValue data = json::object(body).value(QStringLiteral("data"));
  if (!data.isArray()) return std::nullopt;
  PagedReply r;
  for (const QJsonValue &v : data.toArray())
    if (v.isObject()) r.items.append(v);
  const QJsonObject pagination =
      json::object(json::object(json::object(body), QStringLiteral("meta")), QStringLiteral("pagination"));
  r.perPage = positive(pagination, QStringLiteral("per_page"));
  // A per_page of 0 counts as unknown, the same as a missing one.
  if (r.perPage && *r.perPage == 0) r.perPage.reset();
  r.totalPages = positive(pagination, QStringLiteral("total_pages"));
  return r;
}

PagedList::PagedList(QString idKey) : idKey_(std::move(idKey)) {}

PagedList::Ticket PagedList::startFirstPage(const QString &filter) {
  filter_ = filter;
  loading_ = true;
  failed_ = false;
  return Ticket{++serial_, filter, 1};
}

std::optional<PagedList::Ticket> PagedList::startNextPage(const QString &filter) {
  if (loading_ || failed_ || atEnd_ || !hasList_ || filter != filter_ || filter != listFilter_) return std::nullopt;
  loading_ = true;
  return Ticket{++serial_, filter, page_ + 1};
}

QString PagedList::keyOf(const QJsonObject &item) const { return json::text(item, idKey_).trimmed(); }

int PagedList::add(const QJsonArray &items) {
  int added = 0;
  for (const QJsonValue &v : items) {
    const QString key = keyOf(v.toObject());
    // An item without a key cannot be matched; it is kept.
    if (!key.isEmpty()) {
      // A key seen on an earlier page drops the item, and lastAdded_ does not count it.
      if (keys_.contains(key)) continue;
      keys_.insert(key);
    }
    items_.append(v);
    ++added;
  }
  return added;
}

PagedList::Outcome PagedList::accept(const Ticket &ticket, const PagedReply &reply) {
  // A stale ticket leaves even loading_ as it is, since the newer load is still under way.
  if (!isCurrent(ticket)) return Outcome::Stale;
  loading_ = false;
  failed_ = false;
  const bool first = ticket.page == 1;
  if (first) {
    items_ = QJsonArray();
    keys_.clear();
    listFilter_ = ticket.filter;
    hasList_ = true;
    ++generation_;
    perPage_ = 0;
  }
  lastAdded_ = add(reply.items);
  page_ = ticket.page;
  if (reply.perPage) perPage_ = *reply.perPage;
  else if (first) perPage_ = static_cast<int>(reply.items.size());  // learned: a later shorter page is the last
  totalPages_ = reply.totalPages;

  const int count = static_cast<int>(reply.items.size());
  // Without total_pages, page 1 never ends the list by being short. Example: page 1 brings 20
  // items and no per_page, so perPage_ becomes 20; a later page of 7 items then ends the list.
  if (reply.totalPages)
    atEnd_ = ticket.page >= *reply.totalPages;
  else
    atEnd_ = !first && perPage_ > 0 && count < perPage_;
  // An empty page ends the list whatever the pagination says.
  if (count == 0) atEnd_ = true;
  return first ? Outcome::Replaced : Outcome::Appended;
}

bool PagedList::fail(const Ticket &ticket) {
  if (!isCurrent(ticket)) return false;
  loading_ = false;
  failed_ = true;
  return true;
}
