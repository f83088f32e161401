#pragma once
// Which sign-in a piece of work started under, so that work started before a
// sign-out never writes its results back after it.
#include "utils/shared_preferences_manager.h"

#include <QString>

class SignInStamp {
public:
  SignInStamp() : token_(currentToken()) {}
  [[nodiscard]] bool isCurrent() const { return !token_.isEmpty() && token_ == currentToken(); }

private:
  static QString currentToken() {
    return SharedPreferencesManager::instance().getString(QStringLiteral("token")).value_or(QString());
  }
  QString token_;
};
