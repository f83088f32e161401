#pragma once
// Asynchronous access to the preference store; a new instance at each use.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class PrefService {
public:
  const QString tokenKey = QStringLiteral("token");

  QCoro::Task<void> setPref(const QString &key, const QString &value);
  QCoro::Task<std::optional<QString>> getPref(const QString &key);
  QCoro::Task<std::optional<QString>> getToken();
  QCoro::Task<void> removePref(const QString &key);

private:
  QCoro::Task<void> setPrefs();
  bool prefs_ = false;
};
