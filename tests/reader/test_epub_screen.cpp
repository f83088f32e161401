// The EPUB reader as a screen: the shared chrome around the chapter view,
// its bottom bar and app bar, the go-to box and bookmarks with chapter
// indexes, the search drawer and the contents sheet, full screen, and the
// synchronisation at opening and on leaving.
#include "book_generator.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "library/book_db_fixture.h"
#include "reader/epub_case.h"
#include "reader/reader_test_helpers.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <optional>

namespace {
const QString kBook = QStringLiteral("63");
const QString kDocument = QStringLiteral("9063");

bool waitUntil(const std::function<bool()> &done, int ms = 8000) { return readertest::waitUntil(done, ms); }

using readertest::chapter;

// Every chapter "ch<n>.xhtml" says which it is; "river" is in chapters 2
// (three times) and 5 (once).
QByteArray eightChapters() {
  bookgen::EpubOptions o;
  for (int i = 1; i <= 8; ++i) {
    QString body = QStringLiteral("<p>Chapter number %1 of the book.</p>").arg(i);
    if (i == 2) body += QStringLiteral("<p>The <b>ri</b>ver, the river and the river.</p>");
    if (i == 5) body += QStringLiteral("<p>A river (at last).</p>");
    o.files << chapter(QStringLiteral("ch%1.xhtml").arg(i), body);
  }
  return bookgen::epub(o);
}

// Holds each synchronisation until let go; counts them.
class Gate : public QObject {
  Q_OBJECT
public:
  void letGo() {
    open_ = true;
    Q_EMIT opened();
  }
  [[nodiscard]] bool isOpen() const { return open_; }
  int started = 0;
Q_SIGNALS:
  void opened();

private:
  bool open_ = false;
};

QCoro::Task<void> heldSync(QPointer<Gate> gate) {
  if (!gate) co_return;
  ++gate->started;
  if (gate->isOpen()) co_return;
  auto wait = qCoro(gate.data(), &Gate::opened);
  co_await std::move(wait);
}
}  // namespace

class TestEpubScreen : public QObject, readertest::EpubCase {
  Q_OBJECT

  QPointer<EpubViewerScreen> screen;
  std::unique_ptr<Gate> gate;
  bool closed = false;

  QString write(const QByteArray &epub) { return EpubCase::write(QStringLiteral("temp_file.epub"), epub); }
  void addRow(const QVariant &lastPage) {
    db->sql(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'A Book', ?)"),
            {kBook.toLongLong(), kDocument, lastPage});
  }
  EpubViewerScreen *open(const QString &path) {
    delete screen;
    const QVariantMap document{{QStringLiteral("id"), kDocument}, {QStringLiteral("title"), QStringLiteral("A Book")}};
    screen = new EpubViewerScreen(path, kBook, {{QStringLiteral("document"), document}}, &db->db(), window.get());
    screen->setGeometry(window->rect());
    screen->show();
    closed = false;
    QObject::connect(screen->chrome(), &ReaderChrome::closeRequested, screen, [this] { closed = true; });
    waitUntil([this] { return !screen->isLoading() && screen->book()->isComplete(); });
    idle();
    return screen;
  }
  Overlay *overlay() const { return Overlay::of(window.get()); }
  QString pageBox() const { return EpubCase::pageBox(screen->chrome()); }
  SearchDrawer *drawer() const { return screen->chrome()->searchDrawer(); }

private Q_SLOTS:
  void init() {
    QVERIFY(setUpCase());
    gate = std::make_unique<Gate>();
    QPointer<Gate> g(gate.get());
    reader_sync::setRunner([g](BookDatabase *) { return heldSync(g); });
  }
  void cleanup() {
    delete screen;
    gate->letGo();
    waitUntil([] { return reader_sync::running() == 0; });
    reader_sync::setRunner({});
    tearDownCase(false);
  }

  // Where a book opens and how the bottom bar reads it.
  void bottomBar_data() {
    QTest::addColumn<QVariant>("lastPage");  // invalid: no books row
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("percent");
    QTest::newRow("first opening, no row") << QVariant() << 0 << "Page 1 از 8" << "%12";
    QTest::newRow("row without a position") << QVariant(QMetaType(QMetaType::Int)) << 0 << "Page 1 از 8" << "%12";
    QTest::newRow("third chapter") << QVariant(2) << 2 << "Page 3 از 8" << "%37";
    QTest::newRow("stored past the end: the last") << QVariant(20) << 7 << "Page 8 از 8" << "%100";
  }
  void bottomBar() {
    QFETCH(QVariant, lastPage);
    QFETCH(int, index);
    QFETCH(QString, position);
    QFETCH(QString, percent);
    if (lastPage.isValid()) addRow(lastPage);
    EpubViewerScreen *s = open(write(eightChapters()));
    QCOMPARE(s->currentChapterIndex(), index);
    QVERIFY(pageBox().contains(position));
    QVERIFY(pageBox().endsWith(percent));
    const PageSlider *slider = s->chrome()->bottomBar()->slider();
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 7);
    QCOMPARE(slider->value(), index);
    QVERIFY(s->chrome()->bottomBar()->isVisible());
    QCOMPARE(s->chapterView()->viewer()->page().pageNumber, index);
    QVERIFY(s->chapterView()->viewer()->page().html.startsWith(QStringLiteral("Chapter number %1 ").arg(index + 1)));
  }

  // The error page is one page of one and stores no position; a book whose
  // files are all skipped shows nothing and has no bottom bar.
  void errorPageAndEmptyBook() {
    addRow(3);
    EpubViewerScreen *s = open(dir->filePath(QStringLiteral("missing.epub")));
    QVERIFY(s->book()->isErrorPage());
    QVERIFY(s->chapterView()->viewer()->page().html.startsWith(QStringLiteral("Failed to load content: ")));
    QVERIFY(pageBox().contains(QStringLiteral("Page 1 از 1")));
    QVERIFY(pageBox().endsWith(QStringLiteral("%100")));
    QTest::mouseClick(s->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    idle();
    QCOMPARE(storedPosition(kBook), QVariant(3));

    bookgen::EpubOptions o;
    o.files = {chapter(QStringLiteral("cover.xhtml"), QStringLiteral("<p>c</p>")),
               chapter(QStringLiteral("book_toc.xhtml"), QStringLiteral("<p>t</p>"))};
    s = open(write(bookgen::epub(o)));
    QVERIFY(!s->book()->isErrorPage());
    QCOMPARE(s->book()->chapterCount(), 0);
    QVERIFY(!s->chrome()->bottomBar()->isVisible());
    QVERIFY(s->chrome()->appBar()->isVisible());
  }

  // Turning by the bar's buttons, the side tabs and the slider; the ends do
  // nothing; each move stores the chapter index and queues it for upload.
  void turning() {
    addRow(0);
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderChrome *c = s->chrome();
    QTest::mouseClick(c->bottomBar()->previousButton(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 0);
    QTest::mouseClick(c->bottomBar()->nextButton(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 1);
    QTest::mouseClick(c->nextTab(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 2);
    QTest::mouseClick(c->previousTab(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 1);
    Q_EMIT c->bottomBar()->sliderReleased(7);
    QCOMPARE(s->currentChapterIndex(), 7);
    QTest::mouseClick(c->bottomBar()->nextButton(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 7);
    QCOMPARE(s->chapterView()->drawnChapter(), 7);
    QVERIFY(pageBox().contains(QStringLiteral("Page 8 از 8")));
    idle();
    QCOMPARE(storedPosition(kBook), QVariant(7));
    const QList<DbRow> queued = db->rows(QStringLiteral("SELECT * FROM mizTable"));
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().value(QStringLiteral("page")).toInt(), 7);
    QCOMPARE(queued.first().value(QStringLiteral("real_id")).toString(), kDocument);
  }

  // The go-to box counts chapters from 1 and lands within the book; only its
  // button jumps. Bookmarks store chapter indexes and the sheet shows them
  // one higher.
  void goToAndBookmarks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::newRow("third chapter") << "3" << 2;
    QTest::newRow("zero: the first") << "0" << 0;
    QTest::newRow("negative: the first") << "-4" << 0;
    QTest::newRow("past the end: the last") << "99" << 7;
    QTest::newRow("letters: nowhere") << "abc" << 4;
    const QStringList forms = typing::keyboardForms(QStringLiteral("03"));
    for (int i = 0; i < forms.size(); ++i) QTest::newRow(typing::kFormNames[i]) << forms[i] << 2;
  }
  void goToAndBookmarks() {
    QFETCH(QString, typed);
    QFETCH(int, index);
    addRow(4);
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderChrome *c = s->chrome();
    c->showTextField();
    GoToBox *box = c->goToBox();
    typing::typeText(box->field(), typed);
    QCOMPARE(box->field()->text(), typed);
    QTest::keyClick(box->field(), Qt::Key_Return);
    QCOMPARE(s->currentChapterIndex(), 4);  // Enter does nothing in this reader
    QTest::mouseClick(box->goButton(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), index);
    QVERIFY(!c->isTextFieldShown());

    QCoro::waitFor(c->toggleBookmark());
    QCOMPARE(c->bookmarkedPages(), QList<int>{index});
    QVERIFY(c->bookmarkToggle()->isBookmarked());
    QCOMPARE(db->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ?"), {kBook}).first().value("page").toInt(),
             index);
    s->book()->jumpTo(index == 7 ? 0 : 7);
    QTest::mouseClick(c->appBar()->actionButton(ReaderAction::Bookmarks), Qt::LeftButton);
    auto *sheet = qobject_cast<BookmarksSheet *>(overlay()->topDialog()->panel());
    QVERIFY(sheet);
    QCOMPARE(sheet->rows().size(), 1);
    QVERIFY(sheet->rows().first()->text().endsWith(QStringLiteral(" %1").arg(index + 1)));
    QTest::mouseClick(sheet->rows().first(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), index);
  }

  // The app bar reads search, settings, pages, roster, back (the highlights
  // list comes with the reader extras), titled with the document's title;
  // a plain bar while loading.
  void appBar() {
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderAppBar *bar = s->chrome()->appBar();
    QCOMPARE(bar->title(), QStringLiteral("A Book"));
    const QList<std::pair<ReaderAction, QString>> expected{{ReaderAction::Search, "search"},
                                                           {ReaderAction::Settings, "settings"},
                                                           {ReaderAction::Bookmarks, "pages"},
                                                           {ReaderAction::Contents, "roster"},
                                                           {ReaderAction::Back, "back"}};
    int x = -1;
    for (const auto &[action, key] : expected) {
      QToolButton *b = bar->actionButton(action);
      QVERIFY2(b, qPrintable(key));
      QCOMPARE(b->text(), Localization::instance().text(key));
      // In order from left to right in this left-to-right interface.
      const int at = b->mapTo(bar, QPoint(0, 0)).x();
      QVERIFY(at > x);
      x = at;
    }
    // The EPUB reader keeps the brand colour behind the chrome in any theme,
    // and its settings start at 16 and 1.0 until the stored ones are read.
    QCOMPARE(s->chrome()->options().screenBackground, QColor(0xFF009883));
    QCOMPARE(s->chrome()->options().initial.fontSize, 16.0);
  }

  // Night in this reader is white on black, also under the application's
  // style sheet (which takes widget palettes over).
  void nightTheme() {
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; }"));
    const auto restore = qScopeGuard([&] { qApp->setStyleSheet(before); });
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderSettings night = s->chrome()->settings();
    night.theme = ThemeMode::night;
    night.save(kBook);
    s->chrome()->loadSettings();
    QCOMPARE(s->chapterView()->viewer()->settings().backgroundColor, QColor(Qt::black));
    QCOMPARE(s->chapterView()->viewer()->settings().textColor, QColor(Qt::white));
    QCOMPARE(s->chapterView()->viewer()->settings().bottomSpace, 75);
    // What is painted: the page's ground is the theme's, not only its text.
    QWidget *viewport = s->chapterView()->viewer()->textView()->viewport();
    const QImage shot = window->grab().toImage();
    const QPoint corner = viewport->mapTo(window.get(), QPoint(3, 3));
    QCOMPARE(shot.pixelColor(corner), QColor(Qt::black));
  }

  // The drawer's search lists one row per chapter, counts both lines, marks
  // the snippets and leaves the page unmarked; a row opens its chapter and
  // closes the drawer; clearing by editing or the close icon empties it.
  void searchDrawer() {
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderChrome *c = s->chrome();
    QTest::mouseClick(c->appBar()->actionButton(ReaderAction::Search), Qt::LeftButton);
    QVERIFY(c->isSearchDrawerOpen());
    // Nothing is said before a search; an empty result says so.
    QVERIFY(drawer()->emptyLabel()->text().isEmpty());
    QTest::keyClicks(drawer()->field(), QStringLiteral("OCEAN"));
    QTest::keyClick(drawer()->field(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return drawer()->emptyLabel()->text() == loc::t("no_result_found"); }));
    QCOMPARE(drawer()->model()->rowCount(), 0);
    drawer()->field()->clear();
    QTest::keyClicks(drawer()->field(), QStringLiteral("RIVER"));
    QTest::keyClick(drawer()->field(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return drawer()->model()->rowCount() == 2; }));
    QCOMPARE(drawer()->hitCountLabel()->text(), loc::t("found_items_count") + QStringLiteral(": 2"));
    QCOMPARE(drawer()->pageCountLabel()->text(), loc::t("found_pages_count") + QStringLiteral(": 2"));
    QCOMPARE(drawer()->model()->rows().at(0).title, QStringLiteral("Page 2"));
    QCOMPARE(drawer()->model()->rows().at(1).title, QStringLiteral("Page 5"));
    QVERIFY(drawer()->model()->rows().at(1).snippetHtml.contains(QStringLiteral("bold;\">river</span> (at last)")));
    QVERIFY(s->book()->keyword().isEmpty());

    const QModelIndex second = drawer()->model()->index(1);
    QListView *list = drawer()->resultList();
    QVERIFY(waitUntil([&] { return list->visualRect(second).isValid(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    QCOMPARE(s->currentChapterIndex(), 4);
    QVERIFY(waitUntil([&] { return !c->isSearchDrawerOpen(); }));

    c->openSearchDrawer();
    drawer()->clickClose();
    QCOMPARE(drawer()->model()->rowCount(), 0);
    QVERIFY(drawer()->emptyLabel()->text().isEmpty());
    QCOMPARE(drawer()->field()->text(), QStringLiteral("RIVER"));  // the field keeps its text
    QTest::keyClick(drawer()->field(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return drawer()->model()->rowCount() == 2; }));
    QTest::keyClick(drawer()->field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(drawer()->field(), Qt::Key_Backspace);
    QCOMPARE(s->book()->searchHitCount(), 0);
    QCOMPARE(drawer()->model()->rowCount(), 0);
  }

  // The toolbar's search in the book marks the keyword on the page, fills
  // the field and opens the drawer; in full screen it marks and stores the
  // results but opens nothing.
  void searchFromToolbar() {
    EpubViewerScreen *s = open(write(eightChapters()));
    ReaderChrome *c = s->chrome();
    CustomTextSelectionControls *toolbar = s->chapterView()->viewer()->selectionToolbar();
    QVERIFY(toolbar);
    toolbar->inputs().onSearchInBook(QStringLiteral("number"));
    QVERIFY(waitUntil([&] { return s->book()->searchHitCount() == 8; }));
    QCOMPARE(s->book()->keyword(), QStringLiteral("number"));
    QCOMPARE(s->chapterView()->viewer()->page().keyword, QStringLiteral("number"));
    QCOMPARE(drawer()->field()->text(), QStringLiteral("number"));
    QVERIFY(c->isSearchDrawerOpen());
    drawer()->clickClose();
    QVERIFY(s->book()->keyword().isEmpty());
    c->closeSearchDrawer();
    QVERIFY(waitUntil([&] { return !c->isSearchDrawerOpen(); }));

    QTest::mouseDClick(s->chapterView()->viewer()->textView()->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    QVERIFY(c->isFullscreen());
    QVERIFY(!c->bottomBar()->isVisible());
    QVERIFY(c->bookmarkToggle()->isVisible());
    s->chapterView()->viewer()->selectionToolbar()->inputs().onSearchInBook(QStringLiteral("river"));
    QVERIFY(waitUntil([&] { return s->book()->searchHitCount() == 2; }));
    QCOMPARE(s->book()->keyword(), QStringLiteral("river"));
    QVERIFY(!c->isSearchDrawerOpen());
  }

  // The toolbar's word look-ups open their sheets over this reader (gone
  // with it) and the web search in the browser.
  void wordLookups() {
    qputenv("LORVENDA_THESAURUS_URL", (env->store().baseUrl() + QStringLiteral("/thesaurus")).toUtf8());
    qputenv("LORVENDA_WEB_SEARCH_URL", "https://search.example/search");
    QList<QUrl> opened;
    word_lookups::setUrlOpener([&](const QUrl &url) {
      opened << url;
      return true;
    });
    const auto restore = qScopeGuard([] {
      word_lookups::setUrlOpener({});
      qunsetenv("LORVENDA_WEB_SEARCH_URL");
    });
    EpubViewerScreen *s = open(write(eightChapters()));
    CustomTextSelectionControls *toolbar = s->chapterView()->viewer()->selectionToolbar();
    QVERIFY(toolbar);
    toolbar->inputs().onSearchOnline(QStringLiteral("a&b c"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a&b c"));
    toolbar->inputs().onThesaurus(QStringLiteral("book"));
    Overlay *overlay = Overlay::of(window.get());
    QVERIFY(overlay->topDialog());
    QTRY_VERIFY(overlay->topDialog()->panel()->findChild<QWidget *>(QStringLiteral("termCard")));
    delete screen;
    QTRY_VERIFY(!overlay->topDialog());
  }

  // The contents sheet lists the book's own table of contents; a row opens
  // its chapter.
  void contentsSheet() {
    bookgen::EpubOptions o;
    o.chapters = 5;
    EpubViewerScreen *s = open(write(bookgen::epub(o)));
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Contents), Qt::LeftButton);
    auto *sheet = qobject_cast<EpubContentsSheet *>(overlay()->topDialog()->panel());
    QVERIFY(sheet);
    QCOMPARE(sheet->list()->count(), 5);
    QTRY_VERIFY(sheet->list()->visualItemRect(sheet->list()->item(3)).isValid());
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                      sheet->list()->visualItemRect(sheet->list()->item(3)).center());
    QCOMPARE(s->currentChapterIndex(), 3);
  }

  // Opening starts one synchronisation; its end reads every chapter's
  // highlights again (rows and ids changed). Back starts another and closes
  // at once; the screen may go while it runs.
  void synchronisation() {
    EpubViewerScreen *s = open(write(eightChapters()));
    QCOMPARE(gate->started, 1);
    QVERIFY(s->chapterView()->viewer()->page().highlights.isEmpty());
    // The service's copy arrives while the book is open.
    db->sql(QStringLiteral("INSERT INTO highlite (BookID, PageNumber, HighliteText, StartIndex, EndIndex, HighliteColor, "
                           "Note, Uploaded, Action, ServerID) VALUES (?, 0, 'number', 8, 14, '2', 'n', 1, 'updated', "
                           "'9001')"),
            {kDocument});
    gate->letGo();
    QVERIFY(waitUntil([&] { return s->chapterView()->viewer()->page().highlights.size() == 1; }));
    QCOMPARE(s->chapterView()->viewer()->page().highlights.first().note, QStringLiteral("n"));

    auto held = std::make_unique<Gate>();
    QPointer<Gate> g(held.get());
    reader_sync::setRunner([g](BookDatabase *) { return heldSync(g); });
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(closed);
    QCOMPARE(held->started, 1);
    delete s;
    held->letGo();
    QVERIFY(waitUntil([] { return reader_sync::running() == 0; }));
  }
};

LORVENDA_TEST(TestEpubScreen)
#include "test_epub_screen.moc"
