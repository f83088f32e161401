#include "common/test_env.h"

#include "core/api_client.h"
#include "core/app_scope.h"
#include "core/router_view.h"
#include "my_app.h"
#include "utils/shared_preferences_manager.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace testenv {

Environment::Environment() {
  ok_ = dir_.isValid() && store_.listen();
  MyApp::provideStateHolders(AppScope::instance());
  qputenv("LORVENDA_API_BASE", store_.baseUrl().toUtf8());
  RouterView::setAnimationsEnabled(false);
  reset();
}

Environment::~Environment() { RouterView::setAnimationsEnabled(true); }

void Environment::reset() {
  auto &prefs = SharedPreferencesManager::instance();
  prefs.resetForTests();
  // An invalid temporary folder has an empty path, which QDir reads as the
  // working directory: nothing is removed then.
  if (!dir_.isValid() || dir_.path().isEmpty()) return;
  QDir(dir_.path()).removeRecursively();
  QDir().mkpath(dir_.path());
  QCoro::waitFor(prefs.init(dir_.path()));
}

void Environment::signIn() { setPrefs(true, true); }

void Environment::setPrefs(bool token, bool user) {
  auto &prefs = SharedPreferencesManager::instance();
  if (token)
    prefs.setString(QStringLiteral("token"), LocalStore::demoToken());
  else
    prefs.remove(QStringLiteral("token"));
  if (user)
    prefs.setString(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(store_.state(QStringLiteral("user")).toObject())
                                                                 .toJson(QJsonDocument::Compact)));
  else
    prefs.remove(QStringLiteral("user"));
}

void settleNetwork(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  auto pending = [] { return !ApiClient::networkManager().findChildren<QNetworkReply *>().isEmpty(); };
  while (pending() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace testenv
