#include "store_routes.h"

#include "local_store.h"

#include <QJsonArray>
#include <QJsonObject>

// Stand-ins for the dictionary and thesaurus services, each below a base path
// of its own ("/dictionary", "/thesaurus") as the real ones have their own hosts.
namespace storeroutes {

namespace {
QJsonArray entriesFor(const LocalStore &store, const QString &fixture, const QString &word) {
  return store.fixture(fixture).toObject().value(word).toArray();
}
}  // namespace

void installLookup(LocalStore &store) {
  LocalStore *s = &store;
  store.route("GET", QStringLiteral("/dictionary/v3/search"), [s](const StoreRequest &request) {
    if (request.queryValue(QStringLiteral("token")) != LocalStore::dictionaryToken())
      return StoreReply::message(401, QStringLiteral("Unauthenticated."));
    if (request.queryValue(QStringLiteral("type")) != QLatin1String("exact") ||
        !request.hasQuery(QStringLiteral("filter")))
      return StoreReply::message(422, QStringLiteral("Invalid query."));
    const QJsonArray results =
        entriesFor(*s, QStringLiteral("lookup/dictionary"), request.queryValue(QStringLiteral("q")));
    return StoreReply::data(QJsonObject{{QStringLiteral("results"), results}});
  });
  store.route("GET", QStringLiteral("/thesaurus/v1/terms"), [s](const StoreRequest &request) {
    if (request.queryValue(QStringLiteral("page")) != QLatin1String("1")) return StoreReply::data(QJsonArray{});
    return StoreReply::data(entriesFor(*s, QStringLiteral("lookup/terms"), request.queryValue(QStringLiteral("word"))));
  });
}

}  // namespace storeroutes
