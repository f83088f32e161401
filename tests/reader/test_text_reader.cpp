// The text reader's page model, opening and page turns.
#include "common/test_registry.h"
#include "reader/text_reader_fixture.h"

#include "screens/book_viewers/highlight_bottom_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "services/auth_session.h"
#include "services/reading_positions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QRegularExpression>
#include <QSignalSpy>

using textreader::Fixture;

namespace {
QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}
}  // namespace

class TestTextReader : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void startPage_data() {
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QVariant>("lastPage");
    QTest::addColumn<int>("expected");
    const QList<int> fromFive = range(5, 40);
    const QList<int> gaps = range(1, 10) + range(20, 30);
    QTest::newRow("no books row, pages from 5") << fromFive << false << QVariant() << 5;
    QTest::newRow("row without a position") << fromFive << true << QVariant() << 5;
    QTest::newRow("stored inside") << fromFive << true << QVariant(17) << 17;
    QTest::newRow("stored on the last page") << fromFive << true << QVariant(40) << 40;
    QTest::newRow("stored above the book") << fromFive << true << QVariant(400) << 40;
    QTest::newRow("stored below the book") << fromFive << true << QVariant(2) << 5;
    QTest::newRow("stored negative") << fromFive << true << QVariant(-3) << 5;
    QTest::newRow("gaps, stored in the second run") << gaps << true << QVariant(25) << 25;
    QTest::newRow("gaps, stored in the gap") << gaps << true << QVariant(15) << 20;
    QTest::newRow("gaps, no row") << gaps << false << QVariant() << 1;
  }
  // The book opens on a stored page: the one kept in its row, else its first;
  // a kept page the book does not have lands on one it has. Opening queues
  // no progress: the reader has not turned to that page.
  void startPage() {
    QFETCH(QList<int>, pages);
    QFETCH(bool, hasRow);
    QFETCH(QVariant, lastPage);
    QFETCH(int, expected);
    Fixture f;
    std::optional<std::optional<int>> row;
    if (hasRow) row = lastPage.isNull() ? std::optional<int>() : std::optional<int>(lastPage.toInt());
    f.addBook(pages, row);
    TextViewerScreen *s = f.open();
    QVERIFY(s->isPageShown());
    QCOMPARE(s->currentPageNumber(), expected);
    QCOMPARE(s->pageIndex(), expected - pages.first());
    QCOMPARE(s->viewer()->page().pageNumber, expected);
    QVERIFY(s->viewer()->page().html.contains(QStringLiteral("Reading page %1 ").arg(expected)));
    QCOMPARE(s->firstPageNumber(), pages.first());
    QCOMPARE(s->lastPageNumber(), pages.last());
    QCOMPARE(f.db.count(QStringLiteral("mizTable")), 0);
  }

  // A book with no page of its own here opens where the service has it, and
  // nothing goes up until the reader turns a page; a bought book the service
  // has never seen read records the page it opens at.
  void servicePosition_data() {
    QTest::addColumn<QVariant>("local");      // invalid: a row without a position
    QTest::addColumn<QJsonValue>("service");  // undefined: lists not loaded; null: bought, never read
    QTest::addColumn<int>("opensAt");
    QTest::addColumn<bool>("recordsStart");
    const QJsonValue unknown(QJsonValue::Undefined);
    QTest::newRow("the service's page 57") << QVariant() << QJsonValue(57) << 57 << false;
    QTest::newRow("the service's page in a gap") << QVariant() << QJsonValue(150) << 200 << false;
    QTest::newRow("this machine's page 30 first") << QVariant(30) << QJsonValue(57) << 30 << false;
    QTest::newRow("lists not loaded") << QVariant() << unknown << 1 << false;
    QTest::newRow("bought, never read") << QVariant() << QJsonValue(QJsonValue::Null) << 1 << true;
  }
  void servicePosition() {
    QFETCH(QVariant, local);
    QFETCH(QJsonValue, service);
    QFETCH(int, opensAt);
    QFETCH(bool, recordsStart);
    Fixture f;
    f.env.signIn();
    const auto forget = qScopeGuard([] { ReadingPositions::forget(); });
    if (!service.isUndefined()) {
      const QJsonObject bought{{QStringLiteral("id"), textreader::kDocument}, {QStringLiteral("page"), 0}};
      QJsonArray study;
      if (!service.isNull()) study.append(QJsonObject{{QStringLiteral("page"), service}, {QStringLiteral("document"), bought}});
      ReadingPositions::remember(study, QJsonArray{bought}, AuthSession::current());
    }
    f.addBook(range(1, 100) + range(200, 210), local.isValid() ? std::optional<int>(local.toInt()) : std::optional<int>());
    TextViewerScreen *s = f.open();
    QCOMPARE(s->currentPageNumber(), opensAt);
    // The synchronisation of the opening has run.
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }, 10000));
    testenv::settleNetwork();
    f.waitForIdle();
    const QString study = QStringLiteral("/v1/user/study");
    const QList<DbRow> queued = f.db.rows(QStringLiteral("SELECT page FROM mizTable"));
    QCOMPARE(queued.size(), recordsStart ? 1 : 0);
    if (recordsStart) QCOMPARE(queued.first().value("page").toInt(), opensAt);
    else QCOMPARE(f.env.store().count("POST", study), 0);
    const QVariant stored = f.db.rows(QStringLiteral("SELECT lastPage FROM books")).first().value("lastPage");
    if (recordsStart) QCOMPARE(stored.toInt(), opensAt);
    else QCOMPARE(stored, local.isValid() ? local : QVariant());

    // A turned page goes up when the reader leaves.
    QTest::mouseClick(s->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    const int next = opensAt == 100 ? 200 : opensAt + 1;
    QVERIFY(f.waitForPage(next));
    s->startSync();
    QVERIFY(textreader::waitUntil([] { return reader_sync::running() == 0; }, 10000));
    const QList<StoreRequest> sent = f.env.store().requestsTo("POST", study);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last().json().value_or(QJsonValue()).toObject().value(QStringLiteral("page")).toInt(), next);
    QCOMPARE(f.env.store().state(QStringLiteral("study")).toArray().first().toObject().value(QStringLiteral("page")).toInt(), next);
  }

  void pageModel() {
    TextPages p;
    p.first = 1;
    p.last = 30;
    p.available = range(1, 10) + range(20, 30);
    QCOMPARE(p.itemCount(), 30);
    QCOMPARE(p.pageOfItem(19), 20);
    QCOMPARE(p.next(10), std::optional<int>(20));
    QCOMPARE(p.previous(20), std::optional<int>(10));
    QCOMPARE(p.next(15), std::optional<int>(20));
    QCOMPARE(p.previous(15), std::optional<int>(10));
    QCOMPARE(p.next(30), std::nullopt);
    QCOMPARE(p.previous(1), std::nullopt);
    // A page stored twice is passed over once.
    p.available = {1, 2, 2, 3};
    QCOMPARE(p.next(2), std::optional<int>(3));
    QCOMPARE(p.previous(2), std::optional<int>(1));
  }

  void percentage_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("percent");
    QTest::newRow("page 1 of 200") << 1 << 200 << 1 << 0;
    QTest::newRow("page 100 of 200") << 1 << 200 << 100 << 50;
    QTest::newRow("page 200 of 200") << 1 << 200 << 200 << 100;
    QTest::newRow("one page") << 7 << 7 << 7 << 100;
    QTest::newRow("from 5, page 10 of 14") << 5 << 14 << 10 << 60;
  }
  void percentage() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, current);
    QFETCH(int, percent);
    QCOMPARE(readerPercent(current, first, last), percent);
  }

  void cacheTrimsAround_data() {
    QTest::addColumn<int>("cached");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("21 pages: the current page and 5 each side") << 21 << range(45, 55);
    QTest::newRow("20 pages: nothing dropped") << 20 << range(40, 59);
  }
  void cacheTrimsAround() {
    QFETCH(int, cached);
    QFETCH(QList<int>, left);
    Fixture f;
    f.addBook(range(1, 80), std::optional<int>(50));
    TextViewerScreen *s = f.open();
    QCOMPARE(s->currentPageNumber(), 50);
    for (int p = 40; p < 40 + cached; ++p) QVERIFY(!QCoro::waitFor(s->loadPageData(p)).isEmpty());
    QList<int> keys = s->pageCache().keys();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, left);
    // A trimmed page is read again when asked for; highlights stay cached.
    if (cached == 21) {
      QCOMPARE(QCoro::waitFor(s->loadPageData(40)), textreader::pageHtml(40));
      QVERIFY(s->pageCache().contains(40));
      QVERIFY(s->highlightCache().contains(50));
    }
  }

  // Next and previous step over the gap; at the ends they change nothing
  // and only say so on the console; the slider on a missing page stays.
  void turnsPages() {
    Fixture f;
    f.addBook(range(1, 10) + range(20, 30), std::optional<int>(9));
    TextViewerScreen *s = f.open();
    ReaderBottomBar *bar = s->chrome()->bottomBar();
    QCOMPARE(bar->slider()->minimum(), 1);
    QCOMPARE(bar->slider()->maximum(), 30);
    QCOMPARE(bar->slider()->divisions(), 29);
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QVERIFY(f.waitForPage(10));
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QVERIFY(f.waitForPage(20));
    QCOMPARE(s->pageIndex(), 19);
    QString box = bar->pageBox()->text();
    box.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });  // direction marks
    QVERIFY(box.contains(QStringLiteral("Page 20 از 30")));
    QVERIFY(box.contains(QStringLiteral("%66")));
    // Stored at once; the page beyond is read ahead.
    QCOMPARE(f.db.rows(QStringLiteral("SELECT lastPage FROM books")).first().value("lastPage").toInt(), 20);
    QCOMPARE(f.db.rows(QStringLiteral("SELECT page FROM mizTable")).first().value("page").toInt(), 20);
    QVERIFY(s->pageCache().contains(21));

    Q_EMIT bar->slider()->released(15);
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 20);
    Q_EMIT bar->slider()->released(26);
    QVERIFY(f.waitForPage(26));

    QTest::mouseClick(s->chrome()->previousTab(), Qt::LeftButton);
    QVERIFY(f.waitForPage(25));
    QTest::mouseClick(s->chrome()->nextTab(), Qt::LeftButton);
    QVERIFY(f.waitForPage(26));

    QCoro::waitFor(s->goToPage(30));
    QTest::ignoreMessage(QtWarningMsg, "هیچ صفحه بعدی موجود نیست.");
    QCoro::waitFor(s->goToNextPage());
    QCOMPARE(s->currentPageNumber(), 30);
    QCoro::waitFor(s->goToPage(1));
    QTest::ignoreMessage(QtWarningMsg, "هیچ صفحه قبلی موجود نیست.");
    QCoro::waitFor(s->goToPreviousPage());
    QCOMPARE(s->currentPageNumber(), 1);
    QCOMPARE(s->pageIndex(), 0);
    // A page view report of another item takes one step towards it.
    s->onPageChange(5);
    QVERIFY(f.waitForPage(2));
  }

  // Two quick clicks on next move one page: both aim at the same neighbour.
  void quickClicksMoveOnePage() {
    Fixture f;
    f.addBook(range(1, 30), std::optional<int>(3));
    TextViewerScreen *s = f.open();
    f.holdWorker();
    s->goToNextPage();
    s->goToNextPage();
    QVERIFY(f.waitForPage(4));
    QTest::qWait(50);
    QCOMPARE(s->currentPageNumber(), 4);
  }

  void keyboardTurnsPages() {
    Fixture f;
    f.addBook(range(1, 30), std::optional<int>(3));
    TextViewerScreen *s = f.open();
    s->viewer()->textView()->setFocus();
    QTest::keyClick(s->viewer()->textView(), Qt::Key_Left);
    QVERIFY(f.waitForPage(4));
    QTest::keyClick(s->viewer()->textView(), Qt::Key_Right);
    QVERIFY(f.waitForPage(3));
  }

  // A book whose pages are not stored: the notice, then the screen closes.
  // The download's notice goes, the reader's own stays, whichever of the
  // opening's clean-up and the failed read comes first.
  void bookWithoutPagesCloses() {
    Fixture f;
    f.overlay()->showNotice(QStringLiteral("Downloaded"));
    QTest::ignoreMessage(QtWarningMsg, "مشکل در بارگذاری صفحات کتاب.");
    f.open();
    QVERIFY(f.closed);
    QVERIFY(f.overlay()->hasNotice());
    QCOMPARE(f.overlay()->currentNoticeText(), QStringLiteral("مشکل در بارگذاری صفحات کتاب."));
    QCOMPARE(f.overlay()->queuedNoticeCount(), 0);
    QCOMPARE(f.db.count(QStringLiteral("mizTable")), 0);
  }

  // A highlight made on a page is drawn at once, kept in the store under the
  // document and drawn again when the book is opened anew.
  void highlightSurvivesReopening() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(3));
    TextViewerScreen *s = f.open();
    const QString &text = s->viewer()->model().selectionText();
    const int start = static_cast<int>(text.indexOf(QStringLiteral("quiet line")));
    QVERIFY(start > 0);
    s->viewer()->textView()->select(start, start + 10);
    Q_EMIT s->viewer()->textView()->selectionFinished();
    QWidget *toolbar = s->viewer()->selectionToolbar()->toolbar();
    QVERIFY(toolbar);
    toolbar->findChild<QToolButton *>(QStringLiteral("toolbarHighlight"))->click();
    auto *sheet = qobject_cast<HighlightBottomSheet *>(f.topSheet());
    QVERIFY(sheet);
    sheet->chooseColor(QStringLiteral("3"));
    sheet->submitButton()->click();
    QVERIFY(textreader::waitUntil([&] { return s->highlightCache().value(3).size() == 1; }));
    f.waitForIdle();
    QCOMPARE(s->viewer()->page().highlights.size(), 1);
    const QList<DbRow> rows = f.db.rows(QStringLiteral("SELECT BookID, PageNumber, HighliteColor FROM highlite"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("BookID").toString(), textreader::kDocument);
    QCOMPARE(rows.first().value("PageNumber").toInt(), 3);

    TextViewerScreen *again = f.open();
    QCOMPARE(again->currentPageNumber(), 3);
    QCOMPARE(again->viewer()->page().highlights.size(), 1);
    QCOMPARE(again->viewer()->page().highlights.first().highliteText, QStringLiteral("quiet line"));
    QCOMPARE(again->viewer()->page().highlights.first().color, QStringLiteral("#c0e09b"));
  }

  // A page that vanished from the store is asked for once, not at every
  // rebuild; its neighbours are still reached.
  void missingPageIsAskedForOnce() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(2));
    TextViewerScreen *s = f.open();
    f.db.sql(QStringLiteral("DELETE FROM contents WHERE t3 = 4"));
    QTest::ignoreMessage(QtWarningMsg, "page 4 is not stored");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("page 4 is not stored")));
    QCoro::waitFor(s->goToPage(4));
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 4);
    QVERIFY(!s->isPageShown());
    for (int i = 0; i < 5; ++i) s->chrome()->applyTheme();
    f.waitForIdle();
    QCoro::waitFor(s->goToNextPage());
    QVERIFY(f.waitForPage(5));
  }
};

LORVENDA_TEST(TestTextReader)
#include "test_text_reader.moc"
