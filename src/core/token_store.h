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

  // Tests put an in-memory keyring in place of the system's (nullptr: the
  // system's again). It answers at once and outlives every call.
  struct MemoryKeyring {
    std::optional<QString> token;
  };
  static void useMemoryKeyring(MemoryKeyring *keyring);
};
