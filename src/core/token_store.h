#pragma once
// Keeps the bearer token in the system keyring. When no keyring answers, the
// caller keeps it in the private preference file instead.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class TokenStore {
public:
  enum class Result { Ok, NotFound, Unavailable };
  struct ReadResult {
    Result result = Result::Unavailable;
    QString token;
  };
  // LORVENDA_NO_KEYRING=1 turns the keyring off (tests, headless machines).
  static bool keyringDisabled();
  static QCoro::Task<ReadResult> read();
  static QCoro::Task<Result> write(const QString &token);
  static QCoro::Task<Result> remove();
};
