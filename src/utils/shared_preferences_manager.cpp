/*
 * Holds the application's preferences as one JSON object in a private file, and keeps the sign-in
 * token in the system keyring when one is available. instance() creates the single manager and
 * wires a zero-interval single-shot timer to writeFile(), so changes made in one event-loop turn
 * are saved once. init() runs load() to read the file, then readToken() to ask the keyring. Each
 * setter goes through changed(), which schedules the save and, for the token, starts syncToken().
 * flush() writes any pending save and waits for the keyring to settle.
 */
#include "utils/shared_preferences_manager.h"

#include "core/settings.h"
#include "core/token_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtDebug>
#include <QCoro/QCoroTimer>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kTokenKey = QStringLiteral("token");
const QString kFileName = QStringLiteral("preferences.json");
}  // namespace

SharedPreferencesManager &SharedPreferencesManager::instance() {
  static SharedPreferencesManager *mgr = [] {
    auto *m = new SharedPreferencesManager;
    m->saveTimer_.setSingleShot(true);
    // An interval of 0 runs the save at the next event-loop turn, after the current burst of
    // changes.
    m->saveTimer_.setInterval(0);
    QObject::connect(&m->saveTimer_, &QTimer::timeout, m, [m] { m->writeFile(); });
    PreferenceStore::install(m);
    return m;
  }();
  return *mgr;
}

QCoro::Task<void> SharedPreferencesManager::init(const QString &dir) {
  if (ready_) co_return;
  load(dir);
  co_await readToken();
}

void SharedPreferencesManager::load(const QString &dir) {
  // A second load keeps the first folder and values; only resetForTests() clears ready_ to allow
  // another.
  if (ready_) return;
  folder_ = dir.isEmpty() ? settings::dataDir() : dir;
  QDir().mkpath(folder_);
  path_ = folder_ + QLatin1Char('/') + kFileName;
  values_ = {};
  lastError_.clear();
  // loaded_ is false when the file exists but could not be read. Saves are then never scheduled,
  // so that file is not overwritten.
  loaded_ = readFile();
  ready_ = true;
}

bool SharedPreferencesManager::tokenMayBeInKeyring(const QString &key) const {
  return ready_ && loaded_ && !tokenAsked_ && values_.contains(key) && !values_.contains(kTokenKey);
}

QCoro::Task<void> SharedPreferencesManager::readToken() {
  // A store that could not be read takes nothing in and schedules no save:
  // the file stays as it was for the start-up error to point at.
  if (!ready_ || !loaded_ || tokenAsked_) co_return;
  tokenAsked_ = true;
  QCoro::Task<TokenStore::ReadResult> read = TokenStore::read(folder_);
  const TokenStore::ReadResult tok = co_await read;
  // Any answer other than Unavailable counts as a working keyring.
  keyring_ = tok.result != TokenStore::Result::Unavailable;
  // A token already in the file takes precedence over the keyring's.
  if (tok.result == TokenStore::Result::Ok && !values_.contains(kTokenKey)) values_.insert(kTokenKey, tok.token);
  if (keyring_ && values_.contains(kTokenKey)) {
    // A token left in the file by a run without keyring moves to the keyring.
    tokenDirty_ = true;
    changed(kTokenKey);
  }
}

bool SharedPreferencesManager::readFile() {
  const QByteArray native = QFile::encodeName(path_);
  // No symbolic link is followed, and a FIFO or device cannot hold the
  // start: opening does not wait, and only a regular file is read.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A missing file is an empty store that counts as loaded, so saves go ahead.
    if (err == ENOENT) return true;  // a fresh store
    lastError_ = err == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(path_)
                              : QStringLiteral("cannot read %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(err)));
    qWarning().noquote() << "Preferences:" << lastError_;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    lastError_ = QStringLiteral("%1 is not a regular file").arg(path_);
    qWarning().noquote() << "Preferences:" << lastError_;
    return false;
  }
  QFile f;
  // From here QFile owns the descriptor and closes it.
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    lastError_ = QStringLiteral("cannot read %1: %2").arg(path_, f.errorString());
    qWarning().noquote() << "Preferences:" << lastError_;
    return false;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    lastError_ = QStringLiteral("cannot read %1: %2").arg(path_, f.errorString());
    qWarning().noquote() << "Preferences:" << lastError_;
    return false;
  }
  f.close();
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error == QJsonParseError::NoError && doc.isObject()) {
    values_ = doc.object();
    return true;
  }
  // The aside name carries the UTC time; "-1", "-2" and so on are added until it names no existing
  // file.
  const QString stem = path_ + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
  QString aside = stem;
  for (int n = 1; QFileInfo::exists(aside); ++n) aside = stem + QLatin1Char('-') + QString::number(n);
  // A stray byte that is no UTF-8 costs one character, not the session and
  // every setting: the rest of the file is read as it stands, and a copy of
  // it as found is kept for inspection.
  if (err.error == QJsonParseError::IllegalUTF8String) {
    // Decoding to QString turns each invalid sequence into U+FFFD, so re-encoding gives valid
    // UTF-8 for a second parse.
    const QJsonDocument salvaged = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8(), &err);
    if (err.error == QJsonParseError::NoError && salvaged.isObject()) {
      values_ = salvaged.object();
      if (!QFile::copy(path_, aside)) qWarning() << "Preferences: cannot keep a copy of the damaged file at" << aside;
      qWarning() << "Preferences: bytes that are no UTF-8 read as replacement characters; the file as found is at"
                 << aside;
      return true;
    }
  }
  // Keep the damaged file for inspection; start empty.
  if (::rename(native.constData(), QFile::encodeName(aside).constData()) != 0) {
    lastError_ = QStringLiteral("cannot move the damaged %1 aside: %2")
                     .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    qWarning().noquote() << "Preferences:" << lastError_;
    // If the rename fails, the store counts as not loaded, which blocks every save.
    return false;
  }
  qWarning() << "Preferences: damaged file moved to" << aside;
  return true;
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
  const double d = v.toDouble();
  // Converting a double outside [-2^63, 2^63) to an integer is undefined.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(d) || d < -kLimit || d >= kLimit) return std::nullopt;
  return static_cast<qint64>(d);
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
  // Setters do not check ready_. A value set before load() stays in memory only and is dropped
  // when load() resets values_.
  values_.insert(key, value);
  changed(key);
}
void SharedPreferencesManager::setInt(const QString &key, qint64 value) {
  // The value is stored as a double, as JSON numbers are, so integers beyond 2^53 lose precision.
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
  // Damaged copies set aside at start may hold the account's record.
  if (!path_.isEmpty()) {
    const QFileInfo file(path_);
    QDir dir = file.dir();
    for (const QString &aside : dir.entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden))
      dir.remove(aside);
  }
  // The token key is named when a token existed or the keyring is in use, so syncToken() removes
  // it from the keyring. Otherwise only a save is scheduled.
  if (hadToken || keyring_) changed(kTokenKey);
  else changed({});
}

void SharedPreferencesManager::changed(const QString &key) {
  if (key == kTokenKey && keyring_) {
    tokenDirty_ = true;
    // syncToken() starts without being awaited; it runs until its first suspension and then
    // continues on its own.
    syncToken();  // runs on its own; flush() waits for it
  }
  // Nothing is saved before load() or after a failed read.
  if (!path_.isEmpty() && loaded_) saveTimer_.start();
}

QCoro::Task<void> SharedPreferencesManager::syncToken() {
  // Only one sync loop runs. A change during a keyring write sets tokenDirty_ again, and the
  // running loop picks it up.
  if (tokenSyncRunning_) co_return;
  tokenSyncRunning_ = true;
  while (tokenDirty_) {
    tokenDirty_ = false;
    // The value is read anew on each pass, so the keyring ends with the latest token or its
    // removal.
    const QJsonValue v = values_.value(kTokenKey);
    QCoro::Task<TokenStore::Result> task =
        v.isString() ? TokenStore::write(folder_, v.toString()) : TokenStore::remove(folder_);
    const TokenStore::Result r = co_await task;
    if (r == TokenStore::Result::Unavailable) {
      // The keyring went away: the file keeps the token from now on.
      qWarning() << "Preferences: keyring unavailable, keeping the token in the private file";
      // From now on the token goes to the file, since writeFile() strips it only while keyring_ is
      // set.
      keyring_ = false;
      saveTimer_.start();
      break;
    }
  }
  tokenSyncRunning_ = false;
}

bool SharedPreferencesManager::writeFile() {
  if (path_.isEmpty() || !loaded_) return false;
  QJsonObject out = values_;
  if (keyring_) out.remove(kTokenKey);
  const QByteArray bytes = QJsonDocument(out).toJson(QJsonDocument::Compact);
  // A new private file beside the old one, renamed over it: the name then
  // holds a regular file, whatever was there (a symbolic link is replaced,
  // never written through).
  QByteArray temp = QFile::encodeName(folder_ + QStringLiteral("/.preferences.json-XXXXXX"));
  // mkostemp fills in the XXXXXX and creates the file exclusively; the leading dot keeps it hidden
  // in the folder.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  auto fail = [this](const QString &what) {
    lastError_ = QStringLiteral("cannot save %1: %2").arg(path_, what);
    qWarning().noquote() << "Preferences:" << lastError_;
    return false;
  };
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // An interrupted write is retried, and a short write continues from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(temp.constData());
      return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    done += n;
  }
  // fsync comes before the rename, so the file's name never points at contents that are not yet on
  // disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return fail(QString::fromLocal8Bit(std::strerror(err)));
  }
  // rename replaces the old file in one step, so readers see either the old contents or the new
  // ones.
  if (::rename(temp.constData(), QFile::encodeName(path_).constData()) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return fail(QString::fromLocal8Bit(std::strerror(err)));
  }
  return true;
}

QCoro::Task<void> SharedPreferencesManager::flush() {
  // A pending save is written now instead of waiting for the event loop.
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    writeFile();
  }
  // Polls every 10 ms until no sync runs and no change waits; a dirty token with no sync running
  // starts one.
  while (tokenSyncRunning_ || tokenDirty_) {
    if (!tokenSyncRunning_) syncToken();
    QTimer t;
    t.setSingleShot(true);
    t.start(10);
    co_await t;
  }
  // The sync may have scheduled a save when the keyring went away, so that save is written here as
  // well.
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    writeFile();
  }
}

void SharedPreferencesManager::resetForTests() {
  // Returns the manager to its state before load(), so a test can load another folder.
  saveTimer_.stop();
  values_ = {};
  folder_.clear();
  path_.clear();
  lastError_.clear();
  ready_ = false;
  loaded_ = false;
  keyring_ = false;
  tokenAsked_ = false;
  tokenDirty_ = false;
}
