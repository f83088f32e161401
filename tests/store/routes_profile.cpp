#include "store_routes.h"

#include "local_store.h"

#include <QJsonArray>
#include <QJsonObject>

// The profile's lists, the demo account's sessions and transactions, and the
// profile save. A save changes the state "user", so "/v1/auth/check" answers
// with the saved record next.

namespace storeroutes {
namespace {

StoreReply list(LocalStore &store, const QString &name) {
  const QJsonArray items = store.fixture(QStringLiteral("profile/") + name).toArray();
  return StoreReply::json(QJsonObject{{QStringLiteral("data"), items}, {QStringLiteral("meta"), pagination(items.size())}});
}

// The entry of a list whose "id" is the chosen one, stored the way the demo
// record holds it (the id as text); null for the empty text or an unknown id.
QJsonValue chosen(LocalStore &store, const QString &listName, const QJsonValue &id) {
  if (!id.isDouble()) return QJsonValue::Null;
  for (const QJsonValue &v : store.fixture(QStringLiteral("profile/") + listName).toArray()) {
    const QJsonObject item = v.toObject();
    if (item.value(QStringLiteral("id")).toInteger(-1) == id.toInteger(-2))
      return QJsonObject{{QStringLiteral("id"), QString::number(id.toInteger())},
                         {QStringLiteral("title"), item.value(QStringLiteral("title"))}};
  }
  return QJsonValue::Null;
}

// PUT /v1/user — the service takes the form's fields and answers with the
// whole record. Fields it does not know are ignored.
StoreReply saveUser(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const std::optional<QJsonValue> body = request.json();
  if (!body || !body->isObject()) return StoreReply::message(422, QStringLiteral("The given data was invalid."));
  const QJsonObject form = body->toObject();
  QJsonObject user = store.state(QStringLiteral("user")).toObject();
  for (const char *key : {"name", "code_meli", "code_sazman", "field", "sazman"}) {
    const QString k = QString::fromLatin1(key);
    if (form.contains(k)) user.insert(k, form.value(k).toString());
  }
  const struct {
    const char *key;
    const char *list;
  } choices[] = {{"city", "cities"}, {"degree", "degrees"}, {"job", "jobs"}};
  for (const auto &c : choices) {
    const QString k = QString::fromLatin1(c.key);
    if (form.contains(k)) user.insert(k, chosen(store, QString::fromLatin1(c.list), form.value(k)));
  }
  store.setState(QStringLiteral("user"), user);
  return StoreReply::data(user);
}

}  // namespace

void installProfile(LocalStore &store) {
  LocalStore *s = &store;
  for (const char *name : {"cities", "degrees", "jobs"}) {
    const QString n = QString::fromLatin1(name);
    // The lists are public: the service answers them with or without a token.
    store.route("GET", QStringLiteral("/v1/") + n, [s, n](const StoreRequest &) { return list(*s, n); });
  }
  for (const char *name : {"sessions", "transactions"}) {
    const QString n = QString::fromLatin1(name);
    store.route("GET", QStringLiteral("/v1/user/") + n, [s, n](const StoreRequest &r) {
      if (!isDemo(r)) return unauthenticated();
      return list(*s, n);
    });
  }
  store.route("PUT", QStringLiteral("/v1/user"), [s](const StoreRequest &r) { return saveUser(*s, r); });
}

}  // namespace storeroutes
