#include "core/token_store.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <chrono>
#include <qt6keychain/keychain.h>

namespace {
constexpr auto kService = "lorvenda";
constexpr auto kKey = "token";
// A keyring that does not answer in this time counts as absent.
constexpr std::chrono::milliseconds kTimeout{3000};

TokenStore::Result classify(QKeychain::Error e) {
  switch (e) {
  case QKeychain::NoError: return TokenStore::Result::Ok;
  case QKeychain::EntryNotFound: return TokenStore::Result::NotFound;
  default: return TokenStore::Result::Unavailable;
  }
}

// Runs a job and waits for it with a time limit; the job deletes itself.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job) {
  job->setAutoDelete(true);
  job->setKey(QString::fromLatin1(kKey));
  QPointer<QKeychain::Job> guard(job);
  job->start();
  auto done = co_await qCoro(job, &QKeychain::Job::finished, kTimeout);
  if (!done) {
    if (guard) guard->disconnect();
    co_return std::nullopt;
  }
  co_return (*done)->error();
}
}  // namespace

namespace {
TokenStore::MemoryKeyring *memoryKeyring = nullptr;
}  // namespace

void TokenStore::useMemoryKeyring(MemoryKeyring *keyring) { memoryKeyring = keyring; }

bool TokenStore::keyringDisabled() { return qEnvironmentVariableIntValue("LORVENDA_NO_KEYRING") == 1; }

QCoro::Task<TokenStore::ReadResult> TokenStore::read() {
  if (memoryKeyring)
    co_return memoryKeyring->token ? ReadResult{Result::Ok, *memoryKeyring->token} : ReadResult{Result::NotFound, {}};
  if (keyringDisabled()) co_return ReadResult{};
  auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
  QPointer<QKeychain::ReadPasswordJob> guard(job);
  // Keep the text before the job deletes itself after finished().
  QString text;
  QObject::connect(job, &QKeychain::Job::finished, job, [&text, job](QKeychain::Job *) {
    if (job->error() == QKeychain::NoError) text = job->textData();
  });
  const auto err = co_await run(job);
  if (!err) co_return ReadResult{};
  const Result r = classify(*err);
  co_return ReadResult{r, r == Result::Ok ? text : QString()};
}

QCoro::Task<TokenStore::Result> TokenStore::write(const QString &token) {
  if (memoryKeyring) {
    memoryKeyring->token = token;
    co_return Result::Ok;
  }
  if (keyringDisabled()) co_return Result::Unavailable;
  auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
  job->setTextData(token);
  const auto err = co_await run(job);
  co_return err ? classify(*err) : Result::Unavailable;
}

QCoro::Task<TokenStore::Result> TokenStore::remove() {
  if (memoryKeyring) {
    const bool had = memoryKeyring->token.has_value();
    memoryKeyring->token.reset();
    co_return had ? Result::Ok : Result::NotFound;
  }
  if (keyringDisabled()) co_return Result::Unavailable;
  auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
  const auto err = co_await run(job);
  co_return err ? classify(*err) : Result::Unavailable;
}
