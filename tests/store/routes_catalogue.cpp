/*
 * Serves the catalogue's list and entity routes from a LocalStore. One Catalogue object, shared by
 * every route lambda through a shared_ptr, caches the built catalogue and answers each request.
 * search() filters the store's documents by the "search" terms, documentsOf() gathers one entity's
 * documents, and page() cuts either result into a page. page() reads the "page_size", "list_meta"
 * and "list_head:<path>" state on every request, so the storecatalogue setters at the end of the
 * file act on the next request without reinstalling routes.
 */
#include "store_routes.h"

#include "catalogue_generator.h"
#include "local_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <memory>

// The catalogue's lists: documents by a search expression, the free and
// discounted documents, the contributor directories, the categories, and
// one entity (tag, language, category, group, author, publisher, producer)
// with a page of its documents. Every list pages at "page_size" (a test may
// set it) and answers "meta" "pagination".

namespace storeroutes {
namespace {
using storecatalogue::keyOf;

// Lenient readers: the store serves fixtures with missing and mistyped keys.
namespace json {
QJsonObject object(const QJsonValue &v) { return v.toObject(); }
QJsonObject object(const QJsonObject &o, const QString &key) { return o.value(key).toObject(); }
QJsonArray array(const QJsonObject &o, const QString &key) { return o.value(key).toArray(); }
QString text(const QJsonValue &v) {
  if (v.isString()) return v.toString();
  // The 'g' format with 15 digits writes 2001 as "2001" and 12.5 as "12.5", so numeric ids compare
  // equal to their text form.
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return {};
}
QString text(const QJsonObject &o, const QString &key) { return text(o.value(key)); }
// A JSON number is returned as it is, and text is trimmed and parsed, so " 3 " gives 3. A bool,
// null, object, array or unparseable text gives the fallback.
double number(const QJsonValue &v, double fallback = 0) {
  if (v.isDouble()) return v.toDouble();
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return v.isString() && ok ? d : fallback;
}
double number(const QJsonObject &o, const QString &key) { return number(o.value(key)); }
// The cast truncates toward zero, so 12.9 becomes 12. The fallback passes through number() as a
// double.
qint64 integer(const QJsonValue &v, qint64 fallback) { return static_cast<qint64>(number(v, static_cast<double>(fallback))); }
qint64 integer(const QJsonObject &o, const QString &key) { return integer(o.value(key), 0); }
// Only a real JSON bool counts; the text "true" still gives the fallback.
bool boolean(const QJsonValue &v, bool fallback) { return v.isBool() ? v.toBool() : fallback; }
}  // namespace json

// The fields a list entry keeps; summary() leaves out keys the document lacks instead of adding
// them as null.
const char *const kSummaryKeys[] = {"id",          "web_id", "title",    "image",  "authors",   "publisher",
                                    "rate",        "digital_price", "cover_price", "unit", "discount", "is_pdf",
                                    "file_type",   "page"};

QJsonObject summary(const QJsonObject &doc) {
  QJsonObject out;
  for (const char *key : kSummaryKeys) {
    const QString k = QString::fromLatin1(key);
    if (doc.contains(k)) out.insert(k, doc.value(k));
  }
  return out;
}

// Reads doc[key]["data"]; a missing or mistyped level gives an empty array.
QJsonArray listIn(const QJsonObject &doc, const char *key) {
  return json::array(json::object(doc, QString::fromLatin1(key)), QStringLiteral("data"));
}

QString keyIn(const QJsonValue &record) { return keyOf(json::text(json::object(record), QStringLiteral("web_id"))); }

bool anyKey(const QJsonArray &records, const QString &key) {
  return std::any_of(records.begin(), records.end(), [&](const QJsonValue &v) { return keyIn(v) == key; });
}

// The order of "sort:sales": fixed, and unlike the catalogue's own.
int salesRank(const QJsonObject &doc) {
  // A fixed scramble of the id. For example, 2001 × 7919 = 15845919, and 15845919 mod 100003 =
  // 45445; 2002 gives 53364 and 2003 gives 61283. A non-numeric id reads as 0 and ranks 0.
  return static_cast<int>((json::integer(doc, QStringLiteral("id")) * 7919) % 100003);
}

bool isFree(const QJsonObject &doc) {
  const QJsonValue p = doc.value(QStringLiteral("digital_price"));
  // A missing or null price falls back to -1, so it is never free. Both 0 and the text "0" count
  // as free.
  return (p.isDouble() || p.isString()) && json::number(p, -1) == 0;
}

class Catalogue final {
public:
  explicit Catalogue(LocalStore &store) : store_(store) {}

  // Rebuilds only when the store's base URL differs from the one data_ was last built for;
  // otherwise it reuses the cached catalogue.
  const storecatalogue::Catalogue &data() {
    if (base_ != store_.baseUrl()) {
      data_ = storecatalogue::buildCatalogue(store_);
      base_ = store_.baseUrl();
    }
    return data_;
  }

  // One page of `items`, the head insertion of the path first.
  StoreReply page(const StoreRequest &request, QJsonArray items) const {
    // Head items are prepended from last to first, so they keep their stored order ahead of the
    // list. They also count toward the total in "meta".
    const QJsonArray head = store_.state(QStringLiteral("list_head:") + request.path).toArray();
    for (qsizetype i = head.size() - 1; i >= 0; --i) items.prepend(head.at(i));
    bool ok = false;
    // The "limit" query wins when it is a positive integer; otherwise "page_size" applies, with 20
    // when unset. qMax keeps a stored 0 or negative size from emptying every page.
    int size = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || size <= 0) size = json::integer(store_.state(QStringLiteral("page_size")), 20);
    size = qMax(1, size);
    // A missing, non-numeric or non-positive "page" reads as page 1.
    int number = request.queryValue(QStringLiteral("page")).toInt(&ok);
    if (!ok || number <= 0) number = 1;
    QJsonArray data;
    // The start is computed in qsizetype, so a large page number cannot overflow int. For example,
    // size 20 and page 3 take items 40 to 59, and a page past the end gives an empty "data".
    for (qsizetype i = qsizetype(number - 1) * size; i < items.size() && data.size() < size; ++i) data.append(items.at(i));
    QJsonObject body{{QStringLiteral("data"), data}};
    // "meta" is sent unless "list_meta" is set to false; any non-bool value counts as true.
    if (json::boolean(store_.state(QStringLiteral("list_meta")), true))
      body.insert(QStringLiteral("meta"), pagination(items.size(), size, number));
    return StoreReply::json(body);
  }

  // "key:value" terms joined by ";": title:, free_or_discount:1, free:1,
  // sort:sales (the home's "all" section), and a few ".id:" filters. Terms
  // the store does not know filter nothing.
  QJsonArray search(const QString &expression) {
    QList<QJsonObject> found;
    bool bySales = false;
    QList<QPair<QString, QString>> terms;
    // A term without a colon is dropped. The last "sort" term decides, so "sort:sales;sort:x"
    // turns the sales order off.
    for (const QString &term : expression.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const qsizetype colon = term.indexOf(QLatin1Char(':'));
      if (colon < 0) continue;
      const QString key = term.left(colon).trimmed();
      const QString value = term.mid(colon + 1).trimmed();
      if (key == QLatin1String("sort")) bySales = value == QLatin1String("sales");
      else terms.append({key, value});
    }
    for (const QJsonValue &v : store_.documents()) {
      const QJsonObject doc = v.toObject();
      // With no filter terms, all_of is true and every document is listed.
      if (std::all_of(terms.begin(), terms.end(), [&](const auto &t) { return matches(doc, t.first, t.second); }))
        found.append(doc);
    }
    if (bySales)
      std::stable_sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) { return salesRank(a) < salesRank(b); });
    QJsonArray out;
    for (const QJsonObject &doc : found) out.append(summary(doc));
    return out;
  }

  // Only the last "title:" term is used and other terms are ignored; no title, or an empty one,
  // returns the records unchanged.
  static QJsonArray byTitle(const QJsonArray &records, const QString &expression) {
    QString wanted;
    for (const QString &term : expression.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (term.startsWith(QLatin1String("title:"))) wanted = term.mid(6).trimmed();
    if (wanted.isEmpty()) return records;
    QJsonArray out;
    for (const QJsonValue &v : records)
      if (titleMatches(json::text(json::object(v), QStringLiteral("title")), wanted)) out.append(v);
    return out;
  }

  // The records of a kind of entity; empty for a kind the service lacks.
  const QJsonArray *records(const QString &kind) {
    const storecatalogue::Catalogue &c = data();
    if (kind == QLatin1String("categories")) return &c.categories;
    if (kind == QLatin1String("tags")) return &c.tags;
    if (kind == QLatin1String("languages")) return &c.languages;
    if (kind == QLatin1String("groups")) return &c.groups;
    if (kind == QLatin1String("authors")) return &c.authors;
    if (kind == QLatin1String("publishers")) return &c.publishers;
    if (kind == QLatin1String("producers") || kind == QLatin1String("producer")) return &c.producers;
    return nullptr;
  }

  // The documents of one entity, in catalogue order (a group: its own order).
  QJsonArray documentsOf(const QString &kind, const QString &key) {
    QJsonArray out;
    // A group lists its ids in groupDocuments order and skips ids that the store has no document
    // for.
    if (kind == QLatin1String("groups")) {
      for (const QString &id : data().groupDocuments.value(key)) {
        const QJsonObject doc = store_.document(id);
        if (!doc.isEmpty()) out.append(summary(doc));
      }
      return out;
    }
    for (const QJsonValue &v : store_.documents()) {
      const QJsonObject doc = v.toObject();
      if (belongs(doc, kind, key)) out.append(summary(doc));
    }
    return out;
  }

  StoreReply entity(const StoreRequest &request, const QString &kind) {
    const QString key = keyOf(request.params.value(QStringLiteral("id")));
    // A record the service knows nothing about: an empty "data".
    if (key == QLatin1String("0")) return StoreReply::data(QJsonArray());
    const QJsonArray *list = records(kind);
    if (!list) return StoreReply::message(404, QStringLiteral("Not found"));
    for (const QJsonValue &v : *list) {
      if (keyIn(v) != key) continue;
      QJsonObject record = v.toObject();
      // Contributor kinds are reshaped by contributorPage, and their "document_counts" is the
      // number of documents that belongs() matches.
      if (kind == QLatin1String("authors") || kind == QLatin1String("publishers") || kind.startsWith(QLatin1String("producer"))) {
        record = storecatalogue::contributorPage(record, store_.baseUrl());
        record.insert(QStringLiteral("document_counts"), documentsOf(kind, key).size());
      }
      return StoreReply::data(record);
    }
    return StoreReply::message(404, QStringLiteral("Not found"));
  }

  StoreReply entityDocuments(const StoreRequest &request, const QString &kind) {
    const QString key = keyOf(request.params.value(QStringLiteral("id")));
    // Only an unknown kind is 404; an unknown key of a known kind answers an empty page.
    if (!records(kind)) return StoreReply::message(404, QStringLiteral("Not found"));
    return page(request, documentsOf(kind, key));
  }

private:
  bool belongs(const QJsonObject &doc, const QString &kind, const QString &key) const {
    if (kind == QLatin1String("categories")) return anyKey(listIn(doc, "categories"), key);
    if (kind == QLatin1String("tags")) return anyKey(listIn(doc, "tags"), key);
    // An author also owns the documents they translated, listed under "translaters".
    if (kind == QLatin1String("authors"))
      return anyKey(listIn(doc, "authors"), key) || anyKey(listIn(doc, "translaters"), key);
    if (kind == QLatin1String("publishers")) return keyIn(doc.value(QStringLiteral("publisher"))) == key;
    // startsWith covers both "producer" and "producers".
    if (kind.startsWith(QLatin1String("producer"))) return keyIn(doc.value(QStringLiteral("producer"))) == key;
    if (kind == QLatin1String("languages")) {
      const QJsonObject lang = json::object(doc, QStringLiteral("language"));
      // A language matches by its web_id key or by its "short" code.
      return keyIn(lang) == key || json::text(lang, QStringLiteral("short")) == key;
    }
    return false;
  }

  bool matches(const QJsonObject &doc, const QString &key, const QString &value) {
    if (key == QLatin1String("title"))
      return value.isEmpty() || titleMatches(json::text(doc, QStringLiteral("title")), value);
    if (key == QLatin1String("free_or_discount"))
      return value != QLatin1String("1") || isFree(doc) || json::number(doc, QStringLiteral("discount")) > 0;
    if (key == QLatin1String("free")) return value != QLatin1String("1") || isFree(doc);
    // The group is looked up by the raw term value, with no keyOf, and the document id is compared
    // as text.
    if (key == QLatin1String("group.id")) return data().groupDocuments.value(value).contains(json::text(doc, QStringLiteral("id")));
    if (key == QLatin1String("category.id")) return belongs(doc, QStringLiteral("categories"), value);
    if (key == QLatin1String("tag.id")) return belongs(doc, QStringLiteral("tags"), value);
    if (key == QLatin1String("author.id")) return belongs(doc, QStringLiteral("authors"), value);
    if (key == QLatin1String("publisher.id"))
      return belongs(doc, QStringLiteral("publishers"), value) ||
             json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("id")) == value;
    if (key == QLatin1String("producer.id")) return belongs(doc, QStringLiteral("producers"), value);
    if (key == QLatin1String("language")) {
      // The service's identifier of Persian, as the related books ask for it.
      const bool persian = value == QLatin1String("dnea1pzaj1xm563q") &&
                           json::text(json::object(doc, QStringLiteral("language")), QStringLiteral("id")) == QLatin1String("2");
      // Any other value falls back to the ordinary language key or short-code match.
      return persian || belongs(doc, QStringLiteral("languages"), value);
    }
    return true;
  }

  LocalStore &store_;
  QString base_;
  storecatalogue::Catalogue data_;
};

// Both spellings of producer get their own routes, and both reach the same records.
const char *const kKinds[] = {"tags", "languages", "categories", "groups", "authors", "publishers", "producers", "producer"};
}  // namespace

void installCatalogue(LocalStore &store) {
  store.addDocumentSource([](const LocalStore &s) { return storecatalogue::generateDocuments(s); });
  // Every route captures this one shared Catalogue, so they share its cache. The Catalogue keeps a
  // reference to the store, so the store must outlive the routes.
  auto catalogue = std::make_shared<Catalogue>(store);

  // GET /v1/categories — every category, as one flat list.
  store.route("GET", QStringLiteral("/v1/categories"), [catalogue](const StoreRequest &) {
    // This list is never paged: all categories are sent, with pagination given only the total.
    const QJsonArray all = catalogue->data().categories;
    return StoreReply::json(QJsonObject{{QStringLiteral("data"), all}, {QStringLiteral("meta"), pagination(all.size())}});
  });
  // GET /v1/documents?search=…&page=N
  store.route("GET", QStringLiteral("/v1/documents"), [catalogue](const StoreRequest &request) {
    QJsonArray found = catalogue->search(request.queryValue(QStringLiteral("search")));
    // "orderBy=title" (the related books, "sortedBy=desc") sorts by title.
    if (request.queryValue(QStringLiteral("orderBy")) == QLatin1String("title")) {
      const bool desc = request.queryValue(QStringLiteral("sortedBy")) == QLatin1String("desc");
      // The array is copied into a QList so it can be stable-sorted. The comparison is
      // case-sensitive by code unit, and equal titles keep search order.
      QList<QJsonValue> list(found.begin(), found.end());
      std::stable_sort(list.begin(), list.end(), [desc](const QJsonValue &a, const QJsonValue &b) {
        const int c = json::text(a.toObject(), QStringLiteral("title")).compare(json::text(b.toObject(), QStringLiteral("title")));
        return desc ? c > 0 : c < 0;
      });
      found = QJsonArray();
      for (const QJsonValue &v : list) found.append(v);
    }
    // Sorting happens before page(), so head insertions still come first, unsorted.
    return catalogue->page(request, found);
  });
  // GET /v2/documents?search=free_or_discount:1&page=N — no sign-in needed.
  store.route("GET", QStringLiteral("/v2/documents"), [catalogue](const StoreRequest &request) {
    return catalogue->page(request, catalogue->search(request.queryValue(QStringLiteral("search"))));
  });
  // GET /v1/{authors,producers,publishers}?search=title:…&page=N. The
  // publishers' route also serves the home's "?limit=150", whose first 150
  // are the home's strip.
  for (const char *kind : {"authors", "producers", "publishers"}) {
    const QString k = QString::fromLatin1(kind);
    store.route("GET", QStringLiteral("/v1/") + k, [catalogue, k](const StoreRequest &request) {
      // records() is never null for these three kinds, so the dereference holds.
      return catalogue->page(request, Catalogue::byTitle(*catalogue->records(k), request.queryValue(QStringLiteral("search"))));
    });
  }
  // GET /v1/web/{kind}/{id} and /v1/web/{kind}/{id}/documents?page=N
  for (const char *kind : kKinds) {
    const QString k = QString::fromLatin1(kind);
    store.route("GET", QStringLiteral("/v1/web/%1/:id").arg(k),
                [catalogue, k](const StoreRequest &request) { return catalogue->entity(request, k); });
    store.route("GET", QStringLiteral("/v1/web/%1/:id/documents").arg(k),
                [catalogue, k](const StoreRequest &request) { return catalogue->entityDocuments(request, k); });
  }
}
}  // namespace storeroutes

namespace storecatalogue {
// Read by page() as the default size whenever the request gives no positive "limit".
void setPageSize(LocalStore &store, int size) { store.setState(QStringLiteral("page_size"), size); }

void setPaginationMeta(LocalStore &store, bool sent) { store.setState(QStringLiteral("list_meta"), sent); }

// The key must equal request.path exactly. Each call prepends, so the item inserted last is shown
// first.
void insertAtHead(LocalStore &store, const QString &path, const QJsonObject &item) {
  const QString key = QStringLiteral("list_head:") + path;
  QJsonArray head = store.state(key).toArray();
  head.prepend(item);
  store.setState(key, head);
}
}  // namespace storecatalogue
