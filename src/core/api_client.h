#pragma once
// HTTP client of the store's REST service. Requests go below a base address
// (settings::apiBase() unless given), carry the service's headers, and come
// back as an ApiResponse value: nothing throws, every failure is a field.
//
// Safety rules kept here so callers cannot forget them:
// - the base must be https, or plain http on a loopback host;
// - authenticated requests follow redirects only within the same origin, so
//   the bearer token never travels to another host;
// - path segments and query values are percent-encoded;
// - nothing is logged: headers, tokens, passwords and codes never reach a log.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

using ApiQuery = QList<QPair<QString, QString>>;
using ApiFormFields = QList<QPair<QString, QString>>;

struct ApiRequest {
  QByteArray method = "GET";
  // Below the base address, starting with "/"; dynamic segments must go
  // through ApiClient::segment().
  QString path;
  ApiQuery query;
  // Query text sent as it stands after `query`, for the service's filters
  // whose separators must stay literal ("search=a:1;b:2"). Every value put
  // into it must be encoded first (ApiClient::segment()).
  QString encodedQuery;
  // Sends "Authorization: Bearer <token>", or "Bearer null" when empty.
  bool authorized = false;
  QString token;
  // Sends "Accept-Language" with this value.
  std::optional<QString> acceptLanguage;
  // No body, a JSON body, or a multipart form body in field order.
  std::variant<std::monostate, QJsonValue, ApiFormFields> body;
  // The request changes the service's state (money, gifts, codes, the cart,
  // uploads), so it leaves at most once: no repetition after a time-out, no
  // redirect followed, and the transport gets it on a connection of its own
  // manager, never kept idle, with a body it cannot replay. POST, PUT and
  // DELETE are made so; a GET that spends money says so with changingState().
  bool changesState = false;

  static ApiRequest get(QString path, ApiQuery query = {});
  static ApiRequest post(QString path, QJsonValue json);
  static ApiRequest postForm(QString path, ApiFormFields fields);
  static ApiRequest put(QString path, QJsonValue json);
  static ApiRequest del(QString path, std::optional<QJsonValue> json = std::nullopt);
  // Adds the bearer token (empty: "null").
  ApiRequest &withToken(const QString &bearer);
  ApiRequest &withLanguage(const QString &language);
  // Marks the request as changing the service's state, or (false) as one
  // that may safely go twice.
  ApiRequest &changingState(bool changes = true);
};

struct ApiResponse {
  int status = 0;            // 0: no reply arrived
  QByteArray body;
  std::optional<QJsonValue> json;  // set when the body is a JSON object or array
  // Empty when the client's status rule delivered the reply; otherwise why
  // not (network failure, status not accepted, refused address). Holds no
  // address, header or token.
  QString error;
  bool delivered = false;    // a reply the status rule accepts
  bool timedOut = false;     // the last attempt ended on the time-out or the deadline
  bool tooLarge = false;     // the reply body went past the size cap
  bool refused = false;      // not sent: the address or a header value was refused
  // The request may have reached the service, but no whole reply says what
  // it did: no reply, a dropped connection, a time-out, a reply cut off, or
  // a transport that would have had to send it again. Tell this apart from
  // a refusal: the service may have acted.
  bool unclear = false;
  int attempts = 0;          // requests sent, the time-out repetition included

  [[nodiscard]] bool ok() const { return delivered; }
  // A reply arrived, delivered or not.
  [[nodiscard]] bool hasReply() const { return status != 0; }
  [[nodiscard]] bool isSuccess() const { return delivered && (status == 200 || status == 201); }
  // A success whose body is there but cannot be read (cut short, a page of
  // some portal in between): what the service did is not known from it.
  [[nodiscard]] bool unreadableSuccess() const { return isSuccess() && !json && !body.trimmed().isEmpty(); }
  // The service's own failure (5xx). For a request that changes its state
  // it may come after the service acted: what it did is not known either.
  [[nodiscard]] bool serverFailed() const { return status >= 500 && status <= 599; }
  // What a request that changes the service's state did is not known from
  // this reply: the service's list, cart or credit has to tell.
  [[nodiscard]] bool outcomeUnknown() const { return unclear || unreadableSuccess() || serverFailed(); }
  [[nodiscard]] QJsonObject object() const;
  // The envelope's "data".
  [[nodiscard]] QJsonValue data() const;
  // The envelope's "message" when it is a text, else empty.
  [[nodiscard]] QString message() const;
};

// Which statuses a client hands to its caller as replies.
enum class StatusRule {
  Success,            // 200 to 299
  SuccessOrInvalid,   // 200 to 299 and 422
};

struct ApiClientOptions {
  QString baseUrl;          // empty: settings::apiBase()
  bool acceptJson = true;   // "accept: application/json"
  StatusRule statusRule = StatusRule::Success;
  int timeoutMs = 30000;    // connect, send and receive: inactivity of this long ends the attempt (0: none)
  // The whole request, repetitions included, ends after this long however
  // steadily the server trickles (0: no deadline).
  int deadlineMs = 120000;
  // A reply body larger than this is cut off and fails (archives download
  // on their own path with a cap of their own).
  qint64 maxReplyBytes = 8LL * 1024 * 1024;
  int retriesOnTimeout = 0; // repetitions after a time-out, with the same method, headers and body
                            // (never for a request that changes state)

  // The sign-in client: 200 to 299 and 422, one repetition after a time-out.
  static ApiClientOptions signIn();
  // The interface-language client: 200 to 299 and 422.
  static ApiClientOptions languages();
};

class ApiClient {
public:
  explicit ApiClient(ApiClientOptions options = {});

  [[nodiscard]] const ApiClientOptions &options() const { return options_; }
  [[nodiscard]] QString baseUrl() const;

  QCoro::Task<ApiResponse> send(ApiRequest request) const;
  QCoro::Task<ApiResponse> get(QString path, ApiQuery query = {}) const;

  // The full address of a request; an invalid QUrl with *why set when the
  // base address is refused.
  [[nodiscard]] QUrl urlFor(const ApiRequest &request, QString *why = nullptr) const;

  // One path segment with every reserved character encoded ("/", "?", "#",
  // "%", blanks, and non-ASCII text as UTF-8). A request whose path holds a
  // "." or ".." segment is refused, as no encoding keeps those literal.
  static QString segment(const QString &text);
  // Splits a literal query text of the service ("search=status:1&limit=150")
  // into pairs; values are re-encoded when sent.
  static ApiQuery rawQuery(const QString &text);
  // The encoded query text of the pairs ("+", "&", "=", "#" escaped).
  static QString encodeQuery(const ApiQuery &query);
  // https, or http on a loopback host; anything else gets *why.
  static bool isAllowedBase(const QUrl &base, QString *why = nullptr);
  static bool isLoopbackHost(const QString &host);
  // The network access manager of the calling thread, created on first use.
  static QNetworkAccessManager &networkManager();
  // The calling thread's manager of requests that change state (a child of
  // networkManager()).
  static QNetworkAccessManager &oneShotManager();
  // Aborts `reply` once its body is declared or arrives over `maxBytes`,
  // setting *tooLarge; the flag must outlive the reply.
  static void capBody(QNetworkReply *reply, qint64 maxBytes, bool *tooLarge);

private:
  ApiClientOptions options_;
};
