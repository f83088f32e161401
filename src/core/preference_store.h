#pragma once
// The preference store as the core layers see it: text values by key. The
// application's store (SharedPreferencesManager) installs itself here when it
// is made, so core code reads and writes preferences without depending on it.
#include <QString>
#include <optional>

class PreferenceStore {
public:
  virtual ~PreferenceStore() = default;
  [[nodiscard]] virtual std::optional<QString> getString(const QString &key) const = 0;
  virtual void setString(const QString &key, const QString &value) = 0;

  // The installed store; null before one is installed.
  static PreferenceStore *installed();
  static void install(PreferenceStore *store);
};
