#pragma once
// The OAuth 2.0 authorization-code flow of an installed application: the
// consent page opens in the browser and the answer comes back to a loopback
// address (RFC 8252), with a proof key (RFC 7636, S256).
//
// Kept safe here: the listener binds 127.0.0.1 only; the first complete
// request is the one answer and must carry our state; the wait ends after a
// time limit or a cancel; the code goes only to an https (or loopback) token
// endpoint, without redirects; no token, code or secret reaches a log line
// or an error text.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkReply;
class QTcpServer;
class QTcpSocket;
class QTimer;

struct OAuthCredentials {
  QString accessToken;
  QString refreshToken;
  QString idToken;  // empty when the token endpoint gave none
  QStringList scopes;
};

struct LoopbackAuthOptions {
  QUrl authorizationEndpoint;
  QUrl tokenEndpoint;
  QString clientId;
  QString clientSecret;
  QStringList scopes;
  int timeLimitMs = 5 * 60 * 1000;  // for the browser's answer
  int exchangeTimeoutMs = 30000;    // for the token endpoint
  // Opens the consent address; false, with *error set, when it cannot.
  std::function<bool(const QUrl &address, QString *error)> openBrowser;
};

struct LoopbackAuthResult {
  std::optional<OAuthCredentials> credentials;
  QString error;  // why there are none; holds no secret
  [[nodiscard]] bool ok() const { return credentials.has_value(); }
};

class LoopbackAuthFlow final : public QObject {
  Q_OBJECT
public:
  explicit LoopbackAuthFlow(LoopbackAuthOptions options, QObject *parent = nullptr);
  ~LoopbackAuthFlow() override;

  // Runs the flow once; a second call fails at once.
  QCoro::Task<LoopbackAuthResult> run();
  // Ends a running flow with an error; takes effect from the event loop.
  void cancel();
  [[nodiscard]] bool isWaiting() const { return waiting_; }
  // The loopback address the answer must come to, once listening.
  [[nodiscard]] QUrl redirectUri() const { return redirect_; }

  // BASE64URL(SHA-256(verifier)) without padding.
  static QString codeChallenge(const QString &verifier);
  // `bytes` random bytes of the system's generator, base64url without padding.
  static QString randomToken(int bytes);
  static constexpr int maxRequestBytes = 16 * 1024;
  static constexpr int maxPendingConnections = 8;

Q_SIGNALS:
  void waitEnded();

private:
  struct Answer {
    QString code;
    QString error;
  };
  void onConnection();
  void onReadable(QTcpSocket *socket);
  Answer readAnswer(const QByteArray &head) const;
  void finishWaiting(const QString &error);
  QCoro::Task<LoopbackAuthResult> exchange(const QString &code);
  void respond(bool success);
  void stop();

  LoopbackAuthOptions options_;
  QTcpServer *server_ = nullptr;
  QTimer *limit_ = nullptr;
  QUrl redirect_;
  QString state_;
  QString verifier_;
  QPointer<QTcpSocket> answerSocket_;
  QList<QPointer<QTcpSocket>> pending_;
  QPointer<QNetworkReply> exchangeReply_;
  QString code_;
  QString waitError_;
  bool started_ = false;
  bool waiting_ = false;
  bool answered_ = false;
  bool cancelled_ = false;
};
