#pragma once
// What most tests share: a preference store in a fresh temporary folder, the
// local test store as the service (LORVENDA_API_BASE points at it), route
// animations off, and the demo account's sign-in states.
#include "core/localization.h"
#include "local_store.h"

#include <QTemporaryDir>

namespace testenv {

class Environment {
public:
  Environment();
  ~Environment();
  [[nodiscard]] bool ok() const { return ok_; }
  LocalStore &store() { return store_; }
  [[nodiscard]] QString dataDir() const { return dir_.path(); }

  // Fresh preferences: nothing stored.
  void reset();
  // The demo account's token and user record.
  void signIn();
  void setPrefs(bool token, bool user);

private:
  QTemporaryDir dir_;
  LocalStore store_;
  bool ok_ = false;
};

// Lets the replies still on their way (of screens an earlier case closed)
// arrive, so they change nothing later on; gives up after timeoutMs.
void settleNetwork(int timeoutMs = 10000);

// The interface in `locale` (as "fa_IR") while it lives; the language before after.
class InLocale {
public:
  explicit InLocale(const QString &locale) : before_(Localization::instance().locale()) {
    Localization::instance().setLocale(Localization::chooseStartLocale(locale));
  }
  ~InLocale() { Localization::instance().setLocale(before_); }
  InLocale(const InLocale &) = delete;
  InLocale &operator=(const InLocale &) = delete;

private:
  AppLocale before_;
};

}  // namespace testenv
