/*
 * Keeps, for the current sign-in, a table of the service's reading positions taken from the
 * library and study lists, and uses it to choose where a book opens when this machine has none.
 * learn() fetches both lists and passes them to remember(), which replaces the whole table.
 * lookUp() answers only while the sign-in that filled the table is still current.
 */
#include "services/reading_positions.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/auth_session.h"
#include "services/pref_service.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>

namespace {
// Per document id: the service's position, or none when it holds none.
struct Known {
  // A key holding nullopt means the service is known to hold no position; an absent key means
  // nothing is known.
  QHash<QString, std::optional<int>> positions;
  quint64 session = 0;
};

Known &known() {
  static Known k;
  return k;
}

std::optional<int> wholeNumber(const QJsonValue &v) {
  const std::optional<double> d = json::optionalNumber(v);
  // Only a whole, non-negative value that fits in int is taken: 3.0 gives 3, while 2.5, -1 or 3e10
  // give nullopt.
  if (!d || std::floor(*d) != *d || *d < 0 || *d > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*d);
}

// What the lists say of a document now; nullopt when they say nothing.
std::optional<std::optional<int>> lookUp(const QString &documentId) {
  const Known &k = known();
  if (!AuthSession::isCurrent(k.session)) return std::nullopt;
  const auto it = k.positions.constFind(json::documentId(documentId));
  if (it == k.positions.cend()) return std::nullopt;
  return *it;
}
}  // namespace

ReadingPositions::Opening ReadingPositions::opening(std::optional<int> local, const QString &documentId) {
  // A local position always wins. Otherwise a known service position opens with fromService set, a
  // known absence sets recordsStart, and no knowledge gives the default Opening.
  if (local) return {local, false, false};
  const std::optional<std::optional<int>> service = lookUp(documentId);
  if (!service) return {};
  if (*service) return {*service, true, false};
  return {std::nullopt, false, true};
}

std::optional<int> ReadingPositions::stored(const std::optional<DbRow> &bookRow) {
  if (!bookRow) return std::nullopt;
  const QVariant v = bookRow->value(QStringLiteral("lastPage"));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

void ReadingPositions::remember(const QJsonArray &study, const QJsonArray &library, quint64 session) {
  if (!AuthSession::isCurrent(session)) return;
  QHash<QString, std::optional<int>> positions;
  for (const QJsonValue &book : library) {
    const QJsonObject o = json::object(book);
    const QString id = json::documentId(o.value(QStringLiteral("id")));
    if (id.isEmpty()) continue;
    const QJsonValue value = o.value(QStringLiteral("page"));
    const std::optional<int> page = wholeNumber(value);
    // 0 or nothing: never read; a page that cannot be read says nothing.
    if (page && *page > 0) positions.insert(id, page);
    else if (page || value.isUndefined() || value.isNull()) positions.insert(id, std::nullopt);
  }
  // Study records are inserted after the library pass, so a record's page overrides a bought
  // book's entry for the same id, a page of 0 included.
  QSet<QString> listed;
  for (const QJsonValue &record : study) {
    const QJsonObject o = json::object(record);
    const QString id = json::documentId(json::object(o, QStringLiteral("document")).value(QStringLiteral("id")));
    const std::optional<int> page = wholeNumber(o.value(QStringLiteral("page")));
    // The list comes latest first: an older record of the same book gives way.
    if (id.isEmpty() || !page || listed.contains(id)) continue;
    listed.insert(id);
    positions.insert(id, page);
  }
  // The table is replaced whole, so ids missing from these lists are no longer known.
  known() = Known{std::move(positions), session};
}

QCoro::Task<void> ReadingPositions::learn() {
  const quint64 session = AuthSession::current();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // With no token, or after a sign-out while the token was read, this ends here and leaves the
  // table as it was.
  if (!token || token->isEmpty() || !AuthSession::isCurrent(session)) co_return;
  // The book waits for this; an unanswered request must not hold it long.
  ApiClientOptions options;
  options.timeoutMs = 8000;
  options.deadlineMs = 10000;
  const ApiClient client(options);
  ApiRequest library = ApiRequest::get(QStringLiteral("/v1/user/library"), ApiQuery{{QStringLiteral("limit"), QStringLiteral("0")}});
  library.withToken(*token);
  ApiRequest study = ApiRequest::get(QStringLiteral("/v1/user/study"));
  study.withToken(*token);
  // Both requests start before either is awaited, so they run together.
  QCoro::Task<ApiResponse> libraryTask = client.send(std::move(library));
  QCoro::Task<ApiResponse> studyTask = client.send(std::move(study));
  const ApiResponse libraryReply = co_await std::move(libraryTask);
  const ApiResponse studyReply = co_await std::move(studyTask);
  for (const ApiResponse *r : {&libraryReply, &studyReply})
    if (!r->isSuccess() || !r->data().isArray()) co_return;
  // remember() checks the session again, since a sign-out may have happened during the requests.
  remember(studyReply.data().toArray(), libraryReply.data().toArray(), session);
}

std::optional<int> ReadingPositions::servicePosition(const QString &documentId) {
  return lookUp(documentId).value_or(std::nullopt);
}

void ReadingPositions::forget() { known() = Known{}; }
