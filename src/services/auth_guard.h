#pragma once
// Admits only a signed-in reader; anyone else is sent to "/login".
#include "core/router.h"

#include <QCoro/QCoroTask>

class AuthGuard {
public:
  static constexpr const char *redirectTo = "/login";

  // Asks the injector's AuthService; false when there is none to ask.
  static QCoro::Task<bool> canActivate();
  // The guard as the route table takes it.
  static RouteGuard guard();
};
