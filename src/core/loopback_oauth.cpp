#include "core/loopback_oauth.h"

#include "core/api_client.h"
#include "core/json.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

namespace {
const QByteArray kSuccessPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Authorization successful.</title></head>\n"
    "<body><h2>Application has successfully obtained access credentials</h2>\n"
    "<p>This window can be closed now.</p></body></html>\n";
const QByteArray kFailurePage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Authorization failed.</title></head>\n"
    "<body><h2>The sign-in did not complete.</h2>\n<p>This window can be closed now.</p></body></html>\n";

// URL-safe alphabet without '=' padding, the form PKCE values and the state are sent in.
QByteArray base64Url(const QByteArray &bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An error code of the other side, kept only when it is a plain word, so a
// reply can never put arbitrary text into our messages.
QString plainWord(const QString &text) {
  // One to 64 letters, digits, '_', '.' or '-': "access_denied" is kept, while an empty text or
  // one with spaces becomes "?".
  static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
  return word.match(text).hasMatch() ? text : QStringLiteral("?");
}

// Builds an application/x-www-form-urlencoded body in the given order: {{"a", "b c"}} gives
// "a=b%20c"; an empty list gives an empty body.
QByteArray formBody(const QList<QPair<QString, QString>> &fields) {
  QByteArray out;
  for (const auto &[key, value] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

// An empty result means the address may be used; otherwise the text names `what` and, when
// refused, the reason ApiClient::isAllowedBase gave.
QString checkEndpoint(const QUrl &url, const char *what) {
  QString why;
  if (url.isEmpty()) return QStringLiteral("the %1 address is not set").arg(QLatin1String(what));
  if (!ApiClient::isAllowedBase(url, &why)) return QStringLiteral("the %1 address is refused: %2").arg(QLatin1String(what), why);
  return {};
}
}  // namespace

// The listener and the time-limit timer are children of the flow; the timer fires once, and its
// timeout ends the wait with a time-limit error.
LoopbackAuthFlow::LoopbackAuthFlow(LoopbackAuthOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)), server_(new QTcpServer(this)), limit_(new QTimer(this)) {
  server_->setMaxPendingConnections(maxPendingConnections);
  connect(server_, &QTcpServer::newConnection, this, &LoopbackAuthFlow::onConnection);
  limit_->setSingleShot(true);
  connect(limit_, &QTimer::timeout, this, [this] { finishWaiting(QStringLiteral("no answer within the time limit")); });
}

LoopbackAuthFlow::~LoopbackAuthFlow() { stop(); }

// The S256 challenge: SHA-256 of the verifier's bytes in base64url without padding. The verifier
// comes from randomToken, so its characters are all Latin-1.
QString LoopbackAuthFlow::codeChallenge(const QString &verifier) {
  return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

// The text is 4/3 as long as the byte count: 24 bytes give 32 characters, 48 give 64.
QString LoopbackAuthFlow::randomToken(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator *gen = QRandomGenerator::system();
  for (char &c : raw) c = static_cast<char>(gen->bounded(256));
  return QString::fromLatin1(base64Url(raw));
}

// Repeated calls do nothing. cancelled_ is set at once, so a run that has not begun refuses to
// start and an exchange that begins later aborts its request.
void LoopbackAuthFlow::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  // From the event loop, so the flow never resumes inside its caller.
  QTimer::singleShot(0, this, [this] {
    // Aborting the reply resumes exchange, which then reports "cancelled"; finishWaiting does
    // nothing unless the flow is still waiting.
    if (exchangeReply_) exchangeReply_->abort();
    finishWaiting(QStringLiteral("cancelled"));
  });
}

QCoro::Task<LoopbackAuthResult> LoopbackAuthFlow::run() {
  // After every co_await, a flow destroyed in the meantime is detected through self, and the
  // result returns without touching any member.
  QPointer<LoopbackAuthFlow> self(this);
  LoopbackAuthResult result;
  // A second run, or a run after cancel, returns an error without listening or opening anything.
  if (started_ || cancelled_) {
    result.error = started_ ? QStringLiteral("the flow has run already") : QStringLiteral("cancelled");
    co_return result;
  }
  started_ = true;
  const QString badClient = options_.clientId.isEmpty() ? QStringLiteral("the client id is not set") : QString();
  const QString badAuth = checkEndpoint(options_.authorizationEndpoint, "consent");
  const QString badToken = checkEndpoint(options_.tokenEndpoint, "token");
  // The first non-empty reason wins, checked in the order client id, consent address, token
  // address.
  for (const QString &why : {badClient, badAuth, badToken}) {
    if (!why.isEmpty()) {
      result.error = why;
      co_return result;
    }
  }
  // Port 0 lets the system pick a free port; LocalHost is the IPv4 loopback, the same address the
  // redirect names.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    result.error = QStringLiteral("cannot listen on the loopback address: ") + server_->errorString();
    co_return result;
  }
  redirect_ = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_->serverPort()));
  state_ = randomToken(24);
  verifier_ = randomToken(48);

  QUrl consent = options_.authorizationEndpoint;
  // The endpoint's own query is kept and the sign-in parameters are appended after it.
  ApiQuery query = ApiClient::rawQuery(consent.query(QUrl::FullyEncoded));
  query << qMakePair(QStringLiteral("client_id"), options_.clientId)
        << qMakePair(QStringLiteral("redirect_uri"), redirect_.toString())
        << qMakePair(QStringLiteral("response_type"), QStringLiteral("code"))
        << qMakePair(QStringLiteral("scope"), options_.scopes.join(QLatin1Char(' ')))
        << qMakePair(QStringLiteral("state"), state_)
        << qMakePair(QStringLiteral("code_challenge"), codeChallenge(verifier_))
        << qMakePair(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  consent.setQuery(ApiClient::encodeQuery(query), QUrl::StrictMode);

  // finishWaiting ignores every call while waiting_ is false, so it must be set before any answer,
  // timeout or cancel can end the wait.
  waiting_ = true;
  limit_->start(options_.timeLimitMs);
  QString openError;
  // A missing openBrowser callback counts as a browser that cannot be opened.
  if (!options_.openBrowser || !options_.openBrowser(consent, &openError)) {
    // Nothing can answer a page that never opened.
    stop();
    waiting_ = false;
    result.error = openError.isEmpty() ? QStringLiteral("the browser cannot be opened") : openError;
    co_return result;
  }
  // The wait is skipped when finishWaiting already ran; otherwise waitEnded is emitted from the
  // event loop later, so the await still catches it.
  if (waiting_) co_await qCoro(this, &LoopbackAuthFlow::waitEnded);
  if (!self) co_return result;

  // The error may come from readAnswer, the time limit or cancel; the browser, if still connected,
  // gets the failure page.
  if (!waitError_.isEmpty()) {
    respond(false);
    stop();
    result.error = waitError_;
    co_return result;
  }
  auto exchanging = exchange(code_);
  result = co_await std::move(exchanging);
  if (!self) co_return result;
  // The browser's page shows the outcome of the exchange, not just that an answer arrived.
  respond(result.ok());
  stop();
  co_return result;
}

// Takes every queued connection; each socket becomes a child of the flow and deletes itself once
// disconnected.
void LoopbackAuthFlow::onConnection() {
  while (QTcpSocket *socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    // Once an answer is taken, or when maxPendingConnections sockets are already kept, further
    // connections are dropped at once.
    if (answered_ || pending_.size() >= maxPendingConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    pending_.append(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void LoopbackAuthFlow::onReadable(QTcpSocket *socket) {
  if (answered_) return;
  // Connections that never send (a browser's speculative ones) are not the
  // answer; the first complete request head is.
  QByteArray head = socket->property("head").toByteArray() + socket->readAll();
  // Partial data is kept in the socket's "head" property between reads until the blank line ending
  // the head arrives.
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    // A head that grows past maxRequestBytes without ending is dropped; aborting disconnects the
    // socket, which then deletes itself.
    if (head.size() > maxRequestBytes) {
      socket->abort();
      return;
    }
    socket->setProperty("head", head);
    return;
  }
  // The first complete head is the only answer: the listener closes and every other kept socket is
  // aborted.
  answered_ = true;
  answerSocket_ = socket;
  server_->close();
  for (const QPointer<QTcpSocket> &other : std::as_const(pending_))
    if (other && other != socket) other->abort();
  // The head is passed without the blank line that ends it.
  const Answer answer = readAnswer(head.left(end));
  code_ = answer.code;
  finishWaiting(answer.error);
}

// Checks in order: request-line form, method, state, an error item, then the code. "GET
// /?state=S&code=C HTTP/1.1" splits into three parts, and with S equal to state_ it yields the
// code C.
LoopbackAuthFlow::Answer LoopbackAuthFlow::readAnswer(const QByteArray &head) const {
  Answer a;
  // The request line runs up to the first CRLF, or is the whole head when there is none.
  const QByteArray line = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
    a.error = QStringLiteral("the answer is not an HTTP request");
    return a;
  }
  if (parts[0] != "GET") {
    a.error = QStringLiteral("the answer did not use GET");
    return a;
  }
  const QByteArray target = parts[1];
  const qsizetype mark = target.indexOf('?');
  // A target without '?' gives an empty query, so its empty state never matches the 32-character
  // state_.
  const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
  const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  if (state != state_) {
    a.error = QStringLiteral("the answer's state does not match");
    return a;
  }
  if (query.hasQueryItem(QStringLiteral("error"))) {
    a.error = QStringLiteral("the consent was refused (%1)")
                  .arg(plainWord(query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded)));
    return a;
  }
  a.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  if (a.code.isEmpty()) a.error = QStringLiteral("the answer carries no code");
  return a;
}

// Only the first call counts: it stops the time limit and records the error, where an empty error
// means a code arrived.
void LoopbackAuthFlow::finishWaiting(const QString &error) {
  if (!waiting_) return;
  waiting_ = false;
  limit_->stop();
  waitError_ = error;
  // The coroutine resumes from the event loop, not inside a socket's slot.
  QTimer::singleShot(0, this, [this] { Q_EMIT waitEnded(); });
}

// Posts the code with the PKCE verifier and the client secret as a form. The local timer and
// timedOut live in the coroutine frame across the await; the timeout aborts the reply and marks
// the error. Errors are reported in the order cancelled, timed out, HTTP status, missing access
// token.
QCoro::Task<LoopbackAuthResult> LoopbackAuthFlow::exchange(const QString &code) {
  QPointer<LoopbackAuthFlow> self(this);
  LoopbackAuthResult result;
  QNetworkRequest request(options_.tokenEndpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
  request.setRawHeader("accept", "application/json");
  // The code and the secret go to this address and nowhere else.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  const QByteArray body = formBody({{QStringLiteral("code"), code},
                                    {QStringLiteral("client_id"), options_.clientId},
                                    {QStringLiteral("client_secret"), options_.clientSecret},
                                    {QStringLiteral("redirect_uri"), redirect_.toString()},
                                    {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                    {QStringLiteral("code_verifier"), verifier_}});
  QNetworkReply *reply = ApiClient::networkManager().post(request, body);
  // Parented to the flow, so the reply is destroyed along with it.
  reply->setParent(this);
  exchangeReply_ = reply;
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
    timedOut = true;
    reply->abort();
  });
  timer.start(options_.exchangeTimeoutMs);
  // A cancel that came before the reply existed could not abort it, so it is aborted here.
  if (cancelled_) reply->abort();
  co_await reply;
  timer.stop();
  if (!self) co_return result;
  // deleteLater takes effect only from the event loop, so the reads below still see the reply.
  reply->deleteLater();
  // Status 0 means no HTTP answer came, for example after a network failure or an abort.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A body that is not JSON, or not an object, reads as an empty object, so its fields come out
  // empty.
  const QJsonObject fields = json::object(json::parse(reply->readAll()).value_or(QJsonValue()));
  if (cancelled_) {
    result.error = QStringLiteral("cancelled");
  } else if (timedOut) {
    result.error = QStringLiteral("the token endpoint did not answer in time");
  } else if (status != 200) {
    result.error = status == 0 ? QStringLiteral("the token endpoint cannot be reached")
                               : QStringLiteral("the token endpoint answered HTTP %1 (%2)")
                                     .arg(status)
                                     .arg(plainWord(json::text(fields, QStringLiteral("error"))));
  } else if (json::text(fields, QStringLiteral("access_token")).isEmpty()) {
    result.error = QStringLiteral("the token endpoint gave no access token");
  } else {
    OAuthCredentials c;
    c.accessToken = json::text(fields, QStringLiteral("access_token"));
    c.refreshToken = json::text(fields, QStringLiteral("refresh_token"));
    c.idToken = json::text(fields, QStringLiteral("id_token"));
    // Scopes arrive space-separated; empty pieces from repeated spaces are dropped.
    c.scopes = json::text(fields, QStringLiteral("scope")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    result.credentials = std::move(c);
  }
  co_return result;
}

// Answers the browser at most once, since answerSocket_ is cleared first, and only while the
// socket is still connected.
void LoopbackAuthFlow::respond(bool success) {
  QTcpSocket *socket = answerSocket_;
  answerSocket_.clear();
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  const QByteArray &page = success ? kSuccessPage : kFailurePage;
  QByteArray out = success ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 500 Internal Server Error\r\n");
  out += "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n";
  out += "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page;
  // The page must reach the browser even when this flow is gone next.
  pending_.removeAll(socket);
  // The socket is cut loose from the flow: out of pending_ so stop cannot abort it, out of this
  // flow's connections, and without a parent so the flow's destruction does not delete it. It
  // deletes itself after five seconds.
  socket->disconnect(this);
  socket->setParent(nullptr);
  socket->write(out);
  socket->disconnectFromHost();
  QTimer::singleShot(5000, socket, &QObject::deleteLater);
}

// Can run more than once: stopping the timer and closing the listener again does nothing, and only
// sockets still alive are aborted before the list is emptied.
void LoopbackAuthFlow::stop() {
  limit_->stop();
  server_->close();
  for (const QPointer<QTcpSocket> &s : std::as_const(pending_))
    if (s) s->abort();
  pending_.clear();
}
