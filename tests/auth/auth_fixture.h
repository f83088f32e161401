#pragma once
// What the sign-in tests share: the common environment (preferences in a
// temporary folder, the local test store as the service) with the book
// database in its own folder and the client settings pointing at the store;
// a recorder of the states a holder delivers; a browser that follows the
// consent address the way a real one would; and a router with plain pages
// for the routes the sign-in screens go to.
#include "common/test_env.h"
#include "core/router.h"
#include "screens/auth/cubit/auth_cubit.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace authtest {

class Environment {
public:
  Environment();
  ~Environment();
  [[nodiscard]] bool ok() const { return base_.ok(); }
  LocalStore &store() { return base_.store(); }
  // Fresh preferences, no scripts or recorded requests, the store's sign-in
  // state as its fixtures have it.
  void reset();
  // The demo account's token and user record, as a sign-in leaves them.
  void signIn() { base_.signIn(); }
  [[nodiscard]] QString dataDir() const { return base_.dataDir(); }
  // The same client settings the store accepts.
  void configureClients();

private:
  testenv::Environment base_;
};

// The name of a state's kind ("LoginSentState") and its message, if any.
QString kindOf(const AuthState &state);
QString messageOf(const AuthState &state);

// Everything a holder delivers, in order, as "Kind" or "Kind: message".
class StateRecorder final : public QObject {
public:
  explicit StateRecorder(AuthCubit &cubit);
  QStringList seen;
  // Waits until `kind` has been delivered `times` times in all.
  bool waitFor(const QString &kind, int times = 1, int ms = 5000);
  [[nodiscard]] int count(const QString &kind) const;
  [[nodiscard]] QString last() const { return seen.isEmpty() ? QString() : seen.last(); }
};

// A sign-in holder with short time-outs, so a time-out test takes a moment.
std::unique_ptr<AuthCubit> fastCubit(int timeoutMs = 400);

// Stands in for the system browser: every http(s) address the application
// opens comes here. It can follow the address (consent page, redirect to
// the loopback answer), change it first, or leave it unvisited.
class Browser final : public QObject {
  Q_OBJECT
public:
  enum class Mode { Follow, Ignore };
  Browser();
  ~Browser() override;
  Mode mode = Mode::Follow;
  // Applied to the address before it is visited.
  std::function<QUrl(QUrl)> tamper;
  QList<QUrl> opened;
  int finalStatus = 0;   // of the page the browser ended on
  QByteArray finalBody;
  QUrl finalUrl;
  bool finished = false;

public Q_SLOTS:
  void open(const QUrl &url);

private:
  QNetworkAccessManager nam_;
};

// A router whose pages are plain labels named after their paths.
std::unique_ptr<Router> plainRouter(const QStringList &paths);

}  // namespace authtest
