#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>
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
}  // namespace

namespace settings {
QString apiBase() { return trimSlash(env("LORVENDA_API_BASE", "https://api.lorvenda.ir")); }
QString siteUrl() { return trimSlash(env("LORVENDA_SITE_URL", "https://lorvenda.ir")); }
QString paymentUrl() { return trimSlash(env("LORVENDA_PAYMENT_URL", "https://bpm.shaparak.ir")); }
QString dictionaryUrl() { return trimSlash(env("LORVENDA_DICTIONARY_URL", "https://api.vajehyab.com")); }
QString dictionaryToken() { return qEnvironmentVariable("LORVENDA_DICTIONARY_TOKEN"); }
QString thesaurusUrl() { return trimSlash(env("LORVENDA_THESAURUS_URL", "https://api.thesaurus.lorvenda.ir")); }
QString webSearchUrl() { return env("LORVENDA_WEB_SEARCH_URL", "https://www.google.com/search"); }
QString googleClientId() { return qEnvironmentVariable("LORVENDA_GOOGLE_CLIENT_ID"); }
QString googleClientSecret() { return qEnvironmentVariable("LORVENDA_GOOGLE_CLIENT_SECRET"); }
QString googleAuthUrl() { return env("LORVENDA_GOOGLE_AUTH_URL", "https://accounts.google.com/o/oauth2/v2/auth"); }
QString googleTokenUrl() { return env("LORVENDA_GOOGLE_TOKEN_URL", "https://oauth2.googleapis.com/token"); }
QString passwordClientSecret() { return qEnvironmentVariable("LORVENDA_CLIENT_SECRET"); }

QString dataDir() {
  QString dir = qEnvironmentVariable("LORVENDA_DATA_DIR");
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/lorvenda");
  QDir().mkpath(dir);
  return dir;
}

QString tempDir() {
  const QString dir = QDir::tempPath() + QStringLiteral("/lorvenda-") + QString::number(::getuid());
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
}
}  // namespace settings
