#pragma once
// Google's sign-in for installed applications: the consent page in the
// system browser, the answer on a loopback address, and the ID token out of
// the credentials Google issues. Nothing of the credentials is logged or kept.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class LoopbackAuthFlow;
class QUrl;

class GoogleAuthService final : public QObject {
  Q_OBJECT
public:
  struct ClientId {
    QString identifier;
    QString secret;
  };
  // Google's user-info e-mail scope, the one scope asked for.
  static inline const QString emailScope = QStringLiteral("https://www.googleapis.com/auth/userinfo.email");
  static constexpr int defaultTimeLimitMs = 5 * 60 * 1000;

  explicit GoogleAuthService(ClientId clientId, QObject *parent = nullptr);
  ~GoogleAuthService() override;

  const ClientId clientId;
  // How long the browser's answer is waited for.
  int timeLimitMs = defaultTimeLimitMs;

  // The ID token, or nothing on any failure.
  QCoro::Task<std::optional<QString>> signInWithGoogle();
  QCoro::Task<std::optional<QString>> signInWidows();
  // Ends a sign-in that waits for the browser; it then yields nothing.
  void cancel();

private:
  QPointer<LoopbackAuthFlow> flow_;
  bool cancelled_ = false;
};
