#include "utils/shared_preferences_manager.h"

#include "core/settings.h"
#include "core/token_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtDebug>
#include <QCoro/QCoroTimer>

namespace {
const QString kTokenKey = QStringLiteral("token");
const QString kFileName = QStringLiteral("preferences.json");
}  // namespace

SharedPreferencesManager &SharedPreferencesManager::instance() {
  static SharedPreferencesManager *mgr = [] {
    auto *m = new SharedPreferencesManager;
    m->saveTimer_.setSingleShot(true);
    m->saveTimer_.setInterval(0);
    QObject::connect(&m->saveTimer_, &QTimer::timeout, m, [m] { m->writeFile(); });
    return m;
  }();
  return *mgr;
}

QCoro::Task<void> SharedPreferencesManager::init(const QString &dir) {
  if (ready_) co_return;
  const QString folder = dir.isEmpty() ? settings::dataDir() : dir;
  QDir().mkpath(folder);
  path_ = folder + QLatin1Char('/') + kFileName;
  values_ = {};
  QFile f(path_);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) {
      lastError_ = QStringLiteral("cannot read %1: %2").arg(path_, f.errorString());
      qWarning() << "Preferences:" << lastError_;
    } else {
      QJsonParseError err{};
      const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
      f.close();
      if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the damaged file for inspection; start empty.
        const QString stem = path_ + QStringLiteral(".damaged-") +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString aside = stem;
        for (int n = 1; QFile::exists(aside); ++n) aside = stem + QLatin1Char('-') + QString::number(n);
        QFile::rename(path_, aside);
        qWarning() << "Preferences: damaged file moved to" << aside;
      } else {
        values_ = doc.object();
      }
    }
  }
  ready_ = true;
  const auto tok = co_await TokenStore::read();
  keyring_ = tok.result != TokenStore::Result::Unavailable;
  if (tok.result == TokenStore::Result::Ok && !values_.contains(kTokenKey)) values_.insert(kTokenKey, tok.token);
  if (keyring_ && values_.contains(kTokenKey)) {
    // A token left in the file by a run without keyring moves to the keyring.
    tokenDirty_ = true;
    changed(kTokenKey);
  }
}

std::optional<QString> SharedPreferencesManager::getString(const QString &key) const {
  if (!ready_) return std::nullopt;
  const QJsonValue v = values_.value(key);
  if (v.isString()) return v.toString();
  return std::nullopt;
}

QCoro::Task<void> SharedPreferencesManager::saveString(const QString &key, const QString &value) {
  if (!ready_) co_return;
  setString(key, value);
}

std::optional<qint64> SharedPreferencesManager::getInt(const QString &key) const {
  const QJsonValue v = values_.value(key);
  if (!ready_ || !v.isDouble()) return std::nullopt;
  return static_cast<qint64>(v.toDouble());
}
std::optional<double> SharedPreferencesManager::getDouble(const QString &key) const {
  const QJsonValue v = values_.value(key);
  if (!ready_ || !v.isDouble()) return std::nullopt;
  return v.toDouble();
}
std::optional<bool> SharedPreferencesManager::getBool(const QString &key) const {
  const QJsonValue v = values_.value(key);
  if (!ready_ || !v.isBool()) return std::nullopt;
  return v.toBool();
}
bool SharedPreferencesManager::contains(const QString &key) const { return ready_ && values_.contains(key); }

void SharedPreferencesManager::setString(const QString &key, const QString &value) {
  values_.insert(key, value);
  changed(key);
}
void SharedPreferencesManager::setInt(const QString &key, qint64 value) {
  values_.insert(key, static_cast<double>(value));
  changed(key);
}
void SharedPreferencesManager::setDouble(const QString &key, double value) {
  values_.insert(key, value);
  changed(key);
}
void SharedPreferencesManager::setBool(const QString &key, bool value) {
  values_.insert(key, value);
  changed(key);
}
void SharedPreferencesManager::remove(const QString &key) {
  values_.remove(key);
  changed(key);
}
void SharedPreferencesManager::clear() {
  const bool hadToken = values_.contains(kTokenKey);
  values_ = {};
  if (hadToken || keyring_) changed(kTokenKey);
  else changed({});
}

void SharedPreferencesManager::changed(const QString &key) {
  if (key == kTokenKey && keyring_) {
    tokenDirty_ = true;
    syncToken();  // runs on its own; flush() waits for it
  }
  if (!path_.isEmpty()) saveTimer_.start();
}

QCoro::Task<void> SharedPreferencesManager::syncToken() {
  if (tokenSyncRunning_) co_return;
  tokenSyncRunning_ = true;
  while (tokenDirty_) {
    tokenDirty_ = false;
    const QJsonValue v = values_.value(kTokenKey);
    const auto r = v.isString() ? co_await TokenStore::write(v.toString()) : co_await TokenStore::remove();
    if (r == TokenStore::Result::Unavailable) {
      // The keyring went away: the file keeps the token from now on.
      qWarning() << "Preferences: keyring unavailable, keeping the token in the private file";
      keyring_ = false;
      saveTimer_.start();
      break;
    }
  }
  tokenSyncRunning_ = false;
}

bool SharedPreferencesManager::writeFile() {
  if (path_.isEmpty()) return false;
  QJsonObject out = values_;
  if (keyring_) out.remove(kTokenKey);
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) {
    lastError_ = f.errorString();
    qWarning() << "Preferences: cannot write" << path_ << lastError_;
    return false;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QJsonDocument(out).toJson(QJsonDocument::Compact));
  if (!f.commit()) {
    lastError_ = f.errorString();
    qWarning() << "Preferences: cannot save" << path_ << lastError_;
    return false;
  }
  QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

QCoro::Task<void> SharedPreferencesManager::flush() {
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    writeFile();
  }
  while (tokenSyncRunning_ || tokenDirty_) {
    if (!tokenSyncRunning_) syncToken();
    QTimer t;
    t.setSingleShot(true);
    t.start(10);
    co_await t;
  }
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    writeFile();
  }
}

void SharedPreferencesManager::resetForTests() {
  saveTimer_.stop();
  values_ = {};
  path_.clear();
  ready_ = false;
  keyring_ = false;
  tokenDirty_ = false;
}
