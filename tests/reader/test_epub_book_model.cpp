#include "common/test_registry.h"

#include "book_generator.h"
#include "library/book_db_fixture.h"
#include "reader/reader_test_helpers.h"
#include "screens/book_viewers/epub_book_model.h"
#include "services/auth_session.h"
#include "services/reading_positions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kBook = QStringLiteral("41");
const QString kDocument = QStringLiteral("9041");

QVariantMap documentMap() {
  return {{QStringLiteral("id"), 9041}, {QStringLiteral("title"), QStringLiteral("کتاب")}};
}

using readertest::chapter;

}  // namespace

class TestEpubBookModel : public QObject {
  Q_OBJECT

  std::unique_ptr<BookDbFixture> db;
  std::unique_ptr<QTemporaryDir> dir;

  QString writeBook(const QByteArray &bytes) {
    const QString path = dir->filePath(QStringLiteral("temp_file.epub"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(bytes);
    return path;
  }
  QString writeBook(int chapters) {
    bookgen::EpubOptions o;
    o.chapters = chapters;
    return writeBook(bookgen::epub(o));
  }
  void addBookRow(const QVariant &lastPage) {
    db->sql(QStringLiteral("INSERT INTO books (id, real_id, name, lastPage, readingTime) VALUES (?, ?, ?, ?, 0)"),
            {kBook.toLongLong(), kDocument, QStringLiteral("کتاب"), lastPage});
  }
  QVariant storedPosition() {
    const QList<DbRow> rows = db->rows(QStringLiteral("SELECT lastPage FROM books WHERE id = ?"), {kBook.toLongLong()});
    return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("lastPage"));
  }
  QList<DbRow> progress() {
    if (db->rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'mizTable'")).isEmpty()) return {};
    return db->rows(QStringLiteral("SELECT * FROM mizTable"));
  }
  std::unique_ptr<EpubBookModel> open(const QString &path) {
    auto model = std::make_unique<EpubBookModel>(path, kBook, QVariantMap{{QStringLiteral("document"), documentMap()}});
    await(model->loadEpubBook(&db->db()));
    return model;
  }
  void storeHighlight(int chapterIndex, int start, int end, const QString &text) {
    QVERIFY(await(db->db().insertHighlightRange({kDocument, QStringLiteral("3"), end, text, {}, chapterIndex, start})).ok());
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<BookDbFixture>();
    dir = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    ReadingPositions::forget();
    db.reset();
    dir.reset();
  }

  // The book opens at its stored chapter, else where the service has it,
  // clamped to the book. Opening stores and queues nothing the reader did
  // not move to, but the first chapter of a book the service has never seen
  // read; a sample never takes the service's position.
  void opensAtStoredChapter_data() {
    QTest::addColumn<QVariant>("lastPage");  // invalid: no books row
    QTest::addColumn<QJsonValue>("service");  // undefined: lists not loaded; null: bought, never read
    QTest::addColumn<bool>("sample");
    QTest::addColumn<int>("current");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("queued");
    const QJsonValue unknown(QJsonValue::Undefined);
    const QJsonValue neverRead(QJsonValue::Null);
    QTest::newRow("first opening, no row") << QVariant() << unknown << false << 0 << QVariant() << false;
    QTest::newRow("row without a position") << QVariant::fromValue(nullptr) << unknown << false << 0 << QVariant() << false;
    QTest::newRow("saved position 5") << QVariant(5) << unknown << false << 5 << QVariant(qint64(5)) << false;
    QTest::newRow("position past the end") << QVariant(42) << unknown << false << 7 << QVariant(qint64(42)) << false;
    QTest::newRow("negative position") << QVariant(-2) << unknown << false << 0 << QVariant(qint64(-2)) << false;
    QTest::newRow("the service's chapter 5") << QVariant::fromValue(nullptr) << QJsonValue(5) << false << 5 << QVariant() << false;
    QTest::newRow("the service's past the end") << QVariant::fromValue(nullptr) << QJsonValue(42) << false << 7 << QVariant() << false;
    QTest::newRow("saved 2 before the service's 5") << QVariant(2) << QJsonValue(5) << false << 2 << QVariant(qint64(2)) << false;
    QTest::newRow("a sample keeps to its own") << QVariant::fromValue(nullptr) << QJsonValue(5) << true << 0 << QVariant() << false;
    QTest::newRow("bought, never read") << QVariant::fromValue(nullptr) << neverRead << false << 0 << QVariant(qint64(0)) << true;
  }
  void opensAtStoredChapter() {
    QFETCH(QVariant, lastPage);
    QFETCH(QJsonValue, service);
    QFETCH(bool, sample);
    QFETCH(int, current);
    QFETCH(QVariant, stored);
    QFETCH(bool, queued);
    if (lastPage.isValid()) addBookRow(lastPage);
    if (!service.isUndefined()) {
      const QJsonObject bought{{QStringLiteral("id"), kDocument}, {QStringLiteral("page"), 0}};
      QJsonArray study;
      if (!service.isNull())
        study.append(QJsonObject{{QStringLiteral("page"), service}, {QStringLiteral("document"), bought}});
      ReadingPositions::remember(study, QJsonArray{bought}, AuthSession::current());
    }
    EpubBookModel::Options options;
    options.queuesProgress = !sample;
    options.readsHighlights = !sample;
    EpubBookModel model(writeBook(8), kBook, QVariantMap{{QStringLiteral("document"), documentMap()}}, options);
    await(model.loadEpubBook(&db->db()));
    QVERIFY(!model.isLoading());
    QVERIFY(!model.isErrorPage());
    QCOMPARE(model.chapterCount(), 8);
    QCOMPARE(model.currentChapterIndex(), current);
    QCOMPARE(model.documentId(), kDocument);
    db->db().drain();
    QCOMPARE(progress().size(), queued ? 1 : 0);
    if (queued) {
      QCOMPARE(progress().first().value("page").toInt(), current);
      QCOMPARE(progress().first().value("real_id").toString(), kDocument);
    }
    QCOMPARE(storedPosition().isNull(), stored.isNull());
    if (!stored.isNull()) QCOMPARE(storedPosition().toLongLong(), stored.toLongLong());
    // The first move is stored and queued.
    model.jumpTo(current == 3 ? 4 : 3);
    db->db().drain();
    if (lastPage.isValid()) QCOMPARE(storedPosition().toInt(), model.currentChapterIndex());
    if (!sample) QCOMPARE(progress().value(0).value("page").toInt(), model.currentChapterIndex());
  }

  // Next, previous and jumps move within the book; only a move saves.
  void navigation() {
    addBookRow(QVariant());
    auto model = open(writeBook(3));
    QSignalSpy changed(model.get(), &EpubBookModel::chapterChanged);
    model->previous();  // on the first chapter: nothing
    model->jumpTo(0);   // where the view already is: nothing
    QCOMPARE(changed.size(), 0);
    model->next();
    model->next();
    model->next();  // on the last chapter: nothing
    QCOMPARE(model->currentChapterIndex(), 2);
    QCOMPARE(changed.size(), 2);
    QTRY_COMPARE(storedPosition().toInt(), 2);
    QTRY_COMPARE(progress().value(0).value("page").toInt(), 2);
    model->jumpTo(-4);  // the go-to box's 0 or a negative number: the first chapter
    QCOMPARE(model->currentChapterIndex(), 0);
    model->jumpTo(99);  // past the end: the last
    QCOMPARE(model->currentChapterIndex(), 2);
    model->previous();
    QCOMPARE(model->currentChapterIndex(), 1);
    QTRY_COMPARE(storedPosition().toInt(), 1);
  }

  // A book that cannot be read shows one page with the error and saves no
  // position, whatever is done on it.
  void errorPage_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: no file
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << QByteArray() << "Failed to load content: cannot read temp_file.epub: no such file";
    QTest::newRow("not a zip") << QByteArray("not a book")
                               << "Failed to load content: not an EPUB book: not a readable zip archive";
    // Caps and encryption end in the error page too, never in a half-read book.
    bookgen::EpubOptions bomb;
    bomb.files = {chapter("ch1.xhtml", QString(8 << 20, QLatin1Char('a')))};
    QTest::newRow("zip bomb") << bookgen::epub(bomb) << "Failed to load content: not an EPUB book: ";
  }
  void errorPage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    addBookRow(3);
    const QString path = bytes.isEmpty() ? dir->filePath("temp_file.epub") : writeBook(bytes);
    auto model = open(path);
    QVERIFY(model->isErrorPage());
    QVERIFY(!model->isLoading());
    QCOMPARE(model->chapterCount(), 1);
    QVERIFY2(model->chapters().first().startsWith(text), qPrintable(model->chapters().first()));
    QCOMPARE(model->currentChapterIndex(), 0);
    QVERIFY(model->preparedChapter(0).html.startsWith(QLatin1String("Failed to load content: ")));
    model->next();
    model->jumpTo(0);
    QTest::qWait(50);
    QCOMPARE(storedPosition().toInt(), 3);
    QCOMPARE(progress().size(), 0);
  }

  // A chapter file that cannot be read shows its own error page, naming the
  // file; the book opens, at that chapter too, and every other chapter reads.
  void damagedChapter_data() {
    QTest::addColumn<bool>("encrypted");  // else its headers lie about its size
    QTest::addColumn<int>("start");
    QTest::newRow("damaged, opened elsewhere") << false << 0;
    QTest::newRow("damaged, opened there") << false << 2;
    QTest::newRow("encrypted, opened there") << true << 2;
  }
  void damagedChapter() {
    QFETCH(bool, encrypted);
    QFETCH(int, start);
    addBookRow(start);
    storeHighlight(2, 3, 7, "word");
    bookgen::EpubOptions plain;
    plain.chapters = 4;
    QList<bookgen::ZipEntry> entries = bookgen::epubEntries(plain);
    for (bookgen::ZipEntry &e : entries) {
      if (e.name != QLatin1String("OEBPS/chapter3.xhtml")) continue;
      if (encrypted)
        e.encrypted = true;
      else
        e.declaredSize = static_cast<quint32>(e.data.size() / 2);
    }
    auto model = open(writeBook(bookgen::zip(entries)));
    QVERIFY(!model->isErrorPage());
    QCOMPARE(model->chapterCount(), 4);
    QCOMPARE(model->currentChapterIndex(), start);
    const QString error = encrypted ? QStringLiteral("Failed to load content: OEBPS/chapter3.xhtml is encrypted")
                                    : QStringLiteral("Failed to load content: OEBPS/chapter3.xhtml cannot be read: ");
    QVERIFY2(model->chapters().at(2).startsWith(error), qPrintable(model->chapters().at(2)));
    QVERIFY(model->preparedChapter(2).html.startsWith(error));
    for (const int other : {0, 1, 3})
      QVERIFY(model->preparedChapter(other).html.contains(QStringLiteral("فصل %1").arg(other + 1)));
    // Its highlights are kept; the book goes on.
    QCOMPARE(model->highlightsOf(2).size(), 1);
    model->jumpTo(3);
    QTRY_COMPARE(storedPosition().toInt(), 3);
  }

  void bookWithoutChapters() {
    bookgen::EpubOptions o;
    o.files = {chapter("cover.xhtml", "<p>c</p>"), chapter("book_toc.xhtml", "<p>t</p>")};
    auto model = open(writeBook(bookgen::epub(o)));
    QVERIFY(!model->isLoading());
    QVERIFY(!model->isErrorPage());
    QCOMPARE(model->chapterCount(), 0);
    model->next();
    model->jumpTo(3);
    QCOMPARE(model->currentChapterIndex(), 0);
  }

  // Every chapter's rows are read; the chapter shown comes first and is
  // announced so the page redraws with them.
  void preloadsHighlights() {
    addBookRow(2);
    storeHighlight(0, 5, 9, "word");
    storeHighlight(2, 1, 4, "abc");
    storeHighlight(2, 8, 12, "defg");
    auto model = std::make_unique<EpubBookModel>(writeBook(4), kBook, documentMap());
    QSignalSpy loaded(model.get(), &EpubBookModel::highlightsChanged);
    await(model->loadEpubBook(&db->db()));
    QCOMPARE(loaded.size(), 4);
    QCOMPARE(loaded.first().first().toInt(), 2);  // the opening chapter first
    QCOMPARE(model->highlightsOf(0).size(), 1);
    QCOMPARE(model->highlightsOf(2).size(), 2);
    QCOMPARE(model->highlightsOf(2).at(1).highliteText, QStringLiteral("defg"));
    QCOMPARE(model->highlightsOf(2).at(1).color, QStringLiteral("#c0e09b"));
    QVERIFY(model->highlightsOf(1).isEmpty());
  }

  // Highlight rows that cannot be read leave the chapters without
  // highlights; the book stays open. They come back once readable.
  void failedHighlightQueryKeepsTheBook() {
    storeHighlight(0, 0, 3, "abc");
    db->sql(QStringLiteral("ALTER TABLE highlite RENAME TO highlite_away"));
    auto model = open(writeBook(3));
    QVERIFY(!model->isErrorPage());
    QCOMPARE(model->chapterCount(), 3);
    QVERIFY(!model->hasHighlightsOf(0));
    db->sql(QStringLiteral("ALTER TABLE highlite_away RENAME TO highlite"));
    QSignalSpy loaded(model.get(), &EpubBookModel::highlightsChanged);
    await(model->reloadHighlights());
    QCOMPARE(model->highlightsOf(0).size(), 1);
    QCOMPARE(loaded.first().first().toInt(), 0);
  }

  // A highlight stored from a selection on a prepared chapter is drawn over
  // the same characters after the chapter's rows are read again, and after
  // the book is opened anew; also where the words occur earlier in the
  // chapter and where markup was flattened before them.
  void highlightRoundTrip_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("occurrence");
    QTest::newRow("plain paragraph") << "<p>The sea was calm that night.</p>" << "calm that" << 0;
    QTest::newRow("repeated words") << "<p>the river and the river and the river</p>" << "the river" << 2;
    QTest::newRow("after spans and no-break spaces")
        << QStringLiteral("<p><span>یک&nbsp;دو</span> سه <b>چهار</b></p>\n<p>سه چهار پنج</p>") << QStringLiteral("سه چهار")
        << 1;
    QTest::newRow("after a line break and a rule")
        << "<div>first<br/>line</div><hr/><div>word one<br/>word two</div>" << "word two" << 0;
  }
  void highlightRoundTrip() {
    QFETCH(QString, body);
    QFETCH(QString, text);
    QFETCH(int, occurrence);
    bookgen::EpubOptions o;
    o.files = {chapter("a.xhtml", "<p>intro</p>"), chapter("b.xhtml", body)};
    const QString path = writeBook(bookgen::epub(o));
    auto model = open(path);
    QCOMPARE(model->chapterCount(), 2);
    const QString html = model->preparedChapter(1).html;

    PageModelInput in;
    in.html = html;
    const PageModel page = PageModel::build(in);
    qsizetype s = -1;
    for (int i = 0; i <= occurrence; ++i) s = page.selectionText().indexOf(text, s + 1);
    QVERIFY(s >= 0);
    const PageModel::Offsets stored = page.storedOffsets(static_cast<int>(s), static_cast<int>(s + text.size()));
    storeHighlight(1, stored.start, stored.end, text);

    const auto drawn = [&](EpubBookModel &m) {
      PageModelInput with = in;
      with.highlights = m.highlightsOf(1);
      const PageModel redrawn = PageModel::build(with);
      QString covered;
      int first = -1;
      for (const PageRun &run : redrawn.runs()) {
        if (run.kind != PageRun::Kind::Text || run.range < 0) continue;
        if (first < 0) first = run.position;
        covered += run.text;
      }
      return std::make_pair(first, covered);
    };
    await(model->refreshPageHighlights(1));
    QCOMPARE(drawn(*model), std::make_pair(static_cast<int>(s), text));
    auto reopened = open(path);
    QCOMPARE(drawn(*reopened), std::make_pair(static_cast<int>(s), text));
  }

  void dropHighlight() {
    storeHighlight(1, 0, 3, "abc");
    auto model = open(writeBook(2));
    const qint64 id = model->highlightsOf(1).first().id;
    QSignalSpy changed(model.get(), &EpubBookModel::highlightsChanged);
    model->dropHighlight(id);
    QVERIFY(model->highlightsOf(1).isEmpty());
    QCOMPARE(changed.size(), 1);
  }

  // The search runs over every chapter off the interface thread; a clear
  // while it runs leaves the results empty.
  void search() {
    bookgen::EpubOptions o;
    o.files = {chapter("c1.xhtml", "<p>word <b>word</b> word</p>"), chapter("c2.xhtml", "<p>none</p>"),
               chapter("c3.xhtml", "<p>a Word</p>")};
    auto model = open(writeBook(bookgen::epub(o)));
    QSignalSpy finished(model.get(), &EpubBookModel::searchFinished);
    await(model->showSearchResults(QStringLiteral("word")));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(model->searchHitCount(), 2);
    QCOMPARE(model->searchPageCount(), 2);
    QCOMPARE(model->searchResults().at(1).chapterIndex, 2);
    QVERIFY(model->searchResults().at(1).snippet.contains(QLatin1String("a Word")));

    // Whenever the earlier search ends, the later one's results stand.
    auto older = model->showSearchResults(QStringLiteral("word"));
    auto newer = model->showSearchResults(QStringLiteral("none"));
    await(std::move(newer));
    await(std::move(older));
    QCOMPARE(model->searchHitCount(), 1);
    QCOMPARE(model->searchResults().first().chapterIndex, 1);

    auto running = model->showSearchResults(QStringLiteral("word"));
    model->clearSearchResults();
    await(std::move(running));
    QCOMPARE(model->searchHitCount(), 0);
    QCOMPARE(model->searchPageCount(), 0);
    QVERIFY(model->searchResults().isEmpty());

    const qsizetype searches = finished.size();
    model->handleSearch(QString());  // an empty search does nothing
    QTest::qWait(20);
    QCOMPARE(finished.size(), searches);

    QSignalSpy keyword(model.get(), &EpubBookModel::keywordChanged);
    model->performSearch(QStringLiteral("word"));
    QCOMPARE(model->keyword(), QStringLiteral("word"));
    model->performSearch(QString());
    QVERIFY(model->keyword().isEmpty());
    QCOMPARE(keyword.size(), 2);
  }

  // The contents sheet lists the book's table of contents; each entry opens
  // its chapter (numbers from 1, after the skipped cover).
  void contents() {
    auto model = open(writeBook(3));
    QCOMPARE(model->contentsList().size(), 3);
    QCOMPARE(model->contentsList().at(2).title, QStringLiteral("فصل 3"));
    QCOMPARE(model->contentsPageMap().value(0), 1);
    QCOMPARE(model->contentsPageMap().value(2), 3);
  }
};

LORVENDA_TEST(TestEpubBookModel)
#include "test_epub_book_model.moc"
