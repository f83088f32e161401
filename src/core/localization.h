#pragma once
// Interface texts by key from assets/translations/<lang>-<COUNTRY>.json, the
// current locale as a language/country pair, run-time switching and the
// layout direction that goes with it.
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class QTranslator;

struct AppLocale {
  QString language;  // "fa"
  QString country;   // "IR"
  [[nodiscard]] QString name() const { return language + QLatin1Char('_') + country; }  // fa_IR
  [[nodiscard]] QString fileName() const { return language + QLatin1Char('-') + country + QStringLiteral(".json"); }
  bool operator==(const AppLocale &o) const { return language == o.language && country == o.country; }
};

class Localization final : public QObject {
  Q_OBJECT
public:
  static Localization &instance();

  // The eight interface locales, in their fixed order.
  static const QVector<AppLocale> &supportedLocales();
  static AppLocale startLocale() { return {QStringLiteral("fa"), QStringLiteral("IR")}; }
  // Deprecated language codes replaced by their current ones ("iw" → "he"...).
  static QString canonicalLanguage(const QString &code);
  // The locale chosen at start from the saved "locale" text (empty: none saved).
  static AppLocale chooseStartLocale(const QString &saved);
  // The application's resolution of a proposed locale (nullptr: none).
  static AppLocale resolve(const AppLocale *proposed);
  static bool isRtlLanguage(const QString &languageCode);

  // Reads the saved locale and loads its translations. False (with error()) when
  // the translation file cannot be read or parsed.
  bool init();
  [[nodiscard]] const AppLocale &locale() const { return locale_; }
  [[nodiscard]] bool isRtl() const { return isRtlLanguage(locale_.language); }
  [[nodiscard]] QString error() const { return error_; }
  // Switches, persists "locale", flips the layout direction and announces it.
  bool setLocale(const AppLocale &loc);
  // Back to the language of a first start, as when no choice is stored
  // (nothing is stored either); announced like a switch.
  bool resetToStart();
  [[nodiscard]] QString text(const QString &key) const;
  // Translations of one locale file (for tests and the key check).
  static QHash<QString, QString> loadFile(const AppLocale &loc, QString *error = nullptr);
  // Where the translation files are read from: the bundled ones unless a
  // test names another folder (empty: the bundled ones again).
  static void setTranslationsDir(const QString &dir);

Q_SIGNALS:
  void localeChanged();

private:
  Localization();
  ~Localization() override;
  bool load(const AppLocale &loc);
  // Qt's own texts (file dialogs, text-field menus) in the interface's
  // language, where Qt's translations have it; English otherwise.
  void installQtTranslations(const QString &language);
  AppLocale locale_ = startLocale();
  std::unique_ptr<QTranslator> qtTranslations_;
  QHash<QString, QString> texts_;
  QHash<QString, QString> fallback_;
  QString error_;
};

// The text of a translation key in the current locale. Keys are written as
// literals at the call site so the key check can find them.
namespace loc {
inline QString t(const char *key) { return Localization::instance().text(QString::fromLatin1(key)); }
}  // namespace loc
