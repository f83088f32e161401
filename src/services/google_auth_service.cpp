/*
 * Runs Google sign-in through a loopback flow. It builds the flow's options from settings and the
 * client id, opens the browser through a callback, and awaits the flow until it yields credentials
 * or an error. cancel() may come before the flow exists; cancelled_ then cancels the flow as soon
 * as it is created. Only the ID token is returned.
 */
#include "services/google_auth_service.h"

#include "core/loopback_oauth.h"
#include "core/settings.h"
#include "utils/utils.h"

#include <QDebug>
#include <QUrl>

GoogleAuthService::GoogleAuthService(ClientId id, QObject *parent) : QObject(parent), clientId(std::move(id)) {}

GoogleAuthService::~GoogleAuthService() = default;

void GoogleAuthService::cancel() {
  cancelled_ = true;
  if (flow_) flow_->cancel();
}

QCoro::Task<std::optional<QString>> GoogleAuthService::signInWithGoogle() {
  auto task = signInWidows();
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> GoogleAuthService::signInWidows() {
  // Becomes null if this object is destroyed while the flow is awaited.
  QPointer<GoogleAuthService> self(this);
  LoopbackAuthOptions options;
  options.authorizationEndpoint = QUrl(settings::googleAuthUrl());
  options.tokenEndpoint = QUrl(settings::googleTokenUrl());
  options.clientId = clientId.identifier;
  options.clientSecret = clientId.secret;
  options.scopes = {emailScope};
  options.timeLimitMs = timeLimitMs;
  options.openBrowser = [](const QUrl &address, QString *error) {
    const bool opened = Utils::launchURL(address.toString(QUrl::FullyEncoded));
    if (!opened) {
      // The address without its query: the state value stays off the console.
      const QString shown = address.toString(QUrl::RemoveQuery);
      if (error) *error = QStringLiteral("Could not launch ") + shown;
      qWarning().noquote() << QStringLiteral("Could not launch ") + shown;
    }
    return opened;
  };
  // Parented to this object, so it is destroyed along with it; otherwise deleteLater below frees
  // it.
  auto *flow = new LoopbackAuthFlow(std::move(options), this);
  flow_ = flow;
  if (cancelled_) flow->cancel();
  auto running = flow->run();
  const LoopbackAuthResult result = co_await std::move(running);
  // The service is gone, and the flow with it as its child, so nothing more is touched.
  if (!self) co_return std::nullopt;
  flow->deleteLater();
  if (!result.ok()) {
    qWarning().noquote() << QStringLiteral("Error during Google Sign-In: ") + result.error;
    co_return std::nullopt;
  }
  // The access and refresh tokens go with the credentials; only the ID token is used.
  if (result.credentials->idToken.isEmpty()) {
    qWarning().noquote() << QStringLiteral("Error during Google Sign-In: the credentials hold no ID token");
    co_return std::nullopt;
  }
  co_return result.credentials->idToken;
}
