#pragma once
// A keyring in memory for tests, shared by every data folder of the test.
// Put it in place with TokenStore::setBackend; setBackend(nullptr) restores
// the system's.
#include "core/token_store.h"

#include <QHash>

class FakeKeyring final : public TokenStore::Backend {
public:
  QHash<QString, QString> entries;
  QCoro::Task<TokenStore::ReadResult> read(QString key) override {
    if (!entries.contains(key)) co_return TokenStore::ReadResult{TokenStore::Result::NotFound, {}};
    co_return TokenStore::ReadResult{TokenStore::Result::Ok, entries.value(key)};
  }
  QCoro::Task<TokenStore::Result> write(QString key, QString text) override {
    entries.insert(key, text);
    co_return TokenStore::Result::Ok;
  }
  QCoro::Task<TokenStore::Result> remove(QString key) override {
    co_return entries.remove(key) ? TokenStore::Result::Ok : TokenStore::Result::NotFound;
  }
};
