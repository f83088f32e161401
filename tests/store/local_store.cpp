/*
 * Runs an HTTP test double on localhost, backed by routes, JSON fixtures and scriptable failures.
 * `handle` records each incoming request, asks the scripts whether to misbehave, and otherwise
 * calls `answer`, which runs the first route whose method and segment pattern match. Fixtures are
 * read from Qt resources with "{{base}}" replaced by this store's address. They are cached
 * together with the assembled document list and rebuilt whenever that address changes. Connections
 * are capped against the descriptor limit, and tests inspect traffic afterwards with `requestsTo`
 * and `count`.
 */
#include "local_store.h"

#include "store_http.h"
#include "store_routes.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <sys/resource.h>

namespace {
// A long-running store would otherwise keep every request forever.
constexpr qsizetype kMaxRecorded = 10000;
// The record is trimmed from the oldest end whenever either the request count or this byte total
// is exceeded.
constexpr qint64 kMaxRecordedBytes = 64LL * 1024 * 1024;
// After accepting failed (out of descriptors), it starts again this soon.
constexpr int kAcceptRetryMs = 100;
// Descriptors kept free for everything but client connections (fixtures,
// covers, the event loop's own).
constexpr int kReservedDescriptors = 24;

// As many connections as the process may open while keeping the reserve.
int connectionCap() {
  // When the limit cannot be read or is unlimited, the cap is 4096. Otherwise the soft limit is
  // clamped to the range 28..2^20 before the reserve is taken off: a limit of 1024 allows 1000
  // connections, and a limit of 10 still allows 4.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur, kReservedDescriptors + 4, 1 << 20)) - kReservedDescriptors;
}

// An estimate of a request's size that counts only the body, target and header bytes. Adding and
// removing use the same function, so `recordedBytes_` stays balanced.
qint64 recordedSize(const StoreRequest &r) {
  qint64 n = r.body.size() + r.target.size();
  for (const auto &h : r.headers) n += h.first.size() + h.second.size();
  return n;
}

// Splits the header on ';' and returns the value of the first part that begins with "key=",
// ignoring case in the part but not in `key`, so keys must be passed in lowercase. One pair of
// surrounding quotes is removed: `multipart/form-data; boundary="xY"` gives xY. An empty result
// means the parameter is absent or empty.
QByteArray quotedParam(const QByteArray &header, const QByteArray &key) {
  for (QByteArray part : header.split(';')) {
    part = part.trimmed();
    if (!part.toLower().startsWith(key + '=')) continue;
    QByteArray v = part.mid(key.size() + 1).trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    return v;
  }
  return {};
}
}  // namespace

// ---- StoreRequest ----

bool StoreRequest::hasHeader(const QByteArray &name) const {
  // The asked name is lowercased and compared exactly, so a header is found only when its stored
  // name is lowercase. The first occurrence wins.
  const QByteArray lower = name.toLower();
  for (const auto &h : headers)
    if (h.first == lower) return true;
  return false;
}

QByteArray StoreRequest::header(const QByteArray &name) const {
  const QByteArray lower = name.toLower();
  for (const auto &h : headers)
    if (h.first == lower) return h.second;
  return {};
}

// Returns the first value of a repeated key. A missing key and an empty value both give an empty
// string; use `hasQuery` to tell them apart.
QString StoreRequest::queryValue(const QString &key) const {
  for (const auto &q : query)
    if (q.first == key) return q.second;
  return {};
}

bool StoreRequest::hasQuery(const QString &key) const {
  for (const auto &q : query)
    if (q.first == key) return true;
  return false;
}

QString StoreRequest::bearerToken() const {
  const QByteArray value = header("authorization");
  // The scheme must be exactly "Bearer " with that case and a single space; anything else yields
  // no token.
  if (!value.startsWith("Bearer ")) return {};
  return QString::fromUtf8(value.mid(7)).trimmed();
}

// Only a top-level object or array counts; invalid JSON and bare scalars both give nullopt.
std::optional<QJsonValue> StoreRequest::json() const {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError) return std::nullopt;
  if (doc.isObject()) return QJsonValue(doc.object());
  if (doc.isArray()) return QJsonValue(doc.array());
  return std::nullopt;
}

// Walks the body from delimiter to delimiter. For `--B\r\nContent-Disposition: form-data;
// name="f"\r\n\r\nv\r\n--B--` it returns [("f", "v")]. Any malformed step rejects the whole body
// instead of returning the fields read so far.
std::optional<QList<QPair<QString, QByteArray>>> StoreRequest::formFields() const {
  const QByteArray type = header("content-type");
  if (!type.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = quotedParam(type, "boundary");
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  QList<QPair<QString, QByteArray>> fields;
  qsizetype pos = body.indexOf(delimiter);
  if (pos < 0) return std::nullopt;
  for (;;) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") return fields;  // closing delimiter
    // After a delimiter comes either "--", which closes the body, or CRLF, which opens another
    // part; anything else is malformed.
    if (body.mid(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
    if (headersEnd < 0) return std::nullopt;
    QByteArray name;
    bool named = false;
    // Part headers are split on LF and trimmed to drop the CR. The 20 bytes skipped are the length
    // of "content-disposition:".
    for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-disposition:")) {
        const QByteArray disposition = l.mid(20);
        if (disposition.toLower().contains("name=")) {
          name = quotedParam(disposition, "name");
          named = true;
        }
      }
    }
    // A part without a name makes the whole body invalid.
    if (!named) return std::nullopt;
    const qsizetype contentStart = headersEnd + 4;
    const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
    if (next < 0) return std::nullopt;
    fields.append({QString::fromUtf8(name), body.mid(contentStart, next - contentStart)});
    // Steps over the CRLF only, so the loop's `pos += delimiter.size()` lands just past the next
    // delimiter.
    pos = next + 2;
  }
}

// ---- StoreReply ----

StoreReply StoreReply::json(const QJsonValue &value, int status) {
  StoreReply r;
  r.status = status;
  // Objects and arrays are serialised compactly; any other value becomes the literal body "null".
  if (value.isObject()) r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray()) r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  else r.body = "null";
  return r;
}

// Wraps the value as {"data": value}, the envelope list and record replies use.
StoreReply StoreReply::data(const QJsonValue &value, int status) {
  return json(QJsonObject{{QStringLiteral("data"), value}}, status);
}

// Error-style envelope {"message": text}.
StoreReply StoreReply::message(int status, const QString &text) {
  return json(QJsonObject{{QStringLiteral("message"), text}}, status);
}

StoreReply StoreReply::bytes(QByteArray body, QByteArray contentType, int status) {
  StoreReply r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

// Has no body, only a Location header and a plain-text type.
StoreReply StoreReply::redirect(const QString &location, int status) {
  StoreReply r;
  r.status = status;
  r.contentType = "text/plain";
  r.headers.append({"Location", location.toUtf8()});
  return r;
}

// ---- LocalStore ----

QString LocalStore::demoToken() {
  // Made-up fixture value; it is no secret of any real service.
  return QStringLiteral("lorvenda-demo-7c1f4e2a9b30d586");
}

QString LocalStore::dictionaryToken() {
  // Made-up fixture value; scripts/run hands the application the same one.
  return QStringLiteral("lorvenda-dictionary-demo-3e81b07c");
}

LocalStore::LocalStore(QObject *parent)
    : QObject(parent), server_(new QTcpServer(this)), connectionCap_(connectionCap()) {
  // A burst of clients must neither take every descriptor (accepting would
  // then fail over and over, or stop) nor end the store: past the cap a
  // client waits, accepted by the system but not taken, until another leaves.
  // With one pending connection allowed, the server pauses itself there.
  server_->setMaxPendingConnections(1);
  connect(server_, &QTcpServer::newConnection, this, &LocalStore::acceptConnections);
  // Should accepting fail all the same, it starts again shortly.
  connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    // Pausing stops the error from repeating at once; accepting resumes after kAcceptRetryMs.
    server_->pauseAccepting();
    QTimer::singleShot(kAcceptRetryMs, this, [this] { server_->resumeAccepting(); });
  });
  // Routes are installed only after the server and its signals are set up. Calling `route` again
  // later with the same method and pattern replaces a handler.
  storeroutes::install(*this);
}

LocalStore::~LocalStore() = default;

bool LocalStore::listen(quint16 port) {
  // Binds to the loopback address only. `error_` keeps the last failure text and is cleared on
  // success.
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    error_ = server_->errorString();
    return false;
  }
  error_.clear();
  return true;
}

quint16 LocalStore::port() const { return server_->serverPort(); }

// Follows the bound port, so every cache keyed on this value rebuilds after the store listens on a
// different port.
QString LocalStore::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

// Takes waiting sockets until the cap is reached; any left stay pending in the server. When a
// connection is destroyed its slot is freed, waiting sockets are pulled in again, and accepting
// resumes if room remains.
void LocalStore::acceptConnections() {
  while (connections_ < connectionCap_) {
    QTcpSocket *socket = server_->nextPendingConnection();
    if (!socket) break;
    auto *connection = new StoreConnection(socket, this, requestTimeoutMs_);
    ++connections_;
    connect(connection, &QObject::destroyed, this, [this] {
      --connections_;
      acceptConnections();
      if (connections_ < connectionCap_) server_->resumeAccepting();
    });
  }
}

// Redefining a method and pattern replaces the handler in place and keeps its position. Since
// `answer` uses the first match, route order decides between overlapping patterns.
void LocalStore::route(const QByteArray &method, const QString &pattern, Handler handler) {
  for (Route &r : routes_) {
    if (r.method == method && r.pattern == pattern) {
      r.handler = std::move(handler);
      return;
    }
  }
  routes_.append({method, pattern, std::move(handler)});
}

// A leading '/' is dropped and the segment counts must agree. Each ":name" part captures its
// non-empty segment, and a lone ":" is literal. `/v1/web/authors/:id/documents` against [v1, web,
// authors, 5001-x, documents] yields id = 5001-x. `params` is written only on a match.
bool LocalStore::matches(const QString &pattern, const QStringList &segments, QHash<QString, QString> *params) {
  const QStringList parts = pattern.mid(pattern.startsWith(QLatin1Char('/')) ? 1 : 0).split(QLatin1Char('/'));
  if (parts.size() != segments.size()) return false;
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i].startsWith(QLatin1Char(':')) && parts[i].size() > 1) {
      if (segments[i].isEmpty()) return false;
      found.insert(parts[i].mid(1), segments[i]);
    } else if (parts[i] != segments[i]) {
      return false;
    }
  }
  if (params) *params = found;
  return true;
}

void LocalStore::script(const QByteArray &method, const QString &pattern, StoreFailure failure) {
  // Scripts are kept in the order added; `takeFailure` uses the first that matches, so an earlier
  // script shadows later ones for the same request.
  scripts_.append({method, pattern, failure});
}

void LocalStore::failWith(const QByteArray &method, const QString &pattern, int status, const QByteArray &body,
                          int times) {
  script(method, pattern, {StoreFailureKind::Status, status, body, 0, times});
}

void LocalStore::sendMalformed(const QByteArray &method, const QString &pattern, int times) {
  script(method, pattern, {StoreFailureKind::MalformedBody, 200, {}, 0, times});
}

void LocalStore::delay(const QByteArray &method, const QString &pattern, int ms, int times) {
  script(method, pattern, {StoreFailureKind::Delay, 200, {}, ms, times});
}

void LocalStore::hold(const QByteArray &method, const QString &pattern, int times) {
  script(method, pattern, {StoreFailureKind::Hold, 200, {}, 0, times});
}

void LocalStore::drop(const QByteArray &method, const QString &pattern, int times) {
  script(method, pattern, {StoreFailureKind::Drop, 200, {}, 0, times});
}

void LocalStore::failAfterActing(const QByteArray &method, const QString &pattern, int status, int times) {
  script(method, pattern, {StoreFailureKind::StatusAfterActing, status, {}, 0, times});
}

void LocalStore::dropAfterActing(const QByteArray &method, const QString &pattern, int times) {
  script(method, pattern, {StoreFailureKind::DropAfterActing, 200, {}, 0, times});
}

void LocalStore::clearScripts() { scripts_.clear(); }

// Counts only held requests whose connection still exists and is still waiting for a reply.
int LocalStore::heldCount() const {
  int n = 0;
  for (const Held &h : held_)
    if (h.connection && h.connection->awaitingReply()) ++n;
  return n;
}

void LocalStore::releaseHeld() {
  // The list is emptied before answering, so requests held again during the answers are kept for a
  // later release. Answers go out in the order the requests were held.
  const QList<Held> held = std::exchange(held_, {});
  for (const Held &h : held) {
    if (!h.connection) continue;
    StoreRequest request = h.request;
    const StoreReply r = answer(request);
    h.connection->reply(r);
    Q_EMIT requestAnswered(request, r.status, false);
  }
}

// Parses KIND:METHOD:PATTERN[:N], with METHOD uppercased. "status:get:/v1/documents:503" answers
// GET /v1/documents with 503. "hold:POST:/v1/notes/:id:2" holds the next two matches of
// /v1/notes/:id. "drop:GET:/v1/x" drops every match.
bool LocalStore::scriptFromText(const QString &text, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  const qsizetype first = text.indexOf(QLatin1Char(':'));
  const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(':'), first + 1);
  if (second < 0) return fail(QStringLiteral("expected KIND:METHOD:PATTERN[:N]"));
  const QString kind = text.left(first);
  const QByteArray method = text.mid(first + 1, second - first - 1).toUpper().toLatin1();
  QString pattern = text.mid(second + 1);
  // A trailing ":digits" is N; a pattern's own ":name" segments are never all digits.
  std::optional<int> n;
  // A ":id" segment fails `toInt`, so it stays part of the pattern. Because `toInt` accepts a
  // sign, a trailing "-3" is caught as negative.
  if (const qsizetype last = pattern.lastIndexOf(QLatin1Char(':')); last > 0) {
    bool ok = false;
    const int value = pattern.mid(last + 1).toInt(&ok);
    if (ok) {
      if (value < 0) return fail(QStringLiteral("N must not be negative"));
      n = value;
      pattern.truncate(last);
    }
  }
  if (method.isEmpty()) return fail(QStringLiteral("no method"));
  if (!pattern.startsWith(QLatin1Char('/'))) return fail(QStringLiteral("the pattern must start with /"));
  StoreFailure f;
  if (kind == QLatin1String("status") || kind == QLatin1String("status-after-acting")) {
    // For the status kinds N is the HTTP status itself, not a count of requests.
    if (!n || *n < 100 || *n > 599) return fail(QStringLiteral("status needs a status from 100 to 599"));
    f.kind = kind == QLatin1String("status") ? StoreFailureKind::Status : StoreFailureKind::StatusAfterActing;
    f.status = *n;
  } else if (kind == QLatin1String("delay")) {
    // For delay N is the wait in milliseconds; 0 is accepted.
    if (!n) return fail(QStringLiteral("delay needs the milliseconds"));
    f.kind = StoreFailureKind::Delay;
    f.delayMs = *n;
  } else {
    static const QHash<QString, StoreFailureKind> kinds{{QStringLiteral("malformed"), StoreFailureKind::MalformedBody},
                                                        {QStringLiteral("hold"), StoreFailureKind::Hold},
                                                        {QStringLiteral("drop"), StoreFailureKind::Drop},
                                                        {QStringLiteral("drop-after-acting"), StoreFailureKind::DropAfterActing}};
    const auto it = kinds.constFind(kind);
    if (it == kinds.constEnd()) return fail(QStringLiteral("unknown kind \"%1\"").arg(kind));
    if (n && *n == 0) return fail(QStringLiteral("N must be at least 1"));
    f.kind = *it;
    // With no N, times is -1, which `takeFailure` never decrements, so the script applies to every
    // matching request.
    f.times = n.value_or(-1);
  }
  script(method, pattern, f);
  return true;
}

// Searches only the retained record, so requests trimmed by the limits above no longer count.
// Matching uses each request's stored segments.
QList<StoreRequest> LocalStore::requestsTo(const QByteArray &method, const QString &pattern) const {
  QList<StoreRequest> out;
  for (const StoreRequest &r : requests_)
    if (r.method == method && matches(pattern, r.segments)) out.append(r);
  return out;
}

int LocalStore::count(const QByteArray &method, const QString &pattern) const {
  return static_cast<int>(requestsTo(method, pattern).size());
}

void LocalStore::setAppVersion(const QString &version, int forceUpdate) {
  appVersion_ = version;
  forceUpdate_ = forceUpdate;
}

QJsonValue LocalStore::fixture(const QString &name) const {
  // Parsed once per base address: large catalogues are read at every request.
  if (fixtureBase_ != baseUrl()) {
    fixtureCache_.clear();
    fixtureBase_ = baseUrl();
  }
  if (auto it = fixtureCache_.constFind(name); it != fixtureCache_.constEnd()) return *it;
  // Reads from the resource ":/store/<name>.json". A missing or unparsable file yields a null
  // value, which is cached too and not read again.
  QFile f(QStringLiteral(":/store/") + name + QStringLiteral(".json"));
  QJsonValue value;
  if (f.open(QIODevice::ReadOnly)) {
    QByteArray text = f.readAll();
    text.replace("{{base}}", baseUrl().toUtf8());
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (doc.isObject()) value = doc.object();
    else if (doc.isArray()) value = doc.array();
  }
  fixtureCache_.insert(name, value);
  return value;
}

QJsonArray LocalStore::documents() const {
  // Built once per base address, like the fixtures it is made of.
  if (documentsBase_ == baseUrl() && !documentsBase_.isEmpty()) return documentsCache_;
  // Merge order is documents.json first, then each documents_*.json sorted by file name, then the
  // added sources in the order they were added.
  QJsonArray all = fixture(QStringLiteral("documents")).toArray();
  const QStringList more = QDir(QStringLiteral(":/store")).entryList({QStringLiteral("documents_*.json")},
                                                                     QDir::Files, QDir::Name);
  for (const QString &file : more)
    for (const QJsonValue &v : fixture(file.chopped(5)).toArray()) all.append(v);
  for (const DocumentSource &source : documentSources_)
    for (const QJsonValue &v : source(*this)) all.append(v);
  documentIndex_.clear();
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QJsonValue docId = all.at(i).toObject().value(QStringLiteral("id"));
    // Numeric ids are indexed by their decimal text, so the number 10001 and the string "10001"
    // share one key and only the earlier record is reachable through `document`.
    const QString text = docId.isString() ? docId.toString() : QString::number(docId.toInteger());
    if (!documentIndex_.contains(text)) documentIndex_.insert(text, i);  // the first of an id wins
  }
  documentsCache_ = all;
  documentsBase_ = baseUrl();
  return all;
}

QJsonObject LocalStore::document(const QString &id) const {
  // Calling `documents()` first ensures the index belongs to the current address before it is
  // used. An unknown id gives an empty object.
  const QJsonArray all = documents();
  const auto it = documentIndex_.constFind(id);
  return it == documentIndex_.constEnd() ? QJsonObject() : all.at(*it).toObject();
}

void LocalStore::addDocumentSource(DocumentSource source) {
  documentSources_.append(std::move(source));
  // Clearing the stored address forces the next `documents()` call to rebuild with the new source.
  documentsBase_.clear();
}

QJsonValue LocalStore::state(const QString &key) const {
  // A key set in `state_` overrides the fixture file of the same name; otherwise the fixture is
  // used.
  if (auto it = state_.constFind(key); it != state_.constEnd()) return *it;
  return fixture(key);
}

std::optional<StoreFailure> LocalStore::takeFailure(const StoreRequest &request) {
  for (qsizetype i = 0; i < scripts_.size(); ++i) {
    Script &s = scripts_[i];
    // A positive times counts down and removes the script when it reaches 0: with times 2, two
    // matching requests fail and the third is answered normally. A negative times never runs out,
    // and a times of 0 is skipped.
    if (s.failure.times == 0 || s.method != request.method || !matches(s.pattern, request.segments)) continue;
    const StoreFailure f = s.failure;
    if (s.failure.times > 0 && --s.failure.times == 0) scripts_.removeAt(i);
    return f;
  }
  return std::nullopt;
}

StoreReply LocalStore::answer(StoreRequest &request) const {
  // A HEAD request is served by the GET route.
  const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
  for (const Route &r : routes_) {
    if (r.method != method || !matches(r.pattern, request.segments, &request.params)) continue;
    try {
      // Exceptions from a handler become a 500 reply carrying their text instead of escaping the
      // event loop. If no route matches, the reply is 404.
      return r.handler(request);
    } catch (const std::exception &e) {
      return StoreReply::message(500, QString::fromUtf8(e.what()));
    } catch (...) {
      return StoreReply::message(500, QStringLiteral("Server Error"));
    }
  }
  return StoreReply::message(404, QStringLiteral("Not found"));
}

void LocalStore::handle(StoreConnection *connection, StoreRequest request) {
  // Each request is recorded and announced before any script is consulted, so dropped and held
  // requests still appear in `requestsTo` and `count`.
  requests_.append(request);
  recordedBytes_ += recordedSize(request);
  while (!requests_.isEmpty() && (requests_.size() > kMaxRecorded || recordedBytes_ > kMaxRecordedBytes)) {
    recordedBytes_ -= recordedSize(requests_.first());
    requests_.removeFirst();
  }
  Q_EMIT requestReceived(request);

  const std::optional<StoreFailure> failure = takeFailure(request);
  auto send = [this, &request](StoreConnection *to, const StoreReply &r) {
    to->reply(r);
    Q_EMIT requestAnswered(request, r.status, false);
  };
  if (!failure) {
    send(connection, answer(request));
    return;
  }
  switch (failure->kind) {
  case StoreFailureKind::Status:
    send(connection, StoreReply::bytes(failure->body, "application/json", failure->status));
    break;
  case StoreFailureKind::MalformedBody:
    // A JSON body cut off mid-value, sent with status 200.
    send(connection, StoreReply::bytes(R"({"data": [{"id": "1", "title": )", "application/json"));
    break;
  case StoreFailureKind::Delay: {
    // The reply is computed when the timer fires, so state changes made during the delay show in
    // it. If the connection is gone by then, nothing is sent.
    QPointer<StoreConnection> conn(connection);
    QTimer::singleShot(failure->delayMs, connection, [this, conn, request]() mutable {
      if (!conn) return;
      const StoreReply r = answer(request);
      conn->reply(r);
      Q_EMIT requestAnswered(request, r.status, false);
    });
    break;
  }
  case StoreFailureKind::Hold:
    // No reply is sent until `releaseHeld`.
    held_.append({QPointer<StoreConnection>(connection), request});
    break;
  case StoreFailureKind::Drop:
    connection->drop();
    // Status 0 marks an answer that never reached the client; false means no route ran.
    Q_EMIT requestAnswered(request, 0, false);
    break;
  case StoreFailureKind::DropAfterActing:
    (void)answer(request);
    connection->drop();
    Q_EMIT requestAnswered(request, 0, true);
    break;
  case StoreFailureKind::StatusAfterActing:
    (void)answer(request);
    send(connection, StoreReply::message(failure->status, QStringLiteral("Internal server error")));
    break;
  }
}
