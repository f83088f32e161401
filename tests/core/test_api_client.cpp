#include "common/test_registry.h"
#include "core/api_client.h"
#include "local_store.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>


namespace {
QStringList captured;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text) { captured << text; }

QJsonObject formAsJson(const StoreRequest &r) {
  QJsonObject o;
  for (const auto &[name, value] : r.formFields().value_or(QList<QPair<QString, QByteArray>>()))
    o.insert(name, QString::fromUtf8(value));
  return o;
}
}  // namespace

class TestApiClient : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<LocalStore> store_;

  ApiClientOptions local(ApiClientOptions o = {}) const {
    o.baseUrl = store_->baseUrl();
    return o;
  }
  ApiResponse send(const ApiRequest &r, ApiClientOptions o = {}) const {
    return QCoro::waitFor(ApiClient(local(o)).send(r));
  }

private Q_SLOTS:
  void init() {
    store_ = std::make_unique<LocalStore>();
    QVERIFY2(store_->listen(), qPrintable(store_->error()));
    // Echoes the form it was sent, like the sign-in endpoints read it.
    store_->route("POST", "/v1/test/form", [](const StoreRequest &r) { return StoreReply::data(formAsJson(r)); });
  }
  void cleanup() { store_.reset(); }

  void sendsTheServiceHeaders_data() {
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("acceptJson");
    QTest::addColumn<QVariant>("language");  // invalid: not asked
    QTest::addColumn<QByteArray>("authorization");  // empty: absent
    QTest::addColumn<QByteArray>("accept");         // empty: absent
    QTest::addColumn<QByteArray>("acceptLanguage");
    QTest::newRow("anonymous") << false << QString() << true << QVariant() << QByteArray() << QByteArray("application/json")
                               << QByteArray("*");
    QTest::newRow("bearer token") << true << "tok-123" << true << QVariant() << QByteArray("Bearer tok-123")
                                  << QByteArray("application/json") << QByteArray("*");
    QTest::newRow("missing token sent as null") << true << QString() << true << QVariant() << QByteArray("Bearer null")
                                                << QByteArray("application/json") << QByteArray("*");
    QTest::newRow("accept turned off") << false << QString() << false << QVariant() << QByteArray() << QByteArray()
                                       << QByteArray("*");
    QTest::newRow("language asked") << true << "t" << true << QVariant(QStringLiteral("fa")) << QByteArray("Bearer t")
                                    << QByteArray("application/json") << QByteArray("fa");
    QTest::newRow("language asked, none stored") << false << QString() << true << QVariant(QString()) << QByteArray()
                                                 << QByteArray("application/json") << QByteArray("*");
  }
  void sendsTheServiceHeaders() {
    QFETCH(bool, authorized);
    QFETCH(QString, token);
    QFETCH(bool, acceptJson);
    QFETCH(QVariant, language);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, acceptLanguage);
    ApiRequest req = ApiRequest::get("/v1/settings/app/version/2");
    if (authorized) req.withToken(token);
    if (language.isValid()) req.withLanguage(language.toString());
    ApiClientOptions o;
    o.acceptJson = acceptJson;
    const ApiResponse r = send(req, o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const StoreRequest seen = store_->requests().last();
    QCOMPARE(seen.hasHeader("authorization"), !authorization.isEmpty());
    QCOMPARE(seen.header("authorization"), authorization);
    QCOMPARE(seen.hasHeader("accept"), !accept.isEmpty());
    QCOMPARE(seen.header("accept"), accept);
    QCOMPARE(seen.header("accept-language"), acceptLanguage);
  }

  void refusesHeaderValuesThatWouldSplitLines_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("language");
    QTest::newRow("line break in token") << "abc\r\nX-Injected: 1" << QString();
    QTest::newRow("non-ASCII token") << QStringLiteral("توکن") << QString();
    QTest::newRow("blank in token") << "abc def" << QString();
    QTest::newRow("line break in language") << "t" << "fa\nX-Injected: 1";
  }
  void refusesHeaderValuesThatWouldSplitLines() {
    QFETCH(QString, token);
    QFETCH(QString, language);
    ApiRequest req = ApiRequest::get("/v1/auth/check");
    req.withToken(token);
    if (!language.isEmpty()) req.withLanguage(language);
    const ApiResponse r = send(req);
    QVERIFY(r.refused);
    QVERIFY(!r.ok());
    QVERIFY(!r.error.isEmpty());
    QVERIFY(store_->requests().isEmpty());
  }

  void statusHandling_data() {
    QTest::addColumn<bool>("signInRule");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("message");
    const QByteArray data = R"({"data":{"id":"1"}})";
    const QByteArray invalid = R"({"message":"The phone field is required."})";
    QTest::newRow("200") << false << 200 << data << true << true << QString();
    QTest::newRow("201") << false << 201 << data << true << true << QString();
    QTest::newRow("204 without body") << false << 204 << QByteArray() << true << false << QString();
    QTest::newRow("299") << false << 299 << data << true << true << QString();
    QTest::newRow("200 with a malformed body") << false << 200 << QByteArray(R"({"data": [)") << true << false << QString();
    QTest::newRow("422 on a plain client") << false << 422 << invalid << false << true
                                           << "The phone field is required.";
    QTest::newRow("422 on the sign-in client") << true << 422 << invalid << true << true
                                               << "The phone field is required.";
    QTest::newRow("401 with a message") << true << 401 << QByteArray(R"({"message":"Unauthenticated."})") << false
                                        << true << "Unauthenticated.";
    QTest::newRow("404") << false << 404 << QByteArray() << false << false << QString();
    QTest::newRow("500 with a text body") << true << 500 << QByteArray("Server Error") << false << false << QString();
    QTest::newRow("503 on the sign-in client") << true << 503 << QByteArray() << false << false << QString();
  }
  void statusHandling() {
    QFETCH(bool, signInRule);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    QFETCH(bool, decoded);
    QFETCH(QString, message);
    store_->failWith("GET", "/v1/languages", status, body);
    const ApiResponse r = send(ApiRequest::get("/v1/languages"),
                               signInRule ? ApiClientOptions::signIn() : ApiClientOptions());
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, status == 204 ? QByteArray() : body);
    QCOMPARE(r.delivered, delivered);
    QCOMPARE(r.error.isEmpty(), delivered);
    QCOMPARE(r.json.has_value(), decoded);
    QCOMPARE(r.message(), message);
    QVERIFY(!r.timedOut);
    QCOMPARE(r.attempts, 1);
  }

  void transportFailuresAreValues_data() {
    QTest::addColumn<bool>("closedPort");
    QTest::newRow("dropped connection") << false;
    QTest::newRow("nothing listening") << true;
  }
  void transportFailuresAreValues() {
    QFETCH(bool, closedPort);
    QString base = store_->baseUrl();
    if (closedPort) {
      LocalStore gone;
      QVERIFY(gone.listen());
      base = gone.baseUrl();
    } else {
      store_->drop("GET", "/v1/languages");
    }
    ApiClientOptions o = ApiClientOptions::signIn();
    o.baseUrl = base;
    const ApiResponse r = QCoro::waitFor(ApiClient(o).send(ApiRequest::get("/v1/languages")));
    QCOMPARE(r.status, 0);
    QVERIFY(!r.delivered);
    QVERIFY(!r.hasReply());
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!r.timedOut);
    QCOMPARE(r.attempts, 1);  // only a time-out is repeated
  }

  void encodesAPathSegment_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("question mark") << "what?now" << false;
    QTest::newRow("hash") << "c#d" << false;
    QTest::newRow("percent") << "100%" << false;
    QTest::newRow("blank and plus") << "a b+c" << false;
    QTest::newRow("Persian") << QStringLiteral("101-باغ‌های-خاموش") << false;
    QTest::newRow("everything at once") << QStringLiteral("کتاب/سفر?به#مه") << false;
    QTest::newRow("dots inside") << "a..b" << false;
    QTest::newRow("dot-dot climbs the path") << ".." << true;
    QTest::newRow("dot") << "." << true;
  }
  void encodesAPathSegment() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    const QString seg = ApiClient::segment(text);
    QVERIFY(!seg.contains('/'));
    QVERIFY(!seg.contains('?'));
    QVERIFY(!seg.contains('#'));
    for (QChar c : seg) QVERIFY(c.unicode() < 128);
    const ApiResponse r = send(ApiRequest::get("/v1/documents/" + seg));
    QCOMPARE(r.refused, refused);
    if (refused) {
      QVERIFY(store_->requests().isEmpty());
      return;
    }
    QCOMPARE(r.status, 404);  // no such route: the path arrived whole
    const StoreRequest seen = store_->requests().last();
    QCOMPARE(seen.segments, (QStringList{"v1", "documents", text}));
    QVERIFY(seen.query.isEmpty());
  }

  void encodesQueryValues() {
    ApiQuery query = ApiClient::rawQuery("search=status:1&limit=150");
    query.append({QStringLiteral("title"), QStringLiteral("باغ & گل")});
    query.append({QStringLiteral("plus"), QStringLiteral("1+1")});
    query.append({QStringLiteral("eq"), QStringLiteral("a=b")});
    query.append({QStringLiteral("hash"), QStringLiteral("#x")});
    send(ApiRequest::get("/v1/documents", query));
    const StoreRequest seen = store_->requests().last();
    QCOMPARE(seen.query, query);
    // The service's filter texts stay readable as it expects them.
    QVERIFY(seen.target.contains("search=status:1&limit=150"));
    // A "?" typed into a path is kept in the path, not taken as a query.
    send(ApiRequest::get("/v1/documents/x?admin=1"));
    QCOMPARE(store_->requests().last().segments.last(), QStringLiteral("x?admin=1"));
    QVERIFY(store_->requests().last().query.isEmpty());
  }

  void baseAddressRule_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://api.example.com" << true;
    QTest::newRow("https with a path") << "https://example.com/api" << true;
    QTest::newRow("loopback http") << "http://127.0.0.1:8080" << true;
    QTest::newRow("other loopback address") << "http://127.5.5.5" << true;
    QTest::newRow("localhost") << "http://localhost:9000" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:9000" << true;
    QTest::newRow("plain http elsewhere") << "http://api.example.com" << false;
    QTest::newRow("loopback-looking host name") << "http://127.0.0.1.example.com" << false;
    QTest::newRow("localhost-looking host name") << "http://localhost.example.com" << false;
    QTest::newRow("private address") << "http://192.168.1.10" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
    QTest::newRow("credentials") << "https://user:secret@api.example.com" << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no host") << "https://" << false;
  }
  void baseAddressRule() {
    QFETCH(QString, base);
    QFETCH(bool, allowed);
    QString why;
    QCOMPARE(ApiClient::isAllowedBase(QUrl(base), &why), allowed);
    QCOMPARE(why.isEmpty(), allowed);
  }

  void refusedBaseSendsNothing() {
    ApiClientOptions o;
    o.baseUrl = QStringLiteral("http://api.example.com");
    auto task = ApiClient(o).send(ApiRequest::get("/v1/auth/check").withToken("secret-token"));
    // Finished before any event ran: nothing went out.
    QVERIFY(task.isReady());
    const ApiResponse r = QCoro::waitFor(task);
    QVERIFY(r.refused);
    QVERIFY(!r.delivered);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.attempts, 0);
    QVERIFY(r.error.contains("loopback"));
    QVERIFY(!r.error.contains("secret-token"));
  }

  void redirects_data() {
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("otherOrigin");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<int>("otherHits");
    QTest::newRow("authorized, same origin: followed with the token") << true << false << true << 0;
    QTest::newRow("authorized, other origin: not followed") << true << true << false << 0;
    QTest::newRow("anonymous, other origin: followed") << false << true << true << 1;
  }
  void redirects() {
    QFETCH(bool, authorized);
    QFETCH(bool, otherOrigin);
    QFETCH(bool, delivered);
    QFETCH(int, otherHits);
    LocalStore other;
    QVERIFY(other.listen());
    const QString target = (otherOrigin ? other.baseUrl() : store_->baseUrl()) + "/v1/settings/app/version/2";
    store_->route("GET", "/moved", [target](const StoreRequest &) { return StoreReply::redirect(target); });
    ApiRequest req = ApiRequest::get("/moved");
    if (authorized) req.withToken("secret-token");
    const ApiResponse r = send(req);
    QCOMPARE(r.delivered, delivered);
    QCOMPARE(other.requests().size(), otherHits);
    for (const StoreRequest &seen : other.requests()) QVERIFY(!seen.hasHeader("authorization"));
    if (delivered) QVERIFY(r.data().toObject().contains("version"));
    if (authorized && !otherOrigin) {
      QCOMPARE(store_->count("GET", "/v1/settings/app/version/2"), 1);
      QCOMPARE(store_->requestsTo("GET", "/v1/settings/app/version/2").first().bearerToken(),
               QStringLiteral("secret-token"));
    }
    if (!delivered) QVERIFY2(r.error.contains("redirect"), qPrintable(r.error));
  }

  void multipartFieldsInOrder() {
    const ApiFormFields fields{{"client_id", "2"},
                               {"client_secret", "s3cr3t"},
                               {"grant_type", "password"},
                               {"scope", ""},
                               {"username", QStringLiteral("۰۹۱۲ کاربر")},
                               {"password", "--a\r\nb\"c"}};
    const ApiResponse r = send(ApiRequest::postForm("/v1/test/form", fields), ApiClientOptions::signIn());
    QVERIFY2(r.ok(), qPrintable(r.error));
    const StoreRequest seen = store_->requests().last();
    QVERIFY(seen.header("content-type").startsWith("multipart/form-data; boundary="));
    QVERIFY(!seen.hasHeader("authorization"));
    const auto got = seen.formFields();
    QVERIFY(got.has_value());
    QCOMPARE(got->size(), fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
      QCOMPARE(got->at(i).first, fields[i].first);
      QCOMPARE(QString::fromUtf8(got->at(i).second), fields[i].second);
    }
  }

  void methodsAndBodies_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");
    QTest::newRow("GET") << QByteArray("GET") << false;
    QTest::newRow("POST with JSON") << QByteArray("POST") << true;
    QTest::newRow("PUT with JSON") << QByteArray("PUT") << true;
    QTest::newRow("DELETE with a body") << QByteArray("DELETE") << true;
    QTest::newRow("DELETE without a body") << QByteArray("DELETE") << false;
  }
  void methodsAndBodies() {
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    const QJsonObject body{{"ids", QJsonArray{1, 2}}, {"title", QStringLiteral("یادداشت")}};
    ApiRequest req;
    if (method == "GET") req = ApiRequest::get("/v1/favorites");
    else if (method == "POST") req = ApiRequest::post("/v1/favorites", body);
    else if (method == "PUT") req = ApiRequest::put("/v1/favorites", body);
    else req = ApiRequest::del("/v1/favorites", withBody ? std::optional<QJsonValue>(body) : std::nullopt);
    req.withToken("t");
    send(req);
    const StoreRequest seen = store_->requests().last();
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.json().has_value(), withBody);
    if (withBody) {
      QCOMPARE(seen.json()->toObject(), body);
      QCOMPARE(seen.header("content-type"), QByteArray("application/json"));
    } else {
      QVERIFY(seen.body.isEmpty());
    }
  }

  void timeOutAndOneRepetition_data() {
    QTest::addColumn<bool>("signInClient");
    QTest::addColumn<bool>("changesState");
    QTest::addColumn<int>("heldRequests");  // -1: every one
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<int>("requests");
    QTest::newRow("sign-in client, first held: the repetition answers") << true << false << 1 << true << 2;
    QTest::newRow("sign-in client, all held: repeated once only") << true << false << -1 << false << 2;
    QTest::newRow("plain client: not repeated") << false << false << -1 << false << 1;
    QTest::newRow("sign-in client, a state change: never repeated") << true << true << 1 << false << 1;
  }
  void timeOutAndOneRepetition() {
    QFETCH(bool, signInClient);
    QFETCH(bool, changesState);
    QFETCH(int, heldRequests);
    QFETCH(bool, delivered);
    QFETCH(int, requests);
    store_->hold("POST", "/v1/test/form", heldRequests);
    ApiClientOptions o = signInClient ? ApiClientOptions::signIn() : ApiClientOptions();
    o.timeoutMs = 300;
    const ApiFormFields fields{{"phone", "989121234567"}, {"confirm_code", "4821"}};
    const ApiResponse r = send(ApiRequest::postForm("/v1/test/form", fields).changingState(changesState), o);
    QCOMPARE(r.delivered, delivered);
    QCOMPARE(r.timedOut, !delivered);
    QCOMPARE(r.unclear, !delivered);
    QCOMPARE(r.attempts, requests);
    QCOMPARE(store_->count("POST", "/v1/test/form"), requests);
    for (const StoreRequest &seen : store_->requests()) {
      QCOMPARE(formAsJson(seen).value("phone").toString(), QStringLiteral("989121234567"));
      QCOMPARE(formAsJson(seen).value("confirm_code").toString(), QStringLiteral("4821"));
    }
    if (delivered) QCOMPARE(r.data().toObject().value("confirm_code").toString(), QStringLiteral("4821"));
    else QVERIFY(r.error.contains("timed out"));
    store_->releaseHeld();
  }

  // The store acts, then closes the connection without a reply. Qt sends a
  // request again by itself when that happens; a request that changes state
  // must reach the service once and come back as an unclear outcome, while a
  // read may go twice.
  void droppedAfterActingIsNeverResent_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("changesState");
    QTest::addColumn<int>("requests");
    QTest::newRow("GET that spends money") << QByteArray("GET") << true << 1;
    QTest::newRow("POST with JSON") << QByteArray("POST") << true << 1;
    QTest::newRow("POST with a form") << QByteArray("FORM") << true << 1;
    QTest::newRow("PUT") << QByteArray("PUT") << true << 1;
    QTest::newRow("DELETE without a body") << QByteArray("DELETE") << true << 1;
    QTest::newRow("plain read: Qt's own resend") << QByteArray("GET") << false << 2;
  }
  void droppedAfterActingIsNeverResent() {
    QFETCH(QByteArray, method);
    QFETCH(bool, changesState);
    QFETCH(int, requests);
    int acted = 0;
    const QByteArray wire = method == "FORM" ? QByteArray("POST") : method;
    store_->route(wire, "/v1/act", [&acted](const StoreRequest &) {
      ++acted;
      return StoreReply::data(QJsonObject{{"done", true}});
    });
    store_->dropAfterActing(wire, "/v1/act");
    const QJsonObject body{{"cart", QJsonArray{"4002"}}};
    ApiRequest req;
    if (method == "GET") req = ApiRequest::get("/v1/act").changingState(changesState);
    else if (method == "POST") req = ApiRequest::post("/v1/act", body);
    else if (method == "FORM") req = ApiRequest::postForm("/v1/act", {{"code", "a123456789"}});
    else if (method == "PUT") req = ApiRequest::put("/v1/act", body);
    else req = ApiRequest::del("/v1/act");
    QCOMPARE(req.changesState, changesState);
    // A reply of the shared connection first, so a kept-alive one exists.
    QVERIFY(send(ApiRequest::get("/v1/languages")).delivered);
    // The sign-in client would repeat after a time-out; it must not either.
    const ApiResponse r = send(req.withToken("t"), ApiClientOptions::signIn());
    QCOMPARE(store_->count(wire, "/v1/act"), requests);
    QCOMPARE(acted, requests);
    QCOMPARE(r.status, 0);
    QVERIFY(!r.delivered);
    QVERIFY(r.unclear);
    QVERIFY(!r.error.isEmpty());
    // Qt tried to send it again and could not rewind the body.
    if (changesState) QVERIFY2(r.error.contains(QLatin1String("ContentReSendError")), qPrintable(r.error));
    if (changesState) {
      const StoreRequest seen = store_->requestsTo(wire, "/v1/act").first();
      if (method == "GET" || method == "DELETE") QVERIFY(seen.body.isEmpty());
      else if (method == "FORM") QCOMPARE(formAsJson(seen).value("code").toString(), QStringLiteral("a123456789"));
      else QCOMPARE(seen.json()->toObject(), body);
    }
    // With the reply sent, the same request is a whole, clear answer.
    store_->clearScripts();
    const ApiResponse again = send(req);
    QVERIFY2(again.delivered, qPrintable(again.error));
    QVERIFY(!again.unclear);
  }

  // Only a request that may have reached the service is unclear: a refusal,
  // a status and a connection that never opened are clear.
  void unclearOnlyWhenTheServiceMayHaveActed() {
    store_->failWith("POST", "/v1/test/form", 422, R"({"message":"bad code"})");
    const ApiResponse refusedByService = send(ApiRequest::postForm("/v1/test/form", {{"code", "x"}}));
    QCOMPARE(refusedByService.status, 422);
    QVERIFY(!refusedByService.unclear);
    ApiClientOptions o;
    {
      LocalStore gone;
      QVERIFY(gone.listen());
      o.baseUrl = gone.baseUrl();
    }
    const ApiResponse nothingListening = QCoro::waitFor(ApiClient(o).send(ApiRequest::postForm("/v1/test/form", {{"code", "x"}})));
    QVERIFY(!nothingListening.hasReply());
    QVERIFY2(!nothingListening.unclear, qPrintable(nothingListening.error));
    o.baseUrl = QStringLiteral("http://bank.example");
    const ApiResponse refusedAddress = QCoro::waitFor(ApiClient(o).send(ApiRequest::postForm("/v1/test/form", {{"code", "x"}})));
    QVERIFY(refusedAddress.refused);
    QVERIFY(!refusedAddress.unclear);
  }

  // A redirect answers a request that changes state; it is not followed, as
  // following it would send a second request.
  void stateChangeFollowsNoRedirect() {
    store_->route("POST", "/v1/moved", [this](const StoreRequest &) { return StoreReply::redirect(store_->url("/v1/test/form"), 307); });
    const ApiResponse r = send(ApiRequest::postForm("/v1/moved", {{"code", "x"}}));
    QCOMPARE(r.status, 307);
    QVERIFY(!r.delivered);
    QVERIFY(!r.unclear);
    QCOMPARE(store_->count("POST", "/v1/test/form"), 0);
  }

  // A server that sends its reply a byte at a time keeps the inactivity
  // timer from firing; the whole-request deadline still ends the request.
  void tricklingServerHitsTheDeadline() {
    QTcpServer trickler;
    QVERIFY(trickler.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    QTimer drip;
    connect(&trickler, &QTcpServer::newConnection, &trickler, [&] {
      while (QTcpSocket *c = trickler.nextPendingConnection()) {
        clients << c;
        c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
      }
    });
    connect(&drip, &QTimer::timeout, &trickler, [&] {
      for (QTcpSocket *c : clients)
        if (c->state() == QAbstractSocket::ConnectedState) c->write(" ");
    });
    drip.start(50);
    ApiClientOptions o;
    o.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(trickler.serverPort());
    o.timeoutMs = 400;   // never reached: a byte comes every 50 ms
    o.deadlineMs = 1200;
    QElapsedTimer clock;
    clock.start();
    const ApiResponse r = QCoro::waitFor(ApiClient(o).get(QStringLiteral("/v1/slow")));
    const qint64 took = clock.elapsed();
    QVERIFY(!r.delivered);
    QVERIFY(r.timedOut);
    QVERIFY2(r.error.contains(QLatin1String("deadline")), qPrintable(r.error));
    QVERIFY2(took >= 1100 && took < 5000, qPrintable(QString::number(took)));
  }

  // A reply body over the cap fails, whether its length is declared or not.
  void replyBodyIsCapped_data() {
    QTest::addColumn<bool>("declared");
    QTest::newRow("declared length") << true;
    QTest::newRow("no declared length") << false;
  }
  void replyBodyIsCapped() {
    QFETCH(bool, declared);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray body(64 * 1024, 'x');
    connect(&server, &QTcpServer::newConnection, &server, [&] {
      while (QTcpSocket *c = server.nextPendingConnection()) {
        connect(c, &QTcpSocket::readyRead, c, [c, body, declared] {
          c->readAll();
          QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
          head += declared ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray("Connection: close\r\n");
          c->write(head + "\r\n" + body);
          if (!declared) c->disconnectFromHost();
        });
      }
    });
    ApiClientOptions o;
    o.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    o.maxReplyBytes = 16 * 1024;
    const ApiResponse r = QCoro::waitFor(ApiClient(o).get(QStringLiteral("/v1/big")));
    QVERIFY(!r.delivered);
    QVERIFY(r.tooLarge);
    QVERIFY(r.body.size() <= o.maxReplyBytes);
    // Within the cap the same reply is delivered.
    o.maxReplyBytes = 1024 * 1024;
    const ApiResponse whole = QCoro::waitFor(ApiClient(o).get(QStringLiteral("/v1/big")));
    QVERIFY2(whole.delivered, qPrintable(whole.error));
    QCOMPARE(whole.body.size(), body.size());
  }

  void noSecretInLogsOrErrors() {
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    ApiClientOptions o = ApiClientOptions::signIn();
    o.timeoutMs = 200;
    store_->failWith("POST", "/v1/oauth/token", 401, R"({"message":"bad"})");
    store_->hold("GET", "/v1/auth/check");
    LocalStore other;
    QVERIFY(other.listen());
    const QString away = other.url("/x");
    store_->route("GET", "/moved", [away](const StoreRequest &) { return StoreReply::redirect(away); });
    QList<ApiResponse> results;
    results << send(ApiRequest::postForm("/v1/oauth/token", {{"username", "demo"}, {"password", "pw-9f8e7d"}}), o);
    results << send(ApiRequest::get("/v1/auth/check").withToken("tok-5a4b3c"), o);
    results << send(ApiRequest::get("/moved", {{"code", "code-1234"}}).withToken("tok-5a4b3c"), o);
    qInstallMessageHandler(previous);
    store_->releaseHeld();
    QStringList texts = captured;
    for (const ApiResponse &r : results) {
      QVERIFY(!r.delivered);
      texts << r.error;
    }
    for (const QString &t : texts)
      for (const char *secret : {"pw-9f8e7d", "tok-5a4b3c", "code-1234"}) QVERIFY2(!t.contains(secret), qPrintable(t));
  }
};

LORVENDA_TEST(TestApiClient)
#include "test_api_client.moc"
