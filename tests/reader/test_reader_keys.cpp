// The text and EPUB readers without a mouse: the contents sheets, the
// search drawer's results, the reader drawer's entries and the bookmark
// ribbon are reached and pressed by keys; Page Down and Page Up turn pages
// as the arrows do; a sheet closed by Escape gives the keyboard back.
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/overlay.h"
#include "reader/epub_case.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/reader_chrome/about_book_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "services/favorite_service.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>

using textreader::Fixture;

namespace {
QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

QWidget *focused() { return QApplication::focusWidget(); }
// A key pressed where the keyboard is.
void press(int key) { QTest::keyClick(focused(), Qt::Key(key)); }

// The window active and the keyboard on the page.
bool keyboardOnPage(Fixture &f, TextViewerScreen *s) {
  f.window()->activateWindow();
  if (!QTest::qWaitForWindowActive(f.window())) return false;
  s->viewer()->textView()->setFocus();
  return textreader::waitUntil([&] { return focused() == s->viewer()->textView(); });
}

// Tab from where the keyboard is to an app-bar action, then Enter on it.
bool pressAction(ReaderChrome *chrome, ReaderAction action, QWidget *from) {
  QToolButton *b = chrome->appBar()->actionButton(action);
  if (!typing::tabUntil([b] { return focused() == b; }, from)) return false;
  press(Qt::Key_Return);
  return true;
}

void addTitles(Fixture &f, const QList<std::tuple<int, QString, int, QString>> &rows) {
  for (const auto &[id, title, parent, page] : rows)
    f.db.sql(QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (?, ?, ?, '', ?, ?, '')"),
             {QString::number(id), title, QString::number(parent), page, textreader::kBook.toLongLong()});
}

QList<int> bookmarkRows(BookDbFixture &db, const QString &book) {
  QList<int> pages;
  for (const DbRow &r : db.rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ? ORDER BY id"), {book}))
    pages << r.value(QStringLiteral("page")).toInt();
  return pages;
}

// Whether the brand-coloured ring runs down the start edge of `rect` as
// `w` draws it.
bool ringDrawn(QWidget *w, const QRect &rect) {
  const QImage shot = w->grab(rect).toImage();
  int ring = 0;
  for (int y = 4; y < shot.height() - 4; ++y) {
    const QColor c = shot.pixelColor(1, y);
    if (std::abs(c.red() - 0x00) < 50 && std::abs(c.green() - 0x98) < 50 && std::abs(c.blue() - 0x83) < 50) ++ring;
  }
  return shot.height() > 8 && ring == shot.height() - 8;
}

// The ring makeActivatable draws over a widget that has the keyboard.
bool ringShownOn(const QWidget *w) {
  const auto *ring = w->findChild<QWidget *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
  return ring && ring->isVisible();
}
}  // namespace

class TestReaderKeys : public QObject, readertest::EpubCase {
  Q_OBJECT

  // Enter presses the focused button, as in the application.
  keys::EnterPressesButtons enter_;

  QPointer<EpubViewerScreen> epub_;

  EpubViewerScreen *openEpub(const QByteArray &book) {
    delete epub_;
    const QVariantMap document{{QStringLiteral("id"), QStringLiteral("9063")},
                               {QStringLiteral("title"), QStringLiteral("A Book")}};
    epub_ = new EpubViewerScreen(write(QStringLiteral("book.epub"), book), QStringLiteral("63"),
                                 {{QStringLiteral("document"), document}}, &db->db(), window.get());
    epub_->setGeometry(window->rect());
    epub_->show();
    readertest::waitUntil([this] { return !epub_->isLoading() && epub_->book()->isComplete(); }, 8000);
    idle();
    window->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
    epub_->chapterView()->setFocus();
    return epub_;
  }
  // Chapters that each say which they are; "river" in every one.
  static QByteArray chapters(int count) {
    bookgen::EpubOptions o;
    for (int i = 1; i <= count; ++i)
      o.files << readertest::chapter(QStringLiteral("ch%1.xhtml").arg(i),
                                     QStringLiteral("<p>Chapter %1 by the river.</p>").arg(i));
    return bookgen::epub(o);
  }

private Q_SLOTS:
  void initTestCase() {
    qApp->installEventFilter(&enter_);
    reader_sync::setRunner([](BookDatabase *) -> QCoro::Task<void> { co_return; });
  }
  void cleanupTestCase() {
    qApp->removeEventFilter(&enter_);
    reader_sync::setRunner({});
  }

  void textContentsByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("locale");
    QTest::newRow("Return, English") << int(Qt::Key_Return) << "en_US";
    QTest::newRow("Space, English") << int(Qt::Key_Space) << "en_US";
    QTest::newRow("Return, Persian") << int(Qt::Key_Return) << "fa_IR";
  }
  // The contents sheet opened by the keys has the keyboard on its first
  // entry, with the ring; the arrows walk the tree; Enter or Space opens an
  // entry with children and leads a leaf to its page, as a click does;
  // Escape gives the keyboard back to the contents button, where the page
  // keys turn pages.
  void textContentsByKeys() {
    QFETCH(int, key);
    QFETCH(QString, locale);
    Fixture f;
    const testenv::InLocale inLocale(locale);
    f.addBook(range(1, 40), std::optional<int>(1));
    addTitles(f, {{1, QStringLiteral("Book"), 0, QStringLiteral("1")},
                  {2, QStringLiteral("Part one"), 1, QStringLiteral("1")},
                  {3, QStringLiteral("Chapter 1"), 2, QStringLiteral("2")},
                  {4, QStringLiteral("Chapter 2"), 2, QStringLiteral("9")},
                  {5, QStringLiteral("Section 2.1"), 4, QStringLiteral("12")},
                  {6, QStringLiteral("Part two"), 1, QStringLiteral("20")}});
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    QVERIFY(pressAction(s->chrome(), ReaderAction::Contents, s->viewer()->textView()));
    QVERIFY(textreader::waitUntil([&] { return qobject_cast<ContentsSheet *>(f.topSheet()) != nullptr; }));
    QTreeWidget *tree = qobject_cast<ContentsSheet *>(f.topSheet())->tree();
    QCOMPARE(focused(), tree);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Part one"));
    QVERIFY(list_keys::ringShown(tree, tree->currentIndex()));
    QVERIFY(ringDrawn(tree->viewport(), tree->visualRect(tree->currentIndex())));
    press(key);
    QVERIFY(tree->currentItem()->isExpanded());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Chapter 2"));
    press(key);
    press(Qt::Key_Down);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Section 2.1"));
    press(key);
    QVERIFY(f.waitForPage(12));
    QCOMPARE(f.topSheet(), tree->parentWidget());  // the sheet stays, as after a click
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Chapter 1"));
    press(key);
    QVERIFY(f.waitForPage(2));
    press(Qt::Key_Escape);
    QVERIFY(!f.overlay()->topDialog());
    QCOMPARE(focused(), s->chrome()->appBar()->actionButton(ReaderAction::Contents));
    press(Qt::Key_Left);
    QVERIFY(f.waitForPage(3));
  }

  // Opened by the mouse, the sheets look as they always did: the list has
  // the keyboard, but no row wears the ring.
  void mouseOpenedListsShowNoRing() {
    Fixture f;
    f.addBook(range(1, 10), std::optional<int>(1));
    addTitles(f, {{1, QStringLiteral("Book"), 0, QStringLiteral("1")},
                  {2, QStringLiteral("Part one"), 1, QStringLiteral("3")}});
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Contents), Qt::LeftButton);
    QVERIFY(textreader::waitUntil([&] { return qobject_cast<ContentsSheet *>(f.topSheet()) != nullptr; }));
    QTreeWidget *tree = qobject_cast<ContentsSheet *>(f.topSheet())->tree();
    QCOMPARE(focused(), tree);
    QVERIFY(!list_keys::ringShown(tree, tree->currentIndex()));
    QVERIFY(!ringDrawn(tree->viewport(), tree->visualRect(tree->model()->index(0, 0))));
    // The keys bring it.
    press(Qt::Key_Down);
    QVERIFY(ringDrawn(tree->viewport(), tree->visualRect(tree->currentIndex())));
    // A click ends it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->currentIndex()).center());
    QVERIFY(f.waitForPage(3));
    QVERIFY(!ringDrawn(tree->viewport(), tree->visualRect(tree->currentIndex())));
  }

  void textSearchResultsByKeys_data() {
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("locale");
    QTest::newRow("Down from the field, Return") << false << int(Qt::Key_Return) << "en_US";
    QTest::newRow("Tab from the field, Space") << true << int(Qt::Key_Space) << "en_US";
    QTest::newRow("Down from the field, Return, Persian") << false << int(Qt::Key_Return) << "fa_IR";
  }
  // After a search the results are reached from the field, walked by the
  // arrows with the ring on the current one, and opened by Enter or Space
  // as a click does; Up from the first goes back to the field; Page Down
  // pages through the results rather than the book.
  void textSearchResultsByKeys() {
    QFETCH(bool, byTab);
    QFETCH(int, key);
    QFETCH(QString, locale);
    Fixture f;
    const testenv::InLocale inLocale(locale);
    f.addBook(range(1, 24), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    QVERIFY(pressAction(s->chrome(), ReaderAction::Search, s->viewer()->textView()));
    SearchDrawer *drawer = s->chrome()->searchDrawer();
    QVERIFY(s->chrome()->isSearchDrawerOpen());
    QCOMPARE(focused(), drawer->field());
    typing::typeText(drawer->field(), QStringLiteral("river"));
    press(Qt::Key_Return);
    QVERIFY(textreader::waitUntil([&] { return drawer->model()->rowCount() == 24; }));
    QListView *list = drawer->resultList();
    if (byTab)
      QVERIFY(typing::tabUntil([&] { return focused() == list; }, drawer->field(), 3));
    else
      press(Qt::Key_Down);
    QCOMPARE(focused(), list);
    QCOMPARE(list->currentIndex().row(), 0);
    QVERIFY(list_keys::ringShown(list, list->currentIndex()));
    QVERIFY(ringDrawn(list->viewport(), list->visualRect(list->currentIndex())));
    press(Qt::Key_Up);
    QCOMPARE(focused(), drawer->field());
    QVERIFY(!list_keys::ringShown(list, list->currentIndex()));
    QVERIFY(!ringDrawn(list->viewport(), list->visualRect(list->currentIndex())));
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    QVERIFY(list->currentIndex().row() > 1);
    QCOMPARE(s->currentPageNumber(), 1);
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 2);
    press(key);
    QVERIFY(f.waitForPage(3));
    QVERIFY(!s->chrome()->isSearchDrawerOpen());
    // The drawer gave the keyboard back to its button.
    QCOMPARE(focused(), s->chrome()->appBar()->actionButton(ReaderAction::Search));
  }

  void textDrawerEntriesByKeys_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("key");
    QTest::newRow("Down, Return") << int(Qt::Key_Down) << int(Qt::Key_Return);
    QTest::newRow("Tab, Space") << int(Qt::Key_Tab) << int(Qt::Key_Space);
  }
  // The reader drawer opened by the keys: Down or Tab walk its three
  // entries in order with their rings, Up walks back; Enter or Space on
  // one closes the drawer and does what a click does.
  void textDrawerEntriesByKeys() {
    QFETCH(int, step);
    QFETCH(int, key);
    Fixture f;
    f.env.signIn();
    f.addBook(range(1, 5), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    QToolButton *menu = s->chrome()->appBar()->findChild<QToolButton *>(QStringLiteral("readerMenu"));
    QVERIFY(typing::tabUntil([&] { return focused() == menu; }, s->viewer()->textView()));
    press(Qt::Key_Return);
    SideDrawer *drawer = s->chrome()->startDrawer();
    QVERIFY(drawer->isOpen());
    QWidget *content = drawer->content();
    const auto entry = [content](const char *name) {
      return content->findChild<QWidget *>(QStringLiteral("readerDrawerEntry_") + QLatin1String(name));
    };
    QStringList walked;
    for (int i = 0; i < 3; ++i) {
      press(step);
      walked << focused()->objectName();
      QVERIFY(ringShownOn(focused()));
    }
    QCOMPARE(walked, QStringList({"readerDrawerEntry_about_book", "readerDrawerEntry_share_book",
                                  "readerDrawerEntry_add_to_favorites"}));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    QCOMPARE(focused(), entry("about_book"));
    press(key);
    QVERIFY(!drawer->isOpen());
    QVERIFY(s->readerDrawer()->aboutSheet() && s->readerDrawer()->aboutSheet()->isOpen());
    QVERIFY(qobject_cast<AboutBookSheet *>(f.topSheet()));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!f.overlay()->topDialog());
    QCOMPARE(focused(), menu);

    press(Qt::Key_Return);
    QVERIFY(drawer->isOpen());
    for (int i = 0; i < 3; ++i) press(step);
    QCOMPARE(focused(), entry("add_to_favorites"));
    press(key);
    QVERIFY(!drawer->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(FavoriteService::contains(FavoriteService::storedFavorites(), textreader::kDocument),
                             10000);
  }

  // The bookmark ribbon: Tab reaches it with its ring; Space and Enter store
  // and drop the page's bookmark row, as a click does.
  void textBookmarkRibbonByKeys() {
    Fixture f;
    f.addBook(range(1, 20), std::optional<int>(7));
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    BookmarkToggle *ribbon = s->chrome()->bookmarkToggle();
    QVERIFY(typing::tabUntil([&] { return focused() == ribbon; }, s->viewer()->textView()));
    QVERIFY(ringShownOn(ribbon));
    press(Qt::Key_Space);
    f.waitForIdle();
    QVERIFY(ribbon->isBookmarked());
    QCOMPARE(bookmarkRows(f.db, textreader::kBook), QList<int>({7}));
    press(Qt::Key_Left);  // the page keys turn pages from the ribbon too
    QVERIFY(f.waitForPage(8));
    press(Qt::Key_Return);
    f.waitForIdle();
    QCOMPARE(bookmarkRows(f.db, textreader::kBook), QList<int>({7, 8}));
    press(Qt::Key_Right);
    QVERIFY(f.waitForPage(7));
    press(Qt::Key_Return);
    f.waitForIdle();
    QVERIFY(!ribbon->isBookmarked());
    QCOMPARE(bookmarkRows(f.db, textreader::kBook), QList<int>({8}));
  }

  void textPageKeys_data() {
    QTest::addColumn<QString>("on");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    const struct {
      const char *name;
      Qt::Key key;
      int to;
    } keys[] = {{"Left", Qt::Key_Left, 11}, {"Right", Qt::Key_Right, 9}, {"Page Down", Qt::Key_PageDown, 11},
                {"Page Up", Qt::Key_PageUp, 9}};
    for (const char *on : {"page", "readerAction_back", "readerNext"})
      for (const auto &k : keys) QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(k.name, on))) << on << int(k.key) << k.to;
  }
  // From page 10 the page keys go on or back a page whether the keyboard is
  // on the page or on a bar's button.
  void textPageKeys() {
    QFETCH(QString, on);
    QFETCH(int, key);
    QFETCH(int, to);
    Fixture f;
    f.addBook(range(1, 20), std::optional<int>(10));
    TextViewerScreen *s = f.open();
    QVERIFY(keyboardOnPage(f, s));
    if (on != QLatin1String("page")) {
      QWidget *target = s->chrome()->findChild<QWidget *>(on);
      QVERIFY(typing::tabUntil([&] { return focused() == target; }, s->viewer()->textView()));
    }
    press(key);
    QVERIFY(f.waitForPage(to));
  }

  void epubContentsByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  // The EPUB contents sheet opened by the keys has the keyboard on the
  // entry being read; Down and Enter or Space open the next entry's chapter
  // and close the sheet, as a click does; the keyboard goes back to the
  // contents button.
  void epubContentsByKeys() {
    QFETCH(int, key);
    QVERIFY(setUpCase());
    bookgen::EpubOptions o;
    o.chapters = 5;
    EpubViewerScreen *s = openEpub(bookgen::epub(o));
    s->book()->jumpTo(1);
    QTRY_COMPARE(s->currentChapterIndex(), 1);
    QVERIFY(pressAction(s->chrome(), ReaderAction::Contents, s->chapterView()));
    OverlayHandle *sheet = Overlay::of(window.get())->topDialog();
    QVERIFY(sheet);
    QListWidget *list = qobject_cast<EpubContentsSheet *>(sheet->panel())->list();
    QCOMPARE(focused(), list);
    const int reading = list->currentRow();
    QVERIFY(list_keys::ringShown(list, list->currentIndex()));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(list->currentRow(), reading + 2);
    press(key);
    QTRY_COMPARE(s->currentChapterIndex(), 3);
    QVERIFY(!sheet->isOpen());
    QCOMPARE(focused(), s->chrome()->appBar()->actionButton(ReaderAction::Contents));
    delete epub_;
    tearDownCase(true);
  }

  // The EPUB reader's search results, ribbon and page keys: Down from the
  // field and Enter open a result's chapter; Tab reaches the ribbon and
  // Space stores the chapter's bookmark; Page Down and Page Up turn chapters.
  void epubResultsRibbonAndPageKeys() {
    QVERIFY(setUpCase());
    EpubViewerScreen *s = openEpub(chapters(6));
    QCOMPARE(s->currentChapterIndex(), 0);
    QVERIFY(pressAction(s->chrome(), ReaderAction::Search, s->chapterView()));
    SearchDrawer *drawer = s->chrome()->searchDrawer();
    QCOMPARE(focused(), drawer->field());
    typing::typeText(drawer->field(), QStringLiteral("river"));
    press(Qt::Key_Return);
    QVERIFY(readertest::waitUntil([&] { return drawer->model()->rowCount() == 6; }, 8000));
    press(Qt::Key_Down);
    QCOMPARE(focused(), drawer->resultList());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QVERIFY(list_keys::ringShown(drawer->resultList(), drawer->resultList()->currentIndex()));
    press(Qt::Key_Return);
    QTRY_COMPARE(s->currentChapterIndex(), 2);
    QVERIFY(!s->chrome()->isSearchDrawerOpen());

    BookmarkToggle *ribbon = s->chrome()->bookmarkToggle();
    QVERIFY(typing::tabUntil([&] { return focused() == ribbon; }, s->chapterView()));
    QVERIFY(ringShownOn(ribbon));
    press(Qt::Key_Space);
    idle();
    QCOMPARE(bookmarkRows(*db, QStringLiteral("63")), QList<int>({2}));
    press(Qt::Key_PageDown);
    QTRY_COMPARE(s->currentChapterIndex(), 3);
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    QTRY_COMPARE(s->currentChapterIndex(), 1);
    delete epub_;
    tearDownCase(true);
  }
};

LORVENDA_TEST(TestReaderKeys)
#include "test_reader_keys.moc"
