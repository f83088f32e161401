#include "core/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>
#include <QtGlobal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString env(const char *name, const char *fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}
QString trimSlash(QString s) {
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

// A folder of this user's only (0700): made so when it is new, and narrowed
// to it when `narrowExisting` and it is already there. True when it is a
// real folder (not a symbolic link) owned by this user.
bool privateFolder(const QString &dir, bool narrowExisting) {
  const QByteArray path = QFile::encodeName(dir);
  QDir().mkpath(QFileInfo(dir).absolutePath());
  const bool made = ::mkdir(path.constData(), S_IRWXU) == 0;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((made || narrowExisting) && (st.st_mode & 07777) != S_IRWXU) ::chmod(path.constData(), S_IRWXU);
  return true;
}
}  // namespace

namespace settings {
QString apiBase() { return trimSlash(env("LORVENDA_API_BASE", "https://api.lorvenda.ir")); }
QString siteUrl() { return trimSlash(env("LORVENDA_SITE_URL", "https://lorvenda.ir")); }
QString supportPhone() { return env("LORVENDA_SUPPORT_PHONE", "021-12345678"); }
QString paymentUrl() { return trimSlash(env("LORVENDA_PAYMENT_URL", "https://bpm.shaparak.ir")); }
QString dictionaryUrl() { return trimSlash(env("LORVENDA_DICTIONARY_URL", "https://api.vajehyab.com")); }
QString dictionaryToken() { return qEnvironmentVariable("LORVENDA_DICTIONARY_TOKEN"); }
QString dictionaryFilter() { return env("LORVENDA_DICTIONARY_FILTER", "dehkhoda,moein,amid,motaradef"); }
QString thesaurusUrl() { return trimSlash(env("LORVENDA_THESAURUS_URL", "https://api.thesaurus.lorvenda.ir")); }
QString webSearchUrl() { return env("LORVENDA_WEB_SEARCH_URL", "https://www.google.com/search"); }
QString googleClientId() { return qEnvironmentVariable("LORVENDA_GOOGLE_CLIENT_ID"); }
QString googleClientSecret() { return qEnvironmentVariable("LORVENDA_GOOGLE_CLIENT_SECRET"); }
QString googleAuthUrl() { return env("LORVENDA_GOOGLE_AUTH_URL", "https://accounts.google.com/o/oauth2/v2/auth"); }
QString googleTokenUrl() { return env("LORVENDA_GOOGLE_TOKEN_URL", "https://oauth2.googleapis.com/token"); }
QString passwordClientSecret() { return qEnvironmentVariable("LORVENDA_CLIENT_SECRET"); }

QString dataDir() {
  QString dir = qEnvironmentVariable("LORVENDA_DATA_DIR");
  const bool chosen = !dir.isEmpty();
  // The folder keeps its name whatever the application is called.
  if (!chosen) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    dir = (base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base) + QStringLiteral("/lorvenda");
  }
  // Our own folder is narrowed to this user; one named in the environment
  // only when we make it.
  if (!privateFolder(dir, !chosen)) QDir().mkpath(dir);
  return dir;
}

QString tempDir() {
  const QString user = QDir::tempPath() + QStringLiteral("/lorvenda-") + QString::number(::getuid());
  // Named after the data folder it serves.
  const QString data = dataDir();
  const QString canonical = QFileInfo(data).canonicalFilePath();
  const QByteArray key = QCryptographicHash::hash((canonical.isEmpty() ? QDir(data).absolutePath() : canonical).toUtf8(),
                                                  QCryptographicHash::Sha256)
                             .toHex()
                             .left(16);
  const QString dir = user + QLatin1Char('/') + QString::fromLatin1(key);
  if (privateFolder(user, true) && privateFolder(dir, true)) return dir;
  // The shared name is taken by someone else (or is a link): a folder of
  // our own, with a name nobody could have guessed, for this run.
  static const QString own = [] {
    QByteArray tmpl = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lorvenda-XXXXXX"));
    return ::mkdtemp(tmpl.data()) ? QFile::decodeName(tmpl) : QString();
  }();
  if (own.isEmpty()) qWarning() << "Settings: no private temporary folder can be made";
  return own;
}
}  // namespace settings
