/*
 * Holds the current interface locale and two text tables: the chosen locale's file and the start
 * locale's file as a fallback. init and setLocale map a wanted locale onto the supported list
 * through chooseStartLocale, load reads the files and then sets the layout direction and Qt's own
 * translator, and text looks a key up in both tables before giving the key itself. All state lives
 * in one instance shared by every caller.
 */
#include "core/localization.h"

#include "core/preference_store.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace {
const QString kLocaleKey = QStringLiteral("locale");
const QString kTranslationsDir = QStringLiteral(":/assets/translations/");

// Mutable folder for translation files; setTranslationsDir changes it and loadFile prefixes it to
// each file name.
QString &translationsDir() {
  static QString dir = kTranslationsDir;
  return dir;
}

// Replaces older country codes with their current ones, as canonicalLanguage does for languages;
// unknown codes pass through unchanged.
QString canonicalCountry(const QString &code) {
  static const QHash<QString, QString> map{
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")}};
  return map.value(code, code);
}
}  // namespace

Localization::Localization() = default;
Localization::~Localization() = default;

Localization &Localization::instance() {
  // Created on first use and never deleted, so it stays valid for as long as the process runs.
  static Localization *inst = new Localization;
  return *inst;
}

const QVector<AppLocale> &Localization::supportedLocales() {
  static const QVector<AppLocale> list{
      {QStringLiteral("en"), QStringLiteral("US")}, {QStringLiteral("fa"), QStringLiteral("IR")},
      {QStringLiteral("tr"), QStringLiteral("TR")}, {QStringLiteral("ar"), QStringLiteral("AR")},
      {QStringLiteral("ru"), QStringLiteral("RU")}, {QStringLiteral("pa"), QStringLiteral("PA")},
      {QStringLiteral("fr"), QStringLiteral("FR")}, {QStringLiteral("ur"), QStringLiteral("UR")}};
  return list;
}

QString Localization::canonicalLanguage(const QString &code) {
  static const QHash<QString, QString> map{
      {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
      {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")}};
  return map.value(code, code);
}

bool Localization::isRtlLanguage(const QString &languageCode) {
  const QString c = canonicalLanguage(languageCode).toLower();
  return c == QLatin1String("ar") || c == QLatin1String("fa") || c == QLatin1String("he") ||
         c == QLatin1String("ur");
}

// Two locales match when their language and country agree after both are made canonical;
// comparison is case-sensitive.
static bool sameLocale(const AppLocale &a, const AppLocale &b) {
  return Localization::canonicalLanguage(a.language) == Localization::canonicalLanguage(b.language) &&
         canonicalCountry(a.country) == canonicalCountry(b.country);
}

// Splits at the first '_': "fa_IR" gives {fa, IR}. A bare "fa" gives an empty country, which
// matches no entry, so it falls back to startLocale(), as does any unsupported or empty text. The
// supported entry is returned, not the parsed one.
AppLocale Localization::chooseStartLocale(const QString &saved) {
  if (saved.isEmpty()) return startLocale();
  const int sep = saved.indexOf(QLatin1Char('_'));
  const AppLocale wanted = sep < 0 ? AppLocale{saved, QString()}
                                   : AppLocale{saved.left(sep), saved.mid(sep + 1)};
  for (const auto &l : supportedLocales())
    if (sameLocale(l, wanted)) return l;
  return startLocale();
}

// Unlike chooseStartLocale, a null or unmatched proposal resolves to the first supported locale,
// en_US, not to the start locale.
AppLocale Localization::resolve(const AppLocale *proposed) {
  const auto &list = supportedLocales();
  if (!proposed) return list.first();
  for (const auto &l : list)
    if (sameLocale(l, *proposed)) return l;
  return list.first();
}

// On a failure the result is empty and error holds the reason; values that are not strings are
// skipped, and on success error is cleared, so an empty error means the file was read.
QHash<QString, QString> Localization::loadFile(const AppLocale &loc, QString *error) {
  QHash<QString, QString> out;
  QFile f(translationsDir() + loc.fileName());
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read translations %1").arg(loc.fileName());
    return out;
  }
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("Cannot parse translations %1: %2").arg(loc.fileName(), err.errorString());
    return out;
  }
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  if (error) error->clear();
  return out;
}

void Localization::setTranslationsDir(const QString &dir) {
  translationsDir() = dir.isEmpty() ? kTranslationsDir : dir + QLatin1Char('/');
}

bool Localization::load(const AppLocale &loc) {
  QString err;
  auto texts = loadFile(loc, &err);
  // Nothing changes on failure: the current texts, fallback and locale stay as they were.
  if (!err.isEmpty()) {
    error_ = err;
    return false;
  }
  if (loc == startLocale()) {
    fallback_ = texts;  // the file just read: not parsed a second time
  } else {
    QString ferr;
    // A start-locale file that cannot be read leaves the fallback empty; the switch still goes
    // ahead.
    fallback_ = loadFile(startLocale(), &ferr);
  }
  // locale_ must be set before isRtl() below, which reads it.
  texts_ = std::move(texts);
  locale_ = loc;
  error_.clear();
  // Only a GUI application has a layout direction to set; a bare QCoreApplication skips it.
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    QGuiApplication::setLayoutDirection(isRtl() ? Qt::RightToLeft : Qt::LeftToRight);
  installQtTranslations(loc.language);
  return true;
}

void Localization::installQtTranslations(const QString &language) {
  if (!QCoreApplication::instance()) return;
  // The previous Qt translator is removed first, so at most one is installed; if the new one fails
  // to load, none remains and Qt shows its built-in English.
  if (qtTranslations_) {
    QCoreApplication::removeTranslator(qtTranslations_.get());
    qtTranslations_.reset();
  }
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  qtTranslations_ = std::move(translator);
}

bool Localization::init() {
  const PreferenceStore *prefs = PreferenceStore::installed();
  // No installed store, or no saved value, gives an empty text and so the start locale.
  const auto saved = prefs ? prefs->getString(kLocaleKey) : std::nullopt;
  return load(chooseStartLocale(saved.value_or(QString())));
}

bool Localization::setLocale(const AppLocale &loc) {
  // Running the name through chooseStartLocale snaps the request onto a supported entry; an
  // unsupported one becomes the start locale rather than failing.
  const AppLocale target = chooseStartLocale(loc.name());
  if (!load(target)) return false;
  // Nothing is saved and no signal goes out when loading fails.
  if (PreferenceStore *prefs = PreferenceStore::installed()) prefs->setString(kLocaleKey, locale_.name());
  Q_EMIT localeChanged();
  return true;
}

// Unlike setLocale, the stored preference is left as it is.
bool Localization::resetToStart() {
  if (!load(startLocale())) return false;
  Q_EMIT localeChanged();
  return true;
}

// Lookup order is the current locale, then the start locale, then the key itself, so a missing
// translation shows the key.
QString Localization::text(const QString &key) const {
  auto it = texts_.constFind(key);
  if (it != texts_.constEnd()) return *it;
  it = fallback_.constFind(key);
  if (it != fallback_.constEnd()) return *it;
  return key;
}
