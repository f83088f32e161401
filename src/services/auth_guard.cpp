/*
 * Route guard that admits a reader only when the injector's AuthService says signed in, else
 * redirecting to redirectTo.
 */
#include "services/auth_guard.h"

#include "core/injector.h"
#include "services/auth_service.h"

#include <QDebug>

QCoro::Task<bool> AuthGuard::canActivate() {
  Injector *injector = Injector::instance();
  AuthService *auth = injector ? injector->get<AuthService>() : nullptr;
  if (!auth) {
    // Missing service fails closed: the route is refused and the reader redirected.
    qWarning() << "AuthGuard: no AuthService bound; treating the reader as signed out";
    co_return false;
  }
  co_return co_await auth->checkIsLoggedIn();
}

RouteGuard AuthGuard::guard() {
  return RouteGuard{[] { return canActivate(); }, QString::fromLatin1(redirectTo)};
}
