// The PDF sample viewer and the readers its mode switch opens: the sample
// always starts on page 1 and keeps nothing; a reader reached from it keeps
// position and bookmarks under the sample key but queues no progress; and,
// through the real route table, the switches keep the page and the open
// document, book and sample (both "temp_file.pdf") show their own pages,
// and leaving at any moment is safe.
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/injector.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "library/book_db_fixture.h"
#include "pdf_fixture.h"
#include "reader/reader_test_helpers.h"
#include "routing/app_module.h"
#include "screens/book_viewers/pdf_mode_handover.h"
#include "screens/book_viewers/pdf_page_view.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/pdf_view.h"
#include "screens/sample_viewer/sample_pdf_screen.h"
#include "services/book_database.h"
#include "widgets/file_downloader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace pdftest;

namespace {
bool waitUntil(const std::function<bool()> &done, int ms = 20000) { return readertest::waitUntil(done, ms); }

// Lets screens closed by the router go, and their unfinished work end.
void letClosedScreensGo() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

QVariantMap docMap(const QString &id) {
  return {{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("نمونهٔ کتاب")}};
}

bool visibleIn(QWidget *screen, const char *name) {
  auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
  return w && w->isVisibleTo(screen);
}
}  // namespace

// The screens on their own, over a store of this test.
class TestPdfSample : public QObject {
  Q_OBJECT
  std::unique_ptr<BookDbFixture> db_;
  std::unique_ptr<QWidget> window_;

  qint64 progressRows() {
    const auto r = db_->rows(QStringLiteral("SELECT COUNT(*) AS n FROM mizTable"));
    return r.isEmpty() ? 0 : r.first().value(QStringLiteral("n")).toLongLong();
  }
  QVariant lastPageOf(const QString &key) {
    const auto rows = db_->rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {key.toLongLong()});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("lastPage"));
  }
  template <typename Screen>
  void place(Screen *s) {
    s->setGeometry(window_->rect());
    s->show();
  }

private Q_SLOTS:
  void initTestCase() {
    db_ = std::make_unique<BookDbFixture>();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 800);
    window_->show();
  }
  void cleanupTestCase() {
    window_.reset();
    db_.reset();
  }

  // Opens on page 1 whatever was left for its key, shows its title at once,
  // has no bookmark action, an empty "pages" sheet, stops at its last page
  // and writes nothing.
  void sampleOpensOnPageOneAndKeepsNothing() {
    const QString key = QStringLiteral("77000000");
    pdfhandover::put(key, files().book12, 9, true);
    SamplePDFViewerPage sample(ReaderArgs{files().book12, key, docMap(QStringLiteral("77"))}, window_.get());
    place(&sample);
    QCOMPARE(sample.findChild<QLabel *>(QStringLiteral("pdfPagedTitle"))->text(), QStringLiteral("نمونهٔ کتاب"));
    QVERIFY(visibleIn(&sample, "pdfPagedModeSwitch"));
    QVERIFY(!pdfhandover::slot().has_value());
    QTRY_VERIFY_WITH_TIMEOUT(sample.hasDocument() && sample.positionRestored(), 20000);
    QCOMPARE(sample.currentPageNumber(), 1);
    QCOMPARE(sample.pageCount(), 12);
    QVERIFY(sample.isSample());
    QCOMPARE(sample.detailsKey(), QStringLiteral("77"));
    QVERIFY(!visibleIn(&sample, "pdfPagedBookmark"));
    QVERIFY(visibleIn(&sample, "pdfPagedPages"));
    QVERIFY(visibleIn(&sample, "pdfPagedBack"));

    sample.showBookmarksDialog();
    QVERIFY(sample.bookmarksSheet());
    auto *list = sample.bookmarksSheet()->panel()->findChild<QListWidget *>(QStringLiteral("pdfPagedBookmarksList"));
    QCOMPARE(list->count(), 0);
    sample.bookmarksSheet()->close();
    QTRY_VERIFY(!sample.bookmarksSheet());

    QTest::keyClick(&sample, Qt::Key_Left);
    QTRY_COMPARE(sample.currentPageNumber(), 2);
    sample.jumpToPage(12);
    QCOMPARE(sample.currentPageNumber(), 12);
    QTest::keyClick(&sample, Qt::Key_Left);
    sample.goNextPage();
    QTRY_VERIFY(!sample.pageView()->isAnimating());
    QCOMPARE(sample.currentPageNumber(), 12);
    QCoro::waitFor(sample.toggleBookmark());
    QVERIFY(sample.bookmarkedPages().isEmpty());
    QCOMPARE(sample.pendingWrites(), 0);
  }

  // A sample file it cannot show: the error view, and the bar stays usable.
  void sampleShowsTheErrorView_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("no pages") << files().zeroPages;
    QTest::newRow("not a pdf") << files().notPdf;
    QTest::newRow("protected") << files().password;
  }
  void sampleShowsTheErrorView() {
    QFETCH(QString, file);
    SamplePDFViewerPage sample(ReaderArgs{file, QStringLiteral("78000000"), docMap(QStringLiteral("78"))},
                               window_.get());
    place(&sample);
    QTRY_VERIFY_WITH_TIMEOUT(sample.openError().has_value(), 20000);
    QVERIFY(visibleIn(&sample, "pdfPagedError"));
    QVERIFY(!sample.pageView()->isVisibleTo(&sample));
    QVERIFY(visibleIn(&sample, "pdfPagedModeSwitch"));
    QVERIFY(visibleIn(&sample, "pdfPagedBack"));
  }

  // Both modes, marked as a sample's or not: the position and bookmarks go
  // under the route's key either way; progress only for the book.
  void markedReadersQueueNoProgress_data() {
    QTest::addColumn<bool>("paged");
    QTest::addColumn<bool>("marked");
    QTest::newRow("paged, sample's") << true << true;
    QTest::newRow("continuous, sample's") << false << true;
    QTest::newRow("paged, book") << true << false;
    QTest::newRow("continuous, book") << false << false;
  }
  void markedReadersQueueNoProgress() {
    QFETCH(bool, paged);
    QFETCH(bool, marked);
    static int next = 0;
    const QString book = QString::number(80 + next++);
    const QString key = marked ? book + QStringLiteral("000000") : book;
    const qint64 progressBefore = progressRows();
    db_->sql(QStringLiteral("INSERT OR REPLACE INTO books (id, real_id, name) VALUES (?, ?, ?)"),
             {key.toLongLong(), QStringLiteral("00") + book, QStringLiteral("sample")});
    pdfhandover::put(key, files().book12, 4, marked);
    const ReaderArgs args{files().book12, key, docMap(book)};
    if (paged) {
      PDFViewerPage reader(args, &db_->db(), window_.get());
      place(&reader);
      QTRY_VERIFY_WITH_TIMEOUT(reader.positionRestored(), 20000);
      QCOMPARE(reader.currentPageNumber(), 4);
      QCOMPARE(reader.isSampleMarked(), marked);
      QCOMPARE(reader.detailsKey(), marked ? book : key);
      QTest::keyClick(&reader, Qt::Key_Left);
      QTRY_VERIFY(!reader.pageView()->isAnimating());
      QCoro::waitFor(reader.toggleBookmark());
      QTRY_COMPARE(reader.pendingWrites(), 0);
    } else {
      PDFViewer2Page reader(args, &db_->db(), window_.get());
      place(&reader);
      QTRY_VERIFY_WITH_TIMEOUT(reader.positionRestored() && reader.isViewerReady(), 20000);
      QCOMPARE(reader.view()->currentPageNumber(), 4);
      QCOMPARE(reader.isSampleMarked(), marked);
      reader.goToPage(5, false);
      QTRY_COMPARE(reader.currentPageNumber(), 5);
      QTRY_VERIFY(!reader.view()->isAnimating());
      QCoro::waitFor(reader.toggleBookmark());
      QTRY_COMPARE(reader.pendingWrites(), 0);
    }
    db_->db().drain();
    QCOMPARE(lastPageOf(key).toInt(), 5);
    QCOMPARE(db_->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ?"), {key}).size(), 1);
    QCOMPARE(progressRows(), progressBefore + (marked ? 0 : 1));
  }

  // Bookmark rows past the book's end are listed as its last page, once.
  void bookmarkRowsAreClampedInTheSheet() {
    const QString key = QStringLiteral("79");
    for (int page : {5, 500, 12, 0})
      db_->sql(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES (?, ?)"), {key, page});
    PDFViewerPage reader(ReaderArgs{files().book12, key, docMap(key)}, &db_->db(), window_.get());
    place(&reader);
    QTRY_VERIFY_WITH_TIMEOUT(reader.positionRestored() && reader.bookmarkedPages().size() == 4, 20000);
    reader.showBookmarksDialog();
    auto *list = reader.bookmarksSheet()->panel()->findChild<QListWidget *>(QStringLiteral("pdfPagedBookmarksList"));
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->data(Qt::UserRole).toInt();
    QCOMPARE(rows, (QList<int>{5, 12, 1}));
    reader.bookmarksSheet()->close();
    QTRY_VERIFY(!reader.bookmarksSheet());
  }

  void detailsKeys_data() {
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("key");
    QTest::newRow("sample") << "4002000000" << true << "4002";
    QTest::newRow("sample of a key with zeros") << "1000000000000" << true << "1000000";
    QTest::newRow("book ending in zeros") << "1000000" << false << "1000000";
    QTest::newRow("sample key without the suffix") << "4002" << true << "4002";
  }
  void detailsKeys() {
    QFETCH(QString, bookId);
    QFETCH(bool, sample);
    QFETCH(QString, key);
    QCOMPARE(ReaderDrawer::aboutIdFor(bookId, sample), key);
  }
};

// Through the route table with the real reader screens, from the
// downloader of the document page to the switches and back.
class TestPdfSampleRoutes : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  std::unique_ptr<testenv::Environment> env_;
  std::unique_ptr<Injector> injector_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<QWidget> window_;
  RouterView *view_ = nullptr;
  BookDatabase *db_ = nullptr;
  const QString bookId_ = QStringLiteral("2002");
  const QString sampleKey_ = QStringLiteral("2002000000");
  QByteArray dataDirBefore_ = qgetenv("LORVENDA_DATA_DIR");
  QByteArray tmpDirBefore_ = qgetenv("TMPDIR");

  QList<DbRow> rows(const QString &sql, const QVariantList &args = {}) {
    db_->drain();
    const DbResult<QList<DbRow>> r = QCoro::waitFor(db_->rawQuery(sql, args));
    return r.ok() ? r.value() : QList<DbRow>();
  }
  qint64 count(const QString &sql, const QVariantList &args = {}) {
    const auto r = rows(sql, args);
    return r.isEmpty() ? -1 : r.first().value(QStringLiteral("n")).toLongLong();
  }
  // What a sample must never touch, as one comparable record.
  QStringList untouched() {
    QStringList out;
    out << QString::number(count(QStringLiteral("SELECT COUNT(*) AS n FROM highlite")));
    for (const DbRow &r : rows(QStringLiteral("SELECT * FROM mizTable ORDER BY bookID")))
      out << r.value(QStringLiteral("bookID")).toString() + QLatin1Char('/') + r.value(QStringLiteral("page")).toString() +
                 QLatin1Char('/') + r.value(QStringLiteral("uploaded")).toString();
    for (const DbRow &r : rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {bookId_.toLongLong()}))
      out << QStringLiteral("book:") + r.value(QStringLiteral("lastPage")).toString();
    out << QString::number(count(QStringLiteral("SELECT COUNT(*) AS n FROM bookmarks WHERE bookId = ?"), {bookId_}));
    LocalStore &store = env_->store();
    out << QString::number(store.count("POST", QStringLiteral("/v1/user/study")))
        << QString::number(store.count("POST", QStringLiteral("/v1/user/doc/note")))
        << QString::number(store.count("GET", QStringLiteral("/v1/user/doc/note")));
    return out;
  }

  template <typename Screen>
  Screen *current() {
    return qobject_cast<Screen *>(view_->currentPage());
  }

  // The downloader's tap for the document, as the document page makes it.
  void tap(bool sample) {
    const QVariantMap doc = env_->store().document(bookId_).toVariantMap();
    auto *downloader = DynamicFileDownloader::forDocument(doc, sample, new QPushButton, false, window_.get());
    auto run = downloader->downloadOrOpenFile();
    QVERIFY(waitUntil([&] { return run.isReady(); }));
    downloader->deleteLater();
  }
  SamplePDFViewerPage *openSample() {
    tap(true);
    SamplePDFViewerPage *s = nullptr;
    if (!waitUntil([&] { return (s = current<SamplePDFViewerPage>()) && s->hasDocument() && s->positionRestored(); }))
      return nullptr;
    return s;
  }
  PDFViewer2Page *openBook() {
    tap(false);
    PDFViewer2Page *b = nullptr;
    if (!waitUntil([&] { return (b = current<PDFViewer2Page>()) && b->positionRestored() && b->isViewerReady(); }))
      return nullptr;
    return b;
  }
  // Switches `continuous` to the paged reader and waits until it restored its
  // position; null when it did not. `firstPosition`: the position the paged
  // page was built on (-1: without its document, -2: never seen).
  PDFViewerPage *switchToPaged(PDFViewer2Page *continuous, int &firstPosition) {
    std::optional<int> first;
    const auto probe = connect(router_.get(), &Router::changed, this, [&] {
      if (auto *p = current<PDFViewerPage>(); p && !first) first = p->hasDocument() ? p->pageView()->position() : -1;
    });
    continuous->switchMode();
    PDFViewerPage *paged = nullptr;
    const bool restored = waitUntil([&] { return (paged = current<PDFViewerPage>()) && paged->positionRestored(); });
    disconnect(probe);
    firstPosition = first.value_or(-2);
    return restored ? paged : nullptr;
  }
  // The first page's text, read by the engine.
  static QString firstText(const std::shared_ptr<PdfDocument> &doc) {
    return doc ? wait(doc->pageText(0, PdfPriority::Visible)).value_or(QString()) : QString();
  }

private Q_SLOTS:
  void initTestCase() {
    QDir().mkpath(root_.filePath(QStringLiteral("data")));
    QDir().mkpath(root_.filePath(QStringLiteral("tmp")));
    qputenv("LORVENDA_DATA_DIR", root_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TMPDIR", root_.filePath(QStringLiteral("tmp")).toUtf8());
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    env_->signIn();
    injector_ = std::make_unique<Injector>();
    ScreenFactories f = ScreenFactories::defaults();
    f.mainView = [] { return new QWidget; };
    const AppModule module(f);
    module.binds(*injector_);
    router_ = std::make_unique<Router>();
    router_->setRoutes(module.routes());
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 800);
    view_ = new RouterView(router_.get(), window_.get());
    view_->resize(window_->size());
    window_->show();
    db_ = QCoro::waitFor(BookDatabase::getInstance());
    QVERIFY(db_);
  }
  void init() { QVERIFY(QCoro::waitFor(router_->pushAndRemoveAll(QStringLiteral("/")))); }
  void cleanup() {
    QCoro::waitFor(router_->pushAndRemoveAll(QStringLiteral("/")));
    letClosedScreensGo();
    testenv::settleNetwork();
  }
  void cleanupTestCase() {
    view_ = nullptr;
    window_.reset();
    router_.reset();
    injector_.reset();
    letClosedScreensGo();
    env_.reset();
    for (const auto &[name, value] : {std::pair{"LORVENDA_DATA_DIR", dataDirBefore_}, std::pair{"TMPDIR", tmpDirBefore_}}) {
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }

  // Sample -> continuous -> paged, each switch on the page shown, with the
  // document the sample opened (one file load, no page 1 first); the
  // marked readers keep the page under the sample key, and nothing of the
  // book, its progress or the service is touched.
  void switchesFromTheSampleKeepThePage() {
    SamplePDFViewerPage *sample = openSample();
    QVERIFY(sample);
    QCOMPARE(router_->currentPath(), QStringLiteral("/pdfViewer/sample"));
    QCOMPARE(sample->pageCount(), 20);
    QCOMPARE(sample->currentPageNumber(), 1);
    letClosedScreensGo();
    const QStringList before = untouched();
    const int loads = PdfEngine::shared().fileLoads();

    sample->jumpToPage(5);
    sample->findChild<QToolButton *>(QStringLiteral("pdfPagedModeSwitch"))->click();
    PDFViewer2Page *continuous = nullptr;
    QVERIFY(waitUntil([&] { return (continuous = current<PDFViewer2Page>()) && continuous->positionRestored(); }));
    QCOMPARE(router_->currentPath(), QStringLiteral("/pdfViewer"));
    QCOMPARE(router_->current()->args.value(QStringLiteral("bookId")).toString(), sampleKey_);
    QVERIFY(continuous->isSampleMarked());
    QCOMPARE(continuous->view()->currentPageNumber(), 5);
    QCOMPARE(PdfEngine::shared().fileLoads(), loads);
    continuous->goToPage(7, false);
    QTRY_COMPARE(continuous->currentPageNumber(), 7);
    QTRY_VERIFY(!continuous->view()->isAnimating());
    QCoro::waitFor(continuous->toggleBookmark());
    QTRY_COMPARE(continuous->pendingWrites(), 0);

    // The paged reader is built on the page, with the document already open.
    int firstPosition = 0;
    PDFViewerPage *paged = switchToPaged(continuous, firstPosition);
    QVERIFY(paged);
    QCOMPARE(firstPosition, 6);
    QVERIFY(!qobject_cast<SamplePDFViewerPage *>(paged));
    QVERIFY(paged->isSampleMarked());
    QCOMPARE(paged->currentPageNumber(), 7);
    QTRY_COMPARE(paged->bookmarkedPages(), QList<int>{7});
    QCOMPARE(PdfEngine::shared().fileLoads(), loads);
    QTest::keyClick(paged, Qt::Key_Left);
    QTRY_VERIFY(!paged->pageView()->isAnimating());
    QTRY_COMPARE(paged->pendingWrites(), 0);
    QCOMPARE(paged->currentPageNumber(), 8);
    paged->findChild<QToolButton *>(QStringLiteral("pdfPagedBack"))->click();
    QTRY_COMPARE(router_->currentPath(), QStringLiteral("/"));
    letClosedScreensGo();
    testenv::settleNetwork();

    QCOMPARE(rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {sampleKey_.toLongLong()})
                 .value(0)
                 .value(QStringLiteral("lastPage"))
                 .toInt(),
             8);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) AS n FROM bookmarks WHERE bookId = ?"), {sampleKey_}), 1);
    QCOMPARE(untouched(), before);
  }

  // The bought book: continuous -> paged -> continuous on the page shown,
  // on the one open document, and its progress queued as a book's.
  void bookSwitchesBothWaysKeepingThePage() {
    PDFViewer2Page *continuous = openBook();
    QVERIFY(continuous);
    const int loads = PdfEngine::shared().fileLoads();
    continuous->goToPage(4, false);
    QTRY_COMPARE(continuous->currentPageNumber(), 4);
    QTRY_VERIFY(!continuous->view()->isAnimating());
    int firstPosition = 0;
    PDFViewerPage *paged = switchToPaged(continuous, firstPosition);
    QVERIFY(paged);
    QCOMPARE(router_->currentPath(), QStringLiteral("/pdfViewer2"));
    QCOMPARE(firstPosition, 3);
    QVERIFY(!paged->isSampleMarked());
    QCOMPARE(paged->detailsKey(), bookId_);
    QTest::keyClick(paged, Qt::Key_Left);
    QTRY_VERIFY(!paged->pageView()->isAnimating());
    QTRY_COMPARE(paged->pendingWrites(), 0);
    QCOMPARE(paged->currentPageNumber(), 5);
    paged->switchMode();
    QVERIFY(waitUntil([&] {
      return (continuous = current<PDFViewer2Page>()) && continuous->positionRestored() && continuous->isViewerReady();
    }));
    QCOMPARE(continuous->view()->currentPageNumber(), 5);
    QCOMPARE(PdfEngine::shared().fileLoads(), loads);
    QTRY_COMPARE(continuous->pendingWrites(), 0);
    const auto progress = rows(QStringLiteral("SELECT page FROM mizTable WHERE bookID = ?"), {bookId_});
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().value(QStringLiteral("page")).toInt(), 5);
  }

  // Book and sample are both "temp_file.pdf": whichever opens second shows
  // its own pages, while the first still holds its document.
  void bookAndSampleShowTheirOwnPages() {
    SamplePDFViewerPage *sample = openSample();
    QVERIFY(sample);
    QCOMPARE(sample->pageCount(), 20);
    const QString sampleText = firstText(sample->pageView()->document());
    QVERIFY2(sampleText.contains(QStringLiteral("Sample page 1 of 20")), qPrintable(sampleText));

    // The book over the sample.
    PDFViewer2Page *book = openBook();
    QVERIFY(book);
    QCOMPARE(router_->currentPath(), QStringLiteral("/pdfViewer"));
    QVERIFY(!book->isSampleMarked());
    QCOMPARE(book->view()->pageCount(), 9);
    QVERIFY(firstText(book->view()->document()).contains(QStringLiteral("کتاب گرانبها")));
    router_->pop();
    QTRY_VERIFY(current<SamplePDFViewerPage>() == sample);
    QCOMPARE(sample->pageView()->pageCount(), 20);
    QVERIFY(sample->pageView()->hasImage(0) || waitUntil([&] { return sample->pageView()->hasImage(0); }));

    // The sample again, over the book.
    QVERIFY(QCoro::waitFor(router_->pushAndRemoveAll(QStringLiteral("/"))));
    letClosedScreensGo();
    book = openBook();
    QVERIFY(book);
    sample = openSample();
    QVERIFY(sample);
    QCOMPARE(sample->pageCount(), 20);
    QVERIFY(firstText(sample->pageView()->document()).contains(QStringLiteral("Sample page 1 of 20")));
    QCOMPARE(book->view()->pageCount(), 9);
  }

  // Leaving while the document opens, while pages render and while the
  // position is being saved: nothing runs on into a closed screen.
  void leavingMidLoadRenderAndSave() {
    const ReaderArgs fresh{files().book300, sampleKey_, docMap(bookId_)};
    const QVariantMap args{{QStringLiteral("filePath"), fresh.filePath},
                           {QStringLiteral("data"), fresh.data},
                           {QStringLiteral("bookId"), fresh.bookId}};
    // Mid-load: the 300-page file is not open anywhere now.
    QVERIFY(QCoro::waitFor(router_->push(QStringLiteral("/pdfViewer/sample"), args)));
    QVERIFY(current<SamplePDFViewerPage>());
    router_->pop();
    letClosedScreensGo();
    // Mid-render and mid-save, in both modes, marked.
    QVERIFY(QCoro::waitFor(router_->push(QStringLiteral("/pdfViewer/sample"), args)));
    auto *sample = current<SamplePDFViewerPage>();
    QVERIFY(waitUntil([&] { return sample->hasDocument(); }));
    sample->jumpToPage(150);
    sample->switchMode();
    PDFViewer2Page *continuous = nullptr;
    QVERIFY(waitUntil([&] { return (continuous = current<PDFViewer2Page>()) && continuous->isViewerReady(); }));
    continuous->goToPage(40, true);
    continuous->switchMode();
    PDFViewerPage *paged = nullptr;
    QVERIFY(waitUntil([&] { return (paged = current<PDFViewerPage>()) && paged->positionRestored(); }));
    QTest::keyClick(paged, Qt::Key_Left);
    paged->jumpToPage(200);
    paged->back();
    letClosedScreensGo();
    QVERIFY(waitUntil([&] { return PdfEngine::shared().queuedJobs() == 0; }));
    db_->drain();
  }
};

LORVENDA_TEST(TestPdfSample)
LORVENDA_TEST(TestPdfSampleRoutes)
#include "test_pdf_sample.moc"
