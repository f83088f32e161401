// Every interface language draws its own script and shows its labels whole:
// the translations are covered by the bundled fonts, and the shell and its
// menus, built in each language at each width, show no text as empty boxes
// and no label cut off by its box.
#include "common/test_registry.h"
#include "widgets/fitted_label.h"
#include "core/app_scope.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/router.h"
#include "my_app.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/main_view/shell_header.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QCoro/QCoroTask>

namespace {
// Characters drawn as nothing (blanks, joiners, direction marks).
bool drawsNothing(char32_t c) {
  return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format || QChar::category(c) == QChar::Other_Control;
}

// Characters of a text that a font, fallbacks included, draws as nothing
// or as the empty box: no face found, Qt's box face, or a face's "missing"
// glyph 0.
int missingGlyphs(const QString &text, const QFont &font) {
  int missing = 0;
  QSet<char32_t> seen;
  for (char32_t c : text.toUcs4()) {
    if (drawsNothing(c) || seen.contains(c)) continue;
    seen.insert(c);
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e6);
    layout.endLayout();
    bool drawn = false;
    for (const QGlyphRun &run : layout.glyphRuns()) {
      // Qt's last resort draws boxes through a face that has no character map.
      const bool realFace = run.rawFont().isValid() && !run.rawFont().fontTable("cmap").isEmpty();
      for (quint32 glyph : run.glyphIndexes()) drawn = drawn || (realFace && glyph != 0);
    }
    missing += drawn ? 0 : 1;
  }
  return missing;
}

QString describe(const QWidget *w, const QString &text) {
  return QStringLiteral("%1 \"%2\"").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                    : w->objectName(),
                                         text);
}

// What the shown widgets below (and including) `root` draw wrongly: texts
// with empty boxes, labels narrower than their one-line text or reaching
// past a widget that holds them, and fixed-size pictures squeezed or cut.
QStringList problemsIn(QWidget *root) {
  QStringList problems;
  QList<QWidget *> widgets = root->findChildren<QWidget *>();
  widgets.prepend(root);
  for (QWidget *w : widgets) {
    if (!w->isVisible() || w->window() != root->window()) continue;
    // A picture of fixed size (a flag, an icon) is drawn whole: neither
    // squeezed by a row too narrow for it nor reaching past what holds it.
    if (auto *picture = qobject_cast<QLabel *>(w);
        picture && picture->text().isEmpty() && picture->minimumSize() == picture->maximumSize() &&
        !picture->minimumSize().isEmpty()) {
      if (picture->size() != picture->minimumSize())
        problems << QStringLiteral("%1 is squeezed to %2x%3").arg(describe(w, QString())).arg(w->width()).arg(w->height());
      for (QWidget *p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
        if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) {
          problems << QStringLiteral("%1 reaches past %2").arg(describe(w, QString()), describe(p, QString()));
          break;
        }
    }
    QString text;
    if (auto *label = qobject_cast<QLabel *>(w)) text = label->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(w)) text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w)) text = button->text();
    if (text.trimmed().isEmpty()) continue;
    if (const int missing = missingGlyphs(text, w->font()); missing > 0)
      problems << QStringLiteral("%1 shows %2 empty boxes").arg(describe(w, text)).arg(missing);
    auto *label = qobject_cast<QLabel *>(w);
    if (!label || label->wordWrap() || Qt::mightBeRichText(text)) continue;
    const int needed = label->fontMetrics().horizontalAdvance(text);
    const int room = label->contentsRect().width() - 2 * label->margin();
    if (needed > room) problems << QStringLiteral("%1 is cut off: %2 wide in %3").arg(describe(w, text)).arg(needed).arg(room);
    // A fitted label fits by cutting its text short.
    if (auto *fitted = qobject_cast<FittedLabel *>(label); fitted && fitted->isElided())
      problems << QStringLiteral("%1 is cut short from \"%2\"").arg(describe(w, text), fitted->fullText());
    // The label's box itself must lie inside every widget that holds it.
    for (QWidget *p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
      const QRect inParent(w->mapTo(p, QPoint(0, 0)), w->size());
      if (!p->rect().contains(inParent)) {
        problems << QStringLiteral("%1 reaches past %2").arg(describe(w, text), describe(p, QString()));
        break;
      }
    }
  }
  return problems;
}

struct Form {
  const char *name;
  int width;
};
constexpr Form kForms[] = {{"desktop", 1280}, {"tablet", 900}, {"mobile", 420}};

ScreenFactories withRealShell() {
  ScreenFactories f = shelltest::recordingFactories();
  f.mainView = [] { return static_cast<QWidget *>(new MainViewScreen); };
  return f;
}

QStringList openTypeWarnings;
QtMessageHandler previousHandler = nullptr;
// Qt's note that a face lacks a script's tables, unless a bundled face was
// passed over for a script another bundled face draws.
void watchOpenType(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.contains(QLatin1String("OpenType support missing")) && !fonts::isFallbackNote(message))
    openTypeWarnings << message;
  if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

class TestLocaleScreens : public QObject {
  Q_OBJECT
  std::unique_ptr<shelltest::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<shelltest::Environment>();
    QVERIFY(env_->ok());
    fonts::registerAll();
    env_->store().setAppVersion(QStringLiteral("1.0"));  // no update prompt over the shell
    previousHandler = qInstallMessageHandler(watchOpenType);
  }
  void cleanupTestCase() {
    qInstallMessageHandler(previousHandler);
    Localization::instance().setLocale(Localization::startLocale());
  }

  void translationsAreCoveredByBundledFonts_data() {
    QTest::addColumn<QString>("locale");
    for (const AppLocale &loc : Localization::supportedLocales()) QTest::newRow(qPrintable(loc.name())) << loc.name();
  }
  void translationsAreCoveredByBundledFonts() {
    QFETCH(QString, locale);
    const AppLocale loc = Localization::chooseStartLocale(locale);
    QString error;
    const QHash<QString, QString> texts = Localization::loadFile(loc, &error);
    QVERIFY2(error.isEmpty() && !texts.isEmpty(), qPrintable(error));
    QList<QRawFont> bundled;
    for (const QString &file : fonts::files()) {
      QRawFont raw(file, 14);
      QVERIFY2(raw.isValid(), qPrintable(file));
      bundled << raw;
    }
    QStringList uncovered;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
      for (char32_t c : it.value().toUcs4()) {
        if (drawsNothing(c)) continue;
        const bool covered = std::any_of(bundled.cbegin(), bundled.cend(), [c](const QRawFont &f) {
          return f.supportsCharacter(c);
        });
        if (!covered) uncovered << QStringLiteral("%1: U+%2").arg(it.key()).arg(uint(c), 4, 16, QLatin1Char('0'));
      }
      // As the interface families draw it, fallbacks included.
      for (const char *family : {"sans", "yekan", "dana"})
        if (missingGlyphs(it.value(), fonts::font(QString::fromLatin1(family))) > 0)
          uncovered << QStringLiteral("%1 in %2").arg(it.key(), QString::fromLatin1(family));
    }
    QVERIFY2(uncovered.isEmpty(), qPrintable(uncovered.join(QStringLiteral(", "))));
  }

  void numbersTakeTheInterfaceDigits_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("persian");
    QTest::newRow("en_US") << QStringLiteral("en_US") << false;
    QTest::newRow("fa_IR") << QStringLiteral("fa_IR") << true;
    QTest::newRow("ar_AR") << QStringLiteral("ar_AR") << false;
    QTest::newRow("ur_UR") << QStringLiteral("ur_UR") << false;
  }
  void numbersTakeTheInterfaceDigits() {
    // The user menu's credit is drawn in "yekan" in a left-to-right interface,
    // whose face turns every digit Persian: an English interface showed
    // "۱۲۵,۰۰۰" (and "Read: ۵۷" on the library's cards).
    QFETCH(QString, locale);
    QFETCH(bool, persian);
    env_->reset();
    env_->signIn();
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    const auto drawsPersian = [](const QFont &font) {
      // The same outline for "5" as for the Persian five.
      const QRawFont raw = QRawFont::fromFont(font);
      const auto outline = [&raw](const QString &digit) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(digit);
        return glyphs.size() == 1 ? raw.pathForGlyph(glyphs.first()) : QPainterPath();
      };
      const QPainterPath latin = outline(QStringLiteral("5"));
      return !latin.isEmpty() && latin == outline(QStringLiteral("\u06F5"));
    };
    QCOMPARE(drawsPersian(QFont(fonts::interfaceFamily(QStringLiteral("yekan")))), persian);
    // The readers' book face keeps its own digits whatever the interface.
    QVERIFY(drawsPersian(QFont(fonts::family(QStringLiteral("yekan")))));

    shelltest::Frame frame(withRealShell());
    frame.view->resize(1280, 800);
    frame.view->show();
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QPointer<UserMenu> menu;
    QTRY_VERIFY((menu = frame.view->findChild<UserMenu *>()));
    QTest::mouseClick(menu, Qt::LeftButton);
    QTRY_VERIFY(menu->menu() && menu->menu()->isVisible());
    QLabel *credit = nullptr;
    QTRY_VERIFY((credit = menu->menu()->findChild<QLabel *>(QStringLiteral("creditText"))));
    QVERIFY(credit->text().contains(QLatin1Char('0')));
    QVERIFY(!drawsPersian(credit->font()));
    menu->menu()->close();
  }

  void shellShowsEveryTextWhole_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    for (const AppLocale &loc : Localization::supportedLocales())
      for (const Form &form : kForms)
        QTest::addRow("%s %s", qPrintable(loc.name()), form.name) << loc.name() << form.width;
  }
  void shellShowsEveryTextWhole() {
    QFETCH(QString, locale);
    QFETCH(int, width);
    env_->reset();
    env_->signIn();
    QVERIFY(Localization::instance().setLocale(Localization::chooseStartLocale(locale)));
    openTypeWarnings.clear();

    shelltest::Frame frame(withRealShell());
    frame.view->resize(width, 800);
    frame.view->show();
    QVERIFY(frame.go(QStringLiteral("/dashboard")));
    QStringList problems;
    const bool desktop = width >= 1100;
    if (desktop) {
      // The header (rebuilt as things arrive) has its user and its languages.
      QTRY_VERIFY(frame.view->findChild<QWidget *>(QStringLiteral("languageFace")));
      QTRY_VERIFY([&] {
        auto *name = frame.view->findChild<QLabel *>(QStringLiteral("userName"));
        return name && name->isVisible() && !name->text().isEmpty();
      }());
    }
    QTest::qWait(100);
    problems << problemsIn(frame.view.get());

    if (desktop) {
      QPointer<UserMenu> menu = frame.view->findChild<UserMenu *>();
      QVERIFY(menu);
      QTest::mouseClick(menu, Qt::LeftButton);
      QTRY_VERIFY(menu->menu() && menu->menu()->isVisible());
      problems << problemsIn(menu->menu());
      menu->menu()->close();
      auto *face = frame.view->findChild<QWidget *>(QStringLiteral("languageFace"));
      QTest::mouseClick(face, Qt::LeftButton);
      auto *dropDown = frame.view->findChild<LanguageDropDown *>();
      QTRY_VERIFY(dropDown->menu() && dropDown->menu()->isVisible());
      problems << problemsIn(dropDown->menu());
      dropDown->menu()->close();
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    QVERIFY2(openTypeWarnings.isEmpty(), qPrintable(openTypeWarnings.join(QStringLiteral("\n"))));
  }
};

LORVENDA_TEST(TestLocaleScreens)
#include "test_locale_screens.moc"
