#pragma once
#include <QCoro/QCoroTask>
#include <QObject>

// The one test of being signed in.
class AuthService final : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // True when the preferences "token" and "user" are both present (an empty
  // text counts as present).
  QCoro::Task<bool> checkIsLoggedIn() const;
  static bool isLoggedInNow();
  // The stored preferences leave the answer to the keyring: a user is stored
  // and the token was not in the file.
  static bool answerWaitsForKeyring();
  // The login check of the injector's instance; the preferences directly
  // when no injector is running (screens shown on their own).
  static QCoro::Task<bool> checkWithInjected();
};
