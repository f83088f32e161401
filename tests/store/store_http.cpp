/*
 * Drives one HTTP/1.x client connection for the local store. readMore collects bytes into buffer_,
 * and processBuffer parses one request at a time within fixed header and body caps, then passes it
 * to store_->handle and sets busy_. Until reply() clears busy_ and writes the answer, pipelined
 * requests wait in the buffer; afterwards processBuffer is queued again for the next one. A
 * malformed or slow request is answered by refuse, which sends an error and closes. drop aborts
 * without replying. The idle_ timer bounds how long a started request may take to arrive whole.
 */
#include "store_http.h"

#include "local_store.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {
// Codes not listed get the generic phrase "Status"; only the number carries meaning.
QByteArray reasonPhrase(int status) {
  switch (status) {
  case 200: return "OK";
  case 201: return "Created";
  case 202: return "Accepted";
  case 204: return "No Content";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 307: return "Temporary Redirect";
  case 308: return "Permanent Redirect";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 405: return "Method Not Allowed";
  case 408: return "Request Timeout";
  case 413: return "Content Too Large";
  case 422: return "Unprocessable Content";
  case 431: return "Request Header Fields Too Large";
  case 500: return "Internal Server Error";
  case 501: return "Not Implemented";
  case 502: return "Bad Gateway";
  case 503: return "Service Unavailable";
  default: return "Status";
  }
}

// Header values that came from a test must not split the reply.
QByteArray headerSafe(QByteArray value) {
  // Each CR and LF becomes a blank, so "a\r\nb" is sent as "a  b".
  value.replace('\r', ' ');
  value.replace('\n', ' ');
  return value;
}

// Rejects empty text, control characters, space, bytes 127 and above, and HTTP separator
// characters. It checks methods and header names coming in and header names going out.
bool isToken(const QByteArray &s) {
  if (s.isEmpty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == '/' ||
        c == ';' || c == '<' || c == '>' || c == '=' || c == '?' || c == '@' || c == '[' ||
        c == '\\' || c == ']' || c == '{' || c == '}' || c == '"')
      return false;
  }
  return true;
}

QString decodeQueryPart(QByteArray part) {
  part.replace('+', ' ');  // form encoding: "+" is a blank, "%2B" a plus
  return QUrl::fromPercentEncoding(part);
}

// Splits an origin-form target into path, segments and query.
bool parseTarget(const QByteArray &target, StoreRequest &r) {
  // Only origin-form targets are accepted; "*" and absolute URLs are refused.
  if (!target.startsWith('/')) return false;
  QByteArray t = target;
  const qsizetype hash = t.indexOf('#');
  if (hash >= 0) t.truncate(hash);
  const qsizetype q = t.indexOf('?');
  const QByteArray rawPath = q >= 0 ? t.left(q) : t;
  const QByteArray rawQuery = q >= 0 ? t.mid(q + 1) : QByteArray();
  r.rawPath = QString::fromLatin1(rawPath);
  // The path is decoded whole, but segments are split on the raw slashes, so "/a%2Fb/c" gives path
  // "/a/b/c" and segments ["a/b", "c"].
  r.path = QUrl::fromPercentEncoding(rawPath);
  // "/" gives one empty segment, and a trailing slash adds an empty last segment.
  const QList<QByteArray> parts = rawPath.mid(1).split('/');
  for (const QByteArray &p : parts) r.segments << QUrl::fromPercentEncoding(p);
  if (!rawQuery.isEmpty()) {
    // Empty pairs from "&&" are skipped, a name without "=" gets empty text, and repeated names
    // are kept in order.
    for (const QByteArray &pair : rawQuery.split('&')) {
      if (pair.isEmpty()) continue;
      const qsizetype eq = pair.indexOf('=');
      if (eq < 0) r.query.append({decodeQueryPart(pair), QString()});
      else r.query.append({decodeQueryPart(pair.left(eq)), decodeQueryPart(pair.mid(eq + 1))});
    }
  }
  return true;
}
}  // namespace

// The connection is a child of the store and the socket a child of the connection, so deleting
// either one tears down what it owns.
StoreConnection::StoreConnection(QTcpSocket *socket, LocalStore *store, int requestTimeoutMs)
    : QObject(store), socket_(socket), store_(store), idle_(new QTimer(this)) {
  socket_->setParent(this);
  idle_->setSingleShot(true);
  idle_->setInterval(requestTimeoutMs);
  connect(idle_, &QTimer::timeout, this, &StoreConnection::timeOut);
  connect(socket_, &QTcpSocket::readyRead, this, &StoreConnection::readMore);
  connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    // Errors delete the connection only once the socket is unconnected; otherwise the disconnected
    // signal does it.
    if (socket_->state() == QAbstractSocket::UnconnectedState) deleteLater();
  });
}

void StoreConnection::readMore() {
  // After a close was sent, incoming bytes are read and thrown away.
  if (closing_) {
    socket_->readAll();
    return;
  }
  buffer_ += socket_->readAll();
  // Whatever a client sends ahead while its request waits stays bounded too.
  if (buffer_.size() > kMaxHeaderBytes + kMaxBodyBytes) {
    drop();
    return;
  }
  processBuffer();
}

void StoreConnection::timeOut() {
  // While the store works on a request, or the buffer is empty between keep-alive requests, a
  // time-out is not a client fault.
  if (busy_ || closing_ || buffer_.isEmpty()) return;
  refuse(408, "request not completed in time");
}

void StoreConnection::processBuffer() {
  // One request at a time: a pending reply or a close stops parsing until reply() requeues this
  // method.
  if (busy_ || closing_) return;

  // Tolerate blank lines between requests.
  while (buffer_.startsWith("\r\n")) buffer_.remove(0, 2);
  while (buffer_.startsWith('\n')) buffer_.remove(0, 1);
  if (buffer_.isEmpty()) {
    idle_->stop();  // between requests: nothing half-sent
    return;
  }
  // A request has begun; it has until the time-out to arrive whole.
  if (!idle_->isActive()) idle_->start();

  // The header block ends within its cap; the body is not searched again
  // each time more of it arrives.
  const QByteArrayView head = QByteArrayView(buffer_).first(std::min<qsizetype>(buffer_.size(), kMaxHeaderBytes + 4));
  // A bare "\n\n" is accepted too, whichever ending comes first. "GET / HTTP/1.1\n\n" gives
  // headerEnd 14 and bodyStart 16.
  qsizetype headerEnd = head.indexOf(QByteArrayView("\r\n\r\n"));
  qsizetype bodyStart = headerEnd + 4;
  const qsizetype bare = head.indexOf(QByteArrayView("\n\n"));
  if (bare >= 0 && (headerEnd < 0 || bare < headerEnd)) {
    headerEnd = bare;
    bodyStart = bare + 2;
  }
  if (headerEnd < 0) {
    if (buffer_.size() > kMaxHeaderBytes) refuse(431, "header block too large");
    return;
  }
  if (headerEnd > kMaxHeaderBytes) {
    refuse(431, "header block too large");
    return;
  }

  // Lines are split on LF only; a trailing CR is removed per line below and by trimmed() on the
  // request line.
  const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
  StoreRequest request;
  // A doubled space makes an empty part, so "GET  / HTTP/1.1" splits into four parts and is
  // refused.
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  if (requestLine.size() != 3 || !isToken(requestLine[0])) {
    refuse(400, "malformed request line");
    return;
  }
  const QByteArray version = requestLine[2];
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    refuse(400, "unsupported protocol version");
    return;
  }
  request.method = requestLine[0];
  request.target = requestLine[1];
  if (!parseTarget(request.target, request)) {
    refuse(400, "malformed request target");
    return;
  }

  qint64 contentLength = 0;
  bool haveLength = false;
  // HTTP/1.1 keeps the connection open by default and HTTP/1.0 closes it, unless the Connection
  // header says otherwise.
  bool keepAlive = version == "HTTP/1.1";
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    if (line.startsWith(' ') || line.startsWith('\t')) {
      refuse(400, "folded header line");
      return;
    }
    const qsizetype colon = line.indexOf(':');
    // A line with no colon, or one starting with a colon, yields an empty name, which isToken
    // refuses.
    const QByteArray name = colon > 0 ? line.left(colon).toLower() : QByteArray();
    if (!isToken(name)) {
      refuse(400, "malformed header line");
      return;
    }
    const QByteArray value = line.mid(colon + 1).trimmed();
    request.headers.append({name, value});
    if (name == "content-length") {
      bool ok = false;
      const qint64 n = value.toLongLong(&ok);
      // Only plain digits are allowed, so "+5" parses but is refused. A repeated Content-Length
      // must agree with the earlier one.
      const bool digits = !value.isEmpty() &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!ok || !digits || n < 0 || (haveLength && n != contentLength)) {
        refuse(400, "malformed Content-Length");
        return;
      }
      contentLength = n;
      haveLength = true;
    } else if (name == "transfer-encoding") {
      refuse(501, "Transfer-Encoding is not supported");
      return;
    } else if (name == "connection") {
      const QByteArray v = value.toLower();
      // When both words are present, "close" wins.
      if (v.contains("close")) keepAlive = false;
      else if (v.contains("keep-alive")) keepAlive = true;
    }
  }
  if (contentLength > kMaxBodyBytes) {
    refuse(413, "body too large");
    return;
  }
  // The time-out started above keeps running while the body is awaited.
  if (buffer_.size() - bodyStart < contentLength) return;  // wait for the rest

  request.body = buffer_.mid(bodyStart, contentLength);
  // Only this request's bytes are consumed; any pipelined request after it stays in the buffer.
  buffer_.remove(0, bodyStart + contentLength);
  idle_->stop();
  busy_ = true;
  // For HEAD, write() leaves out the body but keeps the Content-Length of the full reply.
  headOnly_ = request.method == "HEAD";
  closeAfterReply_ = !keepAlive;
  if (!store_) {
    drop();
    return;
  }
  store_->handle(this, std::move(request));
}

void StoreConnection::write(const StoreReply &reply, bool close) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  // 1xx, 204 and 304 replies carry no Content-Type, Content-Length or body.
  const bool bodyless = reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
  if (!reply.contentType.isEmpty() && !bodyless) out += "Content-Type: " + headerSafe(reply.contentType) + "\r\n";
  if (!bodyless) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  for (const auto &[name, value] : reply.headers) {
    // Reply headers whose names are not tokens are left out without notice.
    if (!isToken(name)) continue;
    out += name + ": " + headerSafe(value) + "\r\n";
  }
  out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  out += "\r\n";
  if (!headOnly_ && !bodyless) out += reply.body;
  socket_->write(out);
  if (close) {
    closing_ = true;
    socket_->disconnectFromHost();
  }
}

void StoreConnection::reply(const StoreReply &reply) {
  // Ignores a reply when none is pending or the connection is closing, so a second reply for one
  // request is dropped.
  if (!busy_ || closing_) return;
  busy_ = false;
  write(reply, closeAfterReply_);
  // Queued rather than called directly: a store that replies from inside handle() would otherwise
  // nest one processBuffer call per pipelined request.
  if (!closing_) {
    // The next pipelined request, once this reply is on its way.
    QMetaObject::invokeMethod(this, &StoreConnection::processBuffer, Qt::QueuedConnection);
  }
}

// Aborts without writing anything, discarding data not yet sent.
void StoreConnection::drop() {
  busy_ = false;
  closing_ = true;
  socket_->abort();
  deleteLater();
}

// Clears the buffer, so any pipelined requests behind a bad one are discarded. It resets headOnly_
// so the error text is sent even after a HEAD, and it always closes the connection.
void StoreConnection::refuse(int status, const QByteArray &reason) {
  idle_->stop();
  buffer_.clear();
  busy_ = false;
  headOnly_ = false;
  StoreReply r;
  r.status = status;
  r.contentType = "text/plain";
  r.body = reason + '\n';
  write(r, true);
}
