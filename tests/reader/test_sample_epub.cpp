// The EPUB sample viewer: its start chapter under the sample's own key, the
// error page, its end, a sample and its bought book side by side (neither
// sees the other's position, bookmarks or settings), nothing of the book's
// highlights, progress or service touched, the search snippets as text, and
// leaving while it still loads or saves.
#include "book_generator.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/injector.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/router_view.h"
#include "reader/epub_case.h"
#include "reader/reader_test_helpers.h"
#include "routing/app_module.h"
#include "routing/screen_factories.h"
#include "library/book_db_fixture.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/sample_viewer/sample_epub_screen.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "utils/shared_preferences_manager.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
const QString kBook = QStringLiteral("63");
const QString kSample = QStringLiteral("63000000");
const QString kDocument = QStringLiteral("9063");

bool waitUntil(const std::function<bool()> &done, int ms = 15000) { return readertest::waitUntil(done, ms); }

using readertest::chapter;

// "<what> chapter <n>" in each chapter; the sample's third holds a river.
QByteArray epubOf(const QString &what, int chapters) {
  bookgen::EpubOptions o;
  for (int i = 1; i <= chapters; ++i) {
    QString body = QStringLiteral("<p>%1 chapter %2 begins.</p>").arg(what).arg(i);
    if (i == 3) body += QStringLiteral("<p>The <b>ri</b>ver &amp; the &lt;img src=\"file:///etc/hosts\"&gt; sign.</p>");
    o.files << chapter(QStringLiteral("ch%1.xhtml").arg(i), body);
  }
  o.files << chapter(QStringLiteral("cover.xhtml"), QStringLiteral("<p>cover</p>"));
  return bookgen::epub(o);
}

// The shell's place: only the outlet the child pages show in.
class BareShell final : public QWidget {
public:
  BareShell() {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new RouterOutlet(this));
  }
};

// Sets an environment variable for a scope, then puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const QString &value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value.toUtf8());
  }
  ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
  const char *name_;
  bool had_;
  QByteArray old_;
};

QVariantMap documentData() {
  return {{QStringLiteral("document"),
           QVariantMap{{QStringLiteral("id"), kDocument}, {QStringLiteral("title"), QStringLiteral("A Book")}}}};
}

// A synchronisation that only counts itself.
QCoro::Task<void> countedSync(int *count) {
  ++*count;
  co_return;
}

QStringList markedTexts(const MarkedSnippet &s) {
  QStringList out;
  for (const auto &[start, end] : s.marks) out << s.text.mid(start, end - start);
  return out;
}
}  // namespace

class TestSampleEpub : public QObject, readertest::EpubCase {
  Q_OBJECT

  QPointer<SampleEpubScreen> sample;
  QPointer<EpubViewerScreen> book;
  int syncs = 0;

  QString samplePath() { return write(QStringLiteral("sample.epub"), epubOf(QStringLiteral("Sample"), 4)); }
  void addRow(const QString &key, const QVariant &lastPage) {
    db->sql(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage) VALUES (?, ?, 'A Book', ?)"),
            {key.toLongLong(), key == kSample ? QStringLiteral("00") + kDocument : kDocument, lastPage});
  }
  void place(QWidget *screen) {
    screen->setGeometry(window->rect());
    screen->show();
  }
  SampleEpubScreen *openSample(const QString &path) {
    delete sample;
    sample = new SampleEpubScreen(path, kSample, documentData(), &db->db(), window.get());
    place(sample);
    waitUntil([this] { return !sample->isLoading() && sample->book()->isComplete(); });
    idle();
    return sample;
  }
  EpubViewerScreen *openBook(const QString &path) {
    delete book;
    book = new EpubViewerScreen(path, kBook, documentData(), &db->db(), window.get());
    place(book);
    waitUntil([this] { return !book->isLoading() && book->book()->isComplete(); });
    idle();
    return book;
  }
  // What the sample draws, as text.
  static QString drawn(SampleEpubScreen *s) { return s->chapterView()->drawnHtml(); }

private Q_SLOTS:
  void init() {
    QVERIFY(setUpCase());
    env->signIn();
    syncs = 0;
    reader_sync::setRunner([this](BookDatabase *) { return countedSync(&syncs); });
  }
  void cleanup() {
    delete sample;
    delete book;
    waitUntil([] { return reader_sync::running() == 0; });
    reader_sync::setRunner({});
    tearDownCase(true);
  }

  // Where a sample opens: its own row under the sample key, clamped to its
  // chapters; the book's row does not count.
  void startChapter_data() {
    QTest::addColumn<QVariant>("lastPage");  // invalid: no row
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("position");
    QTest::newRow("first opening, no row") << QVariant() << 0 << "Page 1 از 4";
    QTest::newRow("row without a position") << QVariant(QMetaType(QMetaType::Int)) << 0 << "Page 1 از 4";
    QTest::newRow("reopened after the third chapter") << QVariant(2) << 2 << "Page 3 از 4";
    QTest::newRow("stored past the end: the last") << QVariant(9) << 3 << "Page 4 از 4";
    QTest::newRow("stored below the first") << QVariant(-3) << 0 << "Page 1 از 4";
  }
  void startChapter() {
    QFETCH(QVariant, lastPage);
    QFETCH(int, index);
    QFETCH(QString, position);
    addRow(kBook, 1);  // the bought book stands elsewhere
    if (lastPage.isValid()) addRow(kSample, lastPage);
    SampleEpubScreen *s = openSample(samplePath());
    QCOMPARE(s->book()->chapterCount(), 4);  // the cover is no chapter
    QCOMPARE(s->currentChapterIndex(), index);
    QVERIFY2(pageBox(s->chrome()).contains(position), qPrintable(pageBox(s->chrome())));
    QCOMPARE(s->chrome()->bottomBar()->slider()->value(), index);
    QCOMPARE(s->chapterView()->drawnChapter(), index);
    QVERIFY(drawn(s).startsWith(QStringLiteral("Sample chapter %1 ").arg(index + 1)));
    QCOMPARE(s->chapterView()->viewer()->bookId(), kSample);
    QCOMPARE(storedPosition(kBook), QVariant(1));
  }

  // The app bar of a sample: PNG icons, no highlights action, "pages"; the
  // sample's fonts; bar labels that stay readable on the night page.
  void chrome() {
    SharedPreferencesManager::instance().setInt(kSample + QStringLiteral("-themeMode"), 1);
    SampleEpubScreen *s = openSample(samplePath());
    QCOMPARE(s->chapterView()->settings().backgroundColor, QColor(Qt::black));
    QCOMPARE(s->chapterView()->settings().textColor, QColor(Qt::white));
    QVERIFY2(s->chrome()->bottomBar()->previousButton()->styleSheet().contains(QStringLiteral("#deffffff"), Qt::CaseInsensitive),
             qPrintable(s->chrome()->bottomBar()->previousButton()->styleSheet()));
    ReaderAppBar *bar = s->chrome()->appBar();
    QStringList names;
    for (QToolButton *b : bar->findChildren<QToolButton *>())
      if (b->objectName().startsWith(QLatin1String("readerAction_"))) names << b->objectName().mid(13);
    QCOMPARE(names, (QStringList{"search", "settings", "bookmarks", "contents", "back"}));
    QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("readerAction_bookmarks"))->text(), loc::t("pages"));
    const ReaderChromeOptions &o = s->chrome()->options();
    for (const QString &icon : {o.searchIcon, o.settingsIcon, o.bookmarksIcon, o.contentsIcon, o.backIcon, o.menuIcon}) {
      QVERIFY2(icon.endsWith(QLatin1String(".png")), qPrintable(icon));
      QVERIFY2(!QImage(icon).isNull(), qPrintable(icon));
    }
    QStringList fonts;
    for (const ReaderFont &f : o.fonts) fonts << f.value;
    QCOMPARE(fonts, (QStringList{"sans", "yekan", "dana"}));
    // The drawer's menu, asking about the book rather than the sample key.
    QVERIFY(bar->findChild<QToolButton *>(QStringLiteral("readerMenu")));
    QVERIFY(s->readerDrawer()->hasDocument());
    QCOMPARE(s->readerDrawer()->aboutId() + QStringLiteral("000000"), kSample);
  }

  // The error page stores nothing, also when turned.
  void errorPage() {
    addRow(kSample, 2);
    SampleEpubScreen *s = openSample(dir->filePath(QStringLiteral("missing.epub")));
    QVERIFY(s->book()->isErrorPage());
    QVERIFY(drawn(s).startsWith(QStringLiteral("Failed to load content: ")));
    QVERIFY(pageBox(s->chrome()).contains(QStringLiteral("Page 1 از 1")));
    QTest::mouseClick(s->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    Q_EMIT s->chrome()->bottomBar()->sliderReleased(3);
    s->goToTyped(2);
    QTest::qWait(1100);  // the late jump to the start chapter
    idle();
    QCOMPARE(storedPosition(kSample), QVariant(2));
    QCOMPARE(db->count(QStringLiteral("mizTable")), 0);
  }

  // Turning stores the chapter under the sample key only; the last chapter
  // is the end: next does nothing there, by button or side arrow.
  void turningAndEnd() {
    addRow(kBook, 1);
    addRow(kSample, 0);
    SampleEpubScreen *s = openSample(samplePath());
    ReaderChrome *c = s->chrome();
    QTest::mouseClick(c->bottomBar()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(c->nextTab(), Qt::LeftButton);
    QCOMPARE(s->currentChapterIndex(), 2);
    idle();
    QCOMPARE(storedPosition(kSample), QVariant(2));
    Q_EMIT c->bottomBar()->sliderReleased(3);
    QCOMPARE(s->currentChapterIndex(), 3);
    idle();
    QTest::mouseClick(c->bottomBar()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(c->nextTab(), Qt::LeftButton);
    s->goToNext();
    QCOMPARE(s->currentChapterIndex(), 3);
    QVERIFY(drawn(s).startsWith(QStringLiteral("Sample chapter 4 ")));
    QVERIFY(pageBox(c).endsWith(QStringLiteral("%100")));
    idle();
    QCOMPARE(storedPosition(kSample), QVariant(3));
    QCOMPARE(storedPosition(kBook), QVariant(1));
    QCOMPARE(db->count(QStringLiteral("mizTable")), 0);
  }

  // A sample after its book and the book after its sample: each shows its
  // own chapters, position, bookmarks and settings.
  void sampleAndBookApart() {
    const QString bookPath = write(QStringLiteral("book.epub"), epubOf(QStringLiteral("Book"), 6));
    addRow(kBook, 4);
    addRow(kSample, 1);
    QVERIFY(await(db->db().insertBookmark(kBook, 4)).ok());
    SharedPreferencesManager::instance().setDouble(kBook + QStringLiteral("-fontSize"), 24);

    EpubViewerScreen *b = openBook(bookPath);
    QCOMPARE(b->currentChapterIndex(), 4);
    QCOMPARE(b->chrome()->bookmarkedPages(), QList<int>{4});
    delete b;

    SampleEpubScreen *s = openSample(samplePath());
    QCOMPARE(s->currentChapterIndex(), 1);
    QVERIFY(drawn(s).startsWith(QStringLiteral("Sample chapter 2 ")));
    QVERIFY(s->chrome()->bookmarkedPages().isEmpty());
    QCOMPARE(s->chrome()->settings().fontSize, 18.0);
    QCOMPARE(s->chapterView()->settings().fontSize, 18.0);
    // A bookmark and a turn in the sample stay with the sample.
    QTest::mouseClick(s->chrome()->bookmarkToggle(), Qt::LeftButton);
    QTest::mouseClick(s->chrome()->bottomBar()->nextButton(), Qt::LeftButton);
    idle();
    delete s;

    b = openBook(bookPath);
    QCOMPARE(b->currentChapterIndex(), 4);
    QVERIFY(b->chapterView()->viewer()->page().html.startsWith(QStringLiteral("Book chapter 5 ")));
    QCOMPARE(b->chrome()->bookmarkedPages(), QList<int>{4});
    QCOMPARE(b->chrome()->settings().fontSize, 24.0);
    QCOMPARE(storedPosition(kSample), QVariant(2));
    const QList<DbRow> marks = db->rows(QStringLiteral("SELECT bookId, page FROM bookmarks ORDER BY id"));
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(1).value(QStringLiteral("bookId")).toString(), kSample);
    QCOMPARE(marks.at(1).value(QStringLiteral("page")).toInt(), 1);
  }

  // Whatever the sample does, the book's highlights, progress records,
  // rows and the service stay untouched, and no synchronisation starts.
  void touchesNothingOfTheBook() {
    addRow(kBook, 4);
    addRow(kSample, 0);
    QVERIFY(await(db->db().insertBookmark(kBook, 4)).ok());
    QVERIFY(await(db->db().insertHighlightRange({kDocument, QStringLiteral("1"), 12, QStringLiteral("Sample chapt"),
                                            QStringLiteral("a note"), 0, 0}))
                .ok());
    QVERIFY(await(db->db().insertHighlightRange({kDocument, QStringLiteral("2"), 10, QStringLiteral("Sample cha"), QString(),
                                            2, 0}))
                .ok());
    const QList<DbRow> highlightsBefore = db->rows(QStringLiteral("SELECT * FROM highlite ORDER BY id"));
    const QList<DbRow> bookBefore = db->rows(QStringLiteral("SELECT * FROM books WHERE id = ?"), {kBook.toLongLong()});
    env->store().clearRequests();

    SampleEpubScreen *s = openSample(samplePath());
    ReaderChrome *c = s->chrome();
    QTest::mouseClick(c->bottomBar()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(c->bookmarkToggle(), Qt::LeftButton);
    Q_EMIT c->bottomBar()->sliderReleased(2);
    QTest::mouseClick(c->bookmarkToggle(), Qt::LeftButton);
    QTest::qWait(1100);  // the late jump
    s->handleSearch(QStringLiteral("river"));
    QVERIFY(waitUntil([s] { return s->book()->searchHitCount() == 1; }));
    for (int i = 0; i < s->book()->chapterCount(); ++i) QVERIFY(!s->book()->hasHighlightsOf(i));
    QVERIFY(s->chapterView()->viewer()->model().ranges().isEmpty());
    QSignalSpy closed(c, &ReaderChrome::closeRequested);
    QTest::mouseClick(c->appBar()->findChild<QToolButton *>(QStringLiteral("readerAction_back")), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
    delete s;
    idle();
    testenv::settleNetwork();

    QCOMPARE(syncs, 0);
    QCOMPARE(db->rows(QStringLiteral("SELECT * FROM highlite ORDER BY id")), highlightsBefore);
    QCOMPARE(db->rows(QStringLiteral("SELECT * FROM books WHERE id = ?"), {kBook.toLongLong()}), bookBefore);
    QCOMPARE(db->count(QStringLiteral("mizTable")), 0);
    const QList<DbRow> bookMarks = db->rows(QStringLiteral("SELECT page FROM bookmarks WHERE bookId = ?"), {kBook});
    QCOMPARE(bookMarks.size(), 1);
    QCOMPARE(storedPosition(kSample), QVariant(2));
    QStringList calls;
    for (const StoreRequest &r : env->store().requests())
      if (r.path.startsWith(QLatin1String("/v1/user"))) calls << QString::fromLatin1(r.method) + u' ' + r.path;
    QVERIFY2(calls.isEmpty(), qPrintable(calls.join(u", ")));
  }

  // Snippets are the chapter's text: tags dropped, entities decoded, the
  // matches marked; nothing in them is markup, an image to a file included.
  void snippets_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("a word split by a tag") << "<p>The <b>ri</b>ver runs</p>" << "RIVER" << "The river runs"
                                           << QStringList{"river"};
    QTest::newRow("entities decoded, then found")
        << "<p>Tom &amp; Jerry &lt;b&gt;bold&lt;/b&gt; &#1575;</p>" << "& jerry" << "Tom & Jerry <b>bold</b> ا"
        << QStringList{"& Jerry"};
    QTest::newRow("markup typed in the query")
        << "<p>Tom &amp; Jerry &lt;b&gt;bold&lt;/b&gt;</p>" << "<b>bold</b>" << "Tom & Jerry <b>bold</b>"
        << QStringList{"<b>bold</b>"};
    QTest::newRow("an img to a file written as text")
        << "<p>&lt;img src=\"file:///etc/hosts\"&gt; river</p>" << "river" << "<img src=\"file:///etc/hosts\"> river"
        << QStringList{"river"};
    QTest::newRow("an img element to a file") << "<p><img src=\"file:///etc/hosts\"/>A river</p>" << "river"
                                              << "A river" << QStringList{"river"};
    QTest::newRow("every occurrence marked, literally")
        << "<p>a.b and A.B, not axb</p>" << "a.b" << "a.b and A.B, not axb" << QStringList{"a.b", "A.B"};
    QTest::newRow("the cut falls between decoded characters")
        << QString(QString(10, u'x') + "river " + QString("&amp;").repeated(60)) << "river"
        << QString(QString(10, u'x') + "river " + QString(49, u'&')) << QStringList{"river"};
  }
  void snippets() {
    QFETCH(QString, raw);
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QStringList, marks);
    const QList<SampleEpubScreen::SearchResult> found =
        SampleEpubScreen::searchInBook({QStringLiteral("<p>nothing</p>"), raw}, query);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().chapterIndex, 1);
    QCOMPARE(found.first().snippet, text);
    const MarkedSnippet shown = markedSnippet(SampleEpubScreen::searchHighlightText(found.first().snippet, query));
    QCOMPARE(shown.text, text);
    QCOMPARE(markedTexts(shown), marks);
    QVERIFY(SampleEpubScreen::searchInBook({raw}, QString()).isEmpty());
  }

  // The drawer of the sample: its counts, text snippets, the jump to a
  // result, and the close icon.
  void searchDrawer() {
    SampleEpubScreen *s = openSample(samplePath());
    SearchDrawer *d = s->chrome()->searchDrawer();
    s->chrome()->openSearchDrawer();
    d->field()->setText(QStringLiteral("sign"));
    QTest::keyClick(d->field(), Qt::Key_Return);
    QVERIFY(waitUntil([d] { return d->model()->rowCount() == 1; }));
    QVERIFY(d->hitCountLabel()->text().endsWith(QStringLiteral(": 1")));
    QCOMPARE(d->model()->rows().first().title, loc::t("page") + QStringLiteral(" 3"));
    const MarkedSnippet &snippet = d->model()->snippet(0);
    QVERIFY2(snippet.text.contains(QStringLiteral("river & the <img src=\"file:///etc/hosts\"> sign.")),
             qPrintable(snippet.text));
    QCOMPARE(markedTexts(snippet), QStringList{"sign"});
    Q_EMIT d->resultClicked(0);
    QCOMPARE(s->currentChapterIndex(), 2);
    QVERIFY(!s->chrome()->isSearchDrawerOpen());
    d->clickClose();
    QCOMPARE(d->model()->rowCount(), 0);
    QVERIFY(s->book()->keyword().isEmpty());
  }

  // "download_sample" on an EPUB's page, through the real route table: the
  // store's sample (four chapters and a cover) opens in the sample viewer
  // on its first chapter, under the sample key, with the document's map.
  void fromTheDocumentPage() {
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("data"))));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("tmp"))));
    const ScopedEnv data("LORVENDA_DATA_DIR", dir->filePath(QStringLiteral("data")));
    const ScopedEnv tmp("TMPDIR", dir->filePath(QStringLiteral("tmp")));
    ScreenFactories factories = ScreenFactories::defaults();
    factories.mainView = [] { return static_cast<QWidget *>(new BareShell); };
    Injector injector;
    const AppModule module(factories);
    module.binds(injector);
    Router router;
    router.setRoutes(module.routes());
    RouterView view(&router);
    view.resize(1280, 800);
    view.show();
    // Other cases of this binary share the process-wide store: the sample
    // must add nothing to what they left.
    BookDatabase *shared = QCoro::waitFor(BookDatabase::getInstance());
    shared->drain();
    const qsizetype progressBefore = await(shared->rawQuery(QStringLiteral("SELECT * FROM mizTable"), {})).valueOr({}).size();
    QVERIFY(QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/document/3001-شب-های-فانوس"))));
    QAbstractButton *tap = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tap = view.findChild<QAbstractButton *>(QStringLiteral("sampleButton"))) &&
                                 tap->isVisible(),
                             20000);
    QTest::mouseClick(tap, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(router.currentPath() == QStringLiteral("/epubViewer/sample"), 20000);
    SampleEpubScreen *s = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((s = view.findChild<SampleEpubScreen *>()) && !s->isLoading() &&
                                 s->book()->isComplete(),
                             20000);
    QCOMPARE(s->book()->bookId(), QStringLiteral("3001000000"));
    QCOMPARE(s->book()->documentId(), QStringLiteral("3001"));
    QCOMPARE(s->book()->chapterCount(), 4);
    QCOMPARE(s->currentChapterIndex(), 0);
    QCOMPARE(s->chapterView()->drawnChapter(), 0);
    QVERIFY(!s->chapterView()->drawnHtml().isEmpty());
    // Back only closes: the document page is shown again.
    QTest::mouseClick(s->chrome()->appBar()->findChild<QToolButton *>(QStringLiteral("readerAction_back")),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(router.currentPath().startsWith(QStringLiteral("/document/")), 10000);
    testenv::settleNetwork();
    shared->drain();
    QCOMPARE(await(shared->rawQuery(QStringLiteral("SELECT * FROM mizTable"), {})).valueOr({}).size(), progressBefore);
    QCOMPARE(env->store().count("POST", QStringLiteral("/v1/user/study")), 0);
  }

  // Leaving at every stage of the opening, with a search waiting and with a
  // save on its way: nothing runs on the gone screen, the save still lands.
  void leavingMidLoad_data() {
    QTest::addColumn<int>("stage");
    QTest::newRow("at once") << 0;
    QTest::newRow("while the row is read") << 1;
    QTest::newRow("while the chapters are read, a search waiting") << 2;
    QTest::newRow("with a save on its way") << 3;
  }
  void leavingMidLoad() {
    QFETCH(int, stage);
    addRow(kSample, 1);
    bookgen::EpubOptions o;
    o.chapters = 80;
    o.paragraphsPerChapter = 10;
    o.seed = 3;
    const QString path = write(QStringLiteral("big.epub"), bookgen::epub(o));
    auto *s = new SampleEpubScreen(path, kSample, documentData(), &db->db(), window.get());
    place(s);
    if (stage >= 1) QCoreApplication::processEvents();
    if (stage >= 2) {
      QVERIFY(waitUntil([s] { return !s->isLoading(); }));
      s->handleSearch(QStringLiteral("a"));
    }
    if (stage >= 3) {
      QVERIFY(waitUntil([s] { return s->book()->isComplete(); }));
      s->goToNext();
    }
    delete s;
    QTest::qWait(1200);
    idle();
    QCOMPARE(storedPosition(kSample), QVariant(stage >= 3 ? 2 : 1));
    QCOMPARE(db->count(QStringLiteral("mizTable")), 0);
  }
};

LORVENDA_TEST(TestSampleEpub)
#include "test_sample_epub.moc"
