#include "common/test_registry.h"

#include "book_generator.h"
#include "core/overlay.h"
#include "library/book_db_fixture.h"
#include "reader/reader_test_helpers.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/html_viewer.h"

#include <QBuffer>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kBook = QStringLiteral("52");
const QString kDocument = QStringLiteral("9052");

using readertest::chapter;
}  // namespace

class TestEpubChapterView : public QObject {
  Q_OBJECT

  std::unique_ptr<BookDbFixture> db;
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<QWidget> window;
  EpubBookModel *model = nullptr;
  EpubChapterView *view = nullptr;

  void open(const QByteArray &epub) {
    const QString path = dir->filePath(QStringLiteral("temp_file.epub"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(epub);
    out.close();
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    model = new EpubBookModel(path, kBook, {{QStringLiteral("id"), kDocument}}, window.get());
    view = new EpubChapterView(model, window.get());
    view->setGeometry(window->rect());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    await(model->loadEpubBook(&db->db()));
  }
  QByteArray threeChapters() {
    bookgen::EpubOptions o;
    o.files = {chapter("c1.xhtml", "<p>first chapter text</p>"),
               chapter("c2.xhtml", "<p>second <span>chapter</span> text</p>"),
               chapter("c3.xhtml", "<p>third chapter text</p>")};
    return bookgen::epub(o);
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<BookDbFixture>();
    dir = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    window.reset();
    db.reset();
    dir.reset();
  }

  // The chapter shown is the current one, prepared, under its own index,
  // with its highlights once they are read; turning draws the next.
  void drawsTheCurrentChapter() {
    db->sql(QStringLiteral("INSERT INTO books (id, real_id, lastPage) VALUES (?, ?, 1)"), {kBook.toLongLong(), kDocument});
    QVERIFY(await(db->db().insertHighlightRange({kDocument, "2", 14, "chapter", {}, 1, 7})).ok());
    open(threeChapters());
    QCOMPARE(view->drawnChapter(), 1);
    const HtmlPage &page = view->viewer()->page();
    QCOMPARE(page.pageNumber, 1);
    QCOMPARE(page.html, QStringLiteral("second chapter text"));
    QCOMPARE(page.documentId, kDocument);
    QTRY_COMPARE(view->viewer()->page().highlights.size(), 1);
    QCOMPARE(view->viewer()->model().ranges().first().highliteText, QStringLiteral("chapter"));

    model->next();
    QCOMPARE(view->drawnChapter(), 2);
    QCOMPARE(view->viewer()->page().html, QStringLiteral("third chapter text"));
    QVERIFY(view->viewer()->page().highlights.isEmpty());
  }

  // Long chapters: the book opens on its stored chapter once that chapter is
  // built, and a change of the reader's settings keeps the reading place in
  // it, found again before the rest of the chapter is laid out.
  void longChapterKeepsStoredChapterAndPlace() {
    db->sql(QStringLiteral("INSERT INTO books (id, real_id, lastPage) VALUES (?, ?, 1)"), {kBook.toLongLong(), kDocument});
    const auto longChapter = [](const char *name, const QString &word) {
      QString body;
      for (int i = 0; i < 1500; ++i) body += QStringLiteral("<p>%1 %2 of a long chapter</p>\n").arg(word).arg(i);
      return chapter(QLatin1String(name), body);
    };
    bookgen::EpubOptions o;
    o.files = {longChapter("c1.xhtml", QStringLiteral("first")), longChapter("c2.xhtml", QStringLiteral("second")),
               longChapter("c3.xhtml", QStringLiteral("third"))};
    open(bookgen::epub(o));
    QCOMPARE(model->currentChapterIndex(), 1);
    HtmlViewer *viewer = view->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBuilding() && viewer->model().html() == model->preparedChapter(1).html, 30000);
    QVERIFY(viewer->model().selectionText().startsWith(QStringLiteral("second 0 ")));

    PageTextView *text = viewer->textView();
    QTRY_VERIFY_WITH_TIMEOUT(text->isLaidOut(), 30000);
    QScrollBar *bar = text->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    const int topBlock = text->cursorForPosition(QPoint(0, 0)).blockNumber();
    QVERIFY(topBlock > 0);
    bool laidOutWhenRestored = true;
    QObject context;
    connect(text, &PageTextView::placeRestored, &context, [&] { laidOutWhenRestored = text->isLaidOut(); });
    QSignalSpy restored(text, &PageTextView::placeRestored);
    PageSettings settings = view->settings();
    settings.fontSize += 6;
    view->setSettings(settings);
    QVERIFY(restored.wait(30000));
    QVERIFY(!laidOutWhenRestored);
    QCOMPARE(text->cursorForPosition(QPoint(0, 0)).blockNumber(), topBlock);
    QCOMPARE(model->currentChapterIndex(), 1);
  }

  // The page's selection toolbar knows the chapter (shown counted from 1); its look-ups reach the
  // screen, and a stored highlight shows once the chapter's rows are read.
  void selectionToolbar() {
    open(threeChapters());
    QStringList calls;
    view->setLookUps({[&](const QString &t) { calls << "book:" + t; }, [&](const QString &t) { calls << "web:" + t; },
                      [&](const QString &t) { calls << "dict:" + t; }, [&](const QString &t) { calls << "terms:" + t; }});
    model->jumpTo(2);
    CustomTextSelectionControls *toolbar = view->viewer()->selectionToolbar();
    QVERIFY(toolbar);
    QCOMPARE(toolbar->inputs().pageNumber, 2);
    // The quotation card names the chapter as the reader counts it.
    QCOMPARE(toolbar->shownPage(), QStringLiteral("3"));
    QCOMPARE(toolbar->inputs().pageHtml, QStringLiteral("third chapter text"));
    QCOMPARE(toolbar->inputs().documentId, kDocument);
    toolbar->inputs().onSearchInBook("third");
    toolbar->inputs().onDictionary("text");
    QCOMPARE(calls, (QStringList{"book:third", "dict:text"}));

    QVERIFY(await(db->db().insertHighlightRange({kDocument, "1", 5, "third", {}, 2, 0})).ok());
    toolbar->inputs().onHighlightSaved();
    QTRY_COMPARE(view->viewer()->page().highlights.size(), 1);
    QCOMPARE(model->highlightsOf(2).size(), 1);
  }

  // A highlight deleted in the page's dialog leaves the book's copy too, so
  // the next drawing of the chapter does not bring it back.
  void deletedHighlightStaysDeleted() {
    QVERIFY(await(db->db().insertHighlightRange({kDocument, "1", 5, "first", {}, 0, 0})).ok());
    open(threeChapters());
    QTRY_COMPARE(view->viewer()->page().highlights.size(), 1);
    Q_EMIT view->viewer()->highlightDeleted(view->viewer()->page().highlights.first().id);
    QVERIFY(model->highlightsOf(0).isEmpty());
    model->next();
    model->previous();
    QVERIFY(view->viewer()->page().highlights.isEmpty());
  }

  // The search keyword from the toolbar marks the chapter; clearing it
  // takes the marks away.
  void keywordMarks() {
    open(threeChapters());
    model->performSearch(QStringLiteral("TEXT"));
    QCOMPARE(view->viewer()->page().keyword, QStringLiteral("TEXT"));
    int marks = 0;
    for (const HighlightRange &r : view->viewer()->model().ranges()) marks += r.isKeyword ? 1 : 0;
    QCOMPARE(marks, 1);
    model->performSearch(QString());
    QVERIFY(view->viewer()->model().ranges().isEmpty());
  }

  void doubleTapAsksForFullScreen() {
    open(threeChapters());
    QSignalSpy tapped(view, &EpubChapterView::doubleTapped);
    QWidget *viewport = view->viewer()->textView()->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(60, 30));
    QCOMPARE(tapped.size(), 1);
    QVERIFY(!view->viewer()->textView()->hasSelection());
  }

  // Book content stays inert: scripts are not drawn, only web images are
  // fetched (through the image loader), pictures of the book are read from
  // its own file, file addresses never.
  void inertContent() {
    bookgen::EpubOptions o;
    o.files = {chapter("c1.xhtml",
                       "<div>before<script>document.write('x')</script></div>"
                       "<div><img src=\"file:///etc/hosts\"/><img src=\"../Images/a.png\"/>"
                       "<img src=\"https://images.example/b.png\"/></div>")};
    open(bookgen::epub(o));
    QCOMPARE(view->viewer()->model().flatText(), QStringLiteral("before"));
    QList<PageRun::ImageSource> sources;
    for (const PageRun &run : view->viewer()->model().runs())
      if (run.kind == PageRun::Kind::Image) sources << run.source;
    QCOMPARE(sources, (QList<PageRun::ImageSource>{PageRun::ImageSource::None, PageRun::ImageSource::Book,
                                                   PageRun::ImageSource::Network}));
  }

  // Pictures of the book are read from its file and drawn, beside the text
  // of a paragraph too (where they count nothing); one that is not there
  // keeps its empty box.
  void picturesFromTheBook() {
    bookgen::EpubOptions o;
    o.files = {chapter("Text/c1.xhtml",
                       "<p>see <img src=\"../Images/in%20text.png\"/> here</p>"
                       "<div><img src=\"../Images/alone.png\" width=\"40\"/></div>"
                       "<div><img src=\"../Images/gone.png\"/></div>")};
    const auto png = [](QColor color) {
      QImage img(20, 10, QImage::Format_RGB32);
      img.fill(color);
      QByteArray out;
      QBuffer buffer(&out);
      buffer.open(QIODevice::WriteOnly);
      img.save(&buffer, "PNG");
      return out;
    };
    QList<bookgen::ZipEntry> entries = bookgen::epubEntries(o);
    entries << bookgen::entry("OEBPS/Images/in text.png", png(Qt::red))
            << bookgen::entry("OEBPS/Images/alone.png", png(Qt::blue));
    open(bookgen::zip(entries));
    const PageModel &m = view->viewer()->model();
    QList<int> pictures;
    for (int i = 0; i < m.runs().size(); ++i)
      if (m.runs().at(i).kind == PageRun::Kind::Image) pictures << i;
    QCOMPARE(pictures.size(), 3);
    QVERIFY(m.runs().at(pictures.at(0)).displayOnly);  // inside the paragraph
    QVERIFY(m.runs().at(pictures.at(1)).isEmbedded());
    QCOMPARE(m.selectionText(), QStringLiteral("see  here") + QChar(0xFFFC) + QChar(0xFFFC));
    const PageDocument *page = view->viewer()->textView()->page();
    QTRY_COMPARE(page->image(pictures.at(0)).pixelColor(5, 5), QColor(Qt::red));
    QTRY_COMPARE(page->image(pictures.at(1)).pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(page->imageBox(pictures.at(1)), QSizeF(40, 20));
    QVERIFY(page->image(pictures.at(2)).isNull());
    QCOMPARE(page->imageBox(pictures.at(2)), QSizeF(PageDocument::kEmptyImageSide, PageDocument::kEmptyImageSide));
  }

  // The contents sheet lists the book's table of contents with the chapter
  // being read as its current row; a row opens its chapter and closes the
  // sheet.
  void contentsSheet() {
    bookgen::EpubOptions o;
    o.chapters = 4;
    open(bookgen::epub(o));
    model->jumpTo(1);
    QTRY_COMPARE(model->currentChapterIndex(), 1);
    OverlayHandle *sheet = EpubContentsSheet::show(view, model);
    QVERIFY(sheet);
    auto *panel = qobject_cast<EpubContentsSheet *>(sheet->panel());
    QVERIFY(panel);
    QListWidget *list = panel->list();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(2)->text().endsWith(QStringLiteral("فصل 3")));
    QTRY_VERIFY(list->visualItemRect(list->item(2)).isValid());
    QTRY_VERIFY(qAbs(panel->height() - window->height() / 2) <= 1);  // half the window
    QPointer<OverlayHandle> handle(sheet);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(model->currentChapterIndex(), 2);
    QVERIFY(!handle || !handle->isOpen());
  }
};

LORVENDA_TEST(TestEpubChapterView)
#include "test_epub_chapter_view.moc"
