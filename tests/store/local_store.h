#pragma once
// A fake of the store's REST service on 127.0.0.1 for tests and for running
// the application without the real service. It answers from fixture JSON,
// records every request, and can be told to fail an endpoint in the ways a
// real network fails: a status, a malformed body, a delay, a reply held back
// until the test releases it, a dropped connection (before or after the
// endpoint has acted).
//
// It speaks a small HTTP/1.1 of its own (store_http.h) because holding or
// dropping a reply is beyond QtHttpServer.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QTcpServer;
class StoreConnection;

struct StoreRequest {
  QByteArray method;
  QByteArray target;                          // the request target as sent
  QString rawPath;                            // percent-encoded, as sent
  QString path;                               // decoded
  QStringList segments;                       // decoded, split at the raw "/"
  QList<QPair<QString, QString>> query;       // decoded, in order
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case, in order
  QByteArray body;
  QHash<QString, QString> params;             // ":name" segments of the route

  [[nodiscard]] bool hasHeader(const QByteArray &name) const;
  [[nodiscard]] QByteArray header(const QByteArray &name) const;
  [[nodiscard]] QString queryValue(const QString &key) const;
  [[nodiscard]] bool hasQuery(const QString &key) const;
  // The bearer token of "Authorization", empty when there is none.
  [[nodiscard]] QString bearerToken() const;
  // The decoded JSON body; nullopt when it is not JSON.
  [[nodiscard]] std::optional<QJsonValue> json() const;
  // Fields of a multipart/form-data body, in body order; nullopt when the
  // body is not a well-formed multipart form.
  [[nodiscard]] std::optional<QList<QPair<QString, QByteArray>>> formFields() const;
};

struct StoreReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;

  static StoreReply json(const QJsonValue &value, int status = 200);
  // {"data": value}, the service's envelope.
  static StoreReply data(const QJsonValue &value, int status = 200);
  static StoreReply message(int status, const QString &text);
  static StoreReply bytes(QByteArray body, QByteArray contentType, int status = 200);
  static StoreReply redirect(const QString &location, int status = 302);
};

// Drop closes the connection before the endpoint runs; DropAfterActing runs
// it (its state changes stay) and then closes without sending the reply;
// StatusAfterActing runs it and then answers with the failure's status, as
// a service that fails after it has acted.
enum class StoreFailureKind { Status, MalformedBody, Delay, Hold, Drop, DropAfterActing, StatusAfterActing };

struct StoreFailure {
  StoreFailureKind kind = StoreFailureKind::Status;
  int status = 500;       // Status
  QByteArray body;        // Status
  int delayMs = 0;        // Delay
  int times = -1;         // requests it applies to; -1 every one
};

class LocalStore final : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<StoreReply(const StoreRequest &)>;

  // Fixed fixture token of the demo account (user name "demo", password
  // "demo1234"); the sign-in endpoint issues it and "/v1/auth/check" accepts it.
  static QString demoToken();
  // Access token the stand-in dictionary accepts.
  static QString dictionaryToken();

  explicit LocalStore(QObject *parent = nullptr);
  ~LocalStore() override;

  // Binds 127.0.0.1; port 0 takes a free one. False with error() when it cannot.
  bool listen(quint16 port = 0);
  [[nodiscard]] QString error() const { return error_; }
  [[nodiscard]] quint16 port() const;
  // "http://127.0.0.1:PORT", no trailing slash.
  [[nodiscard]] QString baseUrl() const;
  [[nodiscard]] QString url(const QString &path) const { return baseUrl() + path; }

  // Routes: a pattern of "/"-separated segments, ":name" matching any one
  // segment. A later route with the same method and pattern replaces the first.
  void route(const QByteArray &method, const QString &pattern, Handler handler);

  // Failures, matched by method and path pattern before the route runs.
  void script(const QByteArray &method, const QString &pattern, StoreFailure failure);
  void failWith(const QByteArray &method, const QString &pattern, int status,
                const QByteArray &body = {}, int times = -1);
  void sendMalformed(const QByteArray &method, const QString &pattern, int times = -1);
  void delay(const QByteArray &method, const QString &pattern, int ms, int times = -1);
  void hold(const QByteArray &method, const QString &pattern, int times = -1);
  void drop(const QByteArray &method, const QString &pattern, int times = -1);
  void dropAfterActing(const QByteArray &method, const QString &pattern, int times = -1);
  void failAfterActing(const QByteArray &method, const QString &pattern, int status, int times = -1);
  void clearScripts();
  // A failure written as text, as the store program's --fault takes it:
  //   KIND:METHOD:PATTERN[:N]
  // KIND is status, status-after-acting, malformed, delay, hold, drop or
  // drop-after-acting; N is the delay in ms (delay, required), the status
  // (status and status-after-acting, required) or how many requests it
  // applies to (the others; default every one). False with
  // *error when the text is not such a failure.
  bool scriptFromText(const QString &text, QString *error);
  // Held replies whose client is still connected.
  [[nodiscard]] int heldCount() const;
  // Answers every held request as its route would have.
  void releaseHeld();

  // A request begun but not finished in this time is answered 408 and its
  // connection closed (default 10 s). Applies to connections made after.
  void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }

  // Recorded requests, oldest first. The oldest give way when more than
  // 10,000 are kept or their bodies pass 64 MB together.
  [[nodiscard]] QList<StoreRequest> requests() const { return requests_; }
  [[nodiscard]] QList<StoreRequest> requestsTo(const QByteArray &method, const QString &pattern) const;
  [[nodiscard]] int count(const QByteArray &method, const QString &pattern) const;
  void clearRequests() {
    requests_.clear();
    recordedBytes_ = 0;
  }

  // The latest client version "/v1/settings/app/version/2" offers.
  void setAppVersion(const QString &version, int forceUpdate = 0);
  [[nodiscard]] QString appVersion() const { return appVersion_; }
  [[nodiscard]] int forceUpdate() const { return forceUpdate_; }

  // Fixture documents (with this store's addresses filled in), by their path
  // below fixtures/ without ".json".
  [[nodiscard]] QJsonValue fixture(const QString &name) const;
  // The catalogue's documents: "documents.json" followed by every
  // "documents_*.json" in name order, then those of the document sources in
  // the order they were added; document() finds one by its "id".
  [[nodiscard]] QJsonArray documents() const;
  [[nodiscard]] QJsonObject document(const QString &id) const;
  // Documents made by code rather than kept as fixture files (a catalogue of
  // a thousand is cheaper to generate than to read). Asked once per base
  // address, as fixtures are.
  using DocumentSource = std::function<QJsonArray(const LocalStore &)>;
  void addDocumentSource(DocumentSource source);

  // State the endpoints share and tests read back, by name. A name never set
  // reads as the fixture of that name ("user": the demo account's record).
  // Names in use: "user", "bought" (ids of bought documents), "cart" (ids in
  // the server cart), "favorites" (favourite document ids), "study" (the
  // reading list: {"id", "page", "time", "state"}, latest first), "notes"
  // (highlights in the service's form); the sign-in endpoints' own are
  // listed in routes_auth.cpp, the payments' in routes_commerce.cpp.
  [[nodiscard]] QJsonValue state(const QString &key) const;
  void setState(const QString &key, const QJsonValue &value) { state_.insert(key, value); }
  // Generated PNG images served below "/images/".
  void setImage(const QString &path, const QByteArray &png) { images_.insert(path, png); }
  [[nodiscard]] QByteArray image(const QString &path) const { return images_.value(path); }

  // Used by the connections.
  void handle(StoreConnection *connection, StoreRequest request);

  // Matches a path against a pattern; fills params on a match.
  static bool matches(const QString &pattern, const QStringList &segments,
                      QHash<QString, QString> *params = nullptr);

Q_SIGNALS:
  void requestReceived(const StoreRequest &request);
  // Once per request when its fate is settled: the reply's status, or 0 when
  // the connection was closed without one (dropAfterActing says whether the
  // endpoint ran first).
  void requestAnswered(const StoreRequest &request, int status, bool droppedAfterActing);

private:
  struct Route {
    QByteArray method;
    QString pattern;
    Handler handler;
  };
  struct Script {
    QByteArray method;
    QString pattern;
    StoreFailure failure;
  };
  struct Held {
    QPointer<StoreConnection> connection;
    StoreRequest request;
  };

  void acceptConnections();
  StoreReply answer(StoreRequest &request) const;
  std::optional<StoreFailure> takeFailure(const StoreRequest &request);

  QTcpServer *server_ = nullptr;
  int connectionCap_;
  int connections_ = 0;
  QString error_;
  QList<Route> routes_;
  QList<Script> scripts_;
  QList<Held> held_;
  QList<StoreRequest> requests_;
  qint64 recordedBytes_ = 0;
  int requestTimeoutMs_ = 10000;
  QHash<QString, QByteArray> images_;
  QHash<QString, QJsonValue> state_;
  mutable QHash<QString, QJsonValue> fixtureCache_;
  mutable QString fixtureBase_;
  QList<DocumentSource> documentSources_;
  mutable QJsonArray documentsCache_;
  mutable QHash<QString, qsizetype> documentIndex_;
  mutable QString documentsBase_;
  QString appVersion_ = QStringLiteral("7.0");
  int forceUpdate_ = 0;
};
