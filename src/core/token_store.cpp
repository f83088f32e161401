/*
 * Stores, reads and erases one secret text per data folder through a replaceable backend, the
 * system keyring by default. Each static call hashes the folder into an entry key, holds the
 * current backend and awaits its coroutine. The keyring backend hands each keychain job to run(),
 * which starts it and waits for its finished signal with a time limit. A timeout, a disabled
 * keyring or any error other than a missing entry all come back as Unavailable.
 */
#include "core/token_store.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <chrono>
#include <qt6keychain/keychain.h>

namespace {
constexpr auto kService = "lorvenda";
// A keyring that does not answer in this time counts as absent.
constexpr std::chrono::milliseconds kTimeout{3000};

// Only a missing entry is told apart; every other error code maps to Unavailable.
TokenStore::Result classify(QKeychain::Error e) {
  switch (e) {
  case QKeychain::NoError: return TokenStore::Result::Ok;
  case QKeychain::EntryNotFound: return TokenStore::Result::NotFound;
  default: return TokenStore::Result::Unavailable;
  }
}

// Runs a job and waits for it with a time limit; the job deletes itself.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job, QString key) {
  job->setAutoDelete(true);
  job->setKey(key);
  QPointer<QKeychain::Job> guard(job);
  job->start();
  auto done = co_await qCoro(job, &QKeychain::Job::finished, kTimeout);
  // On timeout the job may still finish later; disconnecting its receivers keeps the read lambda
  // from writing into the text of a coroutine that has already returned. nullopt stands for no
  // answer.
  if (!done) {
    if (guard) guard->disconnect();
    co_return std::nullopt;
  }
  co_return (*done)->error();
}

class SystemKeyring final : public TokenStore::Backend {
public:
  QCoro::Task<TokenStore::ReadResult> read(QString key) override {
    if (TokenStore::keyringDisabled()) co_return TokenStore::ReadResult{};
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    // Keep the text before the job deletes itself after finished().
    QString text;
    // Connected before run() starts the job, so the text is copied while the job still exists.
    QObject::connect(job, &QKeychain::Job::finished, job, [&text, job](QKeychain::Job *) {
      if (job->error() == QKeychain::NoError) text = job->textData();
    });
    const auto err = co_await run(job, key);
    if (!err) co_return TokenStore::ReadResult{};
    const TokenStore::Result r = classify(*err);
    // Text is returned only on Ok; NotFound carries an empty token.
    co_return TokenStore::ReadResult{r, r == TokenStore::Result::Ok ? text : QString()};
  }
  QCoro::Task<TokenStore::Result> write(QString key, QString text) override {
    if (TokenStore::keyringDisabled()) co_return TokenStore::Result::Unavailable;
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setTextData(text);
    const auto err = co_await run(job, key);
    co_return err ? classify(*err) : TokenStore::Result::Unavailable;
  }
  QCoro::Task<TokenStore::Result> remove(QString key) override {
    if (TokenStore::keyringDisabled()) co_return TokenStore::Result::Unavailable;
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    const auto err = co_await run(job, key);
    co_return err ? classify(*err) : TokenStore::Result::Unavailable;
  }
};

std::shared_ptr<TokenStore::Backend> &backendSlot() {
  static std::shared_ptr<TokenStore::Backend> slot;
  return slot;
}

// Held by each call for its whole run, so a backend swapped meanwhile stays alive.
std::shared_ptr<TokenStore::Backend> backend() {
  static const auto system = std::make_shared<SystemKeyring>();
  const auto &set = backendSlot();
  // A null slot falls back to the one shared SystemKeyring, created on the first call.
  return set ? set : std::static_pointer_cast<TokenStore::Backend>(system);
}
}  // namespace

bool TokenStore::keyringDisabled() { return qEnvironmentVariableIntValue("LORVENDA_NO_KEYRING") == 1; }

void TokenStore::setBackend(std::shared_ptr<Backend> b) { backendSlot() = std::move(b); }

// Example: "/home/u/data/" and "/home/u/./data" clean to the same path and so the same key,
// "token-" plus the first 32 hex digits of the SHA-256 of the UTF-8 path, 38 characters in all.
QString TokenStore::entryKey(const QString &dataFolder) {
  const QString absolute = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
  const QByteArray digest = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("token-") + QString::fromLatin1(digest.toHex().left(32));
}

QCoro::Task<TokenStore::ReadResult> TokenStore::read(QString dataFolder) {
  // b keeps the backend alive across the await even if setBackend runs meanwhile.
  const auto b = backend();
  QCoro::Task<ReadResult> task = b->read(entryKey(dataFolder));
  const ReadResult r = co_await task;
  co_return r;
}

QCoro::Task<TokenStore::Result> TokenStore::write(QString dataFolder, QString token) {
  const auto b = backend();
  QCoro::Task<Result> task = b->write(entryKey(dataFolder), std::move(token));
  const Result r = co_await task;
  co_return r;
}

QCoro::Task<TokenStore::Result> TokenStore::remove(QString dataFolder) {
  const auto b = backend();
  QCoro::Task<Result> task = b->remove(entryKey(dataFolder));
  const Result r = co_await task;
  co_return r;
}
