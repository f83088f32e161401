#pragma once
// One catalogue list fetched page by page, without widgets or network: the
// filter on screen, the pages fetched so far, the items without repeats,
// where the list ends and which load is the current one. A holder asks it
// whether a load may go out, then hands it the reply of that load.
//
// Rules: page 1 of any filter always goes out and makes every load under way
// stale; a later page goes out only for the filter whose page 1 succeeded,
// one at a time, never after a failure and never past the end.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <optional>

// What one reply of a list says.
struct PagedReply {
  QJsonArray items;                 // the "data" objects, in reply order
  std::optional<int> perPage;       // "meta" "pagination" "per_page"
  std::optional<int> totalPages;    // "meta" "pagination" "total_pages"

  // Nullopt when the body's "data" is not a list. Entries that are not
  // objects are left out.
  [[nodiscard]] static std::optional<PagedReply> read(const QJsonValue &body);
};

class PagedList {
public:
  struct Ticket {
    quint64 serial = 0;  // the load; stale once another load starts
    QString filter;
    int page = 1;
  };
  enum class Outcome { Stale, Replaced, Appended };

  // Items are told apart by this key ("id"; contributors by "web_id").
  explicit PagedList(QString idKey = QStringLiteral("id"));

  // Page 1 of `filter`; whatever load runs is dropped when it answers.
  Ticket startFirstPage(const QString &filter);
  // The page after the last one of `filter`; nullopt when it must not go out
  // (another filter, page 1 not had, a load under way, the last load failed,
  // the list ended).
  std::optional<Ticket> startNextPage(const QString &filter);

  [[nodiscard]] bool isCurrent(const Ticket &ticket) const { return ticket.serial == serial_; }
  // A reply of a load; Stale (nothing changes) when a newer load started.
  Outcome accept(const Ticket &ticket, const PagedReply &reply);
  // A failed load; false when it was stale. Items and page stay.
  bool fail(const Ticket &ticket);

  // The filter of the latest load, and the one the items belong to.
  [[nodiscard]] const QString &filter() const { return filter_; }
  [[nodiscard]] const QString &listFilter() const { return listFilter_; }
  [[nodiscard]] bool hasList() const { return hasList_; }
  // The last page fetched successfully for the items held.
  [[nodiscard]] int page() const { return page_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] bool atEnd() const { return atEnd_; }
  [[nodiscard]] const QJsonArray &items() const { return items_; }
  // Counts replacements of the whole list; an append keeps it.
  [[nodiscard]] quint64 generation() const { return generation_; }
  // Items the last accepted reply added (repeats left out).
  [[nodiscard]] int lastAdded() const { return lastAdded_; }
  // The page size the service gave, or learned from page 1; 0 when unknown.
  [[nodiscard]] int perPage() const { return perPage_; }
  [[nodiscard]] std::optional<int> totalPages() const { return totalPages_; }

private:
  [[nodiscard]] QString keyOf(const QJsonObject &item) const;
  int add(const QJsonArray &items);

  QString idKey_;
  QString filter_;
  QString listFilter_;
  bool hasList_ = false;
  int page_ = 1;
  bool loading_ = false;
  bool failed_ = false;
  bool atEnd_ = false;
  QJsonArray items_;
  QSet<QString> keys_;
  quint64 serial_ = 0;
  quint64 generation_ = 0;
  int lastAdded_ = 0;
  int perPage_ = 0;
  std::optional<int> totalPages_;
};
