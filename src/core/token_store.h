#pragma once
// Keeps the bearer token in the system keyring, one entry per data folder:
// two copies with different data folders never read, overwrite or erase
// each other's token. When no keyring answers, the caller keeps the token in
// the private preference file instead.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class TokenStore {
public:
  enum class Result { Ok, NotFound, Unavailable };
  struct ReadResult {
    Result result = Result::Unavailable;
    QString token;
  };

  // Where the entries live; the system keyring unless a test sets another.
  class Backend {
  public:
    virtual ~Backend() = default;
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString text) = 0;
    virtual QCoro::Task<Result> remove(QString key) = 0;
  };

  // LORVENDA_NO_KEYRING=1 turns the system keyring off (tests, headless machines).
  static bool keyringDisabled();
  // Replaces the system keyring (tests); null puts it back.
  static void setBackend(std::shared_ptr<Backend> backend);

  // The keyring entry of a data folder: derived from its absolute path, so
  // it names no folder in the clear and differs for every folder.
  static QString entryKey(const QString &dataFolder);

  static QCoro::Task<ReadResult> read(QString dataFolder);
  static QCoro::Task<Result> write(QString dataFolder, QString token);
  static QCoro::Task<Result> remove(QString dataFolder);
};
