// The two PDF readers without a mouse: the continuous view takes the
// keyboard and scrolls by the keys, the search hits and the bookmark toggle
// are reached and pressed by keys, and the paged reader's page keys turn
// pages on the page and on the bars' buttons, also after a sheet closed.
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/pdf_text_search.h"
#include "library/book_db_fixture.h"
#include "pdf_fixture.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/pdf_search_panel.h"
#include "screens/book_viewers/pdf_side_pane.h"
#include "screens/book_viewers/pdf_view.h"
#include "widgets/key_activation.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace pdftest;

namespace {
int nextBook = 9800;

QWidget *focused() { return QApplication::focusWidget(); }
// A key pressed where the keyboard is.
void press(int key) { QTest::keyClick(focused(), Qt::Key(key)); }
bool isKeyFocus(const QWidget *w) { return w->property(keys::kKeyFocusProperty).toBool(); }
// Whether the brand-coloured ring runs down the start edge of `w` as drawn.
bool ringDrawn(QWidget *w) {
  const QImage shot = w->grab().toImage();
  int ring = 0;
  for (int y = 4; y < shot.height() - 4; ++y) {
    const QColor c = shot.pixelColor(1, y);
    if (std::abs(c.red() - 0x00) < 50 && std::abs(c.green() - 0x98) < 50 && std::abs(c.blue() - 0x83) < 50) ++ring;
  }
  return shot.height() > 8 && ring == shot.height() - 8;
}
bool sheetOpen(const PDFViewerPage *reader) { return reader->bookmarksSheet() && reader->bookmarksSheet()->isOpen(); }
}  // namespace

class TestPdfKeys : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<BookDbFixture> db_;
  std::unique_ptr<QWidget> window_;
  // Enter presses the focused button, as in the application.
  keys::EnterPressesButtons enter_;

  void addRow(const QString &book, int lastPage) {
    db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
             {book.toLongLong(), QStringLiteral("doc-") + book, QStringLiteral("A book"), lastPage});
  }
  QVariantMap document(const QString &book) const {
    return {{QStringLiteral("id"), QStringLiteral("doc-") + book}, {QStringLiteral("title"), QStringLiteral("کتاب")}};
  }
  // The continuous reader on `page`, ready, in the active window.
  std::unique_ptr<PDFViewer2Page> continuous(const QString &file, int page, const QString &book) {
    addRow(book, page);
    std::unique_ptr<PDFViewer2Page> reader(new PDFViewer2Page(ReaderArgs{file, book, document(book)}, &db_->db(),
                                                              window_.get()));
    reader->setGeometry(window_->rect());
    reader->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored() && reader->isViewerReady(), 20000); }();
    return reader;
  }
  std::unique_ptr<PDFViewerPage> paged(int page, const QString &book) {
    addRow(book, page);
    std::unique_ptr<PDFViewerPage> reader(new PDFViewerPage(ReaderArgs{files().book12, book, document(book)},
                                                            &db_->db(), window_.get()));
    reader->setGeometry(window_->rect());
    reader->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored(), 20000); }();
    return reader;
  }
  QList<int> bookmarkRows(const QString &book) {
    QList<int> pages;
    for (const DbRow &r : db_->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ? ORDER BY id"), {book}))
      pages << r.value(QStringLiteral("page")).toInt();
    return pages;
  }
  static void settle(PDFViewerPage *reader) {
    QTRY_VERIFY(!reader->pageView()->isAnimating());
    QTRY_COMPARE(reader->pendingWrites(), 0);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(QFile::exists(files().book300));
    qApp->installEventFilter(&enter_);
    Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    db_ = std::make_unique<BookDbFixture>();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanupTestCase() {
    qApp->removeEventFilter(&enter_);
    window_.reset();
    db_.reset();
  }

  void continuousViewScrollsByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<QPointF>("move");  // in view pixels; -1 for "a screen less an arrow step"
    QTest::newRow("Down") << int(Qt::Key_Down) << false << QPointF(0, 25);
    QTest::newRow("Up") << int(Qt::Key_Up) << false << QPointF(0, -25);
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false << QPointF(0, 1);
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false << QPointF(0, -1);
    QTest::newRow("Left, zoomed in") << int(Qt::Key_Left) << true << QPointF(-25, 0);
    QTest::newRow("Right, zoomed in") << int(Qt::Key_Right) << true << QPointF(25, 0);
  }
  // Opened, the view has the keyboard: the arrows scroll it by 25 pixels,
  // Page Up and Page Down by a screen; Tab from the title bar reaches it
  // again, with its ring.
  void continuousViewScrollsByKeys() {
    QFETCH(int, key);
    QFETCH(bool, zoomed);
    QFETCH(QPointF, move);
    std::unique_ptr<QLineEdit> elsewhere = typing::focusedField(window_.get());
    QVERIFY(elsewhere);
    auto reader = continuous(files().book300, 40, QString::number(++nextBook));
    elsewhere.reset();
    PdfContinuousView *view = reader->view();
    QTRY_COMPARE(focused(), view);
    if (zoomed) {
      reader->zoomIn();
      reader->zoomIn();
      QTRY_VERIFY(!view->isAnimating());
      view->goTo(view->offset() + QPointF(200, 0), view->zoom(), false);
    }
    const QPointF before = view->offset();
    press(key);
    const double screen = view->height() - PdfContinuousView::kArrowStep;
    const QPointF expected(move.x(), std::abs(move.y()) == 1 ? move.y() * screen : move.y());
    QCOMPARE(view->offset() - before, expected);

    // Round the screen by Tab and back to the view, which then wears its
    // ring; the closed side pane's controls are no stops on the way.
    QToolButton *zoomOut = reader->findChild<QToolButton *>(QStringLiteral("pdfZoomOut"));
    QStringList inPane;
    const auto reached = [&](QWidget *w) {
      if (reader->sidePane()->isAncestorOf(focused())) inPane << focused()->objectName();
      return focused() == w;
    };
    QVERIFY(typing::tabUntil([&] { return reached(zoomOut); }, view));
    QVERIFY(!isKeyFocus(view));
    QVERIFY(typing::tabUntil([&] { return reached(view); }, view));
    QVERIFY(isKeyFocus(view));
    QVERIFY(ringDrawn(view));
    QCOMPARE(inPane, QStringList());
    const QPointF again = view->offset();
    press(key);
    QCOMPARE(view->offset() - again, expected);
  }

  // The search hits from the keyboard: Down from the field reaches the
  // current match's row, the arrows go from hit to hit over the page
  // headers, Enter and Space open a hit as a tap does, Up above the first
  // goes back to the field.
  void continuousSearchHitsByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void continuousSearchHitsByKeys() {
    QFETCH(int, key);
    auto reader = continuous(files().search, 1, QString::number(++nextBook));
    QTRY_VERIFY(reader->textSearcher());
    QToolButton *search = reader->findChild<QToolButton *>(QStringLiteral("pdfSearchButton"));
    QVERIFY(typing::tabUntil([&] { return focused() == search; }, reader->view()));
    press(Qt::Key_Return);
    QVERIFY(reader->sidePaneVisible());
    TextSearchView *panel = reader->sidePane()->searchView();
    QVERIFY(panel);
    QTRY_VERIFY(panel->field()->isVisible());
    QTRY_COMPARE(focused(), panel->field());
    typing::typeText(panel->field(), QStringLiteral("lantern"));
    PdfTextSearcher *searcher = reader->textSearcher();
    QTRY_VERIFY_WITH_TIMEOUT(searcher->matches().size() == 3 && !searcher->isSearching(), 20000);
    QTRY_COMPARE(panel->rowEntries(), (QList<int>{-1, 0, 1, -5, 2}));
    QTRY_COMPARE(searcher->currentIndex(), std::optional<int>(0));

    SearchResultList *list = panel->list();
    press(Qt::Key_Down);
    QCOMPARE(focused(), list);
    QCOMPARE(list->keyRow(), 1);
    QTRY_VERIFY(list->tileAt(1) && list->tileAt(1)->isKeyed());
    QVERIFY(ringDrawn(list->tileAt(1)));
    press(Qt::Key_Down);
    press(Qt::Key_Down);  // over the header of page 5
    QCOMPARE(list->keyRow(), 4);
    QVERIFY(list->tileAt(4)->isKeyed());
    QVERIFY(!list->tileAt(1)->isKeyed());
    press(Qt::Key_Down);  // the last hit stays
    QCOMPARE(list->keyRow(), 4);
    press(key);
    QTRY_COMPARE(searcher->currentIndex(), std::optional<int>(2));
    QTRY_COMPARE(reader->currentPageNumber(), 5);
    QCOMPARE(panel->counterText(), QStringLiteral("3 / 3"));
    press(Qt::Key_Up);
    press(key);
    QTRY_COMPARE(searcher->currentIndex(), std::optional<int>(1));
    press(Qt::Key_Up);
    QCOMPARE(list->keyRow(), 1);
    press(Qt::Key_Up);
    QCOMPARE(focused(), panel->field());
    QVERIFY(!list->tileAt(1)->isKeyed());
    QVERIFY(!ringDrawn(list->tileAt(1)));
    // Tab from the field reaches the list too, on the row last left.
    QVERIFY(typing::tabUntil([&] { return focused() == list; }, panel->field(), 6));
    QCOMPARE(list->keyRow(), 1);
    QVERIFY(list->tileAt(1)->isKeyed());
  }

  // The bookmark toggle over the view: Tab reaches it with its ring, Space
  // and Enter store and drop the page's bookmark.
  void continuousBookmarkByKeys() {
    const QString book = QString::number(++nextBook);
    auto reader = continuous(files().book300, 30, book);
    QTRY_VERIFY(reader->bookmarksLoaded());
    auto *toggle = reader->findChild<QToolButton *>(QStringLiteral("pdfBookmarkToggle"));
    QVERIFY(typing::tabUntil([&] { return focused() == toggle; }, reader->view()));
    QVERIFY(isKeyFocus(toggle));
    press(Qt::Key_Space);
    QTRY_COMPARE(bookmarkRows(book), QList<int>({30}));
    QVERIFY(toggle->property("bookmarked").toBool());
    press(Qt::Key_Return);
    QTRY_COMPARE(bookmarkRows(book), QList<int>());
    QVERIFY(!toggle->property("bookmarked").toBool());
  }

  // The side pane reached by Tab: its tabs and bookmark rows wear rings,
  // and Space on a row goes to its page as a tap does.
  void sidePaneByKeys() {
    const QString book = QString::number(++nextBook);
    db_->sql(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES (?, 9)"), {book});
    auto reader = continuous(files().book12, 2, book);
    QTRY_VERIFY(reader->bookmarksLoaded());
    auto *menu = reader->findChild<QToolButton *>(QStringLiteral("pdfMenuButton"));
    QVERIFY(typing::tabUntil([&] { return focused() == menu; }, reader->view()));
    press(Qt::Key_Space);
    QVERIFY(reader->sidePaneVisible());
    QToolButton *bookmarksTab = reader->sidePane()->tabButtons().at(PdfSidePane::BookmarksTab);
    QVERIFY(typing::tabUntil([&] { return focused() == bookmarksTab; }, menu));
    QVERIFY(isKeyFocus(bookmarksTab));
    press(Qt::Key_Space);
    QCOMPARE(reader->sidePane()->currentTab(), int(PdfSidePane::BookmarksTab));
    QCOMPARE(reader->sidePane()->bookmarkRows().size(), 1);
    QToolButton *row = reader->sidePane()->bookmarkRows().first();
    QVERIFY(typing::tabUntil([&] { return focused() == row; }, bookmarksTab));
    QVERIFY(isKeyFocus(row));
    press(Qt::Key_Space);
    QTRY_COMPARE(reader->currentPageNumber(), 9);
  }

  // The paged reader's arrows and bar buttons wear rings when Tab reaches them.
  void pagedButtonsWearRings() {
    auto reader = paged(5, QString::number(++nextBook));
    for (const char *name : {"pdfPagedNextArrow", "pdfPagedPrevArrow", "pdfPagedPrevButton", "pdfPagedNextButton"}) {
      QWidget *b = reader->findChild<QWidget *>(QLatin1String(name));
      QVERIFY2(typing::tabUntil([&] { return focused() == b; }, reader.get()), name);
      QVERIFY2(isKeyFocus(b), name);
    }
  }

  void pagedPageKeys_data() {
    QTest::addColumn<QString>("on");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    const struct {
      const char *name;
      Qt::Key key;
      int to;
    } keys[] = {{"Left", Qt::Key_Left, 6}, {"Right", Qt::Key_Right, 4}, {"Page Down", Qt::Key_PageDown, 6},
                {"Page Up", Qt::Key_PageUp, 4}};
    for (const char *on : {"page", "pdfPagedPages", "pdfPagedBack", "pdfPagedMenu", "pdfPagedNextArrow",
                           "pdfPagedPrevButton"})
      for (const auto &k : keys) QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(k.name, on))) << on << int(k.key) << k.to;
  }
  // The page keys turn pages from page 5 wherever the keyboard is on the
  // page or on a bar's button, and leave the keyboard where it was.
  void pagedPageKeys() {
    QFETCH(QString, on);
    QFETCH(int, key);
    QFETCH(int, to);
    const QString book = QString::number(++nextBook);
    auto reader = paged(5, book);
    QWidget *target = on == QLatin1String("page") ? reader.get() : reader->findChild<QWidget *>(on);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focused(), target);
    press(key);
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), to);
    QCOMPARE(reader->pageView()->position(), to - 1);
    QCOMPARE(focused(), target);
  }

  // Tab to "pages", Enter opens the sheet, Escape closes it and gives the
  // keyboard back to the button, where Left turns the page rather than
  // moving on to "back"; with bookmarks the sheet's list takes the
  // keyboard and Enter opens a row.
  void pagedKeysAfterTheSheet() {
    const QString book = QString::number(++nextBook);
    auto reader = paged(3, book);
    auto *pages = reader->findChild<QToolButton *>(QStringLiteral("pdfPagedPages"));
    QVERIFY(typing::tabUntil([&] { return focused() == pages; }, reader.get()));
    press(Qt::Key_Return);
    QVERIFY(sheetOpen(reader.get()));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!reader->bookmarksSheet());
    QCOMPARE(focused(), pages);
    press(Qt::Key_Left);
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), 4);
    QCOMPARE(focused(), pages);
    press(Qt::Key_Return);  // the sheet again, not the way back
    QVERIFY(sheetOpen(reader.get()));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!reader->bookmarksSheet());

    for (int page : {9, 7}) {
      reader->jumpToPage(page);
      settle(reader.get());
      auto toggled = reader->toggleBookmark();
      QCoro::waitFor(std::move(toggled));
    }
    QTRY_COMPARE(reader->bookmarkedPages().size(), 2);
    pages->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QVERIFY(sheetOpen(reader.get()));
    auto *list = reader->bookmarksSheet()->panel()->findChild<QListWidget *>(QStringLiteral("pdfPagedBookmarksList"));
    QVERIFY(list);
    QCOMPARE(focused(), list);
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list_keys::ringShown(list, list->currentIndex()));
    press(Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    const int chosen = list->currentItem()->data(Qt::UserRole).toInt();
    press(Qt::Key_Return);
    QVERIFY(!sheetOpen(reader.get()));
    settle(reader.get());
    QCOMPARE(reader->currentPageNumber(), chosen);
  }
};

LORVENDA_TEST(TestPdfKeys)
#include "test_pdf_keys.moc"
