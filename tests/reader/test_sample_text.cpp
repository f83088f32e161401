// The free sample of a text book: its pages under the sample key, where it
// opens, its moves (the newest wins, the last page is the end), its contents
// and search, and that nothing it does reaches the bought book, its
// highlights, the progress queue or the service.
#include "common/test_registry.h"
#include "reader/text_reader_fixture.h"

#include "book_generator.h"
#include "routing/screen_factories.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "services/book_archive.h"
#include "utils/shared_preferences_manager.h"

#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {
const QString kBook = textreader::kBook;                          // "12"
const QString kSample = textreader::kBook + QStringLiteral("000000");  // its sample
const QString kDocument = textreader::kDocument;                  // "3012"

QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

QString samplePage(int page) {
  return QStringLiteral("<p>Sample leaf %1, a short walk by the water.</p>").arg(page);
}

// A window, a store and the sample screen on it; the bought book beside it
// when a test adds one.
class SampleFixture : public textreader::Fixture {
public:
  ~SampleFixture() { delete sample; }

  // The sample's pages (in reading order) under the sample key, and its
  // `books` row as the import writes it: no position, unless one is given.
  void addSample(const QList<int> &pages, bool row = true, const QVariant &lastPage = QVariant()) {
    int order = 1;
    for (int p : pages)
      db.sql(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (?, 0, ?, ?, ?)"),
             {order++, p, samplePage(p), kSample.toLongLong()});
    if (row)
      db.sql(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'Sample', ?)"),
             {kSample.toLongLong(), kDocument + QStringLiteral("000000"), lastPage});
  }

  SampleTextScreen *openSample(const QString &key = kSample) {
    delete sample;
    sample = new SampleTextScreen(key, document(), &db.db(), window());
    sample->setGeometry(window()->rect());
    sample->show();
    sampleClosed = false;
    QObject::connect(sample->chrome(), &ReaderChrome::closeRequested, sample, [this] { sampleClosed = true; });
    textreader::waitUntil([this] { return sampleClosed || sample->isPageShown(); });
    waitForIdle();
    return sample;
  }

  bool waitForSamplePage(int page) {
    const bool ok = textreader::waitUntil(
        [&] { return sample->currentPageNumber() == page && sample->isPageShown() && sample->drawnPage() == page; });
    waitForIdle();
    return ok;
  }

  // The sample's chrome (the base's is the bought book's).
  ReaderChrome *chrome() const { return sample->chrome(); }

  QPointer<SampleTextScreen> sample;
  bool sampleClosed = false;
};

// The sample archive the test store serves for a text document.
QByteArray fetchSampleArchive(LocalStore &store, const QString &id) {
  QNetworkAccessManager nam;
  QNetworkRequest request(QUrl(store.url(QStringLiteral("/v2/documents/%1/download/sample/zip").arg(id))));
  request.setRawHeader("Authorization", "Bearer " + LocalStore::demoToken().toUtf8());
  QNetworkReply *reply = nam.get(request);
  textreader::waitUntil([reply] { return reply->isFinished(); }, 20000);
  const QByteArray body = reply->readAll();
  delete reply;
  return body;
}
}  // namespace

class TestSampleText : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The store's sample of a text document, through the sample import: pages
  // 5 to 16 under the sample key, a contents tree three levels deep and
  // footnotes; the route's screen is the sample viewer and opens on page 5.
  void storeSampleImports() {
    SampleFixture f;
    const QByteArray zip = fetchSampleArchive(f.env.store(), QStringLiteral("2004"));
    QVERIFY(!zip.isEmpty());
    const QString archive = f.env.dataDir() + QStringLiteral("/2004.zip000000");
    QFile out(archive);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(zip);
    out.close();
    const bookarchive::Extracted got = QCoro::waitFor(bookarchive::extract(
        archive, [](const QStringList &names) { return bookarchive::chooseSampleEntry(names, 1); }));
    QCOMPARE(got.kind, bookarchive::BookKind::Text);
    bookarchive::ImportOptions options;
    options.sample = true;
    const QVariantMap doc = f.env.store().document(QStringLiteral("2004")).toVariantMap();
    QVERIFY(QCoro::waitFor(bookarchive::importText(f.db.db(), nullptr, got.path, QStringLiteral("2004"), doc, options)));

    const QString key = QStringLiteral("2004000000");
    QCOMPARE(QCoro::waitFor(f.db->getAvailablePages(key)), range(5, 16));
    QVERIFY(f.db.rows(QStringLiteral("SELECT * FROM extra_text WHERE book_id = ?"), {key.toLongLong()}).size() > 0);

    std::unique_ptr<QWidget> built(ScreenFactories::defaults().sampleText(ReaderArgs{QString(), key, doc}));
    QVERIFY(qobject_cast<SampleTextScreen *>(built.get()));
    built.reset();

    SampleTextScreen *s = f.openSample(key);
    QCOMPARE(s->firstPageNumber(), 5);
    QCOMPARE(s->lastPageNumber(), 16);
    QCOMPARE(s->currentPageNumber(), 5);
    QCOMPARE(s->pages().itemCount(), 12);
    // Three levels: a chapter whose section has entries of its own.
    const ContentsTree &tree = s->tree();
    bool deep = false;
    for (const TreeItem &chapter : tree.value(1))
      for (const TreeItem &section : tree.value(chapter.id)) deep = deep || !tree.value(section.id).isEmpty();
    QVERIFY(deep);
    QCOMPARE(s->viewer()->bookId(), key);
  }

  // With no position the sample starts on its first page in reading order;
  // a position found in its row is kept to the stored pages.
  void startPage_data() {
    QTest::addColumn<bool>("row");
    QTest::addColumn<QVariant>("lastPage");
    QTest::addColumn<int>("expected");
    QTest::newRow("no row") << false << QVariant() << 5;
    QTest::newRow("row without a position") << true << QVariant() << 5;
    QTest::newRow("position inside") << true << QVariant(9) << 9;
    QTest::newRow("position past the end") << true << QVariant(40) << 16;
    QTest::newRow("position before the start") << true << QVariant(2) << 5;
  }
  void startPage() {
    QFETCH(bool, row);
    QFETCH(QVariant, lastPage);
    QFETCH(int, expected);
    SampleFixture f;
    f.addSample(range(5, 16), row, lastPage);
    SampleTextScreen *s = f.openSample();
    QVERIFY(s->isPageShown());
    QCOMPARE(s->currentPageNumber(), expected);
    QCOMPARE(s->pageIndex(), expected - 5);
    QCOMPARE(s->drawnPage(), expected);
    QVERIFY(s->viewer()->model().selectionText().contains(QStringLiteral("Sample leaf %1,").arg(expected)));
    QCOMPARE(f.chrome()->bottomBar()->slider()->minimum(), 5);
    QCOMPARE(f.chrome()->bottomBar()->slider()->maximum(), 16);
    // The drawer asks about the book, not the sample key.
    QCOMPARE(s->readerDrawer()->aboutId() + QStringLiteral("000000"), kSample);
    // Opening queues nothing and writes no position.
    QCOMPARE(f.db.count(QStringLiteral("mizTable")), 0);
    if (row) {
      const QVariant kept = f.db.rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {kSample.toLongLong()})
                                .first()
                                .value("lastPage");
      QCOMPARE(kept.isNull(), lastPage.isNull());
      if (!lastPage.isNull()) QCOMPARE(kept.toInt(), lastPage.toInt());
    }
  }

  // Next reads ahead; the last page is the end and the first the start;
  // the go-to box and bookmarks land inside the pages.
  void movesStayInside() {
    SampleFixture f;
    f.addSample(range(5, 16));
    SampleTextScreen *s = f.openSample();
    ReaderChrome *chrome = f.chrome();
    s->goToNextPage();
    QVERIFY(f.waitForSamplePage(6));
    QVERIFY(s->pageCache().contains(5));
    QVERIFY(s->pageCache().contains(7));

    QTest::ignoreMessage(QtWarningMsg, "هیچ صفحه قبلی موجود نیست.");
    s->goToPreviousPage();
    QVERIFY(f.waitForSamplePage(5));
    s->goToPreviousPage();
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 5);

    const struct {
      const char *typed;
      int page;
    } typed[] = {{"7", 7}, {"40", 16}, {"0", 5}, {"-3", 5}, {"12", 12}};
    for (const auto &t : typed) {
      chrome->showTextField();
      chrome->goToBox()->field()->setText(QLatin1String(t.typed));
      QTest::keyClick(chrome->goToBox()->field(), Qt::Key_Return);  // Enter does nothing in a sample
      f.waitForIdle();
      QVERIFY(chrome->isTextFieldShown());
      chrome->hideTextField();
      chrome->showTextField();
      QVERIFY(QMetaObject::invokeMethod(chrome->goToBox(), "submitted", Q_ARG(QString, QLatin1String(t.typed))));
      QVERIFY2(f.waitForSamplePage(t.page), t.typed);
    }

    // A bookmark of a page the sample does not have lands on its last one.
    f.db.sql(QStringLiteral("INSERT INTO bookmarks (bookId, page) VALUES (?, 40)"), {kSample});
    QCoro::waitFor(chrome->loadBookmarks());
    s->goToBookmark(chrome->bookmarkedPages().constLast());
    QVERIFY(f.waitForSamplePage(16));
    QCOMPARE(chrome->bottomBar()->pageBox()->text().contains(QStringLiteral("100")), true);

    // The end: next changes nothing.
    QTest::ignoreMessage(QtWarningMsg, "هیچ صفحه بعدی موجود نیست.");
    chrome->bottomBar()->nextButton()->click();
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 16);
    QCOMPARE(s->pageIndex(), 11);
  }

  // A page read that ends after a later move does not make its page current.
  void newestJumpWins_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("jump, then a jump to a read page") << "jump";
    QTest::newRow("next, then a jump to a read page") << "next";
    QTest::newRow("slider, then a jump to a read page") << "slider";
  }
  void newestJumpWins() {
    QFETCH(QString, first);
    SampleFixture f;
    f.addSample(range(5, 16));
    SampleTextScreen *s = f.openSample();
    QCOMPARE(s->pageCache().keys(), QList<int>({5}));
    f.holdWorker();  // the next reads wait behind this one
    if (first == QLatin1String("jump"))
      s->jumpToItem(9);  // page 14, not read yet
    else if (first == QLatin1String("next"))
      s->goToNextPage();  // page 6, not read yet
    else
      s->goToPage(12);
    QCOMPARE(s->currentPageNumber(), 5);
    s->jumpToItem(0);  // page 5 is in the cache: current at once
    QCOMPARE(s->currentPageNumber(), 5);
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 5);
    QCOMPARE(s->pageIndex(), 0);
    QCOMPARE(s->drawnPage(), 5);
    QVERIFY(s->isPageShown());
    // Two moves in a row end on the second.
    s->jumpToItem(9);
    s->jumpToItem(3);
    QVERIFY(f.waitForSamplePage(8));
  }

  // The sample and the bought book each show their own pages, position,
  // bookmarks and settings, in either order.
  void ownPages_data() {
    QTest::addColumn<bool>("bookFirst");
    QTest::newRow("sample after book") << true;
    QTest::newRow("book after sample") << false;
  }
  void ownPages() {
    QFETCH(bool, bookFirst);
    SampleFixture f;
    f.addBook(range(1, 30), std::optional<int>(20));
    f.addSample(range(5, 16));
    QVERIFY(QCoro::waitFor(f.db->insertBookmark(kBook, 20)).ok());
    SharedPreferencesManager::instance().setInt(kBook + QStringLiteral("-themeMode"), 1);
    SharedPreferencesManager::instance().setString(kBook + QStringLiteral("-fontFamily"), QStringLiteral("nazanin"));

    auto checkBook = [&] {
      TextViewerScreen *b = f.open();
      QCOMPARE(b->currentPageNumber(), 20);
      QVERIFY(b->viewer()->page().html.contains(QStringLiteral("Reading page 20 ")));
      QCOMPARE(b->chrome()->bookmarkedPages(), QList<int>({20}));
      QCOMPARE(b->chrome()->settings().theme, ThemeMode::night);
      delete f.screen;
      f.waitForIdle();
    };
    auto checkSample = [&] {
      SampleTextScreen *s = f.openSample();
      QCOMPARE(s->currentPageNumber(), 5);
      QVERIFY(s->viewer()->model().selectionText().contains(QStringLiteral("Sample leaf 5,")));
      QVERIFY(!s->chrome()->bookmarkedPages().contains(20));
      QCOMPARE(s->chrome()->settings().theme, ThemeMode::day);
      QCOMPARE(s->chrome()->settings().fontFamily, QStringLiteral("sans"));
      s->goToNextPage();
      QVERIFY(f.waitForSamplePage(6));
      QCoro::waitFor(s->chrome()->toggleBookmark());
      delete f.sample;
      f.waitForIdle();
    };
    if (bookFirst) {
      checkBook();
      checkSample();
      checkBook();
    } else {
      checkSample();
      checkBook();
      checkSample();
    }
    QCOMPARE(f.db.rows(QStringLiteral("SELECT * FROM bookmarks WHERE bookId = ?"), {kSample}).size(),
             bookFirst ? 1 : 0);  // toggled on, and off again the second time
  }

  // Nothing the sample does reads or writes the book's highlights, queues
  // progress, changes the book's row or its own position, or calls the
  // service's study and note paths, the back action included.
  void touchesNothingOfTheBook() {
    SampleFixture f;
    f.env.signIn();
    f.addBook(range(1, 30), std::optional<int>(20));
    f.addSample(range(5, 16));
    QVERIFY(QCoro::waitFor(f.db->insertHighlightRange({kDocument, QStringLiteral("2"), 12, QStringLiteral("Sample leaf"),
                                                        QStringLiteral("a note"), 5, 0}))
                .ok());
    const QList<DbRow> highlights = f.db.rows(QStringLiteral("SELECT * FROM highlite ORDER BY id"));
    const QList<DbRow> bookRow = f.db.rows(QStringLiteral("SELECT * FROM books WHERE id = ?"), {kBook.toLongLong()});
    f.env.store().clearRequests();

    SampleTextScreen *s = f.openSample();
    ReaderChrome *chrome = f.chrome();
    s->goToNextPage();
    QVERIFY(f.waitForSamplePage(6));
    s->goToPage(9);
    QVERIFY(f.waitForSamplePage(9));
    QCoro::waitFor(chrome->toggleBookmark());
    chrome->saveSettings();
    chrome->openSearchDrawer();
    chrome->searchDrawer()->field()->setText(QStringLiteral("walk"));
    s->handleSearch(QStringLiteral("walk"));
    QVERIFY(textreader::waitUntil([&] { return s->searchHitCount() == 12; }));
    Q_EMIT chrome->searchDrawer()->resultClicked(2);
    QVERIFY(f.waitForSamplePage(7));
    QVERIFY(!chrome->isSearchDrawerOpen());
    // The sample's renderer offers copy and select all, nothing else.
    s->viewer()->textView()->select(0, 6);
    Q_EMIT s->viewer()->textView()->selectionFinished();
    QVERIFY(textreader::waitUntil([&] { return s->viewer()->toolbar() != nullptr; }));
    QCOMPARE(s->viewer()->toolbar()->findChildren<QPushButton *>().size(), 2);
    QVERIFY(!chrome->appBar()->actionButton(ReaderAction::Highlights));
    chrome->appBar()->actionButton(ReaderAction::Back)->click();
    QVERIFY(f.sampleClosed);
    delete f.sample;
    f.waitForIdle();
    testenv::settleNetwork(1000);

    QCOMPARE(f.db.rows(QStringLiteral("SELECT * FROM highlite ORDER BY id")), highlights);
    QCOMPARE(f.db.count(QStringLiteral("mizTable")), 0);
    QCOMPARE(f.db.rows(QStringLiteral("SELECT * FROM books WHERE id = ?"), {kBook.toLongLong()}), bookRow);
    QVERIFY(f.db.rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {kSample.toLongLong()})
                .first()
                .value("lastPage")
                .isNull());
    QCOMPARE(f.db.rows(QStringLiteral("SELECT * FROM bookmarks WHERE bookId = ?"), {kBook}).size(), 0);
    for (const StoreRequest &r : f.env.store().requests())
      QVERIFY2(!r.path.startsWith(QLatin1String("/v1/user/study")) && !r.path.startsWith(QLatin1String("/v1/user/doc/note")),
               qPrintable(r.path));
  }

  // Snippets reach the result list as text with marks: tags dropped,
  // entities decoded, an image never fetched, tags cut at the ends gone.
  void snippets_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("tags") << "<p>the <b>Walk</b> and the walk</p>" << "walk" << "the Walk and the walk"
                          << QStringList{"Walk", "walk"};
    QTest::newRow("entities") << "fish &amp; chips &lt;b&gt;" << "&" << "fish & chips <b>" << QStringList{"&"};
    QTest::newRow("markup is not searched") << "<span class=\"walk\">road</span>" << "walk" << "road"
                                            << QStringList();
    QTest::newRow("image to a file") << "a <img src=\"file:///etc/passwd\" onerror=\"x()\">walk" << "walk"
                                     << "a walk" << QStringList{"walk"};
    QTest::newRow("tags cut at both ends") << "ss=\"note\">walk on 1</" << "walk" << "walk on 1" << QStringList{"walk"};
    QTest::newRow("pattern characters") << "a (b) c" << "(b)" << "a (b) c" << QStringList{"(b)"};
    QTest::newRow("nothing typed") << "<i>x</i> &amp; y" << "" << "x & y" << QStringList();
  }
  void snippets() {
    QFETCH(QString, snippet);
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    const MarkedSnippet got = markedSnippet(SampleTextScreen::searchHighlightText(snippet, search));
    QCOMPARE(got.text, text);
    QStringList marks;
    for (const auto &[start, end] : got.marks) marks << got.text.mid(start, end - start);
    QCOMPARE(marks, marked);
    if (!marked.isEmpty()) QCOMPARE(got.markColor, QColor(Qt::yellow));
  }

  // The search in the viewer: results from the sample's pages only, the
  // drawer's snippets as text, a row click opening its page.
  void searchesOnlyTheSample() {
    SampleFixture f;
    f.addBook(range(1, 30));
    f.addSample(range(5, 16));
    f.db.sql(QStringLiteral("UPDATE contents SET t4 = ? WHERE t5 = ? AND t3 = 9"),
             {QStringLiteral("<p>A <img src=\"file:///tmp/x.png\"/> quiet &amp; still lake.</p>"), kSample.toLongLong()});
    SampleTextScreen *s = f.openSample();
    f.chrome()->searchDrawer()->field()->setText(QStringLiteral("quiet"));
    s->handleSearch(QStringLiteral("quiet"));
    QVERIFY(textreader::waitUntil([&] { return s->searchHitCount() > 0; }));
    QCOMPARE(s->searchHitCount(), 1);  // the book's pages say "quiet" too
    QCOMPARE(s->searchResults().first().page, 9);
    QVERIFY(f.chrome()->isSearchDrawerOpen());
    const MarkedSnippet &row = f.chrome()->searchDrawer()->model()->snippet(0);
    QCOMPARE(row.text, QStringLiteral("A quiet & still lake."));
    QCOMPARE(row.marks.size(), 1);
    Q_EMIT f.chrome()->searchDrawer()->resultClicked(0);
    QVERIFY(f.waitForSamplePage(9));
    QVERIFY(!f.chrome()->isSearchDrawerOpen());
  }

  // The contents sheet: 80 % of the window's width, three levels expanding
  // in place; a leaf opens its page and the sheet stays.
  void contentsSheet() {
    SampleFixture f;
    f.addSample(range(5, 16));
    const struct {
      int id, parent, page;
      const char *title;
    } rows[] = {{1, 0, 1, "root"},       {2, 1, 5, "Chapter"},   {3, 2, 5, "Section"},
                {4, 3, 6, "Part six"},   {5, 3, 11, "Part eleven"}, {6, 1, 14, "Last chapter"}};
    for (const auto &r : rows)
      f.db.sql(QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (?, ?, ?, '', ?, ?, '')"),
               {r.id, QLatin1String(r.title), QString::number(r.parent), QString::number(r.page), kSample.toLongLong()});
    SampleTextScreen *s = f.openSample();
    s->showChaptersDialog();
    QVERIFY(textreader::waitUntil([&] { return f.topSheet() && f.topSheet()->findChild<ContentsSheet *>(); }));
    f.waitForIdle();
    auto *sheet = f.topSheet()->findChild<ContentsSheet *>();
    QCOMPARE(sheet->width(), f.window()->width() * 4 / 5);
    QTreeWidget *tree = sheet->tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *chapter = tree->topLevelItem(0);
    QCOMPARE(chapter->childCount(), 1);
    QTreeWidgetItem *leaf = chapter->child(0)->child(1);
    QCOMPARE(leaf->text(0), QStringLiteral("Part eleven"));
    Q_EMIT tree->itemClicked(leaf, 0);
    QVERIFY(f.waitForSamplePage(11));
    QVERIFY(f.topSheet() && f.topSheet()->findChild<ContentsSheet *>());
  }

  // A sample without pages: the notice, then the screen closes, having
  // written nothing.
  void sampleWithoutPagesCloses() {
    SampleFixture f;
    QTest::ignoreMessage(QtWarningMsg, "مشکل در بارگذاری صفحات کتاب.");
    f.openSample();
    QVERIFY(f.sampleClosed);
    QCOMPARE(f.overlay()->currentNoticeText(), QStringLiteral("مشکل در بارگذاری صفحات کتاب."));
    QCOMPARE(f.db.count(QStringLiteral("mizTable")), 0);
    QCOMPARE(f.db.count(QStringLiteral("books")), 0);
  }

  // Leaving while reads are under way: they finish without the screen.
  void leavingMidLoad_data() {
    QTest::addColumn<QString>("during");
    QTest::newRow("opening") << "opening";
    QTest::newRow("a turn") << "turn";
    QTest::newRow("a jump") << "jump";
    QTest::newRow("contents and search") << "sheets";
  }
  void leavingMidLoad() {
    QFETCH(QString, during);
    SampleFixture f;
    f.addSample(range(5, 16));
    if (during == QLatin1String("opening")) {
      f.holdWorker();
      f.sample = new SampleTextScreen(kSample, f.document(), &f.db.db(), f.window());
      f.sample->show();
      QTest::qWait(5);
    } else {
      SampleTextScreen *s = f.openSample();
      f.holdWorker();
      if (during == QLatin1String("turn")) {
        s->goToNextPage();
      } else if (during == QLatin1String("jump")) {
        s->jumpToItem(8);
      } else {
        s->showChaptersDialog();
        s->handleSearch(QStringLiteral("walk"));
      }
    }
    delete f.sample;
    f.waitForIdle();
    QVERIFY(f.sample.isNull());
  }
};

LORVENDA_TEST(TestSampleText)
#include "test_sample_text.moc"
