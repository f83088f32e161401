/*
 * Signed-in tests built on the stored preferences; the instance method and checkWithInjected both
 * end in isLoggedInNow unless a bound instance answers instead.
 */
#include "services/auth_service.h"

#include "core/injector.h"
#include "utils/shared_preferences_manager.h"

bool AuthService::isLoggedInNow() {
  const auto &prefs = SharedPreferencesManager::instance();
  return prefs.getString(QStringLiteral("token")).has_value() && prefs.getString(QStringLiteral("user")).has_value();
}

bool AuthService::answerWaitsForKeyring() {
  return SharedPreferencesManager::instance().tokenMayBeInKeyring(QStringLiteral("user"));
}

QCoro::Task<bool> AuthService::checkIsLoggedIn() const { co_return isLoggedInNow(); }

QCoro::Task<bool> AuthService::checkWithInjected() {
  Injector *injector = Injector::instance();
  AuthService *auth = injector ? injector->get<AuthService>() : nullptr;
  // No injector or no bound service: the preferences answer directly.
  if (!auth) co_return isLoggedInNow();
  co_return co_await auth->checkIsLoggedIn();
}
