/*
 * Synchronises the reader's local state with the service. synchronise() hands a request to
 * SyncQueue, one static queue drained by one coroutine. For each job the queue checks that the
 * store still exists and the sign-in is unchanged, then runs the chosen steps in fixed order:
 * books, progress, highlights up, and highlights down only after a successful upload. Each run
 * builds a fresh LibService that remembers the session it started under. After every await, the
 * steps check sameSession_() and the BookDatabaseRef before touching the store again.
 */
#include "services/lib_service.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/auth_service.h"
#include "services/book_database.h"
#include "services/pref_service.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <QPromise>
#include <algorithm>
#include <deque>
#include <memory>

namespace {
const QString kStudyPath = QStringLiteral("/v1/user/study");
const QString kNotePath = QStringLiteral("/v1/user/doc/note");
const QString kNoServerId = QStringLiteral("-1");

QString describe(const ApiResponse &r) {
  // With a reply, the status and at most the first 500 bytes of the body; without one, the
  // transport error.
  if (r.hasReply()) return QStringLiteral("status %1: %2").arg(r.status).arg(QString::fromUtf8(r.body.left(500)));
  return r.error;
}

QCoro::Task<QString> token() {
  PrefService prefs;
  const std::optional<QString> t = co_await prefs.getToken();
  // A missing token becomes an empty text.
  co_return t.value_or(QString());
}

// One synchronisation at a time, in the order asked. A request equal to one
// that has not started yet shares its outcome instead of queueing again.
class SyncQueue {
public:
  static SyncQueue &instance() {
    static SyncQueue queue;
    return queue;
  }

  // Example: two readers that ask readerSteps on the same store under the same sign-in before the
  // first job starts share one future. Once that job has started, a further request queues a new
  // job.
  QFuture<void> enqueue(BookDatabase *db, int steps, quint64 session) {
    // Only a request of the same sign-in joins: one of an earlier sign-in is skipped.
    for (const Job &waiting : waiting_)
      if (waiting.db.get() == db && waiting.steps == steps && waiting.session == session)
        return waiting.promise->future();
    Job job{BookDatabaseRef(db), steps, session, std::make_shared<QPromise<void>>()};
    job.promise->start();
    QFuture<void> future = job.promise->future();
    waiting_.push_back(std::move(job));
    // run() sets running_ before its first await, so at most one runner exists; a job added while
    // it runs is picked up by its while loop.
    if (!running_) {
      QCoro::Task<void> runner = run();
      Q_UNUSED(runner);  // runs on by itself
    }
    return future;
  }

private:
  struct Job {
    BookDatabaseRef db;  // a store closed while the job waits is not touched
    int steps;
    quint64 session;
    std::shared_ptr<QPromise<void>> promise;
  };

  QCoro::Task<void> run() {
    running_ = true;
    // Jobs are popped before they run, so enqueue joins only jobs that have not started.
    while (!waiting_.empty()) {
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      BookDatabase *db = job.db.get();
      if (!db) {
        qInfo() << "sync: skipped, its book store has been closed";
      } else if (AuthSession::isCurrent(job.session)) {
        QCoro::Task<void> steps = runSteps(db, job.steps);
        co_await std::move(steps);
      } else {
        qInfo() << "sync: skipped, the sign-in it was asked under has ended";
      }
      // Finished even for a skipped job, so awaiting callers are released either way.
      job.promise->finish();
    }
    // Cleared only once the queue is empty; the next enqueue then starts a new runner.
    running_ = false;
  }

  static QCoro::Task<void> runSteps(BookDatabase *db, int steps) {
    // The ref notices a store closed during the earlier steps, and the highlight steps are skipped
    // then.
    const BookDatabaseRef ref(db);
    LibService service(db);
    if (steps & LibService::Books) co_await service.syncBooksToServer();
    if (steps & LibService::Progress) co_await service.syncMizTableToServer();
    bool up = true;
    if ((steps & LibService::HighlightsUp) && ref.get()) up = co_await service.syncHighlightsToServer(ref.get());
    // up is false when the upload could not read its rows, the sign-in changed, or the store
    // closed; the download is then skipped.
    if ((steps & LibService::HighlightsDown) && up && ref.get()) co_await service.syncHighlightsFromServer(ref.get());
  }

  std::deque<Job> waiting_;
  bool running_ = false;
};
}  // namespace

LibService::LibService(BookDatabase *database) : db(database), dbRef_(database) {}

// session_ is captured when the service is built, so each run is judged against the sign-in it
// started under.
bool LibService::sameSession_() const { return AuthSession::isCurrent(session_); }

QCoro::Task<void> LibService::synchronise(BookDatabase *database, int steps) {
  // Nothing to send for nobody.
  if (!database || !AuthService::isLoggedInNow()) co_return;
  QFuture<void> done = SyncQueue::instance().enqueue(database, steps, AuthSession::current());
  co_await done;
}

// ---------------------------------------------------------------- progress

QCoro::Task<void> LibService::syncMizTableToServer() {
  if (!openDb_()) co_return;
  const DbResult<QList<DbRow>> rows = co_await db->getUnsentProgress();
  if (!rows.ok()) {
    qWarning().noquote() << "Failed to sync miz table: " + rows.error();
    co_return;
  }
  // Every book with an unsent position goes, one request each and the one
  // read longest ago first, so the book read last stands first on the
  // service; a row is marked sent only once its own request went through,
  // and a failure leaves it and the rest for the next run.
  QList<DbRow> unsent = rows.value();
  // Stable, so rows with equal times keep the order the database gave. Example: times 50, 10, 30
  // are sent as 10, 30, 50.
  std::stable_sort(unsent.begin(), unsent.end(), [](const DbRow &a, const DbRow &b) {
    return a.value(QStringLiteral("time")).toLongLong() < b.value(QStringLiteral("time")).toLongLong();
  });
  for (const DbRow &row : unsent) {
    // real_id goes as text whatever its stored type; the other columns keep their types through
    // fromVariant.
    const QJsonObject record{
        {QStringLiteral("id"), row.value(QStringLiteral("real_id")).toString()},
        {QStringLiteral("state"), QJsonValue::fromVariant(row.value(QStringLiteral("state")))},
        {QStringLiteral("time"), QJsonValue::fromVariant(row.value(QStringLiteral("time")))},
        {QStringLiteral("page"), QJsonValue::fromVariant(row.value(QStringLiteral("page")))},
    };
    const ServerResponse response = co_await sendToServer_(record);
    if (!response.success) {
      qWarning().noquote() << "Failed to sync miz table: " + response.message;
      co_return;
    }
    // A sign-out or a closed store after a successful send stops the loop; this row stays unsent
    // and goes again next run.
    if (!sameSession_() || !openDb_()) co_return;
    QList<DbRow> one;
    one.append(row);
    // Each row is marked right after its own send, so a later failure leaves only unsent rows
    // unmarked.
    const DbResult<void> marked = co_await db->markProgressSent(one);
    if (!marked.ok()) {
      qWarning().noquote() << "Failed to sync miz table: " + marked.error();
      co_return;
    }
  }
}

QCoro::Task<ServerResponse> LibService::sendToServer_(QJsonObject record) {
  const QString bearer = co_await token();
  const ApiClient client;
  ApiRequest request = ApiRequest::post(kStudyPath, record);
  request.withToken(bearer);
  const ApiResponse r = co_await client.send(std::move(request));
  // Only status 200 counts as sent; another status that still passed ok() is reported with the
  // reply's body.
  if (r.ok() && r.status == 200) co_return ServerResponse{true, QStringLiteral("Data synced successfully")};
  if (r.ok()) co_return ServerResponse{false, QStringLiteral("Server error: ") + QString::fromUtf8(r.body)};
  co_return ServerResponse{false, QStringLiteral("Network error: ") + r.error};
}

QCoro::Task<void> LibService::syncBooksToServer() {
  // Book rows have no upload or state column to read; positions reach the
  // service through the progress queue, which runs next.
  qInfo() << "syncBooksToServer: book rows carry no upload state; progress goes through the progress queue";
  co_return;
}

// -------------------------------------------------------------- highlights

QCoro::Task<bool> LibService::syncHighlightsToServer(BookDatabase *database) {
  const BookDatabaseRef ref(database);
  if (!database) co_return false;
  const DbResult<QList<HighlightItem>> items = co_await database->fetchHighlights();
  if (!items.ok()) {
    qWarning().noquote() << "Failed to sync highlights: " + items.error();
    co_return false;
  }
  for (const HighlightItem &item : items.value()) {
    // Rows already in step with the service are left alone.
    if (item.uploaded != 0) continue;
    // Checked before each request, so a sign-out or a closed store mid-loop stops further uploads
    // and reports failure.
    if (!sameSession_() || !ref.get()) co_return false;
    // An empty server id or "-1" means the service never had this highlight, so deleting it
    // locally sends no request.
    const bool known = !item.serverId.isEmpty() && item.serverId != kNoServerId;
    if (item.action == QLatin1String("deleted")) {
      // A failed delete is tried again next time; the other rows go on.
      if (known) co_await deleteHighlight(item.serverId, ref.get());
      continue;
    }
    // Its result is ignored: a failed upload leaves the row unsent for the next run, and the loop
    // goes on.
    co_await sendHighlightsToServer(item);
  }
  co_return ref.get() != nullptr;
}

QCoro::Task<bool> LibService::sendHighlightsToServer(HighlightItem item) {
  const ApiFormFields form{
      {QStringLiteral("page"), QString::number(item.page)},
      {QStringLiteral("start"), QString::number(item.start)},
      {QStringLiteral("end"), QString::number(item.end)},
      {QStringLiteral("text"), item.text},
      {QStringLiteral("note"), item.note.value_or(QString())},
      {QStringLiteral("color"), item.color},
      {QStringLiteral("id"), item.bookId},
  };
  QString path = kNotePath;
  // A server id of at least four characters is addressed in the path; shorter ones, such as "-1"
  // or an empty id, post to the plain path.
  if (item.serverId.size() >= 4) path += QLatin1Char('/') + ApiClient::segment(item.serverId);
  const QString bearer = co_await token();
  const ApiClient client;
  ApiRequest request = ApiRequest::postForm(path, form);
  request.withToken(bearer);
  const ApiResponse r = co_await client.send(std::move(request));
  if (!r.isSuccess()) {
    qWarning().noquote() << "Failed to send highlight: " + describe(r);
    // The service may have kept it: sent again only if its list says not.
    if (r.outcomeUnknown() && item.id && sameSession_() && openDb_()) {
      const DbResult<void> marked = co_await db->markHighlightUnclear(*item.id);
      if (!marked.ok()) qWarning().noquote() << "Failed to send highlight: " + marked.error();
    }
    co_return false;
  }
  // Without a local row id there is nothing to mark, yet the post still counts as done.
  if (!item.id || !sameSession_() || !openDb_()) co_return true;
  // The reply's id lets a delete made before the next download reach the service.
  const QString replyId = json::text(json::object(r.data()).value(QStringLiteral("id")));
  // If the reply carries no id, the id the row already had is kept.
  const QString serverId = replyId.isEmpty() ? item.serverId : replyId;
  const DbResult<void> marked = co_await db->markHighlightSent(*item.id, serverId);
  if (!marked.ok()) qWarning().noquote() << "Failed to send highlight: " + marked.error();
  co_return true;
}

QCoro::Task<bool> LibService::deleteHighlight(QString serverId, BookDatabase *database) {
  const BookDatabaseRef ref(database);
  const QString bearer = co_await token();
  const ApiClient client;
  ApiRequest request = ApiRequest::del(kNotePath + QLatin1Char('/') + ApiClient::segment(serverId));
  request.withToken(bearer);
  const ApiResponse r = co_await client.send(std::move(request));
  // 404 and 410 count as done as well, so the local rows of a note the service no longer has are
  // still removed.
  if (r.status != 200 && r.status != 201 && r.status != 404 && r.status != 410) {
    qWarning().noquote() << "Failed to delete highlight: " + describe(r);
    co_return false;
  }
  // Re-checked after the request, since the store may have closed or the sign-in ended meanwhile.
  if (!sameSession_() || !ref.get()) co_return false;
  const DbResult<void> removed = co_await ref.get()->deleteHighlightByServerID(serverId);
  if (!removed.ok()) qWarning().noquote() << "Failed to delete highlight: " + removed.error();
  co_return removed.ok();
}

QCoro::Task<std::optional<QList<HighlightItem>>> LibService::getHighlights() {
  const QString bearer = co_await token();
  const ApiClient client;
  ApiRequest request = ApiRequest::get(kNotePath);
  request.withToken(bearer);
  const ApiResponse r = co_await client.send(std::move(request));
  if (!r.isSuccess()) {
    qWarning().noquote() << "Failed to fetch highlights: " + describe(r);
    co_return std::nullopt;
  }
  const QJsonValue data = r.data();
  if (!data.isArray()) {
    qWarning() << "Failed to fetch highlights: \"data\" is not a list";
    co_return std::nullopt;
  }
  QList<HighlightItem> list;
  for (const QJsonValue &entry : data.toArray()) {
    // Each entry starts with this reason; fromJson may replace it with its own.
    QString why = QStringLiteral("an entry is not an object");
    const QJsonObject object = entry.toObject();
    std::optional<HighlightItem> item;
    if (entry.isObject()) item = HighlightItem::fromJson(object, true, &why);
    const QJsonValue id = object.value(QStringLiteral("id"));
    // An id that is present but not text, a number for example, rejects the whole list, as does
    // any bad entry; nothing partial is returned.
    if (item && !id.isUndefined() && !id.isNull() && !id.isString()) {
      item.reset();
      why = QStringLiteral("\"id\" is not a text");
    }
    if (!item) {
      qWarning().noquote() << "Failed to fetch highlights: " + why;
      co_return std::nullopt;
    }
    // The text id is passed on, or nullopt when the id is missing or null.
    list.append(item->copyWith(id.isString() ? std::optional<QString>(id.toString()) : std::nullopt));
  }
  co_return list;
}

QCoro::Task<bool> LibService::syncHighlightsFromServer(BookDatabase *database) {
  const BookDatabaseRef ref(database);
  const std::optional<QList<HighlightItem>> list = co_await getHighlights();
  // A failed fetch leaves the local rows untouched.
  if (!list) co_return false;
  if (!sameSession_() || !ref.get()) co_return false;
  QList<HighlightItem> synced;
  synced.reserve(list->size());
  // Every downloaded item is stored as in step with the service: action "updated" and uploaded 1,
  // with its server id kept.
  for (const HighlightItem &item : *list) synced.append(item.copyWith(item.serverId, QStringLiteral("updated"), 1));
  const DbResult<void> stored = co_await ref.get()->replaceUploadedHighlights(synced);
  if (!stored.ok()) qWarning().noquote() << "Failed to store highlights: " + stored.error();
  co_return stored.ok();
}
