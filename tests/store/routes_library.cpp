#include "store_routes.h"

#include "local_store.h"

#include <QJsonArray>
#include <QJsonObject>

namespace storeroutes {
namespace {
const QString kFavorites = QStringLiteral("favorites");

// A favourite record as the service sends it: its own id and the document.
QJsonObject favoriteRecord(const LocalStore &store, const QString &id, qsizetype index) {
  QJsonObject doc = store.document(id);
  if (doc.isEmpty()) doc = QJsonObject{{QStringLiteral("id"), id}};
  return QJsonObject{{QStringLiteral("id"), index + 1}, {QStringLiteral("document"), doc}};
}

QString formId(const StoreRequest &request) {
  const auto fields = request.formFields();
  if (!fields) return {};
  for (const auto &f : *fields)
    if (f.first == QStringLiteral("id")) return QString::fromUtf8(f.second).trimmed();
  return {};
}

// GET /v1/user/doc/favorite
StoreReply favoriteList(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QJsonArray ids = store.state(kFavorites).toArray();
  QJsonArray list;
  for (qsizetype i = 0; i < ids.size(); ++i) list.append(favoriteRecord(store, ids.at(i).toString(), i));
  return StoreReply::json(QJsonObject{{QStringLiteral("data"), list}, {QStringLiteral("meta"), pagination(list.size())}});
}

// POST /v1/user/doc/favorite, form field "id".
StoreReply favoriteAdd(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QString id = formId(request);
  if (id.isEmpty()) return StoreReply::message(422, QStringLiteral("The id field is required."));
  QJsonArray ids = store.state(kFavorites).toArray();
  if (!ids.contains(id)) ids.append(id);
  store.setState(kFavorites, ids);
  return StoreReply::data(favoriteRecord(store, id, ids.size() - 1), 201);
}

// DELETE /v1/user/doc/favorite/{id}/document
StoreReply favoriteRemove(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QString id = request.params.value(QStringLiteral("id"));
  QJsonArray ids = store.state(kFavorites).toArray();
  for (qsizetype i = ids.size() - 1; i >= 0; --i)
    if (ids.at(i).toString() == id) ids.removeAt(i);
  store.setState(kFavorites, ids);
  return StoreReply::message(200, QStringLiteral("Removed."));
}

struct Entry {
  const char *method;
  const char *pattern;
  StoreReply (*handler)(LocalStore &, const StoreRequest &);
};

const Entry kRoutes[] = {
    {"GET", "/v1/user/doc/favorite", favoriteList},
    {"POST", "/v1/user/doc/favorite", favoriteAdd},
    {"DELETE", "/v1/user/doc/favorite/:id/document", favoriteRemove},
};
}  // namespace

void installLibrary(LocalStore &store) {
  for (const Entry &e : kRoutes) {
    auto *handler = e.handler;
    store.route(e.method, QString::fromLatin1(e.pattern),
                [&store, handler](const StoreRequest &request) { return handler(store, request); });
  }
}
}  // namespace storeroutes
