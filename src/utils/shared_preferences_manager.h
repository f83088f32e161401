#pragma once
// The process-wide preference store: one JSON file in the data folder
// (mode 0600, replaced atomically), loaded once, read synchronously. A write
// lands in the in-memory copy before the call returns and reaches the disk
// shortly after; the token goes to the system keyring when one answers.
// A file that is there but cannot be read is never overwritten: saves wait
// until the file was read.
#include "core/preference_store.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class SharedPreferencesManager final : public QObject, public PreferenceStore {
  Q_OBJECT
public:
  static SharedPreferencesManager &instance();

  // Loads the store from `dir` (default: the data folder). A damaged file is
  // moved aside and the store starts empty. A file that cannot be read (no
  // access, a symbolic link, a FIFO or device in its place) leaves lastError()
  // set and the store read-only and empty.
  // Then asks the keyring for the token.
  QCoro::Task<void> init(const QString &dir = {});
  // The two halves of init(): the file alone, at once, and the keyring's
  // token, which the file's own token outranks. The start asks the keyring
  // before its first frame only when that frame depends on the answer.
  void load(const QString &dir = {});
  QCoro::Task<void> readToken();
  // The file holds `key` but no token, and the keyring was not asked yet:
  // whether a token goes with `key` is for the keyring to say.
  [[nodiscard]] bool tokenMayBeInKeyring(const QString &key) const;
  [[nodiscard]] bool isReady() const { return ready_; }
  // The file was read (or there was none): saves may replace it.
  [[nodiscard]] bool isWritable() const { return loaded_; }

  std::optional<QString> getString(const QString &key) const override;
  QCoro::Task<void> saveString(const QString &key, const QString &value);

  // Typed access shared with PrefService and the readers' settings. A number
  // that no integer holds (1e308, 9.3e18) reads as absent.
  std::optional<qint64> getInt(const QString &key) const;
  std::optional<double> getDouble(const QString &key) const;
  std::optional<bool> getBool(const QString &key) const;
  bool contains(const QString &key) const;
  void setString(const QString &key, const QString &value) override;
  void setInt(const QString &key, qint64 value);
  void setDouble(const QString &key, double value);
  void setBool(const QString &key, bool value);
  void remove(const QString &key);
  void clear();

  // Writes every pending change now (file and keyring). Awaited before exit.
  QCoro::Task<void> flush();
  [[nodiscard]] QString filePath() const { return path_; }
  // Why the last load or save failed, for the start-up error view.
  [[nodiscard]] QString lastError() const { return lastError_; }
  // Forgets the loaded store (tests).
  void resetForTests();

private:
  SharedPreferencesManager() = default;
  void changed(const QString &key);
  bool readFile();
  bool writeFile();
  QCoro::Task<void> syncToken();

  QJsonObject values_;
  QString folder_;
  QString path_;
  QString lastError_;
  bool ready_ = false;
  bool loaded_ = false;         // read, or absent: the file may be replaced
  bool keyring_ = false;        // the keyring answered at start-up
  bool tokenAsked_ = false;     // readToken() ran or runs
  bool tokenDirty_ = false;
  bool tokenSyncRunning_ = false;
  QTimer saveTimer_;
};
