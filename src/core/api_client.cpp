#include "core/api_client.h"

#include "core/json.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
struct DeleteLater {
  void operator()(QObject *o) const {
    if (o) o->deleteLater();
  }
};

// Reserved characters of a query value that must stay literal for the
// service's filters ("search=status:1", "ids=1,2", "search=a:1;b:2").
const QByteArray kQueryKeep = ":,;";

bool accepted(StatusRule rule, int status) {
  if (status >= 200 && status <= 299) return true;
  return rule == StatusRule::SuccessOrInvalid && status == 422;
}

// A header value we build from stored or typed text must not be able to
// add header lines.
bool headerSafe(const QString &value, bool allowBlank) {
  for (QChar c : value) {
    const ushort u = c.unicode();
    if (u > 0x7E || u < 0x20 || (!allowBlank && u == 0x20)) return false;
  }
  return true;
}

QByteArray formBoundary(const ApiFormFields &fields) {
  for (;;) {
    QByteArray b = "----lorvenda" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                   QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    bool clash = false;
    for (const auto &f : fields) clash = clash || f.second.toUtf8().contains(b) || f.first.toUtf8().contains(b);
    if (!clash) return b;
  }
}

// Field names are ours, but quote and line breaks are escaped the way
// browsers do so a name can never end the part header.
QByteArray escapeFieldName(const QString &name) {
  QByteArray n = name.toUtf8();
  n.replace('"', "%22");
  n.replace('\r', "%0D");
  n.replace('\n', "%0A");
  return n;
}

QByteArray multipartBody(const ApiFormFields &fields, const QByteArray &boundary) {
  QByteArray out;
  for (const auto &[name, value] : fields) {
    out += "--" + boundary + "\r\n";
    out += "Content-Disposition: form-data; name=\"" + escapeFieldName(name) + "\"\r\n\r\n";
    out += value.toUtf8();
    out += "\r\n";
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

// Errors that only say the status was not 2xx; the reply itself is whole.
bool isStatusError(QNetworkReply::NetworkError e) {
  const int code = static_cast<int>(e);
  return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
         e == QNetworkReply::ProtocolInvalidOperationError;
}

QString errorName(QNetworkReply::NetworkError e) {
  const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
  return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(static_cast<int>(e));
}

// The body of a request that changes state. Qt's HTTP layer sends a request
// again when its connection closes before the reply, but first rewinds the
// body; this one cannot be rewound, so Qt ends the reply with
// ContentReSendError instead of sending it twice.
class OneShotBody final : public QIODevice {
public:
  OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
  [[nodiscard]] bool isSequential() const override { return true; }
  [[nodiscard]] qint64 bytesAvailable() const override { return bytes_.size() - read_ + QIODevice::bytesAvailable(); }
  [[nodiscard]] bool atEnd() const override { return read_ >= bytes_.size() && QIODevice::bytesAvailable() == 0; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const qint64 n = std::min<qint64>(maxSize, bytes_.size() - read_);
    if (n <= 0) return read_ >= bytes_.size() ? -1 : 0;
    std::memcpy(data, bytes_.constData() + read_, static_cast<size_t>(n));
    read_ += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray bytes_;
  qint64 read_ = 0;
};

// Errors raised before the request could reach the service.
bool neverSent(QNetworkReply::NetworkError e) {
  switch (e) {
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::SslHandshakeFailedError:
  case QNetworkReply::ProxyConnectionRefusedError:
  case QNetworkReply::ProxyNotFoundError:
  case QNetworkReply::ProtocolUnknownError:
    return true;
  default:
    return false;
  }
}

ApiResponse refusedResponse(const QString &why) {
  ApiResponse r;
  r.refused = true;
  r.error = why;
  return r;
}

// deadline: when the whole request must be over (invalid: none).
QCoro::Task<ApiResponse> attemptOnce(QUrl url, ApiClientOptions opts, ApiRequest req, QDeadlineTimer deadline) {
  QNetworkRequest nreq(url);
  if (opts.acceptJson) nreq.setRawHeader("accept", "application/json");
  if (req.authorized) {
    const QByteArray token = req.token.isEmpty() ? QByteArray("null") : req.token.toUtf8();
    nreq.setRawHeader("Authorization", "Bearer " + token);
  }
  // Qt sends the system locale when the header is absent or empty; "*" is
  // the neutral value that stands for "not asked".
  const QString language = req.acceptLanguage.value_or(QString());
  nreq.setRawHeader("Accept-Language", language.isEmpty() ? QByteArray("*") : language.toUtf8());
  nreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    req.authorized ? QNetworkRequest::SameOriginRedirectPolicy
                                   : QNetworkRequest::NoLessSafeRedirectPolicy);

  QByteArray payload;
  bool hasBody = false;
  if (const auto *jsonBody = std::get_if<QJsonValue>(&req.body)) {
    hasBody = true;
    payload = json::compact(*jsonBody);
    nreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  } else if (const auto *fields = std::get_if<ApiFormFields>(&req.body)) {
    hasBody = true;
    const QByteArray boundary = formBoundary(*fields);
    payload = multipartBody(*fields, boundary);
    nreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
  }

  QNetworkAccessManager &nam = ApiClient::networkManager();
  // A request that changes state goes on a connection that is dropped as
  // soon as it is idle (so never one the server may be closing meanwhile),
  // over HTTP/1.1 (whose resend rule the body above defeats), with no
  // redirect followed and a body Qt cannot replay.
  std::unique_ptr<QNetworkReply, DeleteLater> reply;
  if (req.changesState) {
    nreq.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    nreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    nreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    nreq.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    nreq.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    QNetworkAccessManager &oneShot = ApiClient::oneShotManager();
    auto *body = new OneShotBody(payload, &oneShot);
    reply.reset(oneShot.sendCustomRequest(nreq, req.method, body));
    body->setParent(reply.get());
  } else {
    reply.reset(req.method == "GET" && !hasBody ? nam.get(nreq) : nam.sendCustomRequest(nreq, req.method, payload));
  }

  // Inactivity time-out: each stretch of connecting, sending or receiving
  // may last at most timeoutMs.
  QTimer timer;
  timer.setSingleShot(true);
  timer.setInterval(opts.timeoutMs);
  bool timedOut = false;
  QNetworkReply *raw = reply.get();
  QObject::connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
    timedOut = true;
    raw->abort();
  });
  if (opts.timeoutMs > 0) {
    const auto restart = [&timer] { timer.start(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, &timer, restart);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &timer, restart);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &timer, restart);
    timer.start();
  }

  // The whole-request deadline: a trickle of bytes keeps the inactivity
  // timer from firing, never this one.
  QTimer deadlineTimer;
  deadlineTimer.setSingleShot(true);
  bool pastDeadline = false;
  QObject::connect(&deadlineTimer, &QTimer::timeout, raw, [&pastDeadline, raw] {
    pastDeadline = true;
    raw->abort();
  });
  if (!deadline.isForever()) deadlineTimer.start(std::max<qint64>(1, deadline.remainingTime()));

  // The body is capped as it arrives, and before it arrives when its length is declared.
  bool tooLarge = false;
  const qint64 maxBytes = opts.maxReplyBytes;
  if (maxBytes > 0) ApiClient::capBody(raw, maxBytes, &tooLarge);

  co_await raw;
  timer.stop();
  deadlineTimer.stop();

  ApiResponse r;
  if (timedOut || pastDeadline) {
    r.timedOut = true;
    r.unclear = true;
    r.error = pastDeadline ? QStringLiteral("request deadline of %1 ms passed").arg(opts.deadlineMs)
                           : QStringLiteral("timed out after %1 ms").arg(opts.timeoutMs);
    co_return r;
  }
  if (tooLarge) {
    r.tooLarge = true;
    r.unclear = true;
    r.error = QStringLiteral("reply larger than %1 bytes").arg(maxBytes);
    co_return r;
  }
  r.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = raw->readAll();
  r.json = json::parse(r.body);
  const QNetworkReply::NetworkError err = raw->error();
  if (r.status == 0 || (err != QNetworkReply::NoError && !isStatusError(err))) {
    // A refused redirect is a whole reply; anything else left the request's
    // fate open once it may have been sent.
    r.unclear = err != QNetworkReply::InsecureRedirectError && (r.status != 0 || !neverSent(err));
    r.error = err == QNetworkReply::InsecureRedirectError
                  ? QStringLiteral("redirect to another origin refused")
                  : QStringLiteral("network error: ") + errorName(err);
    co_return r;
  }
  r.delivered = accepted(opts.statusRule, r.status);
  if (!r.delivered) r.error = QStringLiteral("HTTP %1").arg(r.status);
  co_return r;
}

QCoro::Task<ApiResponse> run(ApiClientOptions opts, ApiRequest req, QUrl url, QString why) {
  if (!url.isValid()) co_return refusedResponse(why);
  if (req.authorized && !req.token.isEmpty() && !headerSafe(req.token, false))
    co_return refusedResponse(QStringLiteral("token holds characters a header cannot carry"));
  if (req.acceptLanguage && !headerSafe(*req.acceptLanguage, true))
    co_return refusedResponse(QStringLiteral("language holds characters a header cannot carry"));
  const QDeadlineTimer deadline =
      opts.deadlineMs > 0 ? QDeadlineTimer(opts.deadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever);
  for (int attempt = 1;; ++attempt) {
    QCoro::Task<ApiResponse> task = attemptOnce(url, opts, req, deadline);
    ApiResponse r = co_await task;
    r.attempts = attempt;
    if (r.timedOut && !req.changesState && attempt <= opts.retriesOnTimeout && !deadline.hasExpired()) continue;
    co_return r;
  }
}
}  // namespace

void ApiClient::capBody(QNetworkReply *reply, qint64 maxBytes, bool *tooLarge) {
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [tooLarge, reply, maxBytes] {
    bool ok = false;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && declared > maxBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [tooLarge, reply, maxBytes](qint64 received, qint64) {
    if (received > maxBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
}

// ---- ApiRequest ----

ApiRequest ApiRequest::get(QString path, ApiQuery query) {
  ApiRequest r;
  r.path = std::move(path);
  r.query = std::move(query);
  return r;
}

ApiRequest ApiRequest::post(QString path, QJsonValue json) {
  ApiRequest r;
  r.method = "POST";
  r.changesState = true;
  r.path = std::move(path);
  r.body = std::move(json);
  return r;
}

ApiRequest ApiRequest::postForm(QString path, ApiFormFields fields) {
  ApiRequest r;
  r.method = "POST";
  r.changesState = true;
  r.path = std::move(path);
  r.body = std::move(fields);
  return r;
}

ApiRequest ApiRequest::put(QString path, QJsonValue json) {
  ApiRequest r = post(std::move(path), std::move(json));
  r.method = "PUT";
  return r;
}

ApiRequest ApiRequest::del(QString path, std::optional<QJsonValue> json) {
  ApiRequest r;
  r.method = "DELETE";
  r.changesState = true;
  r.path = std::move(path);
  if (json) r.body = std::move(*json);
  return r;
}

ApiRequest &ApiRequest::withToken(const QString &bearer) {
  authorized = true;
  token = bearer;
  return *this;
}

ApiRequest &ApiRequest::withLanguage(const QString &language) {
  acceptLanguage = language;
  return *this;
}

ApiRequest &ApiRequest::changingState(bool changes) {
  changesState = changes;
  return *this;
}

// ---- ApiResponse ----

QJsonObject ApiResponse::object() const { return json && json->isObject() ? json->toObject() : QJsonObject(); }

QJsonValue ApiResponse::data() const { return object().value(QStringLiteral("data")); }

QString ApiResponse::message() const {
  const QJsonValue m = object().value(QStringLiteral("message"));
  return m.isString() ? m.toString() : QString();
}

// ---- ApiClientOptions ----

ApiClientOptions ApiClientOptions::signIn() {
  ApiClientOptions o;
  o.statusRule = StatusRule::SuccessOrInvalid;
  o.retriesOnTimeout = 1;
  return o;
}

ApiClientOptions ApiClientOptions::languages() {
  ApiClientOptions o;
  o.statusRule = StatusRule::SuccessOrInvalid;
  return o;
}

// ---- ApiClient ----

ApiClient::ApiClient(ApiClientOptions options) : options_(std::move(options)) {}

QString ApiClient::baseUrl() const { return options_.baseUrl.isEmpty() ? settings::apiBase() : options_.baseUrl; }

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request) const {
  QString why;
  QUrl url = urlFor(request, &why);
  return run(options_, std::move(request), std::move(url), std::move(why));
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, ApiQuery query) const {
  return send(ApiRequest::get(std::move(path), std::move(query)));
}

QUrl ApiClient::urlFor(const ApiRequest &request, QString *why) const {
  const QUrl base(baseUrl(), QUrl::StrictMode);
  if (!isAllowedBase(base, why)) return {};
  QString basePath = base.path(QUrl::FullyEncoded);
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  // The path is a path only: a stray "?" or "#" must not start a query.
  QString path = request.path;
  path.replace(QLatin1Char('?'), QLatin1String("%3F"));
  path.replace(QLatin1Char('#'), QLatin1String("%23"));
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  // "." and ".." (also percent-encoded) would be resolved as path steps on
  // the way and reach another endpoint than the one named.
  for (const QString &part : path.split(QLatin1Char('/'))) {
    const QString decoded = QUrl::fromPercentEncoding(part.toUtf8());
    if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) {
      if (why) *why = QStringLiteral("request path holds a dot segment");
      return {};
    }
  }
  QUrl url = base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  url.setPath(basePath + path, QUrl::TolerantMode);
  QString query = encodeQuery(request.query);
  if (!request.encodedQuery.isEmpty()) query += (query.isEmpty() ? QString() : QStringLiteral("&")) + request.encodedQuery;
  if (!query.isEmpty()) url.setQuery(query, QUrl::StrictMode);
  if (!url.isValid() || url.host() != base.host() || url.scheme() != base.scheme()) {
    if (why) *why = QStringLiteral("request address is not valid");
    return {};
  }
  return url;
}

QString ApiClient::segment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

ApiQuery ApiClient::rawQuery(const QString &text) {
  ApiQuery out;
  for (const QString &pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? pair : pair.left(eq);
    const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
    out.append({QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
  }
  return out;
}

QString ApiClient::encodeQuery(const ApiQuery &query) {
  QByteArray out;
  for (const auto &[key, value] : query) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key, kQueryKeep);
    out += '=';
    out += QUrl::toPercentEncoding(value, kQueryKeep);
  }
  return QString::fromLatin1(out);
}

bool ApiClient::isLoopbackHost(const QString &host) {
  QString h = host.toLower();
  if (h.endsWith(QLatin1Char('.'))) h.chop(1);
  if (h == QLatin1String("localhost")) return true;
  QHostAddress address;
  return address.setAddress(h) && address.isLoopback();
}

bool ApiClient::isAllowedBase(const QUrl &base, QString *why) {
  auto refuse = [why](const QString &text) {
    if (why) *why = text;
    return false;
  };
  if (!base.isValid() || base.host().isEmpty()) return refuse(QStringLiteral("base address is not valid"));
  if (!base.userInfo().isEmpty()) return refuse(QStringLiteral("base address must not carry user credentials"));
  const QString scheme = base.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme == QLatin1String("http")) {
    if (isLoopbackHost(base.host())) return true;
    return refuse(QStringLiteral("plain http is only allowed on a loopback host"));
  }
  return refuse(QStringLiteral("base address must use https"));
}

QNetworkAccessManager &ApiClient::oneShotManager() {
  // A child of the shared manager, so waiting for that one's replies waits
  // for these too; apart, so its connections are never the shared ones.
  static thread_local QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(&networkManager());
  return *manager;
}

namespace {
// The interface thread's manager. It goes while the application object is
// still whole: its own thread may be delivering an event at that moment,
// and would otherwise find the application half destroyed.
QPointer<QNetworkAccessManager> &mainManager() {
  static QPointer<QNetworkAccessManager> manager;
  return manager;
}
void deleteMainManager() { delete mainManager().data(); }
}  // namespace

QNetworkAccessManager &ApiClient::networkManager() {
  static thread_local QPointer<QNetworkAccessManager> manager;
  if (!manager) {
    manager = new QNetworkAccessManager;
    QCoreApplication *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    if (app && app->thread() == thread) {
      manager->setParent(app);
      mainManager() = manager;
      qAddPostRoutine(deleteMainManager);
    } else {
      QObject::connect(thread, &QThread::finished, manager.data(), &QObject::deleteLater);
    }
  }
  return *manager;
}
