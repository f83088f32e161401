/*
 * Makes sure the shared preference store is initialised before each read, write or removal, then
 * forwards the call to it.
 */
#include "services/pref_service.h"

#include "utils/shared_preferences_manager.h"

QCoro::Task<void> PrefService::setPrefs() {
  // prefs_ lives in each instance, so a new PrefService checks the store again; the store's own
  // isReady() keeps init from running a second time.
  if (prefs_) co_return;
  auto &store = SharedPreferencesManager::instance();
  if (!store.isReady()) co_await store.init();
  prefs_ = true;
}

QCoro::Task<void> PrefService::setPref(const QString &key, const QString &value) {
  co_await setPrefs();
  SharedPreferencesManager::instance().setString(key, value);
}

QCoro::Task<std::optional<QString>> PrefService::getPref(const QString &key) {
  co_await setPrefs();
  co_return SharedPreferencesManager::instance().getString(key);
}

QCoro::Task<std::optional<QString>> PrefService::getToken() {
  co_await setPrefs();
  co_return SharedPreferencesManager::instance().getString(tokenKey);
}

QCoro::Task<void> PrefService::removePref(const QString &key) {
  co_await setPrefs();
  SharedPreferencesManager::instance().remove(key);
}
