#pragma once
// The catalogue behind the store's lists, sections and contributor pages,
// made by code from fixed rules (the same on every run): a thousand
// documents with their own covers, and the contributors, categories, tags
// and groups they belong to, joined with those of the fixture documents the
// other areas serve.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class LocalStore;

namespace storecatalogue {

constexpr int generatedCount = 1000;
constexpr int firstGeneratedId = 10001;
// The author of every second generated document (five hundred of them).
constexpr int prolificAuthorId = 5001;
// The category that opens the categories browser, three pages deep.
inline const QString openingCategory = QStringLiteral("1-قرآن");

// The generated documents, with addresses below the store's base address.
QJsonArray generateDocuments(const LocalStore &store);

struct Catalogue {
  QJsonArray authors;      // 400
  QJsonArray publishers;   // 300: the home's 150 first, in their order
  QJsonArray producers;    // 100
  QJsonArray categories;   // 40
  QJsonArray tags;
  QJsonArray languages;
  QJsonArray groups;
  // Documents of a group, by the group's key (its number), in list order.
  QHash<QString, QStringList> groupDocuments;
};

// Everything but the documents, which the store itself holds.
Catalogue buildCatalogue(const LocalStore &store);

// The number before the first "-" of a web id when there is one, else the
// whole id: the service finds a record by it.
QString keyOf(const QString &webId);

// What a test may change, through the store's shared state:
// the page size of every list ("page_size", 20 unless set; a "limit" in the
// query wins),
void setPageSize(LocalStore &store, int size);
// whether list replies carry "meta" "pagination" ("list_meta", unless set),
void setPaginationMeta(LocalStore &store, bool sent);
// an item the list served at `path` (decoded, as requested: "/v1/documents",
// "/v1/web/authors/5001-x/documents") shows first from now on. Set between
// two pages, the next page starts with what was the last item of the one
// before ("list_head:" followed by the path).
void insertAtHead(LocalStore &store, const QString &path, const QJsonObject &item);

// Extra keys of a contributor's page (banner, colour, description), made
// from its number for those that come without them.
QJsonObject contributorPage(const QJsonObject &contributor, const QString &base);

}  // namespace storecatalogue
