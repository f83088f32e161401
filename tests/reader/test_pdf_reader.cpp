// The continuous PDF reader screen: the stored page restored, positions and
// bookmarks saved, links, the error views, the side pane and its search tab,
// and leaving the screen while work is under way.
#include "common/ink_columns.h"
#include "common/test_registry.h"
#include "common/typing.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/pdf_image_cache.h"
#include "core/pdf_view_math.h"
#include "library/book_db_fixture.h"
#include "bar_button_check.h"
#include "pdf_fixture.h"
#include "screens/book_viewers/pdf_link_prompt.h"
#include "screens/book_viewers/pdf_mode_handover.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/pdf_side_pane.h"
#include "screens/book_viewers/pdf_thumbnails.h"
#include "screens/book_viewers/pdf_view.h"
#include "services/auth_session.h"
#include "services/reading_positions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>

using namespace pdftest;

namespace {
// Each test takes ++nextBook as its book id (the first is 9101), so rows left in the shared
// database by one test never meet the next.
int nextBook = 9100;

// A statement "SELECT test_gate()" that holds the book database's worker
// until the test opens the gate: calls queued behind it wait for certain.
struct DbGate {
  // Shared by wait and set: the mutex guards isOpen, and the condition wakes waiters when it
  // changes.
  static std::mutex mutex;
  static std::condition_variable opened;
  // Starts true, so any connection that runs test_gate before a test closes the gate passes
  // straight through.
  static bool isOpen;

  // Runs on whichever thread executes the statement (the database worker), blocking it until the
  // gate is open; the predicate also covers a gate already open and spurious wakeups. The SQL
  // result is always 1.
  static void wait(sqlite3_context *context, int, sqlite3_value **) {
    std::unique_lock lock(mutex);
    opened.wait(lock, [] { return isOpen; });
    sqlite3_result_int(context, 1);
  }
  // The auto-extension entry point: sqlite calls it with each new connection, and it registers
  // test_gate as a function of no arguments, returning sqlite's result code.
  static int install(sqlite3 *db, char **, const sqlite3_api_routines *) {
    return sqlite3_create_function(db, "test_gate", 0, SQLITE_UTF8, nullptr, &DbGate::wait, nullptr, nullptr);
  }
  // For every connection opened from now on.
  static void registerFunction() {
    // sqlite takes the entry point as a bare function pointer and calls it with the three
    // arguments install declares. Only connections opened after this call get test_gate, so it
    // must run before the database fixture opens its connection.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&DbGate::install));
  }
  // The flag is written under the lock; the waiters are woken after the lock is released, so a
  // woken waiter does not block again on the mutex.
  static void set(bool open) {
    {
      std::lock_guard lock(mutex);
      isOpen = open;
    }
    opened.notify_all();
  }
};
std::mutex DbGate::mutex;
std::condition_variable DbGate::opened;
bool DbGate::isOpen = true;
}  // namespace

// Each reader test opens its own PDFViewer2Page in one shared window, against one book database,
// and waits on the reader's own readiness and write counters before reading rows back.
class TestPdfReader : public QObject {
  Q_OBJECT
private:
  // Outlives every reader; torn down after the window in cleanupTestCase.
  std::unique_ptr<BookDbFixture> db_;
  // Parent of every reader and the overlay its dialogs open in; sized 1280 by 720 and shown once.
  std::unique_ptr<QWidget> window_;
  // Every address the link opener was asked for, recorded in place of opening it; links() clears
  // it per row.
  QList<QUrl> opened_;

  // A reader in a shown window, its book row holding `lastPage` (null:
  // NULL; absent: no row).
  PDFViewer2Page *openReader(const QString &file, const QString &book, std::optional<QVariant> lastPage,
                             QVariantMap data = {}) {
    // With a value, the book's row is written first, keyed by the book number as an integer with
    // real_id "doc-" plus the number; a present but null QVariant stores NULL. With nullopt no row
    // is written.
    if (lastPage)
      db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
               {book.toLongLong(), QStringLiteral("doc-") + book, QStringLiteral("A book"), *lastPage});
    // The default map carries the same "doc-" id as the row's real_id, so the reader's progress
    // rows can be matched to it.
    if (data.isEmpty())
      data = {{QStringLiteral("id"), QStringLiteral("doc-") + book}, {QStringLiteral("title"), QStringLiteral("کتاب آزمون")}};
    ReaderArgs args{file, book, data};
    // Parented to the window, yet every caller holds it in a unique_ptr, so it is deleted at the
    // end of the test and not when the window goes.
    auto *reader = new PDFViewer2Page(args, &db_->db(), window_.get());
    reader->setGeometry(window_->rect());
    reader->show();
    return reader;
  }

  // An invalid QVariant when the book has no row, a null one when lastPage is NULL; tests check
  // isNull(), which holds for both.
  QVariant lastPageOf(const QString &book) {
    const auto rows = db_->rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {book.toLongLong()});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("lastPage"));
  }

  // In insertion order, with duplicates kept, so a test can tell one row per page from several.
  QList<int> bookmarkRows(const QString &book) {
    QList<int> pages;
    for (const DbRow &r : db_->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ? ORDER BY id"), {book}))
      pages << r.value(QStringLiteral("page")).toInt();
    return pages;
  }

private Q_SLOTS:
  // Order matters: the gate function is registered before the fixture opens its connection, or
  // SELECT test_gate() would fail.
  void initTestCase() {
    QVERIFY(QFile::exists(files().book300));
    DbGate::registerFunction();
    db_ = std::make_unique<BookDbFixture>();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    window_->show();
    // Replaces the opener for the whole run: each address is recorded and reported as opened with
    // true.
    pdflinks::opener() = [this](const QUrl &url) {
      opened_ << url;
      return true;
    };
  }
  // A bookmark row's text stands at the start side of the pane, under the
  // heading, in either direction.
  void bookmarkRowAtTheLeadingEdge_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("right to left") << true;
    QTest::newRow("left to right") << false;
  }
  // The side pane alone, without a reader: one bookmark row, then where its ink lies across the
  // row's width.
  void bookmarkRowAtTheLeadingEdge() {
    QFETCH(bool, rtl);
    PdfSidePane pane;
    pane.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    pane.resize(300, 500);
    pane.setBookmarks({1});
    pane.showTab(PdfSidePane::BookmarksTab);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.bookmarkRows().size(), 1);
    QToolButton *row = pane.bookmarkRows().first();
    // The row is laid out only after the window is exposed; waiting for a width over 200 makes the
    // 30-pixel margins below meaningful.
    QTRY_VERIFY(row->isVisible() && row->width() > 200);
    const QImage shot = row->grab().toImage();
    // The paper colour is the row's top-left pixel; ink is any pixel whose grey differs from it by
    // more than 80.
    const QColor paper = shot.pixelColor(0, 0);
    const auto [first, last] =
        ink::columns(shot, [&](const QColor &c) { return std::abs(qGray(c.rgb()) - qGray(paper.rgb())) > 80; });
    // A last column of at least 0 means some ink was found at all.
    QVERIFY(last >= 0);
    // Right to left, the ink must end within 30 pixels of the right edge; left to right, it must
    // start within 30 of the left edge.
    if (rtl) QVERIFY2(shot.width() - last < 30, qPrintable(QStringLiteral("%1 of %2").arg(last).arg(shot.width())));
    else QVERIFY2(first < 30, qPrintable(QString::number(first)));
  }

  // The window goes first, taking any reader still parented to it, before the database those
  // readers write to.
  void cleanupTestCase() {
    window_.reset();
    db_.reset();
  }

  void restoresTheStoredPage_data() {
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVariant>("storedAfter");
    // With no row, page 1 is shown and no row is created: lastPageOf stays invalid.
    QTest::newRow("no row") << false << QVariant() << 1 << QVariant();
    QTest::newRow("page 57 of 300") << true << QVariant(57) << 57 << QVariant(57);
    // 500 is past the 300 pages: page 300 is shown and 300 written back.
    QTest::newRow("above the page count") << true << QVariant(500) << 300 << QVariant(300);
    // 0 is shown as page 1 and stored as 1; a NULL, below, also shows page 1 but stays NULL.
    QTest::newRow("0 means the first page") << true << QVariant(0) << 1 << QVariant(1);
    QTest::newRow("null means page 1") << true << QVariant() << 1 << QVariant();
  }
  void restoresTheStoredPage() {
    QFETCH(bool, hasRow);
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(QVariant, storedAfter);
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewer2Page> reader(
        openReader(files().book300, book, hasRow ? std::optional<QVariant>(stored) : std::nullopt));
    // A 300-page book can take long to open, hence the 20-second wait for both the restore and the
    // viewer.
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored() && reader->isViewerReady(), 20000);
    QTRY_COMPARE(reader->view()->currentPageNumber(), shown);
    QCOMPARE(reader->currentPageNumber(), shown);
    // Only once no write is pending does the row reflect what the reader decided.
    QTRY_COMPARE(reader->pendingWrites(), 0);
    if (storedAfter.isValid())
      QCOMPARE(lastPageOf(book).toInt(), storedAfter.toInt());
    else
      QVERIFY(lastPageOf(book).isNull());
    // Every later page change is stored, with its progress row.
    if (hasRow) {
      // A row exists only in these cases; the move to 120 must reach both lastPage and the
      // progress table.
      reader->goToPage(120);
      QTRY_COMPARE(reader->currentPageNumber(), 120);
      QTRY_COMPARE(lastPageOf(book).toInt(), 120);
      QTRY_COMPARE(reader->pendingWrites(), 0);
      // One progress row per book, holding the new page and the document id from the data map, not
      // the book number.
      const auto progress = db_->rows(QStringLiteral("SELECT real_id, page FROM mizTable WHERE bookID = ?"), {book});
      QCOMPARE(progress.size(), 1);
      QCOMPARE(progress.first().value(QStringLiteral("page")).toInt(), 120);
      QCOMPARE(progress.first().value(QStringLiteral("real_id")).toString(), QStringLiteral("doc-") + book);
    }
  }

  // Both modes open a book with no page of its own here where the service
  // has it, and store and queue nothing until the reader moves; a bought book
  // the service has never seen read stores and queues the page it opens at.
  void opensWhereTheServiceHasIt_data() {
    // The same cases run against the paged reader and the continuous one, through the lambdas set
    // up below.
    QTest::addColumn<bool>("paged");
    QTest::addColumn<QVariant>("local");      // invalid: a row without a position
    QTest::addColumn<QJsonValue>("service");  // undefined: lists not loaded; null: bought, never read
    QTest::addColumn<int>("shown");
    QTest::addColumn<QVariant>("storedAfter");  // invalid: still none
    QTest::addColumn<int>("handed");            // the page the other mode hands over; 0: none
    for (const bool paged : {false, true}) {
      const char *mode = paged ? "paged" : "continuous";
      // No local position, the service at 7: page 7 is shown, yet nothing is stored or queued
      // until the reader moves.
      QTest::addRow("%s: the service's 7", mode) << paged << QVariant() << QJsonValue(7) << 7 << QVariant() << 0;
      QTest::addRow("%s: this machine's 5 first", mode) << paged << QVariant(5) << QJsonValue(7) << 5 << QVariant(5) << 0;
      // An undefined service value means remember is never called, so the reader has no positions
      // and opens at 1.
      QTest::addRow("%s: lists not loaded", mode) << paged << QVariant() << QJsonValue(QJsonValue::Undefined) << 1 << QVariant() << 0;
      // Bought but absent from the study list: page 1 is shown, stored, and queued as the one
      // progress row.
      QTest::addRow("%s: bought, never read", mode) << paged << QVariant() << QJsonValue(QJsonValue::Null) << 1 << QVariant(1) << 0;
      // A switch of modes is no move of the reader's.
      QTest::addRow("%s: the service's 7 handed over", mode) << paged << QVariant() << QJsonValue(7) << 7 << QVariant() << 7;
    }
  }
  void opensWhereTheServiceHasIt() {
    QFETCH(bool, paged);
    QFETCH(QVariant, local);
    QFETCH(QJsonValue, service);
    QFETCH(int, shown);
    QFETCH(QVariant, storedAfter);
    QFETCH(int, handed);
    const QString book = QString::number(++nextBook);
    const QString documentId = QStringLiteral("doc-") + book;
    // Put before the reader is built, so it finds the handover for this book and file.
    if (handed) pdfhandover::put(book, files().book12, handed);
    // Whatever remember stores is forgotten when the test returns, failed or not, so it cannot
    // reach the next row.
    const auto forget = qScopeGuard([] { ReadingPositions::forget(); });
    // A null service value leaves the study list empty while the bought list still names the
    // document; any other value becomes a study entry at that page.
    if (!service.isUndefined()) {
      const QJsonObject bought{{QStringLiteral("id"), documentId}, {QStringLiteral("page"), 0}};
      QJsonArray study;
      if (!service.isNull()) study.append(QJsonObject{{QStringLiteral("page"), service}, {QStringLiteral("document"), bought}});
      ReadingPositions::remember(study, QJsonArray{bought}, AuthSession::current());
    }
    // An invalid QVariant in local writes the row without a position.
    db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name, lastPage) VALUES (?, ?, ?, ?)"),
             {book.toLongLong(), documentId, QStringLiteral("A book"), local});
    const QVariantMap data{{QStringLiteral("id"), documentId}, {QStringLiteral("title"), QStringLiteral("کتاب آزمون")}};
    std::unique_ptr<QWidget> reader;
    std::function<int()> current;
    std::function<bool()> settled;
    std::function<void(int)> move;
    // The two readers differ in how they report, settle and move; the lambdas let the rest of the
    // test run once for both.
    if (paged) {
      auto *r = new PDFViewerPage(ReaderArgs{files().book12, book, data}, &db_->db(), window_.get());
      current = [r] { return r->currentPageNumber(); };
      settled = [r] { return r->positionRestored() && r->hasDocument() && r->pendingWrites() == 0; };
      move = [r](int page) { r->jumpToPage(page); };
      reader.reset(r);
    } else {
      auto *r = new PDFViewer2Page(ReaderArgs{files().book12, book, data}, &db_->db(), window_.get());
      current = [r] { return r->view()->currentPageNumber(); };
      settled = [r] { return r->positionRestored() && r->isViewerReady() && r->pendingWrites() == 0; };
      move = [r](int page) { r->goToPage(page); };
      reader.reset(r);
    }
    reader->setGeometry(window_->rect());
    reader->show();
    // Settled before the page is checked, then again after, since showing the page can queue a
    // write that must land before rows are read.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QTRY_COMPARE(current(), shown);
    QTRY_VERIFY(settled());
    const auto queued = [&] { return db_->rows(QStringLiteral("SELECT page FROM mizTable WHERE bookID = ?"), {book}); };
    if (storedAfter.isValid()) QCOMPARE(lastPageOf(book).toInt(), storedAfter.toInt());
    else QVERIFY(lastPageOf(book).isNull());
    // Only the bought, never read case queues a row at opening, and it holds page 1.
    const bool recordsStart = service.isNull();
    QCOMPARE(queued().size(), recordsStart ? 1 : 0);
    if (!queued().isEmpty()) QCOMPARE(queued().first().value(QStringLiteral("page")).toInt(), 1);

    // The first move of the reader's own: lastPage becomes 10 and the progress table holds exactly
    // one row at 10, the earlier row at 1 replaced rather than joined.
    move(10);
    QTRY_COMPARE(current(), 10);
    QTRY_VERIFY(settled());
    QTRY_COMPARE(lastPageOf(book).toInt(), 10);
    QCOMPARE(queued().size(), 1);
    QCOMPARE(queued().first().value(QStringLiteral("page")).toInt(), 10);
  }

  // The stored 57 must still be there once the restore is done and no write is pending, though the
  // view reported page 1 first.
  void firstReportDoesNotOverwriteBeforeRestore() {
    const QString book = QString::number(++nextBook);
    // The database answers late: the view reports page 1 long before.
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book300, book, QVariant(57)));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    QTRY_VERIFY(reader->positionRestored());
    QTRY_COMPARE(reader->pendingWrites(), 0);
    QCOMPARE(lastPageOf(book).toInt(), 57);
  }

  // An integer id in the data map: the page is still stored in lastPage, but no progress row is
  // written for the book.
  void progressNeedsATextId() {
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewer2Page> reader(
        openReader(files().book12, book, QVariant(2), {{QStringLiteral("id"), 42}, {QStringLiteral("title"), "x"}}));
    QTRY_VERIFY_WITH_TIMEOUT(reader->positionRestored() && reader->isViewerReady(), 20000);
    reader->goToPage(6);
    QTRY_COMPARE(lastPageOf(book).toInt(), 6);
    QTRY_COMPARE(reader->pendingWrites(), 0);
    QVERIFY(db_->rows(QStringLiteral("SELECT * FROM mizTable WHERE bookID = ?"), {book}).isEmpty());
  }

  // The nested document map wins over the outer one: its title is the reader's and the title
  // label's.
  void documentMapFromDocumentEntry() {
    const QString book = QString::number(++nextBook);
    const QVariantMap inner{{QStringLiteral("id"), QStringLiteral("inner")}, {QStringLiteral("title"), QStringLiteral("درون")}};
    std::unique_ptr<PDFViewer2Page> reader(
        openReader(files().book12, book, std::nullopt, {{QStringLiteral("document"), inner}, {QStringLiteral("title"), "outer"}}));
    QTRY_COMPARE(reader->documentMap().value(QStringLiteral("title")).toString(), QStringLiteral("درون"));
    QCOMPARE(reader->findChild<QLabel *>(QStringLiteral("pdfTitle"))->text(), QStringLiteral("درون"));
  }

  void bookmarks_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("toggles");  // pages toggled after the load
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("stored");
    // Three rows with 3 twice: shown once each in first-seen order, while all three rows stay in
    // the table.
    QTest::newRow("duplicates shown once") << QList<int>{3, 7, 3} << QList<int>{} << QList<int>{3, 7}
                                           << QList<int>{3, 7, 3};
    // Two rows for page 1, one toggle: the page is un-bookmarked and both rows go.
    QTest::newRow("un-bookmark removes every row") << QList<int>{1, 1} << QList<int>{1} << QList<int>{}
                                                   << QList<int>{};
    QTest::newRow("toggle twice leaves none") << QList<int>{} << QList<int>{1, 1} << QList<int>{} << QList<int>{};
    // A toggle adds after the loaded rows, on screen and in the table.
    QTest::newRow("added after the rows") << QList<int>{5} << QList<int>{1} << QList<int>{5, 1} << QList<int>{5, 1};
  }
  void bookmarks() {
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, toggles);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, stored);
    const QString book = QString::number(++nextBook);
    // Written before the reader opens, so they are what its first load reads.
    for (int page : rows)
      db_->sql(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES (?, ?)"), {book, page});
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, book, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->bookmarksLoaded() && reader->isViewerReady(), 20000);
    // The reader opened without a row sits at page 1; each toggle acts on the current page,
    // checked against the listed one first, and is awaited so the next sees its write.
    for (int page : toggles) {
      QCOMPARE(reader->currentPageNumber(), page);
      pdftest::await(reader->toggleBookmark());
    }
    QCOMPARE(reader->bookmarkedPages(), shown);
    QCOMPARE(bookmarkRows(book), stored);
    // The bookmarks tab lists them; a row's tap goes to its page.
    reader->showTab(PdfSidePane::BookmarksTab);
    const QList<QToolButton *> rowsShown = reader->sidePane()->bookmarkRows();
    QCOMPARE(rowsShown.size(), shown.size());
    if (!shown.isEmpty()) {
      // A row reads the localized word for page and its number.
      QCOMPARE(rowsShown.first()->text(), loc::t("page") + QLatin1Char(' ') + QString::number(shown.first()));
      // Tapping the first row moves there, and the toggle then shows that page as bookmarked.
      rowsShown.first()->click();
      QTRY_COMPARE(reader->currentPageNumber(), shown.first());
      auto *toggle = reader->findChild<QToolButton *>(QStringLiteral("pdfBookmarkToggle"));
      QTRY_VERIFY(toggle->property("bookmarked").toBool());
    }
  }

  void toggleBeforeTheLoadAppliesAfterIt() {
    const QString book = QString::number(++nextBook);
    db_->sql(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES (?, ?)"), {book, 4});
    // Hold the database: its worker runs one job at a time, in order, so the
    // reader's bookmark query waits behind this one.
    DbGate::set(false);
    // Reopens the gate however the test ends, so the worker never stays blocked for later tests.
    auto openGate = qScopeGuard([] { DbGate::set(true); });
    auto busy = db_->db().rawQuery(QStringLiteral("SELECT test_gate()"));
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, book, std::nullopt));
    // With the worker held, 50 milliseconds pass and the bookmarks still cannot have loaded.
    QTest::qWait(50);
    QVERIFY(!reader->bookmarksLoaded());
    // Page 1, before the rows arrive: bookmarked on screen at once.
    auto toggled = reader->toggleBookmark();
    QCOMPARE(reader->bookmarkedPages(), QList<int>{1});
    DbGate::set(true);
    QTRY_VERIFY(reader->bookmarksLoaded());
    pdftest::await(std::move(toggled));
    // Once the rows load, the loaded 4 comes before the early 1, on screen and, once written, in
    // the table.
    QCOMPARE(reader->bookmarkedPages(), (QList<int>{4, 1}));
    QTRY_COMPARE(bookmarkRows(book), (QList<int>{4, 1}));
    // The held statement itself completes once the gate opens.
    QVERIFY(pdftest::await(std::move(busy)).ok());
  }

  void links_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("page");
    // Link 0 is a web link: a prompt, and only a yes opens the address; the page stays 1.
    QTest::newRow("web, go") << 0 << true << true << "https://example.org/book?id=7" << 1;
    QTest::newRow("web, cancelled") << 0 << true << false << "" << 1;
    // Internal and named links move to a page without a prompt; the other four do nothing: no
    // prompt, no address, page 1.
    QTest::newRow("internal") << 1 << false << false << "" << 3;
    QTest::newRow("named destination") << 2 << false << false << "" << 2;
    QTest::newRow("file address") << 3 << false << false << "" << 1;
    QTest::newRow("script address") << 4 << false << false << "" << 1;
    QTest::newRow("launch") << 5 << false << false << "" << 1;
    QTest::newRow("script action") << 6 << false << false << "" << 1;
  }
  void links() {
    QFETCH(int, index);
    QFETCH(bool, dialog);
    QFETCH(bool, answer);
    QFETCH(QString, opened);
    QFETCH(int, page);
    // Rows share opened_ through the one opener, so it starts empty each time.
    opened_.clear();
    const QString book = QString::number(++nextBook);
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().links, book, std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    auto doc = reader->view()->document();
    const QList<PdfLink> links = wait(doc->links(0));
    // The fixture's first page carries seven links, indexed by the column above.
    QCOMPARE(links.size(), 7);
    // A tap on the link where the view draws it.
    const QRectF pageRect = reader->view()->pageRectInView(0);
    // A link's rect is in page units: scaled by the zoom and placed at the page's corner in the
    // view, its centre is where a tap lands.
    const QPointF at = pageRect.topLeft() + links[index].rect.center() * reader->view()->zoom();
    // Links arrive once the page is drawn: the pointer turns into a hand over one.
    int nudge = 0;
    QTRY_VERIFY([&] {
      // A move to where the pointer already is sends no event: alternate.
      QTest::mouseMove(reader->view(), at.toPoint() + QPoint(0, (++nudge % 2) ? 1 : -1));
      return reader->view()->cursor().shape() == Qt::PointingHandCursor;
    }());
    QTest::mouseClick(reader->view(), Qt::LeftButton, {}, at.toPoint());
    Overlay *overlay = Overlay::of(window_.get());
    if (dialog) {
      QTRY_VERIFY(overlay->topDialog());
      QWidget *panel = overlay->topDialog()->panel();
      QVERIFY(panel->findChild<QLabel *>(QStringLiteral("navigateToUrlText"))->text().contains(links[index].url.toHtmlEscaped()));
      panel->findChild<QPushButton *>(answer ? QStringLiteral("navigateGo") : QStringLiteral("navigateCancel"))->click();
      QTRY_VERIFY(!overlay->topDialog());
    } else {
      // The absence of a prompt cannot be waited for, so a fixed 100 milliseconds stands in for
      // it.
      QTest::qWait(100);
      QVERIFY(!overlay->topDialog());
    }
    QTRY_COMPARE(opened_.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty()) QCOMPARE(opened_.first().toString(), opened);
    QTRY_COMPARE(reader->currentPageNumber(), page);
  }

  void addressesShownAndAllowed_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("https") << "https://example.org/a" << true << "https://example.org/a";
    QTest::newRow("http") << "http://example.org" << true << "http://example.org";
    // Only http and https with a host are allowed; an empty host, other schemes and a relative
    // path are not.
    QTest::newRow("no host") << "https:///path" << false << "https:///path";
    QTest::newRow("file") << "file:///etc/passwd" << false << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)" << false << "javascript:alert(1)";
    QTest::newRow("relative") << "/document/7" << false << "/document/7";
    // The right-to-left override and isolate are stripped from what is shown, and the address is
    // still allowed.
    QTest::newRow("bidi controls removed") << QStringLiteral("https://exa\u202Emple.org/\u2066x") << true
                                           << "https://example.org/x";
  }
  void addressesShownAndAllowed() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QFETCH(QString, shown);
    QCOMPARE(pdflinks::allowedWebAddress(address).has_value(), allowed);
    QCOMPARE(pdflinks::withoutBidiControls(address), shown);
  }

  void errorViews_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    // Only an empty path gets the no-document view; any path that fails to open shows the error
    // view with its localized reason.
    QTest::newRow("no file") << "" << "pdfNoDocument" << "No document loaded";
    QTest::newRow("not a pdf") << files().notPdf << "pdfError" << loc::t("pdf_cannot_open");
    QTest::newRow("password") << files().password << "pdfError" << loc::t("pdf_password_protected");
    QTest::newRow("zero pages") << files().zeroPages << "pdfError" << loc::t("pdf_no_pages");
    QTest::newRow("missing") << files().book12 + ".gone" << "pdfError" << loc::t("pdf_cannot_open");
  }
  void errorViews() {
    QFETCH(QString, file);
    QFETCH(QString, widget);
    QFETCH(QString, text);
    std::unique_ptr<PDFViewer2Page> reader(openReader(file, QString::number(++nextBook), std::nullopt));
    auto *area = reader->findChild<QStackedWidget *>(QStringLiteral("pdfViewArea"));
    QTRY_COMPARE(area->currentWidget()->objectName(), widget);
    QCOMPARE(qobject_cast<QLabel *>(area->currentWidget())->text(), text);
    // The toolbar stays inert; the menu button opens the side pane at any time.
    reader->zoomIn();
    reader->switchMode();
    QVERIFY(!reader->isViewerReady());
    reader->findChild<QToolButton *>(QStringLiteral("pdfMenuButton"))->click();
    QVERIFY(reader->sidePaneVisible());
    // The mode, search and zoom buttons are enabled only when a path was given, whether or not it
    // opened.
    const bool hasSource = !file.isEmpty();
    for (const char *name : {"pdfModeSwitch", "pdfSearchButton", "pdfZoomIn", "pdfZoomOut"})
      QCOMPARE(reader->findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled(), hasSource);
  }

  void mobileLayout_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("mobile");
    // The shortest side decides: 600 is not mobile, 599 is, and a 420 by 800 window has 420 as its
    // shortest side.
    QTest::newRow("shortest side 600") << QSize(1000, 600) << false;
    QTest::newRow("shortest side 599") << QSize(1000, 599) << true;
    QTest::newRow("narrow") << QSize(420, 800) << true;
  }
  void mobileLayout() {
    QFETCH(QSize, window);
    QFETCH(bool, mobile);
    QCOMPARE(PDFViewer2Page::determineWhetherMobileDeviceOrNot(window), mobile);
  }

  // Shown, the reader takes the keyboard from wherever it was (the other
  // mode's page that it replaced), so the keys scroll at once.
  void takesTheKeyboardOnceShown() {
    // A line edit in the window that holds the keyboard before the reader exists.
    std::unique_ptr<QLineEdit> field = typing::focusedField(window_.get());
    QVERIFY(field);
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    // The field goes after the reader is shown, and the view must then hold the focus.
    field.reset();
    QTRY_VERIFY(reader->view()->hasFocus());
  }

  void zoomSteps() {
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    PdfContinuousView *view = reader->view();
    const double before = view->zoom();
    // The document point at the view's centre before the zoom; after one step it may move by less
    // than a pixel vertically.
    const QPointF centre = pdfview::centreDocPoint(view->offset(), view->zoom(), view->viewSize());
    reader->zoomIn();
    QTRY_VERIFY(!view->isAnimating() && view->zoom() > before);
    QVERIFY(view->zoomStops().contains(view->zoom()));
    const QPointF after = pdfview::centreDocPoint(view->offset(), view->zoom(), view->viewSize());
    QVERIFY2(std::abs(after.y() - centre.y()) < 1.0, qPrintable(QString::number(after.y() - centre.y())));
    // Ten further steps reach the top, 8.0, and stay there.
    for (int i = 0; i < 10; ++i) {
      reader->zoomIn();
      QTRY_VERIFY(!view->isAnimating());
    }
    QCOMPARE(view->zoom(), 8.0);
    // Twelve steps out end at the first stop, the least.
    for (int i = 0; i < 12; ++i) {
      reader->zoomOut();
      QTRY_VERIFY(!view->isAnimating());
    }
    QCOMPARE(view->zoom(), view->zoomStops().first());
  }

  void searchPanelAfterATabSwitch() {
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().search, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady() && reader->textSearcher(), 20000);
    reader->toggleSidePane();
    TextSearchView *panel = reader->sidePane()->searchView();
    QVERIFY(panel);
    panel->field()->setText(QStringLiteral("lantern"));
    // setText does not emit textEdited, so the signal the panel listens to is sent by hand.
    Q_EMIT panel->field()->textEdited(panel->field()->text());
    QTRY_VERIFY_WITH_TIMEOUT(reader->textSearcher()->matches().size() == 3 && !reader->textSearcher()->isSearching(),
                             20000);
    // The first match is shown: its page is current.
    QTRY_COMPARE(reader->currentPageNumber(), 1);
    reader->showTab(PdfSidePane::PagesTab);
    // Another tab destroys the search view, so the one shown again is rebuilt.
    QVERIFY(!reader->sidePane()->searchView());
    reader->showTab(PdfSidePane::SearchTab);
    panel = reader->sidePane()->searchView();
    QVERIFY(panel);
    // The rebuilt panel keeps the query, its rows and the current match.
    QCOMPARE(panel->field()->text(), QStringLiteral("lantern"));
    QCOMPARE(panel->rowEntries(), (QList<int>{-1, 0, 1, -5, 2}));
    QCOMPARE(panel->counterText(), QStringLiteral("1 / 3"));
    // A row's tap makes its match current and shows its page.
    QTRY_VERIFY(panel->list()->tileAt(4));
    // The row at index 4 is the third match: the counter reads 3 of 3 and page 5 is current.
    QTest::mouseClick(panel->list()->tileAt(4), Qt::LeftButton);
    QTRY_COMPARE(panel->counterText(), QStringLiteral("3 / 3"));
    QTRY_COMPARE(reader->currentPageNumber(), 5);
  }

  // Every title-bar button keeps its white icon on the bar's colour under
  // the mouse, in either direction.
  void titleBarButtonsUnderTheMouse_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
  }
  void titleBarButtonsUnderTheMouse() {
    QFETCH(bool, rtl);
    window_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The window is shared by later tests, so its direction is put back however this ends.
    const auto restore = qScopeGuard([this] { window_->setLayoutDirection(Qt::LeftToRight); });
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    const QList<QToolButton *> buttons = reader->findChild<QWidget *>(QStringLiteral("pdfTitleBar"))->findChildren<QToolButton *>();
    // Six buttons, each enabled and each with no fault reported while hovered.
    QCOMPARE(buttons.size(), 6);
    for (QToolButton *b : buttons) {
      QVERIFY(b->isEnabled());
      const QString fault = hoveredBarButtonFault(b);
      QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
  }

  // Zooming out as the side pane slides open fits the page to the width
  // the view ends with: nothing of it is cut at either side, in either
  // direction, also once the pane has settled.
  void zoomOutWhileThePaneOpens_data() {
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<int>("afterMs");
    QTest::newRow("left to right, as it starts") << false << 0;
    QTest::newRow("right to left, halfway") << true << 120;
    QTest::newRow("right to left, once settled") << true << 800;
  }
  void zoomOutWhileThePaneOpens() {
    QFETCH(bool, rtl);
    QFETCH(int, afterMs);
    window_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const auto restore = qScopeGuard([this] { window_->setLayoutDirection(Qt::LeftToRight); });
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    PdfContinuousView *view = reader->view();
    reader->toggleSidePane();
    // 0, 120 or 800 milliseconds after the pane starts opening, so the zoom lands as it starts,
    // halfway or once settled.
    QTest::qWait(afterMs);
    reader->zoomOut();
    QTRY_COMPARE(reader->sidePane()->width(), PDFViewer2Page::kSidePaneWidth);
    QTRY_VERIFY(!view->isAnimating() && !reader->recentreTimer()->isActive());
    // Once the pane is at its full width and no animation or re-centring is left, the view has the
    // rest of the window.
    QCOMPARE(view->width(), window_->width() - PDFViewer2Page::kSidePaneWidth);
    const QRectF page = view->pageRectInView(view->currentPageNumber() - 1);
    // The current page lies wholly inside the view's width.
    QVERIFY2(page.left() >= 0 && page.right() <= view->width(),
             qPrintable(QStringLiteral("%1..%2 in %3").arg(page.left()).arg(page.right()).arg(view->width())));
  }

  // The bookmark toggle keeps its corner of the view, 32 from the start
  // side, as the side pane opens and closes.
  void bookmarkToggleKeepsItsCorner_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
  }
  void bookmarkToggleKeepsItsCorner() {
    QFETCH(bool, rtl);
    window_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const auto restore = qScopeGuard([this] { window_->setLayoutDirection(Qt::LeftToRight); });
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    auto *toggle = reader->findChild<QToolButton *>(QStringLiteral("pdfBookmarkToggle"));
    QVERIFY(toggle && toggle->isVisible());
    const auto inCorner = [&] {
      const int area = toggle->parentWidget()->width();
      // QRect's right() is one short of the outer edge, so right() plus 1 is where the toggle
      // ends; right to left it must end 32 before the area's edge.
      return rtl ? toggle->geometry().right() + 1 == area - 32 : toggle->x() == 32;
    };
    QVERIFY(inCorner());
    // The first toggle opens the pane to its full width, the second closes it to 0.
    for (const int paneWidth : {PDFViewer2Page::kSidePaneWidth, 0}) {
      reader->toggleSidePane();
      QTRY_COMPARE(reader->sidePane()->width(), paneWidth);
      // The view takes the rest once the layout has run after the pane.
      QTRY_COMPARE(toggle->parentWidget()->width(), window_->width() - paneWidth);
      QTRY_VERIFY2(inCorner(), qPrintable(QStringLiteral("at %1 in %2").arg(toggle->x()).arg(toggle->parentWidget()->width())));
    }
  }

  // Zoomed past the one-pass scale, the page is drawn in sharp tiles over
  // the coarser whole page; each tile shows alone on white, as the engine
  // rendered it, with nothing of the page below beside its text (the two
  // renders lie a pixel or so apart, which drew a grey ghost of the text).
  void tilesHideThePageBelow() {
    // The view's own cache, so the test can look up the exact tile it drew.
    PdfImageCache cache;
    auto doc = open(files().book12);
    PdfContinuousView view(window_.get(), &cache);
    view.setGeometry(0, 0, 900, 700);
    view.setDocument(doc);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.isReady(), 20000);
    constexpr double zoom = 4.0;
    // Tiles are drawn only past the one-pass scale, so the chosen zoom must be above it.
    QVERIFY(zoom > pdfview::kOnePassScale);
    const QRectF page = view.pageLayout().pages.first();
    // Page 1 a whole number of pixels up and left of the view: the tile at
    // (512, 512) of the page starts at (256, 256).
    view.goTo(QPointF(page.left() * zoom + 256, page.top() * zoom + 256), zoom, false);
    QCOMPARE(view.pageRectInView(0).topLeft(), QPointF(-256, -256));
    // The tile key names the page by its width in pixels at this zoom, rounded as the view rounds
    // it.
    const int pageWidthPx = static_cast<int>(std::lround(page.width() * zoom));
    const PdfImageKey key{doc->fileId(), 0, pageWidthPx, QRect(512, 512, 512, 512)};
    QTRY_VERIFY_WITH_TIMEOUT(cache.contains(key) && view.visiblePagesDrawn() && view.pendingRenders() == 0, 20000);
    const QImage tile = *cache.find(key);
    // What the tile looks like alone on white: it is drawn over white, since it may not cover
    // every pixel opaquely.
    QImage expected(tile.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter p(&expected);
      p.drawImage(0, 0, tile);
    }
    const QImage drawn = view.grab(QRect(QPoint(256, 256), tile.size())).toImage().convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < tile.height(); ++y)
      for (int x = 0; x < tile.width(); ++x) {
        const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
        // Up to 3 per channel counts as equal; every pixel of the tile's area must match.
        if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 || std::abs(qBlue(a) - qBlue(b)) > 3)
          ++differing;
      }
    QCOMPARE(differing, 0);
  }

  void thumbnailTapGoesToThePage() {
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    reader->toggleSidePane();
    reader->showTab(PdfSidePane::PagesTab);
    ThumbnailsView *thumbs = reader->sidePane()->thumbnails();
    // The thumbnails are sized only after the pane opens; a width over 200 means they are laid
    // out.
    QTRY_COMPARE(thumbs->width() > 200, true);
    // Index 11 is page 12, the last of the book.
    thumbs->scrollToPage(11);
    QTRY_VERIFY(thumbs->imageRect(11).intersects(thumbs->viewport()->rect()));
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, thumbs->imageRect(11).center());
    // The last page with the top anchor.
    QTRY_COMPARE(reader->currentPageNumber(), 12);
    QTRY_VERIFY(!reader->view()->isAnimating());
    // The last page cannot be brought further up, yet with the top anchor its top stands 8
    // document units below the view's top.
    QCOMPARE(reader->view()->pageRectInView(11).top(), 8 * reader->view()->zoom());
  }

  void resizeRecentresOnce() {
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    reader->goToPage(5);
    QTRY_VERIFY(!reader->view()->isAnimating());
    PdfContinuousView *view = reader->view();
    const QPointF centre = pdfview::centreDocPoint(view->offset(), view->zoom(), view->viewSize());
    // Three resizes in quick succession: each restarts the re-centring timer, which is still
    // running after the last.
    for (int w : {1200, 1100, 1000}) {
      reader->resize(w, 700);
      QCoreApplication::processEvents();
    }
    QVERIFY(reader->recentreTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!reader->recentreTimer()->isActive() && !view->isAnimating(), 3000);
    const QPointF after = pdfview::centreDocPoint(view->offset(), view->zoom(), view->viewSize());
    // After the single re-centring, the document point at the view's centre has moved by less than
    // 2.
    QVERIFY2((after - centre).manhattanLength() < 2.0, qPrintable(QStringLiteral("%1,%2").arg(after.x()).arg(after.y())));
    // Back to the window's size, as the other tests expect.
    reader->setGeometry(window_->rect());
  }

  // Zoomed out as far as a narrow view allows, then widened (the window, or
  // the side pane closing): the least zoom rises and the page read stays.
  void wideningAtTheLeastZoomKeepsThePage_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("first page") << 1;
    QTest::newRow("a middle page") << 6;
    QTest::newRow("the last page") << 12;
  }
  void wideningAtTheLeastZoomKeepsThePage() {
    QFETCH(int, page);
    std::unique_ptr<PDFViewer2Page> reader(openReader(files().book12, QString::number(++nextBook), std::nullopt));
    // Taller than a page at this width: a wider view fits a larger page.
    reader->resize(600, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady(), 20000);
    PdfContinuousView *view = reader->view();
    // Stepped out until the least zoom, with at most 20 steps.
    for (int i = 0; i < 20 && view->zoom() > view->minimumZoom(); ++i) view->zoomStep(false);
    QTRY_VERIFY(!view->isAnimating());
    reader->goToPage(page);
    QTRY_VERIFY(!view->isAnimating());
    QTRY_COMPARE(reader->currentPageNumber(), page);
    const double narrowZoom = view->zoom();
    // From 600 to 1400 wide: the least zoom rises above the narrow one at once, and the page read
    // must survive the re-centring.
    reader->resize(1400, 1000);
    QCoreApplication::processEvents();
    QVERIFY(view->zoom() > narrowZoom);  // the case at hand: the least zoom rose
    QTRY_VERIFY_WITH_TIMEOUT(!reader->recentreTimer()->isActive() && !view->isAnimating(), 3000);
    QCOMPARE(view->currentPageNumber(), page);
    QTRY_COMPARE(reader->currentPageNumber(), page);
    reader->setGeometry(window_->rect());
  }

  void leavingDuringASearchOrAResize() {
    {
      std::unique_ptr<PDFViewer2Page> reader(openReader(files().book300, QString::number(++nextBook), std::nullopt));
      QTRY_VERIFY_WITH_TIMEOUT(reader->isViewerReady() && reader->textSearcher(), 20000);
      // While the hold lives the engine cannot finish the search; it ends with this block, after
      // the reader is gone.
      EngineHold hold;  // the search cannot end before the reader goes
      const int before = reader->textSearcher()->searchSession();
      reader->textSearcher()->startTextSearch(QStringLiteral("line"));
      // A new session number shows the search has begun.
      QTRY_VERIFY_WITH_TIMEOUT(reader->textSearcher()->searchSession() != before, 10000);
      QVERIFY(reader->textSearcher()->isSearching());
      // The resize arms the re-centring timer, so the reader goes with both a search and a
      // re-centring pending.
      reader->resize(900, 600);
      QVERIFY(reader->recentreTimer()->isActive());
      reader.reset();  // gone while searching and while a re-centring waits
    }
    // Long enough for the timer to have fired had the reader stayed.
    QTest::qWait(800);
    // The engine is free again: a new document opens and renders.
    auto doc = open(files().book12);
    QVERIFY(doc);
    // A fresh document renders its first page, which it could not if the engine were still held.
    QVERIFY(!wait(doc->render(0, QSize(100, 140), QRect(), PdfPriority::Visible)).isNull());
  }
};

LORVENDA_TEST(TestPdfReader)
#include "test_pdf_reader.moc"
