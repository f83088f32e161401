#include "common/test_registry.h"
#include "local_store.h"
#include "reader/page_fixture.h"
#include "reader/viewer_fixture.h"
#include "screens/book_viewers/page_dialogs.h"
#include "screens/sample_viewer/sample_html_viewer.h"

#include "core/fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QLabel>
#include <QBuffer>
#include <QClipboard>
#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>

using viewertest::Fixture;

namespace {
// A page long enough to be built apart and laid out in slices.
QString longHtml(const QString &word = QStringLiteral("paragraph")) {
  QString html;
  for (int i = 0; i < 1500; ++i) html += QStringLiteral("%1 %2 of the long page<br>").arg(word).arg(i);
  return html;
}

// The document's characters with block breaks as "\n".
QString drawnText(const QTextDocument *doc) {
  QString raw = doc->toRawText();
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return raw;
}

QByteArray png(QSize size, QColor color) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(color);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}
}  // namespace

class TestHtmlViewer : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void drawnPositionsMapToTheSelectionText() {
    Fixture f;
    const QString html = pagefixture::pageHtml();
    f.storeHighlight(html, QStringLiteral("سفری است بی‌بازگشت"));
    f.show(html, QStringLiteral("کتاب"));
    const QTextDocument *doc = f.viewer->textView()->document();
    // Every counted character is drawn where the page's map puts it (the
    // table's breaks between its rows are counted and not drawn).
    const PageDocument *page = f.viewer->textView()->page();
    const QString drawn = drawnText(doc);
    const QString &base = f.viewer->model().selectionText();
    int hidden = 0;
    for (int i = 0; i < f.viewer->model().runs().size(); ++i) {
      const PageRun &run = f.viewer->model().runs().at(i);
      if (run.displayOnly) continue;
      if (page->runLength(i) == 0) {
        hidden += run.length();
        continue;
      }
      QCOMPARE(page->runLength(i), run.length());
      QCOMPARE(drawn.mid(page->runStart(i), run.length()), base.mid(run.position, run.length()));
      QCOMPARE(page->selectionPosition(page->runStart(i)), run.position);
    }
    QCOMPARE(hidden, 4);  // "\n\n" twice
    // Justified, but Persian paragraphs at their start (justifying parts
    // their letters); lines of the font size times the line height.
    static const QRegularExpression persian(QStringLiteral("\\p{Arabic}"));
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      QCOMPARE(b.blockFormat().alignment(), b.text().contains(persian) ? Qt::AlignLeading : Qt::AlignJustify);
      QCOMPARE(b.blockFormat().lineHeight(), 18 * 1.5);
    }
    // A selection in the view reads the same characters from the model.
    const QString word = QStringLiteral("پنجره‌ای");
    const int s = static_cast<int>(f.viewer->model().selectionText().indexOf(word));
    f.viewer->textView()->select(s, s + static_cast<int>(word.size()));
    QCOMPARE(f.viewer->textView()->selectionStart(), s);
    QCOMPARE(f.viewer->textView()->textCursor().selectedText(), word);
  }

  // Line breaks inside text nodes and characters QTextCursor would fold
  // still take one position each.
  void awkwardCharactersKeepPositions() {
    Fixture f;
    const QString html = QStringLiteral("a&#13;&#10;b\u2029c&#xFDD0;d<pavaragh>1</pavaragh>e<hr>f");
    f.show(html);
    const QString base = f.viewer->model().selectionText();
    QCOMPARE(f.viewer->textView()->document()->characterCount() - 1, base.size());
    const int e = static_cast<int>(base.indexOf(QLatin1Char('e')));
    f.viewer->textView()->select(e, e + 1);
    QCOMPARE(f.viewer->textView()->textCursor().selectedText(), QStringLiteral("e"));
  }

  void footnotePopup_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("found") << true;
    QTest::newRow("not found") << false;
  }
  void footnotePopup() {
    QFETCH(bool, stored);
    Fixture f;
    if (stored) {
      f.db.sql(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (?, ?, ?, ?, 0)"),
               {viewertest::kBook, QStringLiteral("The footnote."), viewertest::kPage, 12});
    }
    f.show(QStringLiteral("text<pavaragh> 12 </pavaragh> more"));
    const int marker = f.findRun([](const PageRun &r) { return r.kind == PageRun::Kind::Footnote; });
    QCOMPARE(f.viewer->model().runs().at(marker).text, QStringLiteral("12"));
    QSignalSpy shown(f.viewer, &PageView::footnoteShown);
    f.tap(marker);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("12"));
    QCOMPARE(f.labelText("footnoteTitle"), QStringLiteral("Footnote number 12"));
    QCOMPARE(f.labelText("footnoteText"), stored ? QStringLiteral("The footnote.") : loc::t("footnotes_not_found"));
    f.dialogPanel()->findChild<QPushButton *>(QStringLiteral("footnoteClose"))->click();
    QVERIFY(!f.overlay()->topDialog());
  }

  void highlightDialogShowsThePieceAndDeletes() {
    Fixture f;
    const QString html = QStringLiteral("plain <b>bold</b> tail and plain bold");
    f.storeHighlight(html, QStringLiteral("ain bo"), QStringLiteral("my note"));
    f.show(html);
    const int bold = f.findRun([](const PageRun &r) { return r.range >= 0 && r.style.bold; });
    QVERIFY(bold >= 0);
    const qint64 id = f.viewer->model().ranges().first().id;
    QSignalSpy deleted(f.viewer, &HtmlViewer::highlightDeleted);
    f.tap(bold);
    QTRY_VERIFY(f.dialogPanel());
    QCOMPARE(f.labelText("highlightNote"), QStringLiteral("my note"));
    QCOMPARE(f.labelText("highlightSegment"), QStringLiteral("bo"));

    // Copy keeps the dialog open.
    f.dialogPanel()->findChild<QPushButton *>(QStringLiteral("highlightCopy"))->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bo\n\nmy note"));
    QCOMPARE(f.overlay()->currentNoticeText(), loc::t("copied_to_clipboard"));
    QVERIFY(f.dialogPanel());

    f.dialogPanel()->findChild<QToolButton *>(QStringLiteral("highlightDelete"))->click();
    QTRY_COMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().first().toLongLong(), id);
    QTRY_VERIFY(!f.overlay()->topDialog());
    const auto rows = f.db.rows(QStringLiteral("SELECT Action FROM highlite WHERE id = ?"), {id});
    QCOMPARE(rows.first().value(QStringLiteral("Action")).toString(), QStringLiteral("deleted"));
    // Redrawn without it; a rebuild from the screen's copy does not bring it back.
    QTRY_VERIFY(f.viewer->model().ranges().isEmpty());
    QVERIFY(f.viewer->page().highlights.isEmpty());
  }

  // A note longer than the window scrolls in the dialog, down to its last
  // words, and the dialog's actions stay in the window.
  void longNoteScrollsInItsDialog() {
    Fixture f;
    const QString html = QStringLiteral("plain words and more plain words");
    QString note;
    while (note.size() < 5000) note += QStringLiteral("یادداشتی بلند with English words ");
    note += QStringLiteral("END");
    f.storeHighlight(html, QStringLiteral("more plain"), note);
    f.show(html);
    f.tap(f.findRun([](const PageRun &r) { return r.range >= 0; }));
    QTRY_VERIFY(f.dialogPanel());
    QWidget *panel = f.dialogPanel();
    QWidget *window = panel->window();
    QTRY_VERIFY(panel->isVisible());
    const QRect shown(QPoint(0, 0), window->size());
    for (const char *name : {"highlightDelete", "highlightCopy", "highlightClose"}) {
      auto *action = panel->findChild<QAbstractButton *>(QLatin1String(name));
      QVERIFY(action && action->isVisible());
      QVERIFY2(shown.contains(QRect(action->mapTo(window, QPoint(0, 0)), action->size())), name);
    }
    auto *label = panel->findChild<QLabel *>(QStringLiteral("highlightNote"));
    QCOMPARE(label->text(), note);
    auto *area = qobject_cast<QScrollArea *>(label->parentWidget() ? label->parentWidget()->parentWidget() : nullptr);
    QVERIFY(area);
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Scrolled to its end, the note's last line lies inside the dialog.
    bar->setValue(bar->maximum());
    const QRect labelShown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
    QVERIFY(labelShown.bottom() <= area->viewport()->height() + 1);
    QVERIFY(QRect(area->mapTo(window, QPoint(0, 0)), area->size()).bottom() <= shown.bottom());
    // The piece still shows.
    auto *segment = panel->findChild<QLabel *>(QStringLiteral("highlightSegment"));
    QVERIFY(segment && segment->visibleRegion().boundingRect().height() > 0);
  }

  void noteUnderlineOnlyForRealNotes_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("note") << QStringLiteral("n") << true;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
    QTest::newRow("none") << QString() << false;
  }
  void noteUnderlineOnlyForRealNotes() {
    QFETCH(QString, note);
    QFETCH(bool, underlined);
    Fixture f;
    const QString html = QStringLiteral("Some words here and there");
    f.storeHighlight(html, QStringLiteral("words here"), note);
    f.show(html);
    const int run = f.findRun([](const PageRun &r) { return r.range >= 0; });
    const QImage shot = f.viewer->textView()->viewport()->grab().toImage();
    const QRect rect = f.viewer->textView()->runRects(run).first();
    const PageDocument *page = f.viewer->textView()->page();
    const qreal baseline = page->rangeSpans(f.viewer->model().runs().at(run).position, f.viewer->model().runs().at(run).position + 1)
                               .first()
                               .baseline;
    const QColor under = shot.pixelColor(rect.center().x(), static_cast<int>(baseline) + 3);
    QCOMPARE(under == QColor(Qt::black), underlined);
    // The highlight colour lies under the text either way.
    QCOMPARE(shot.pixelColor(rect.left() + 1, static_cast<int>(baseline) - 2), QColor(0xFFFCB495));
    QCOMPARE(f.viewer->model().ranges().first().note, note);  // shown in the dialog unchanged
  }

  // A search mark whose id equals a stored row's never deletes that row.
  void keywordMarkTapDeletesNothing() {
    Fixture f;
    f.db.sql(QStringLiteral("INSERT INTO highlite (id, BookID, PageNumber, HighliteText, Note, StartIndex, EndIndex, "
                            "HighliteColor, Uploaded, Action, ServerID) VALUES (1004, 'other', 1, 'x', '', 0, 1, '1', 0, 'new', '-1')"));
    f.show(QStringLiteral("the Book and the book"), QStringLiteral("BOOK"));
    const int mark = f.findRun([](const PageRun &r) { return r.range >= 0; });
    QCOMPARE(f.viewer->model().ranges().at(f.viewer->model().runs().at(mark).range).id, 1004);
    QSignalSpy deleted(f.viewer, &HtmlViewer::highlightDeleted);
    QSignalSpy refreshed(f.viewer, &HtmlViewer::highlightsRefreshed);
    f.tap(mark);
    QTRY_VERIFY(f.dialogPanel());
    QCOMPARE(f.labelText("highlightNote"), loc::t("no_note"));
    f.dialogPanel()->findChild<QToolButton *>(QStringLiteral("highlightDelete"))->click();
    QTRY_COMPARE(refreshed.size(), 1);
    QTRY_VERIFY(!f.overlay()->topDialog());
    QCOMPARE(deleted.size(), 0);
    QCOMPARE(f.db.rows(QStringLiteral("SELECT Action FROM highlite WHERE id = 1004")).first().value(QStringLiteral("Action")).toString(),
             QStringLiteral("new"));
    QCOMPARE(f.viewer->model().ranges().size(), 2);  // the marks are drawn again
  }

  void failedDeleteKeepsTheDialog() {
    Fixture f;
    const QString html = QStringLiteral("one two three");
    f.storeHighlight(html, QStringLiteral("two"));
    f.show(html);
    f.db.sql(QStringLiteral("DROP TABLE highlite"));
    f.tap(f.findRun([](const PageRun &r) { return r.range >= 0; }));
    QTRY_VERIFY(f.dialogPanel());
    QSignalSpy deleted(f.viewer, &HtmlViewer::highlightDeleted);
    f.dialogPanel()->findChild<QToolButton *>(QStringLiteral("highlightDelete"))->click();
    QTest::qWait(200);
    QVERIFY(f.dialogPanel());
    QCOMPARE(deleted.size(), 0);
    QCOMPARE(f.viewer->model().ranges().size(), 1);
  }

  void imagesOpenTheZoomView_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<bool>("picture");
    QTest::newRow("inline") << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(QSize(40, 20), Qt::red).toBase64())
                            << true;
    QTest::newRow("does not decode") << QStringLiteral("data:image/png;base64,####") << false;
    QTest::newRow("decodes to no picture") << QStringLiteral("data:image/png;base64,aGVsbG8=") << false;
  }
  void imagesOpenTheZoomView() {
    QFETCH(QString, src);
    QFETCH(bool, picture);
    Fixture f;
    f.show(QStringLiteral("a<img src=\"%1\" width=\"80\">b").arg(src));
    const int run = f.findRun([](const PageRun &r) { return r.kind == PageRun::Kind::Image; });
    const PageDocument *page = f.viewer->textView()->page();
    QCOMPARE(page->image(run).isNull(), !picture);
    // The box: 80 wide, the height from the picture's proportions, else square.
    QCOMPARE(page->imageBox(run), picture ? QSizeF(80, 40) : QSizeF(80, 80));
    QSignalSpy zoom(f.viewer, &PageView::imageZoomShown);
    f.tap(run);
    QTRY_COMPARE(zoom.size(), 1);
    auto *view = f.dialogPanel()->findChild<ImageZoomView *>();
    QVERIFY(view);
    QCOMPARE(view->image().isNull(), !picture);
    view->zoomBy(100, view->rect().center());
    QCOMPARE(view->scale(), ImageZoomView::kMaxScale);
    view->zoomBy(0.0001, view->rect().center());
    QCOMPARE(view->scale(), ImageZoomView::kMinScale);
  }

  // Pictures from the web come through the network image loader; other
  // addresses are never fetched.
  void remoteImages() {
    LocalStore store;
    QVERIFY(store.listen());
    store.setImage(QStringLiteral("pages/p.png"), png(QSize(30, 60), Qt::blue));
    Fixture f;
    const QString web = store.url(QStringLiteral("/images/pages/p.png"));
    f.show(QStringLiteral("<img src=\"%1\"><img src=\"file:///etc/hostname\"><img src=\"ftp://127.0.0.1/x.png\">").arg(web));
    const PageDocument *page = f.viewer->textView()->page();
    QTRY_VERIFY(!page->image(0).isNull());
    QCOMPARE(page->image(0).size(), QSize(30, 60));
    QCOMPARE(page->imageBox(0), QSizeF(30, 60));
    QCOMPARE(store.count("GET", QStringLiteral("/images/:folder/:name")), 1);
    QVERIFY(!store.requests().first().hasHeader("authorization"));
    QTest::qWait(100);
    QVERIFY(page->image(1).isNull());
    QVERIFY(page->image(2).isNull());
    QCOMPARE(store.requests().size(), 1);
  }

  void samplePagesDrawPlainText() {
    Fixture f;
    auto *sample = new SampleHtmlViewer(f.window());
    sample->setGeometry(f.window()->rect());
    sample->show();
    f.db.sql(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES ('12000000', 'S', 3, 1, 0)"));
    PageSettings night;
    night.backgroundColor = Qt::black;
    night.textColor = Qt::white;
    sample->setPage(QStringLiteral("a book <pavaragh>1</pavaragh><PavaraghTag>note</PavaraghTag>"), night,
                    QStringLiteral("12000000"), 3, QStringLiteral("book"), &f.db.db());
    for (const PageRun &r : sample->model().runs()) QCOMPARE(r.range, -1);
    QCOMPARE(sample->model().runs().last().style.color, std::optional<QColor>(QColor(Qt::white)));
    // The footnote popup under the sample's book key.
    QSignalSpy shown(sample, &PageView::footnoteShown);
    int marker = -1;
    for (int i = 0; i < sample->model().runs().size(); ++i)
      if (sample->model().runs().at(i).kind == PageRun::Kind::Footnote) marker = i;
    QTest::mouseClick(sample->textView()->viewport(), Qt::LeftButton, {}, sample->textView()->runRects(marker).first().center());
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(f.labelText("footnoteText"), QStringLiteral("S"));
    f.closeDialogs();
    // A selection shows the plain toolbar; its copy takes the selected characters.
    sample->textView()->select(2, 6);
    Q_EMIT sample->textView()->selectionFinished();
    QTRY_VERIFY(sample->toolbar());
    sample->toolbar()->findChild<QPushButton *>(QStringLiteral("sampleCopy"))->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("book"));
    QVERIFY(!sample->toolbar());
  }

  void readerFontsAreRegistered() {
    fonts::registerAll();
    const QStringList families = QFontDatabase::families();
    QSet<QString> seen;
    for (const char *name : {"sans", "yekan", "dana", "zar", "nazanin", "badr", "mitra"}) {
      const QString family = fonts::family(QLatin1String(name));
      QVERIFY2(families.contains(family), name);
      seen.insert(family);
      // Persian letters come from the family itself, not a fallback.
      QVERIFY2(QFontMetrics(QFont(family)).inFontUcs4(0x06AF), name);
    }
    QCOMPARE(seen.size(), 7);
  }

  void sameHtmlKeepsItsScrollPosition() {
    Fixture f;
    QString html;
    for (int i = 0; i < 200; ++i) html += QStringLiteral("line %1<br>").arg(i);
    f.show(html);
    QScrollBar *bar = f.viewer->textView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 500);
    bar->setValue(500);
    f.show(html, QStringLiteral("line"));
    QCOMPARE(bar->value(), 500);
    f.show(html + QStringLiteral("end"));
    QCOMPARE(bar->value(), 0);
  }

  // A long page is built off the interface thread: the page before stays in
  // view meanwhile, a page asked for later wins, and what is shown is what a
  // build on the interface thread gives (highlights and marks on the same
  // words). It is shown after its first screen is laid out, the rest after.
  void longPageIsBuiltApartAndLaidOutInSlices() {
    Fixture f;
    const QString html = longHtml();
    f.storeHighlight(html, QStringLiteral("paragraph 1200 of"), QStringLiteral("note"));
    f.show(QStringLiteral("short page"));
    QSignalSpy shown(f.viewer, &PageView::pageShown);
    bool laidOutWhenShown = true;
    QObject context;
    connect(f.viewer, &PageView::pageShown, &context, [&] { laidOutWhenShown = f.viewer->textView()->isLaidOut(); });
    // Once the page counts as laid out its scroll bar spans all of it.
    PageTextView *text = f.viewer->textView();
    const auto wholeSpan = [text] {
      return text->document()->documentLayout()->documentSize().toSize().height() - text->viewport()->height();
    };
    int spanWhenLaidOut = -1;
    connect(text, &PageTextView::laidOut, &context, [&] {
      if (f.viewer->model().html() == html) spanWhenLaidOut = text->verticalScrollBar()->maximum();
    });
    // A new long page may show its head first (unless the whole page is
    // ready as soon): the start of the same page, from its top.
    QStringList firstScreens;
    connect(f.viewer, &PageView::firstScreenShown, &context, [&] {
      firstScreens << f.viewer->model().selectionText();
      QCOMPARE(f.viewer->textView()->verticalScrollBar()->value(), 0);
    });

    // Both asked for in one turn: reading a page's highlights runs the loop,
    // where the first page's head could arrive between the two.
    const HtmlPage another = f.pageFor(longHtml(QStringLiteral("another")));
    const HtmlPage wanted = f.pageFor(html, QStringLiteral("paragraph 7"));
    f.viewer->setPage(another, PageSettings{}, &f.db.db(), nullptr);
    f.viewer->setPage(wanted, PageSettings{}, &f.db.db(), nullptr);
    QVERIFY(f.viewer->isBuilding());
    QCOMPARE(f.viewer->model().html(), QStringLiteral("short page"));
    QVERIFY(shown.wait(30000));
    QCOMPARE(shown.size(), 1);
    QVERIFY(!f.viewer->isBuilding());
    QCOMPARE(f.viewer->model().html(), html);
    QVERIFY(!laidOutWhenShown);

    PageModelInput in;
    in.html = html;
    in.highlights = f.viewer->page().highlights;
    in.keyword = QStringLiteral("paragraph 7");
    const PageModel expected = PageModel::build(in);
    QCOMPARE(f.viewer->model().selectionText(), expected.selectionText());
    QCOMPARE(f.viewer->model().ranges(), expected.ranges());
    QVERIFY(!firstScreens.isEmpty() && firstScreens.size() <= 2);
    QCOMPARE(firstScreens.last(), expected.selectionText());
    QVERIFY(expected.selectionText().startsWith(firstScreens.first()));
    const HighlightRange &stored = f.viewer->model().ranges().first();
    QCOMPARE(stored.startIndex, static_cast<int>(expected.flatText().indexOf(QStringLiteral("paragraph 1200 of"))));
    QCOMPARE(stored.note, QStringLiteral("note"));
    QVERIFY(f.viewer->model().ranges().size() > 100);  // the marks of the keyword

    QTRY_VERIFY_WITH_TIMEOUT(f.viewer->textView()->isLaidOut(), 30000);
    QCOMPARE(spanWhenLaidOut, wholeSpan());
    // The marks deep in the page are drawn where their words are.
    const int run = f.findRun([&](const PageRun &r) { return r.range == 0; });
    QVERIFY(run >= 0);
    QVERIFY(!f.viewer->textView()->runRects(run).isEmpty());
  }

  // A long page drawn again with other settings keeps its reading place: the
  // block at the top of the view, found again once the layout gets there,
  // before the rest of the page is laid out. Until then the page as it stood
  // covers the view. Colours alone keep the very scroll value.
  void longPageKeepsItsReadingPlace_data() {
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("sameValue");
    QTest::newRow("night theme") << 18.0 << QColor(Qt::black) << true;
    QTest::newRow("larger font") << 26.0 << QColor(Qt::white) << false;
  }
  void longPageKeepsItsReadingPlace() {
    QFETCH(double, fontSize);
    QFETCH(QColor, background);
    QFETCH(bool, sameValue);
    Fixture f;
    const QString html = longHtml();
    PageTextView *text = f.viewer->textView();
    QSignalSpy shown(f.viewer, &PageView::pageShown);
    f.show(html);
    QVERIFY(shown.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(text->isLaidOut(), 30000);
    QScrollBar *bar = text->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    const int value = bar->value();
    const int topBlock = text->cursorForPosition(QPoint(0, 0)).blockNumber();
    QVERIFY(topBlock > 100);

    bool laidOutWhenRestored = true;
    QObject context;
    connect(text, &PageTextView::placeRestored, &context, [&] { laidOutWhenRestored = text->isLaidOut(); });
    QSignalSpy restored(text, &PageTextView::placeRestored);
    PageSettings settings;
    settings.fontSize = fontSize;
    settings.backgroundColor = background;
    f.viewer->setPage(f.viewer->page(), settings, &f.db.db(), nullptr);
    QVERIFY(restored.wait(30000));
    QVERIFY(!laidOutWhenRestored);
    QCOMPARE(text->cursorForPosition(QPoint(0, 0)).blockNumber(), topBlock);
    if (sameValue) QCOMPARE(bar->value(), value);
    QVERIFY(!text->isRestoringPlace());
    const auto *cover = text->findChild<QLabel *>(QStringLiteral("pageCover"));
    QVERIFY(cover && !cover->isVisible());
    // Another page still starts at its top.
    f.show(longHtml(QStringLiteral("another")));
    QVERIFY(shown.wait(30000));
    QCOMPARE(bar->value(), 0);
  }
};

LORVENDA_TEST(TestHtmlViewer)
#include "test_html_viewer.moc"
