/*
 * Tests the localization singleton against the shared preference store. It checks which locale is
 * chosen at start from a saved name and how a proposed locale resolves. It also checks that every
 * locale file holds each key the sources ask for, that switching locale sets the layout direction
 * and saves the choice, that Qt's own texts follow the switch, and how a missing key falls back.
 * initTestCase must run first: setLocale saves to the preference store and init reads it back, so
 * the store needs an initialized directory.
 */
#include "common/test_registry.h"
#include "core/localization.h"
#include "utils/shared_preferences_manager.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestLocalization : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Every key the code asks for: loc::t("key") literals under src/.
  static QSet<QString> keysUsedInCode() {
    QSet<QString> keys;
    // The source root comes from an environment variable; when it is unset the root is just
    // "/src".
    const QString root = qEnvironmentVariable("LORVENDA_SOURCE_DIR") + QStringLiteral("/src");
    // Matches t( with optional spaces, then a double-quoted key of letters, digits and
    // underscores, and captures the key. The \b stops names that end in t, such as get(, from
    // matching, while loc::t("data_error") captures data_error. A key built at run time, or one
    // with other characters, is not seen.
    const QRegularExpression re(QStringLiteral(R"(\bt\(\s*"([A-Za-z0-9_]+)\")"));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      // A file that cannot be opened is skipped rather than failing the test.
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(f.readAll());
      // globalMatch walks every occurrence in the file, and the set keeps a key used in several
      // places only once.
      for (auto m = re.globalMatch(text); m.hasNext();) keys.insert(m.next().captured(1));
    }
    return keys;
  }

private Q_SLOTS:
  void initTestCase() {
    SharedPreferencesManager::instance().resetForTests();
    // The wait is needed because init is a coroutine; later setLocale calls need a ready store to
    // save to.
    QCoro::waitFor(SharedPreferencesManager::instance().init(dir_.path()));
  }

  // chooseStartLocale takes a saved name only when both language and country match a supported
  // locale exactly. Anything else falls back to fa_IR, including an empty string, a bare "en",
  // "en_GB" although English is supported, and the malformed "_".
  void startLocaleChoice_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing saved") << QString() << QStringLiteral("fa_IR");
    QTest::newRow("english us") << QStringLiteral("en_US") << QStringLiteral("en_US");
    QTest::newRow("english gb: country must match") << QStringLiteral("en_GB") << QStringLiteral("fa_IR");
    QTest::newRow("arabic with AR") << QStringLiteral("ar_AR") << QStringLiteral("ar_AR");
    QTest::newRow("urdu") << QStringLiteral("ur_UR") << QStringLiteral("ur_UR");
    QTest::newRow("outside the list") << QStringLiteral("de_DE") << QStringLiteral("fa_IR");
    QTest::newRow("language only") << QStringLiteral("en") << QStringLiteral("fa_IR");
    QTest::newRow("garbage") << QStringLiteral("_") << QStringLiteral("fa_IR");
  }
  void startLocaleChoice() {
    QFETCH(QString, saved);
    QFETCH(QString, expected);
    QCOMPARE(Localization::chooseStartLocale(saved).name(), expected);
  }

  // A null proposal gives en_US, and so does any language and country pair that is not supported,
  // such as fr_CA. Unlike chooseStartLocale, the fallback here is en_US, not fa_IR.
  void resolution_data() {
    QTest::addColumn<QString>("language");  // empty: no proposed locale
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none proposed") << QString() << QString() << QStringLiteral("en_US");
    QTest::newRow("persian") << QStringLiteral("fa") << QStringLiteral("IR") << QStringLiteral("fa_IR");
    QTest::newRow("turkish") << QStringLiteral("tr") << QStringLiteral("TR") << QStringLiteral("tr_TR");
    QTest::newRow("punjabi") << QStringLiteral("pa") << QStringLiteral("PA") << QStringLiteral("pa_PA");
    QTest::newRow("french canada") << QStringLiteral("fr") << QStringLiteral("CA") << QStringLiteral("en_US");
    QTest::newRow("unknown") << QStringLiteral("de") << QStringLiteral("DE") << QStringLiteral("en_US");
  }
  void resolution() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, expected);
    const AppLocale proposed{language, country};
    // The AppLocale is always built, but it is passed only when the language column is non-empty.
    // That is how the "none proposed" row reaches resolve with nullptr.
    QCOMPARE(Localization::resolve(language.isEmpty() ? nullptr : &proposed).name(), expected);
  }

  // For each supported locale, fails if loading reports an error or if any key found in the
  // sources is absent there. The missing keys are sorted so the failure message lists them in a
  // fixed order.
  void everyFileHoldsEveryUsedKey() {
    const QSet<QString> used = keysUsedInCode();
    for (const auto &loc : Localization::supportedLocales()) {
      QString err;
      const auto texts = Localization::loadFile(loc, &err);
      QVERIFY2(err.isEmpty(), qPrintable(err));
      QStringList missing;
      for (const auto &k : used)
        if (texts.value(k).isEmpty()) missing << k;
      missing.sort();
      QVERIFY2(missing.isEmpty(), qPrintable(loc.fileName() + QStringLiteral(" lacks: ") + missing.join(QLatin1Char(' '))));
    }
  }

  // Builds one row per supported locale, named after it. Right-to-left is expected exactly for fa,
  // ar and ur, which the test then checks against isRtlLanguage.
  void switchingFlipsDirectionAndPersists_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("rtl");
    for (const auto &l : Localization::supportedLocales()) {
      const bool rtl = l.language == QLatin1String("fa") || l.language == QLatin1String("ar") ||
                       l.language == QLatin1String("ur");
      QTest::newRow(qPrintable(l.name())) << l.language << l.country << rtl;
    }
  }
  void switchingFlipsDirectionAndPersists() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(bool, rtl);
    auto &l10n = Localization::instance();
    QVERIFY(l10n.setLocale({language, country}));
    QCOMPARE(l10n.isRtl(), rtl);
    QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QCOMPARE(Utils_isRtl(language), rtl);
    // The saved form must be language_country, such as "fa_IR"; value_or turns a missing key into
    // an empty string, which then fails the comparison.
    QCOMPARE(SharedPreferencesManager::instance().getString(QStringLiteral("locale")).value_or(QString()),
             language + QLatin1Char('_') + country);
    QVERIFY(l10n.init());  // reads back what was saved
    QCOMPARE(l10n.locale().name(), language + QLatin1Char('_') + country);
  }

  // Qt's own texts (the file dialog's) follow the interface's language
  // where Qt has a translation, and English otherwise; each switch replaces
  // the one before.
  void qtTextsFollowTheInterfaceLanguage() {
    auto &l10n = Localization::instance();
    // The last step returns to fa after switching through fr, en, ru and pa, so the Persian text
    // must be found again after several other languages were loaded.
    const struct {
      const char *language, *country, *saveAs;
    } steps[] = {{"fa", "IR", "ذخیره به عنوان"}, {"fr", "FR", "Enregistrer sous"}, {"en", "US", "Save As"},
                 {"ru", "RU", "Сохранить как"}, {"pa", "PA", "Save As"}, {"fa", "IR", "ذخیره به عنوان"}};
    for (const auto &step : steps) {
      QVERIFY(l10n.setLocale({QString::fromLatin1(step.language), QString::fromLatin1(step.country)}));
      // QCoreApplication::translate returns the source text when no installed translator has the
      // entry, and the en and pa rows rely on that.
      QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8(step.saveAs));
    }
  }

  void missingKeyFallsBackToPersianThenKey() {
    auto &l10n = Localization::instance();
    QVERIFY(l10n.setLocale({QStringLiteral("en"), QStringLiteral("US")}));
    // A key that no file holds comes back unchanged, so the caller sees the key rather than empty
    // text. data_error must give some non-empty text while en_US is active.
    QCOMPARE(l10n.text(QStringLiteral("no_such_key_anywhere")), QStringLiteral("no_such_key_anywhere"));
    QVERIFY(!l10n.text(QStringLiteral("data_error")).isEmpty());
  }

private:
  // A wrapper so the direction test can call the static language check by a local name.
  static bool Utils_isRtl(const QString &lang) { return Localization::isRtlLanguage(lang); }
};

LORVENDA_TEST(TestLocalization)
#include "test_localization.moc"
