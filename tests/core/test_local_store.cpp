/*
 * Exercises LocalStore, the HTTP server the client tests talk to, both in process and as the
 * standalone lorvenda-store program. init gives every test, and every data row, a fresh store on
 * its own port plus a fresh QNetworkAccessManager; cleanup discards the manager before the store.
 * The helper fetch sends one request and waits for its snapshot. The helper rawExchange writes
 * bytes straight onto a socket, for requests that a normal client would never send. The tests
 * cover scripted failures, held replies, request recording and parsing, the built-in endpoints,
 * framing errors, time-outs and size limits, and the program's command line.
 */
#include "common/test_registry.h"
#include "local_store.h"
#include "store_http.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <memory>

namespace {
// A snapshot of one finished or timed-out reply, taken after waiting so that tests compare plain
// values instead of a live QNetworkReply.
struct Fetched {
  bool finished = false;
  int status = 0;
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  // Measured from just before the request was sent, so it includes any delay the store was
  // scripted to add.
  qint64 elapsedMs = 0;
  // An empty or non-JSON body gives an empty object, so value() lookups on a failed reply return
  // undefined instead of crashing.
  [[nodiscard]] QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

Fetched collect(QNetworkReply *reply, const QElapsedTimer &clock) {
  Fetched f;
  f.finished = reply->isFinished();
  // A dropped connection has no status attribute, so this reads as 0, which scriptedFailuresHappen
  // uses to recognise a transport error.
  f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  f.body = reply->readAll();
  f.error = reply->error();
  f.elapsedMs = clock.elapsed();
  return f;
}

Fetched fetch(QNetworkAccessManager &nam, const QString &url, const QByteArray &method = "GET",
              const QByteArray &body = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
  QNetworkRequest req{QUrl(url)};
  for (const auto &[name, value] : headers) req.setRawHeader(name, value);
  QElapsedTimer clock;
  clock.start();
  // sendCustomRequest lets one helper send any method; the unique_ptr deletes the reply when fetch
  // returns, after collect has copied what is needed.
  std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, method, body));
  (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
  // If the 10 s wait runs out, the snapshot is still taken with finished false, so the caller's
  // checks fail instead of hanging.
  return collect(reply.get(), clock);
}

// Writes raw bytes on a fresh connection and returns what comes back until
// the server closes it or a second passes.
QByteArray rawExchange(quint16 port, const QByteArray &bytes) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  // A marker text instead of an empty result makes any startsWith check fail with a readable
  // message.
  if (!socket.waitForConnected(3000)) return "no connection";
  socket.write(bytes);
  QByteArray out;
  (void)QTest::qWaitFor([&] {
    out += socket.readAll();
    // The read loop ends when the server closes the connection; the final readAll picks up bytes
    // that arrived together with the close.
    return socket.state() == QAbstractSocket::UnconnectedState;
  }, 1000);
  out += socket.readAll();
  return out;
}
}  // namespace

// Tests that need settings the shared store_ lacks, such as a short request time-out, or that need
// a separate process, build their own store or start the program.
class TestLocalStore : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<QNetworkAccessManager> nam_;

private Q_SLOTS:
  void init() {
    store_ = std::make_unique<LocalStore>();
    QVERIFY2(store_->listen(), qPrintable(store_->error()));
    nam_ = std::make_unique<QNetworkAccessManager>();
  }
  void cleanup() {
    // The manager goes first, so its pooled connections close while the store still exists.
    nam_.reset();
    store_.reset();
  }

  void scriptedFailuresHappen_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expectStatus");
    QTest::addColumn<bool>("expectJson");
    QTest::addColumn<bool>("expectTransportError");
    QTest::addColumn<int>("minMs");
    // Per kind: a Status failure answers 503 with the JSON message; a malformed body answers 200
    // with text that is not JSON; a delay answers normally after 300 ms or more; a drop gives no
    // status and a network error.
    QTest::newRow("status with body") << int(StoreFailureKind::Status) << 503 << true << false << 0;
    QTest::newRow("malformed body") << int(StoreFailureKind::MalformedBody) << 200 << false << false << 0;
    QTest::newRow("delay") << int(StoreFailureKind::Delay) << 200 << true << false << 300;
    QTest::newRow("dropped connection") << int(StoreFailureKind::Drop) << 0 << false << true << 0;
  }
  void scriptedFailuresHappen() {
    QFETCH(int, kind);
    QFETCH(int, expectStatus);
    QFETCH(bool, expectJson);
    QFETCH(bool, expectTransportError);
    QFETCH(int, minMs);
    StoreFailure f;
    f.kind = static_cast<StoreFailureKind>(kind);
    // The same status, body and delay are filled in whatever the kind, so one failure value serves
    // all four rows.
    f.status = 503;
    f.body = R"({"message":"down for maintenance"})";
    f.delayMs = 300;
    store_->script("GET", "/v1/settings/app/version/2", f);

    const Fetched first = fetch(*nam_, store_->url("/v1/settings/app/version/2"));
    QVERIFY(first.finished);
    QCOMPARE(first.status, expectStatus);
    QCOMPARE(!QJsonDocument::fromJson(first.body).isNull(), expectJson);
    QCOMPARE(first.error != QNetworkReply::NoError && first.status == 0, expectTransportError);
    // Allows 20 ms of slack: a 300 ms delay passes if the reply took 280 ms or more.
    QVERIFY2(first.elapsedMs >= minMs - 20, qPrintable(QString::number(first.elapsedMs)));
    if (f.kind == StoreFailureKind::Status)
      QCOMPARE(first.object().value("message").toString(), QStringLiteral("down for maintenance"));

    // (Qt repeats a request whose connection was dropped, so count from here.)
    const int seen = store_->count("GET", "/v1/settings/app/version/2");
    // Taken after the first fetch, so a retried dropped request counts once or more without
    // upsetting the check.
    QVERIFY(seen >= 1);
    // After clearing, the same path must answer the normal version data, and the count must grow
    // by exactly one, which shows the script was removed and the route left in place.
    store_->clearScripts();
    const Fetched after = fetch(*nam_, store_->url("/v1/settings/app/version/2"));
    QCOMPARE(after.status, 200);
    QVERIFY(after.object().value("data").isObject());
    QCOMPARE(store_->count("GET", "/v1/settings/app/version/2"), seen + 1);
  }

  void failuresScriptedForSomeRequestsOnly() {
    // With a count of 2, the first two requests get 500 and the third falls through to the normal
    // languages reply.
    store_->failWith("GET", "/v1/languages", 500, {}, 2);
    QCOMPARE(fetch(*nam_, store_->url("/v1/languages")).status, 500);
    QCOMPARE(fetch(*nam_, store_->url("/v1/languages")).status, 500);
    QCOMPARE(fetch(*nam_, store_->url("/v1/languages")).status, 200);
  }

  void failuresMatchRoutePatterns() {
    // Without a count the failure stays in force; :name matches the single file segment under
    // covers, while a path under flags does not match and is served normally.
    store_->failWith("GET", "/images/covers/:name", 404);
    QCOMPARE(fetch(*nam_, store_->url("/images/covers/101.png")).status, 404);
    QCOMPARE(fetch(*nam_, store_->url("/images/flags/fa.png")).status, 200);
  }

  void heldReplyWaitsForRelease() {
    // The held request is registered as soon as it arrives; the 200 ms wait shows the client gets
    // nothing until releaseHeld.
    store_->hold("GET", "/v1/languages");
    QNetworkRequest req{QUrl(store_->url("/v1/languages?search=status:1"))};
    std::unique_ptr<QNetworkReply> reply(nam_->get(req));
    QTRY_COMPARE(store_->heldCount(), 1);
    QTest::qWait(200);
    QVERIFY(!reply->isFinished());
    store_->releaseHeld();
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The built-in languages list has eight entries, the same eight that languagesEndpoint checks
    // by short code.
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray().size(), 8);
    QCOMPARE(store_->heldCount(), 0);
  }

  // After the client aborts and its connection closes, the store must drop the held reply by
  // itself; releasing afterwards must not fail, and the probe shows the store still accepts
  // connections.
  void heldReplyOfAGoneClientIsForgotten() {
    store_->hold("GET", "/v1/languages");
    std::unique_ptr<QNetworkReply> reply(nam_->get(QNetworkRequest(QUrl(store_->url("/v1/languages")))));
    QTRY_COMPARE(store_->heldCount(), 1);
    reply->abort();
    reply.reset();
    nam_.reset();  // closes the pooled connection
    QTRY_COMPARE(store_->heldCount(), 0);
    store_->releaseHeld();  // nothing left to answer, nothing breaks
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, store_->port());
    QVERIFY(probe.waitForConnected(2000));
  }

  void recordsEveryRequest() {
    const QString persian = QStringLiteral("باغ خاموش");
    // The path segment a/b is percent-encoded so it stays one segment; the query mixes an encoded
    // Persian word, an encoded plus, a literal plus and a key without a value.
    const QString url = store_->url("/v1/some/") + QString::fromLatin1(QUrl::toPercentEncoding("a/b")) +
                        QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(persian)) +
                        QStringLiteral("&plus=1%2B1&blank=a+b&flag");
    const Fetched f = fetch(*nam_, url, "POST", R"({"x":1})",
                            {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}});
    // No route exists for this path, so the answer is 404, yet the request is still recorded in
    // full.
    QCOMPARE(f.status, 404);
    QCOMPARE(store_->requests().size(), 1);
    const StoreRequest r = store_->requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    // rawPath keeps the encoding as sent, while segments are decoded, so a%2Fb is one segment,
    // a/b.
    QCOMPARE(r.rawPath, QStringLiteral("/v1/some/a%2Fb"));
    QCOMPARE(r.segments, (QStringList{"v1", "some", "a/b"}));
    QCOMPARE(r.queryValue("q"), persian);
    // %2B decodes to a plus sign, but a literal plus decodes to a space, as in form encoding.
    QCOMPARE(r.queryValue("plus"), QStringLiteral("1+1"));
    QCOMPARE(r.queryValue("blank"), QStringLiteral("a b"));
    QVERIFY(r.hasQuery("flag"));
    // bearerToken returns only the text after "Bearer ".
    QCOMPARE(r.bearerToken(), QStringLiteral("abc"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.json()->toObject().value("x").toInt(), 1);
  }

  void parsesMultipartForms_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("values");
    // The second field is present with an empty value; the CRLF before each delimiter belongs to
    // the framing, not to the value.
    QTest::newRow("two fields, one empty")
        << QByteArray("multipart/form-data; boundary=XyZ")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                      "--XyZ\r\nContent-Disposition: form-data; name=\"scope\"\r\n\r\n\r\n--XyZ--\r\n")
        << QStringList{"a", "scope"} << QList<QByteArray>{"1", ""};
    // A quoted boundary may contain a space, and a CRLF inside a value is kept: only the one just
    // before the delimiter is stripped.
    QTest::newRow("quoted boundary, value with line break")
        << QByteArray("multipart/form-data; boundary=\"q q\"")
        << QByteArray("--q q\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\nx\r\ny\r\n--q q--\r\n")
        << QStringList{"m"} << QList<QByteArray>{"x\r\ny"};
  }
  void parsesMultipartForms() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, values);
    // formFields is tried on a hand-built request with no network involved; the header name is
    // given in lower case, the form that header() lookups use elsewhere.
    StoreRequest r;
    r.headers = {{"content-type", contentType}};
    r.body = body;
    const auto fields = r.formFields();
    QVERIFY(fields.has_value());
    QCOMPARE(fields->size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
      QCOMPARE(fields->at(i).first, names[i]);
      QCOMPARE(fields->at(i).second, values[i]);
    }
  }

  void refusesMalformedMultipart_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    // Each of these must make formFields return no value: the wrong content type, a missing
    // boundary, a part that never reaches a delimiter, and a part with no form-data name.
    QTest::newRow("not multipart") << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray("--x\r\n");
    QTest::newRow("unterminated part")
        << QByteArray("multipart/form-data; boundary=b")
        << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1");
    QTest::newRow("part without a name")
        << QByteArray("multipart/form-data; boundary=b") << QByteArray("--b\r\nX: y\r\n\r\n1\r\n--b--\r\n");
  }
  void refusesMalformedMultipart() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    StoreRequest r;
    r.headers = {{"content-type", contentType}};
    r.body = body;
    QVERIFY(!r.formFields().has_value());
  }

  // Every one of the six keys must be a string, image included, unlike the cubit test's fixture
  // where image is null.
  void languagesEndpoint() {
    const Fetched f = fetch(*nam_, store_->url("/v1/languages?search=status:1"));
    QCOMPARE(f.status, 200);
    const QJsonArray list = f.object().value("data").toArray();
    QStringList shorts;
    for (const QJsonValue &v : list) {
      const QJsonObject o = v.toObject();
      for (const char *key : {"id", "title", "lang_title", "short", "direction", "image"})
        QVERIFY2(o.value(QLatin1String(key)).isString(), key);
      shorts << o.value("short").toString();
    }
    // The order is part of the contract: the list is compared entry by entry.
    QCOMPARE(shorts, (QStringList{"en", "fa", "tr", "ar", "ru", "pa", "fr", "ur"}));
    QCOMPARE(store_->requests().first().queryValue("search"), QStringLiteral("status:1"));

    // Each flag address is served by the store itself as a PNG.
    const QString flagUrl = list.at(1).toObject().value("image").toString();
    // The flag address is absolute and under the store's own base, so the next fetch reaches the
    // same store.
    QVERIFY(flagUrl.startsWith(store_->baseUrl()));
    const Fetched flag = fetch(*nam_, flagUrl);
    QCOMPARE(flag.status, 200);
    QVERIFY(!QImage::fromData(flag.body, "PNG").isNull());
  }

  // The quick search and the lists it leads to find the same titles, however
  // the word's yeh, kaf and non-joiner are written.
  void titleSearchesAgree_data() {
    // The first row uses the title's own spelling, with a zero-width non-joiner; the second drops
    // the non-joiner, and the third uses Arabic yeh and kaf, so all three must reach the same
    // document.
    QTest::addColumn<QString>("word");
    QTest::newRow("as the title writes it") << QStringLiteral("باغ‌های کویر");
    QTest::newRow("without the non-joiner") << QStringLiteral("باغهای کویر");
    QTest::newRow("Arabic yeh and kaf") << QStringLiteral("باغهاي كوير");
  }
  void titleSearchesAgree() {
    QFETCH(QString, word);
    QUrlQuery quick;
    quick.addQueryItem(QStringLiteral("limit"), QStringLiteral("5"));
    quick.addQueryItem(QStringLiteral("word"), word);
    // FullyEncoded percent-encodes the Persian word, so the store has to decode it before
    // matching.
    const Fetched hits = fetch(*nam_, store_->url("/v1/search/auto?" + quick.toString(QUrl::FullyEncoded)));
    QCOMPARE(hits.status, 200);
    // The quick search nests its hits under data, documents and data again, unlike the plain list,
    // which has them directly under data.
    const QJsonArray quickDocs = hits.object().value("data").toObject().value("documents").toObject().value("data").toArray();
    const Fetched list = fetch(*nam_, store_->url("/v1/documents?search=title:" + QString::fromLatin1(QUrl::toPercentEncoding(word)) + "&page=1"));
    QCOMPARE(list.status, 200);
    const QJsonArray listed = list.object().value("data").toArray();
    QVERIFY(!quickDocs.isEmpty());
    // With limit 5 the quick list holds at most five hits, so equal sizes also show that the full
    // listing found no more than five.
    QCOMPARE(listed.size(), quickDocs.size());
    QCOMPARE(listed.first().toObject().value("title").toString(), QStringLiteral("باغ‌های کویر"));
  }

  void coversOfTheCatalogueAreServed() {
    // The fixture is read straight from the store, so the loop checks whatever catalogue it
    // serves, at least three documents.
    const QJsonArray docs = store_->fixture("documents").toArray();
    QVERIFY(docs.size() >= 3);
    for (const QJsonValue &v : docs) {
      const QJsonObject doc = v.toObject();
      QVERIFY(doc.value("web_id").toString().startsWith(doc.value("id").toString() + "-"));
      const Fetched cover = fetch(*nam_, doc.value("image").toString());
      QCOMPARE(cover.status, 200);
      // Every cover must decode as a 200 by 300 image, while a cover name outside the catalogue
      // gets 404.
      QCOMPARE(QImage::fromData(cover.body).size(), QSize(200, 300));
    }
    QCOMPARE(fetch(*nam_, store_->url("/images/covers/999.png")).status, 404);
  }

  void authCheckEndpoint_data() {
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    // Only the exact "Bearer " prefix followed by the demo token passes. "Bearer null" stands for
    // a client that sends a missing token as text, and the bare token without the prefix is
    // refused.
    QTest::newRow("demo token") << ("Bearer " + LocalStore::demoToken().toUtf8()) << 200;
    QTest::newRow("other token") << QByteArray("Bearer not-the-demo-token") << 401;
    QTest::newRow("missing token sent as null") << QByteArray("Bearer null") << 401;
    QTest::newRow("token without Bearer") << LocalStore::demoToken().toUtf8() << 401;
    QTest::newRow("no header") << QByteArray() << 401;
  }
  void authCheckEndpoint() {
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    QList<QPair<QByteArray, QByteArray>> headers;
    // The empty row sends no Authorization header at all, rather than an empty one.
    if (!authorization.isEmpty()) headers.append({"Authorization", authorization});
    const Fetched f = fetch(*nam_, store_->url("/v1/auth/check"), "GET", {}, headers);
    QCOMPARE(f.status, status);
    if (status == 200) {
      const QJsonObject user = f.object().value("data").toObject();
      QVERIFY(user.value("id").isString());
      // These keys need only be present; their values may be null.
      for (const char *key : {"name", "username", "image", "credit", "credit_details", "phone", "email",
                              "code_meli", "city", "degree", "job", "cart"})
        QVERIFY2(user.contains(QLatin1String(key)), key);
      QVERIFY(user.value("cart").toObject().value("data").isArray());
    } else {
      QVERIFY(f.object().value("message").isString());
    }
  }

  void versionEndpoint_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("force");
    // The default row leaves the version unset, so the reply must carry the store's own
    // appVersion() and force_update 0. init runs before each row, so a version set by an earlier
    // row does not carry over.
    QTest::newRow("default") << QString() << 0;
    QTest::newRow("newer, optional") << QStringLiteral("7.1.2") << 0;
    QTest::newRow("newer, mandatory") << QStringLiteral("8.0") << 1;
  }
  void versionEndpoint() {
    QFETCH(QString, version);
    QFETCH(int, force);
    if (!version.isEmpty()) store_->setAppVersion(version, force);
    const Fetched f = fetch(*nam_, store_->url("/v1/settings/app/version/2"));
    QCOMPARE(f.status, 200);
    const QJsonObject data = f.object().value("data").toObject();
    QCOMPARE(data.value("version").toString(), version.isEmpty() ? store_->appVersion() : version);
    QVERIFY(data.value("app_link").isString());
    // toInt(-1) makes a missing or non-numeric force_update fail both the 0 and the 1 rows.
    QCOMPARE(data.value("force_update").toInt(-1), force);
  }

  void malformedRequestsGetAnErrorAndTheStoreGoesOn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("statusLine");
    // Each row is a framing error that must get its status line: 400 for a bad request line, an
    // absolute target, a header without a colon, a folded header, a negative length or two
    // lengths; 413 for a huge length; 501 for chunked bodies; 431 for a header block that passes
    // kMaxHeaderBytes without ever ending.
    QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n") << QByteArray("HTTP/1.1 400");
    QTest::newRow("unknown protocol") << QByteArray("GET / SPDY/9\r\n\r\n") << QByteArray("HTTP/1.1 400");
    QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400");
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nBroken\r\n\r\n")
                                          << QByteArray("HTTP/1.1 400");
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n")
                                   << QByteArray("HTTP/1.1 400");
    QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                     << QByteArray("HTTP/1.1 400");
    QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n")
                                 << QByteArray("HTTP/1.1 400");
    QTest::newRow("body too large") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n")
                                    << QByteArray("HTTP/1.1 413");
    QTest::newRow("chunked body") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                  << QByteArray("HTTP/1.1 501");
    QTest::newRow("header block too large")
        << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(StoreConnection::kMaxHeaderBytes + 10, 'a'))
        << QByteArray("HTTP/1.1 431");
  }
  void malformedRequestsGetAnErrorAndTheStoreGoesOn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, statusLine);
    const QByteArray answer = rawExchange(store_->port(), bytes);
    QVERIFY2(answer.startsWith(statusLine), answer.left(80).constData());
    // None of these is recorded as a request, and the store still serves a normal request
    // afterwards.
    QVERIFY(store_->requests().isEmpty());
    QCOMPARE(fetch(*nam_, store_->url("/v1/settings/app/version/2")).status, 200);
  }

  void keepsTheConnectionUnlessAskedToClose() {
    // Both requests go in one write. The first must be answered with keep-alive; the second asks
    // for close, so the store closes the connection and rawExchange returns before its one-second
    // limit.
    const QByteArray twoRequests = "GET /v1/settings/app/version/2 HTTP/1.1\r\nHost: x\r\n\r\n"
                                   "GET /v1/settings/app/version/2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const QByteArray answer = rawExchange(store_->port(), twoRequests);
    QCOMPARE(answer.count("HTTP/1.1 200 OK"), 2);
    QVERIFY(answer.contains("Connection: keep-alive"));
    // Ending with the body's closing brace shows nothing was sent after the second reply.
    QVERIFY(answer.endsWith("}"));  // closed after the second reply
    QCOMPARE(store_->count("GET", "/v1/settings/app/version/2"), 2);
  }

  // A request begun and never finished is answered 408 and closed after the
  // time-out instead of holding its connection open.
  void halfSentRequestTimesOut() {
    // Its own store, so the 300 ms time-out does not apply to other tests.
    LocalStore store;
    store.setRequestTimeout(300);
    QVERIFY(store.listen());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, store.port());
    QVERIFY(socket.waitForConnected(3000));
    socket.write("GET /v1/settings/app/version/2 HTTP/1.1\r\nHost: x\r\n");  // no blank line
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    QVERIFY(QTest::qWaitFor([&] {
      answer += socket.readAll();
      return socket.state() == QAbstractSocket::UnconnectedState;
    }, 5000));
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.left(60).constData());
    // 250 rather than 300 leaves slack for timer granularity; the half-sent request must not be
    // recorded.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(store.requests().isEmpty());
    // A connection that waits between requests is not cut.
    const QByteArray two = rawExchange(store.port(), "GET /v1/settings/app/version/2 HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(two.startsWith("HTTP/1.1 200"));
  }

  // Requests with large bodies do not pile up without bound.
  void recordedRequestsAreBoundedInBytes() {
    // Five 14 MiB bodies total 70 MiB, over the 64 MiB bound checked below, so at least one body
    // must be dropped; five at 14 MiB means no more than four fit.
    const QByteArray body(14 * 1024 * 1024, 'b');
    store_->route("POST", "/v1/upload", [](const StoreRequest &) { return StoreReply::data(QJsonValue(true)); });
    for (int i = 0; i < 5; ++i) {
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, store_->port());
      QVERIFY(socket.waitForConnected(3000));
      // Connection: close ends each socket after its reply, which ends the wait loop; the 20 s
      // limit covers sending the large body.
      socket.write("POST /v1/upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
      QByteArray answer;
      QVERIFY(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
      }, 20000));
      QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(40).constData());
    }
    qint64 kept = 0;
    for (const StoreRequest &r : store_->requests()) kept += r.body.size();
    QVERIFY(kept <= 64LL * 1024 * 1024);
    // Three 14 MiB bodies, 42 MiB, fit well within the bound, so at least three uploads must still
    // be counted.
    QVERIFY(store_->count("POST", "/v1/upload") >= 3);
    // The newest is always kept.
    QCOMPARE(store_->requests().last().body.size(), body.size());
  }

  // A burst of connections that would take every file descriptor: the
  // program keeps some to spare and goes on accepting once the burst is over.
  void burstOfClientsLeavesDescriptorsAndTheStoreServes() {
    const QString dir = qEnvironmentVariable("LORVENDA_BINARY_DIR");
    if (dir.isEmpty()) QSKIP("LORVENDA_BINARY_DIR is not set");
    QProcess program;
    // ulimit -n 40 caps the program's descriptors. sh passes the program path as $0, and exec
    // replaces the shell, so processId() is the store's own pid for /proc.
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -n 40 && exec \"$0\" --port 0"),
                                              dir + "/tests/store/lorvenda-store"});
    QVERIFY(program.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
    const QString first = QString::fromUtf8(program.readLine()).trimmed();
    // The first line ends in ":port", so the text after the last colon is the port; anything else
    // gives 0 and fails.
    const quint16 port = first.section(QLatin1Char(':'), -1).toUShort();
    QVERIFY2(port > 0, qPrintable(first));
    const QByteArray request = "GET /v1/settings/app/version/2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    QVERIFY(rawExchange(port, request).startsWith("HTTP/1.1 200"));

    // Far more connections than the program may hold descriptors for: it
    // holds as many as leave it some to spare, never all.
    std::vector<std::unique_ptr<QTcpSocket>> burst;
    // 150 connections, far past the limit of 40 descriptors.
    for (int i = 0; i < 150; ++i) {
      burst.push_back(std::make_unique<QTcpSocket>());
      burst.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    QTest::qWait(1000);
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(program.processId()));
    QVERIFY(descriptors.exists());
    // /proc lists one entry per open descriptor, and the count must stay under the limit of 40.
    const qsizetype open = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    QVERIFY2(open < 40, qPrintable(QString::number(open)));
    burst.clear();
    QTest::qWait(300);

    QCOMPARE(program.state(), QProcess::Running);
    // Closing the burst takes the store a moment on a loaded machine; what
    // matters is that it serves again, not how soon.
    QByteArray answer;
    // Up to ten attempts, each waiting as long as a second, before the store is judged unable to
    // serve.
    for (int attempt = 0; attempt < 10 && !answer.startsWith("HTTP/1.1 200"); ++attempt)
      answer = rawExchange(port, request);
    // On failure the message adds the tail of the program's error output.
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), (answer.left(60) + program.readAllStandardError().right(400)).constData());
    program.kill();
    program.waitForFinished(5000);
  }

  void programPrintsItsAddressAndServes() {
    const QString dir = qEnvironmentVariable("LORVENDA_BINARY_DIR");
    if (dir.isEmpty()) QSKIP("LORVENDA_BINARY_DIR is not set");
    QProcess program;
    // Port 0 lets the system choose; the version and the force flag must then show up in the
    // version endpoint's reply.
    program.start(dir + "/tests/store/lorvenda-store", {"--port", "0", "--app-version", "9.9", "--force-update"});
    QVERIFY(program.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
    const QString first = QString::fromUtf8(program.readLine()).trimmed();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:(\\d+))$")).match(first);
    QVERIFY2(m.hasMatch(), qPrintable(first));
    QVERIFY(m.captured(2).toInt() > 0);
    const Fetched f = fetch(*nam_, m.captured(1) + "/v1/settings/app/version/2");
    QCOMPARE(f.object().value("data").toObject().value("version").toString(), QStringLiteral("9.9"));
    QCOMPARE(f.object().value("data").toObject().value("force_update").toInt(), 1);
    program.kill();
    program.waitForFinished(5000);
  }

  // The program's --fault and --log-requests: a scripted failure in the
  // running store, and one line per request saying how it ended.
  void programScriptsFaultsAndLogsRequests() {
    const QString dir = qEnvironmentVariable("LORVENDA_BINARY_DIR");
    if (dir.isEmpty()) QSKIP("LORVENDA_BINARY_DIR is not set");
    QProcess program;
    // Fault text reads kind:method:pattern with an optional number. The test expects the
    // lower-case "post" to match the POST request, and :v to match the version segment 2.
    program.start(dir + "/tests/store/lorvenda-store",
                  {"--port", "0", "--log-requests", "--fault", "drop-after-acting:post:/v1/cart:1", "--fault",
                   "status:GET:/v1/settings/app/version/:v:503"});
    QVERIFY(program.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
    // What follows the "listening on " prefix is the base address.
    const QString base = QString::fromUtf8(program.readLine()).trimmed().mid(QStringLiteral("listening on ").size());
    QNetworkRequest post{QUrl(base + "/v1/cart")};
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    post.setRawHeader("Authorization", "Bearer " + LocalStore::demoToken().toUtf8());
    // No repetition by the transport: the log must show this request once.
    post.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    std::unique_ptr<QNetworkReply> dropped(nam_->post(post, QByteArray(R"({"cart":["102"]})")));
    QTRY_VERIFY_WITH_TIMEOUT(dropped->isFinished(), 10000);
    // The scripted 503 answers the version path, while an unscripted path still gets 200.
    QCOMPARE(fetch(*nam_, base + "/v1/settings/app/version/2").status, 503);
    QCOMPARE(fetch(*nam_, base + "/v1/languages").status, 200);
    QByteArray log;
    // Error output is collected until the line for the last request appears; the two earlier lines
    // are then looked for in everything read so far.
    QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains("/v1/languages -> 200"), 10000);
    QVERIFY2(log.contains("POST /v1/cart -> dropped after acting\n"), log.constData());
    QVERIFY2(log.contains("GET /v1/settings/app/version/2 -> 503\n"), log.constData());
    program.kill();
    program.waitForFinished(5000);
  }

  void faultTextIsCheckedBeforeUse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Rows check that a kind needing a number has one, that a status is in range (99 is refused),
    // that the method and pattern are present and the pattern starts with '/', and that a count of
    // 0 is refused.
    QTest::newRow("drop after acting, a pattern with :id") << "drop-after-acting:GET:/v1/cart/credit/:id" << true;
    QTest::newRow("delay with ms") << "delay:GET:/v1/auth/check:3000" << true;
    QTest::newRow("hold twice") << "hold:POST:/v1/gifts/code:2" << true;
    QTest::newRow("delay without ms") << "delay:GET:/v1/auth/check" << false;
    QTest::newRow("status without a status") << "status:GET:/v1/cart" << false;
    QTest::newRow("status out of range") << "status:GET:/v1/cart:99" << false;
    QTest::newRow("unknown kind") << "explode:GET:/v1/cart" << false;
    QTest::newRow("relative pattern") << "drop:GET:v1/cart" << false;
    QTest::newRow("no method") << "drop::/v1/cart" << false;
    QTest::newRow("no pattern") << "drop:GET" << false;
    QTest::newRow("zero times") << "drop:GET:/v1/cart:0" << false;
  }
  void faultTextIsCheckedBeforeUse() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QString why;
    // The reason text must be set exactly when the text is refused.
    QCOMPARE(store_->scriptFromText(text, &why), accepted);
    QCOMPARE(why.isEmpty(), accepted);
  }

  void faultFromTextHappens() {
    QString why;
    QVERIFY2(store_->scriptFromText("delay:GET:/v1/settings/app/version/:v:300", &why), qPrintable(why));
    QVERIFY2(store_->scriptFromText("status:GET:/v1/languages:418", &why), qPrintable(why));
    // 280 ms allows 20 ms of slack on the scripted 300 ms delay; the second script answers the
    // languages path with 418.
    QVERIFY(fetch(*nam_, store_->url("/v1/settings/app/version/2")).elapsedMs >= 280);
    QCOMPARE(fetch(*nam_, store_->url("/v1/languages")).status, 418);
  }
};

LORVENDA_TEST(TestLocalStore)
#include "test_local_store.moc"
