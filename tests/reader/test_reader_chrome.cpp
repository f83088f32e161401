// The chrome around the text reader's page: settings and themes, bookmarks,
// the go-to box, full screen and the app bar.
#include "common/test_registry.h"
#include "common/typing.h"
#include "reader/line_edit_room.h"
#include "reader/text_reader_fixture.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using textreader::Fixture;

namespace {
QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

SettingsSheet *openSettings(Fixture &f) {
  QTest::mouseClick(f.chrome()->appBar()->actionButton(ReaderAction::Settings), Qt::LeftButton);
  return qobject_cast<SettingsSheet *>(f.topSheet());
}

auto &prefs() { return SharedPreferencesManager::instance(); }
}  // namespace

class TestReaderChrome : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A book without stored settings reads in day, "sans", 18 and 1.5.
  void settingsDefaults() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    const PageSettings shown = s->viewer()->settings();
    QCOMPARE(shown.fontFamily, QStringLiteral("sans"));
    QCOMPARE(shown.fontSize, 18.0);
    QCOMPARE(shown.lineHeight, 1.5);
    QCOMPARE(shown.backgroundColor, QColor(Qt::white));
    QCOMPARE(shown.textColor, QColor(Qt::black));
  }

  // Every change in the sheet reaches the page and the store at once, under
  // the book's own key; reopening shows it; another book keeps its own.
  void settingsPersistPerBook() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(2));
    f.addBook(range(1, 5), std::optional<int>(1), QStringLiteral("77"));
    TextViewerScreen *s = f.open();
    SettingsSheet *sheet = openSettings(f);
    QVERIFY(sheet);
    QTest::mouseClick(sheet->themeButton(ThemeMode::night), Qt::LeftButton);
    QTest::mouseClick(sheet->fontSizePlus(), Qt::LeftButton);
    QTest::mouseClick(sheet->fontSizePlus(), Qt::LeftButton);
    QTest::mouseClick(sheet->lineHeightPlus(), Qt::LeftButton);
    sheet->fontBox()->setCurrentIndex(sheet->fontBox()->findData(QStringLiteral("nazanin")));
    Q_EMIT sheet->fontBox()->activated(sheet->fontBox()->currentIndex());
    QCOMPARE(sheet->fontSizeLabel()->text(), QStringLiteral("20.0"));
    QCOMPARE(sheet->lineHeightLabel()->text(), QStringLiteral("1.6"));

    const PageSettings shown = s->viewer()->settings();
    QCOMPARE(shown.backgroundColor, QColor(Qt::black));
    QCOMPARE(shown.textColor, QColor(0xFF8F7F5E));
    QCOMPARE(shown.fontSize, 20.0);
    QCOMPARE(shown.lineHeight, 1.6);
    QCOMPARE(shown.fontFamily, QStringLiteral("nazanin"));
    QCOMPARE(s->chrome()->bottomBar()->previousButton()->styleSheet().contains(QStringLiteral("#ff8f7f5e")), true);
    QCOMPARE(prefs().getInt(QStringLiteral("12-themeMode")), std::optional<qint64>(1));
    QCOMPARE(prefs().getDouble(QStringLiteral("12-fontSize")), std::optional<double>(20));
    QCOMPARE(prefs().getDouble(QStringLiteral("12-lineHeight")), std::optional<double>(1.6));
    QCOMPARE(prefs().getString(QStringLiteral("12-fontFamily")), std::optional<QString>(QStringLiteral("nazanin")));
    QCOMPARE(s->currentPageNumber(), 2);
    f.closeSheets();

    TextViewerScreen *other = f.open(QStringLiteral("77"));
    QCOMPARE(other->viewer()->settings().backgroundColor, QColor(Qt::white));
    QCOMPARE(other->viewer()->settings().fontSize, 18.0);
    TextViewerScreen *again = f.open();
    QCOMPARE(again->viewer()->settings().fontFamily, QStringLiteral("nazanin"));
    QCOMPARE(again->viewer()->settings().lineHeight, 1.6);
    QCOMPARE(again->viewer()->settings().textColor, QColor(0xFF8F7F5E));
  }

  void themesPaintThePage_data() {
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("day") << 0 << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("night") << 1 << QColor(Qt::black) << QColor(0xFF8F7F5E);
    QTest::newRow("sepia") << 2 << QColor(0xFFF5E6C4) << QColor(Qt::black);
  }
  // The theme's colours reach the page as drawn, under the application's
  // own style sheet, and the bottom bar and the page's margins.
  void themesPaintThePage() {
    QFETCH(int, theme);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    const QString sheet = qApp->styleSheet();
    const auto restore = qScopeGuard([&] {
      qApp->setStyleSheet(sheet);
      QApplication::setPalette(palette);
      QApplication::setFont(font);
    });
    lightTheme().applyTheme(*qApp);
    Fixture f;
    f.addBook(range(1, 3), std::optional<int>(1));
    prefs().setInt(QStringLiteral("12-themeMode"), theme);
    TextViewerScreen *s = f.open();
    QCOMPARE(s->viewer()->settings().backgroundColor, background);
    QCOMPARE(s->viewer()->settings().textColor, text);
    // The short page leaves the view's lower part empty.
    QWidget *page = s->viewer()->textView()->viewport();
    const QImage drawn = page->grab().toImage();
    QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() - 4), background);
    const QImage bar = s->chrome()->bottomBar()->grab().toImage();
    QCOMPARE(bar.pixelColor(2, 2), background);
    const QImage margin = s->chrome()->grab(QRect(s->chrome()->body()->mapTo(s->chrome(), QPoint(2, 200)), QSize(4, 4))).toImage();
    QCOMPARE(margin.pixelColor(1, 1), background);
  }

  void steppers_data() {
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("line");
    QTest::addColumn<bool>("sizeMinus");
    QTest::addColumn<bool>("sizePlus");
    QTest::addColumn<bool>("lineMinus");
    QTest::addColumn<bool>("linePlus");
    QTest::newRow("smallest") << 10.0 << 1.0 << false << true << false << true;
    QTest::newRow("largest") << 32.0 << 4.0 << true << false << true << false;
    QTest::newRow("between") << 18.0 << 1.5 << true << true << true << true;
  }
  void steppers() {
    QFETCH(double, size);
    QFETCH(double, line);
    QFETCH(bool, sizeMinus);
    QFETCH(bool, sizePlus);
    QFETCH(bool, lineMinus);
    QFETCH(bool, linePlus);
    ReaderSettings settings;
    settings.fontSize = size;
    settings.lineHeight = line;
    SettingsSheet sheet(settings, reader_fonts::fullReaders(), true);
    QCOMPARE(sheet.fontSizeMinus()->isEnabled(), sizeMinus);
    QCOMPARE(sheet.fontSizePlus()->isEnabled(), sizePlus);
    QCOMPARE(sheet.lineHeightMinus()->isEnabled(), lineMinus);
    QCOMPARE(sheet.lineHeightPlus()->isEnabled(), linePlus);
  }

  // The line height keeps one decimal: 1.5 up four times, 1.1 down to 1.0.
  void lineHeightSteps() {
    ReaderSettings settings;
    SettingsSheet sheet(settings, reader_fonts::fullReaders(), true);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
      sheet.lineHeightPlus()->click();
      shown << sheet.lineHeightLabel()->text();
    }
    QCOMPARE(shown, QStringList({"1.6", "1.7", "1.8", "1.9"}));
    QCOMPARE(sheet.settings().lineHeight, 1.9);
    settings.lineHeight = 1.1;
    SettingsSheet low(settings, reader_fonts::fullReaders(), true);
    low.lineHeightMinus()->click();
    QCOMPARE(low.settings().lineHeight, 1.0);
    QVERIFY(!low.lineHeightMinus()->isEnabled());
    QCOMPARE(low.fontBox()->count(), 7);
  }

  void storedValuesOutOfRange_data() {
    QTest::addColumn<QVariant>("theme");
    QTest::addColumn<QVariant>("size");
    QTest::addColumn<QVariant>("line");
    QTest::addColumn<QVariant>("family");
    QTest::addColumn<int>("themeIndex");
    QTest::addColumn<double>("expectedSize");
    QTest::addColumn<double>("expectedLine");
    QTest::addColumn<QString>("expectedFamily");
    QTest::newRow("beyond the ranges") << QVariant(7) << QVariant(99.0) << QVariant(0.2) << QVariant("comic")
                                       << 2 << 32.0 << 1.0 << "sans";
    QTest::newRow("wrong kinds") << QVariant("night") << QVariant("big") << QVariant("x") << QVariant(3)
                                 << 0 << 18.0 << 1.5 << "sans";
    QTest::newRow("negative theme, many decimals") << QVariant(-1) << QVariant(17.6) << QVariant(2.349)
                                                   << QVariant("badr") << 0 << 18.0 << 2.3 << "badr";
  }
  // What no reader writes reads as the nearest allowed value or the default.
  void storedValuesOutOfRange() {
    QFETCH(QVariant, theme);
    QFETCH(QVariant, size);
    QFETCH(QVariant, line);
    QFETCH(QVariant, family);
    QFETCH(int, themeIndex);
    QFETCH(double, expectedSize);
    QFETCH(double, expectedLine);
    QFETCH(QString, expectedFamily);
    testenv::Environment env;
    auto put = [](const char *suffix, const QVariant &v) {
      const QString key = QStringLiteral("5") + QLatin1String(suffix);
      if (v.typeId() == QMetaType::QString)
        prefs().setString(key, v.toString());
      else if (v.typeId() == QMetaType::Int)
        prefs().setInt(key, v.toInt());
      else
        prefs().setDouble(key, v.toDouble());
    };
    put("-themeMode", theme);
    put("-fontSize", size);
    put("-lineHeight", line);
    put("-fontFamily", family);
    const ReaderSettings s = ReaderSettings::load(QStringLiteral("5"), reader_fonts::fullReaders());
    QCOMPARE(static_cast<int>(s.theme), themeIndex);
    QCOMPARE(s.fontSize, expectedSize);
    QCOMPARE(s.lineHeight, expectedLine);
    QCOMPARE(s.fontFamily, expectedFamily);
  }

  // On a page longer than the view the page's scroll bar runs down the same
  // edge as the bookmark in a left-to-right interface: the bookmark stands
  // clear of it, and back at its place once a short page hides the bar.
  void bookmarkClearOfTheScrollBar() {
    Fixture f(QSize(1280, 720));
    f.addBook(range(1, 2), std::optional<int>(3));
    QString longPage;
    for (int i = 0; i < 80; ++i) longPage += QStringLiteral("A long page, line %1.<br>").arg(i);
    f.db.sql(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (3, 0, 3, ?, ?)"),
             {longPage, textreader::kBook.toLongLong()});
    TextViewerScreen *s = f.open();
    QCOMPARE(s->currentPageNumber(), 3);
    BookmarkToggle *toggle = s->chrome()->bookmarkToggle();
    const QScrollBar *bar = s->viewer()->textView()->verticalScrollBar();
    const auto rectIn = [&](const QWidget *w) { return QRect(w->mapTo(s->chrome(), QPoint(0, 0)), w->size()); };
    QTRY_VERIFY(bar->isVisible());
    QTRY_VERIFY(!rectIn(bar).intersects(rectIn(toggle)));
    QVERIFY(rectIn(bar).top() < rectIn(toggle).bottom());  // the two share rows
    QCoro::waitFor(s->goToPage(1));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_COMPARE(toggle->geometry().right() + 1, toggle->parentWidget()->width() - 12);
  }

  // Bookmarks: the toggle adds and removes the page shown, the sheet lists
  // them and jumps; twice on one page leaves no row.
  void bookmarks() {
    Fixture f;
    f.addBook(range(1, 20), std::optional<int>(12));
    TextViewerScreen *s = f.open();
    BookmarkToggle *toggle = s->chrome()->bookmarkToggle();
    QVERIFY(toggle->isVisible());
    QVERIFY(!toggle->isBookmarked());
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Bookmarks), Qt::LeftButton);
    auto *empty = qobject_cast<BookmarksSheet *>(f.topSheet());
    QVERIFY(empty);
    QVERIFY(empty->rows().isEmpty());
    f.closeSheets();

    QTest::mouseClick(toggle, Qt::LeftButton);
    f.waitForIdle();
    QVERIFY(toggle->isBookmarked());
    QCOMPARE(s->chrome()->bookmarkedPages(), QList<int>({12}));
    QCOMPARE(f.db.rows(QStringLiteral("SELECT bookId, page FROM bookmarks")).size(), 1);
    QCoro::waitFor(s->goToPage(3));
    QVERIFY(!toggle->isBookmarked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    f.waitForIdle();

    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Bookmarks), Qt::LeftButton);
    auto *sheet = qobject_cast<BookmarksSheet *>(f.topSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->rows().size(), 2);
    QCOMPARE(sheet->rows().at(0)->text(), QStringLiteral("Page 12"));
    QCOMPARE(sheet->rows().at(1)->text(), QStringLiteral("Page 3"));
    QTest::mouseClick(sheet->rows().at(0), Qt::LeftButton);
    QVERIFY(f.waitForPage(12));
    QVERIFY(!f.overlay()->topDialog());
    QVERIFY(toggle->isBookmarked());

    QTest::mouseClick(toggle, Qt::LeftButton);
    f.waitForIdle();
    QCOMPARE(f.db.count(QStringLiteral("bookmarks")), 1);
    QCOMPARE(s->chrome()->bookmarkedPages(), QList<int>({3}));
    // Read back from the table when the book opens again.
    TextViewerScreen *again = f.open();
    QCOMPARE(again->chrome()->bookmarkedPages(), QList<int>({3}));
  }

  void goToBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::newRow("a stored page") << "25" << 25;
    QTest::newRow("blanks around") << "  25 " << 25;
    const QStringList forms = typing::keyboardForms(QStringLiteral("25"));
    for (int i = 0; i < forms.size(); ++i) QTest::newRow(typing::kFormNames[i]) << forms[i] << 25;
    QTest::newRow("Persian digits, not stored") << "۴۵" << 10;
    QTest::newRow("a sign") << "+25" << 25;
    QTest::newRow("zero") << "0" << 10;
    QTest::newRow("not stored") << "45" << 10;
    QTest::newRow("letters") << "abc" << 10;
    QTest::newRow("a fraction") << "2.5" << 10;
    QTest::newRow("negative") << "-3" << 10;
    QTest::newRow("empty") << "" << 10;
    QTest::newRow("too large for a number") << "99999999999999999999" << 10;
  }
  // The button reads the text as a whole number and jumps to a stored page;
  // anything else moves nothing; the box closes either way.
  void goToBox() {
    QFETCH(QString, typed);
    QFETCH(int, page);
    Fixture f;
    f.addBook(range(1, 30), std::optional<int>(10));
    TextViewerScreen *s = f.open();
    QTest::mouseClick(s->chrome()->bottomBar()->pageBox(), Qt::LeftButton);
    GoToBox *box = s->chrome()->goToBox();
    QVERIFY(box->isVisible());
    box->field()->clear();
    typing::typeText(box->field(), typed);
    QCOMPARE(box->field()->text(), typed);
    QTest::mouseClick(box->goButton(), Qt::LeftButton);
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), page);
    QVERIFY(!box->isVisible());
    QVERIFY(!s->chrome()->isTextFieldShown());
  }

  // The field's hint reads whole in every language, however long its word.
  void goToHintReadsWhole() {
    for (const AppLocale &locale : Localization::supportedLocales()) {
      const testenv::InLocale inLocale(locale.name());
      QVERIFY(Localization::instance().locale() == locale);
      GoToBox box(false);
      box.show();
      QVERIFY(box.width() >= GoToBox::kWidth);
      const QLineEdit *field = box.field();
      QVERIFY2(lineEditTextRoom(field) >= field->fontMetrics().horizontalAdvance(field->placeholderText()),
               qPrintable(locale.language + QLatin1Char(' ') + field->placeholderText()));
    }
  }

  // Enter submits too; the text stays for the next opening, selected, so a
  // number typed then replaces it; a tap on the bar's free area toggles the
  // box; full screen hides it with the bar.
  void goToBoxKeepsItsText() {
    Fixture f;
    f.addBook(range(1, 60), std::optional<int>(10));
    TextViewerScreen *s = f.open();
    ReaderBottomBar *bar = s->chrome()->bottomBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() - 4));
    GoToBox *box = s->chrome()->goToBox();
    QVERIFY(box->isVisible());
    // Above the bar: its top 25 above the bar's top.
    QCOMPARE(box->mapTo(s->chrome(), QPoint(0, 0)).y(), bar->mapTo(s->chrome(), QPoint(0, 0)).y() - 25);
    QTest::keyClicks(box->field(), QStringLiteral("40"));
    QTest::mouseClick(bar->pageBox(), Qt::LeftButton);
    QVERIFY(!box->isVisible());
    QTest::mouseClick(bar->pageBox(), Qt::LeftButton);
    QCOMPARE(box->field()->text(), QStringLiteral("40"));

    QTest::mouseDClick(s->viewer()->textView()->viewport(), Qt::LeftButton);
    QVERIFY(s->chrome()->isFullscreen());
    QVERIFY(!box->isVisible());
    QVERIFY(s->chrome()->isTextFieldShown());
    QTest::mouseDClick(s->viewer()->textView()->viewport(), Qt::LeftButton);
    QVERIFY(box->isVisible());

    QTest::keyClick(box->field(), Qt::Key_Return);
    QVERIFY(f.waitForPage(40));
    QVERIFY(!box->isVisible());

    QTest::mouseClick(bar->pageBox(), Qt::LeftButton);
    QCOMPARE(box->field()->text(), QStringLiteral("40"));
    QCOMPARE(box->field()->selectedText(), QStringLiteral("40"));
    QTest::keyClicks(box->field(), QStringLiteral("25"));
    QTest::keyClick(box->field(), Qt::Key_Return);
    QVERIFY(f.waitForPage(25));
  }

  // Full screen keeps the page, the side tabs and the bookmark toggle; the
  // app bar, the bottom bar and the drawers go.
  void fullScreen() {
    Fixture f;
    f.addBook(range(1, 30), std::optional<int>(10));
    TextViewerScreen *s = f.open();
    ReaderChrome *c = s->chrome();
    QVERIFY(c->appBar()->isVisible());
    QTest::mouseDClick(s->viewer()->textView()->viewport(), Qt::LeftButton);
    QVERIFY(c->isFullscreen());
    QVERIFY(!c->appBar()->isVisible());
    QVERIFY(!c->bottomBar()->isVisible());
    QVERIFY(c->previousTab()->isVisible());
    QVERIFY(c->nextTab()->isVisible());
    QVERIFY(c->bookmarkToggle()->isVisible());
    c->openSearchDrawer();
    QVERIFY(!c->isSearchDrawerOpen());
    QTest::mouseClick(c->nextTab(), Qt::LeftButton);
    QVERIFY(f.waitForPage(11));
    QTest::mouseClick(c->bookmarkToggle(), Qt::LeftButton);
    f.waitForIdle();
    QCOMPARE(c->bookmarkedPages(), QList<int>({11}));
    QTest::mouseDClick(s->viewer()->textView()->viewport(), Qt::LeftButton);
    QVERIFY(!c->isFullscreen());
    QVERIFY(c->appBar()->isVisible());
    QVERIFY(c->bottomBar()->isVisible());
  }

  // The app bar: the book's title and, in order, search, settings,
  // bookmarks, contents and back (highlights join with their list).
  void appBar() {
    Fixture f;
    f.addBook(range(1, 3), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    ReaderAppBar *bar = s->chrome()->appBar();
    QCOMPARE(bar->title(), QStringLiteral("A Book"));
    QStringList labels;
    for (QToolButton *b : bar->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^readerAction_"))))
      labels << b->text();
    QCOMPARE(labels, QStringList({"Search", "Settings", "Bookmarks", "Highlights", "Contents", "Back"}));
    QTest::mouseClick(bar->actionButton(ReaderAction::Search), Qt::LeftButton);
    QVERIFY(s->chrome()->isSearchDrawerOpen());
  }

  // Without a mouse: Tab from the page reaches the app bar's buttons and
  // Space on Back leaves the book; a click on a button leaves the keyboard
  // with the page, so the arrow keys still turn pages.
  void appBarByKeyboard() {
    Fixture f;
    f.addBook(range(1, 3), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    QWidget *page = s->viewer()->textView();
    page->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page->window()));
    page->setFocus();
    QTRY_VERIFY(page->hasFocus() || page->isAncestorOf(QApplication::focusWidget()));
    QToolButton *back = s->chrome()->appBar()->actionButton(ReaderAction::Back);
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Settings), Qt::LeftButton);
    QVERIFY(!qobject_cast<QToolButton *>(QApplication::focusWidget()));
    if (QWidget *sheet = f.topSheet()) QTest::keyClick(sheet, Qt::Key_Escape);
    typing::tabUntil([back] { return QApplication::focusWidget() == back; }, page, 30);
    QCOMPARE(QApplication::focusWidget(), back);
    QVERIFY(back->property(keys::kKeyFocusProperty).toBool());
    QTest::keyClick(back, Qt::Key_Space);
    QTRY_VERIFY(f.closed);
  }

  // However narrow the window, each label under an icon is its whole word,
  // drawn inside its button (a smaller face rather than a cut); where even
  // that cannot be, the icons stand alone with their words as tool tips.
  void appBarLabelsStayWhole_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("locale");
    for (const QString &locale : {QStringLiteral("fa_IR"), QStringLiteral("en_US"), QStringLiteral("ru_RU")})
      for (const int width : {360, 420, 700, 1280})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(locale).arg(width))) << width << locale;
  }
  void appBarLabelsStayWhole() {
    QFETCH(int, width);
    QFETCH(QString, locale);
    Fixture f(QSize(width, 800));
    const testenv::InLocale inLocale(locale);
    f.addBook(range(1, 3), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    ReaderAppBar *bar = s->chrome()->appBar();
    QTRY_COMPARE(bar->width(), width);
    const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^readerAction_")));
    QCOMPARE(buttons.size(), 6);
    const bool labelled = buttons.first()->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
    // Every language's words fit a tablet's width.
    if (width >= 700) QVERIFY(labelled);
    for (QToolButton *b : buttons) {
      QVERIFY(!b->text().contains(QChar(0x2026)));
      QCOMPARE(b->toolButtonStyle(), labelled ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
      if (!labelled) {
        QCOMPARE(b->toolTip(), b->text());
        continue;
      }
      QVERIFY2(b->toolTip().isEmpty(), qPrintable(b->toolTip()));
      // A button narrower than it asks for cuts its text when drawn.
      QVERIFY2(b->width() >= b->sizeHint().width(),
               qPrintable(QStringLiteral("%1: %2 for %3").arg(b->text()).arg(b->width()).arg(b->sizeHint().width())));
    }
  }
};

LORVENDA_TEST(TestReaderChrome)
#include "test_reader_chrome.moc"
