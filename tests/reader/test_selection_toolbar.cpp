/*
 * Tests for the text-selection toolbar of the book viewer: where it sits, what selection it
 * reports, its search menu, highlight sheet, copy and share actions, and when it goes away. Each
 * test builds a Fixture, wraps it in a Toolbar that creates CustomTextSelectionControls with
 * recording callbacks, selects a range and then drives the toolbar's buttons. Database effects are
 * checked through the fixture's database rows, and clipboard and overlay notices are read back
 * afterwards. The static quotation sharer and the TMPDIR variable are process-wide, so the tests
 * that change them put them back before returning.
 */
#include "common/test_registry.h"
#include "core/share.h"
#include "reader/viewer_fixture.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/highlight_bottom_sheet.h"
#include "screens/book_viewers/page_text_view.h"
#include "services/message_service.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

using viewertest::Fixture;

namespace {
// Three lines joined by breaks; in the view's positions Line2 starts at 7 and Line3 spans 14..19,
// so each break takes two positions there.
const QString kLines = QStringLiteral("Line1<br>Line2<br>Line3");

// A page with its toolbar; the callbacks record what they were given.
struct Toolbar {
  // The callbacks capture this, so a Toolbar must stay where it was built for the recorded calls
  // and saves to land in it.
  explicit Toolbar(Fixture &f, const QString &html, QVariantMap document = {}) : fixture(f) {
    CustomTextSelectionControls::Inputs in;
    in.document = std::move(document);
    in.pageNumber = viewertest::kPage;
    in.pageHtml = html;
    in.bookId = viewertest::kBook;
    in.documentId = viewertest::kDocument;
    in.db = &f.db.db();
    // Each search callback records its text behind a prefix, so one list keeps both the order of
    // calls and which entry made each call.
    in.onHighlightSaved = [this] { ++saved; };
    in.onSearchInBook = [this](const QString &t) { calls << QStringLiteral("book:") + t; };
    in.onSearchOnline = [this](const QString &t) { calls << QStringLiteral("web:") + t; };
    in.onThesaurus = [this](const QString &t) { calls << QStringLiteral("terms:") + t; };
    in.onDictionary = [this](const QString &t) { calls << QStringLiteral("dict:") + t; };
    controls = std::make_unique<CustomTextSelectionControls>(in);
    // The controls are handed to the page as it is shown, so the selections made later reach this
    // toolbar.
    f.show(html, {}, controls.get());
  }
  // Selects [s, e) as the mouse would and lets the page show the toolbar.
  void select(int s, int e) {
    fixture.viewer->textView()->select(s, e);
    // Selecting alone is not taken as finished; the toolbar is only shown once the signal a mouse
    // release would give is sent.
    Q_EMIT fixture.viewer->textView()->selectionFinished();
  }
  // Finds a toolbar child by object name, so the test uses the same names the toolbar gives its
  // buttons.
  QWidget *button(const char *name) const { return controls->toolbar()->findChild<QWidget *>(QLatin1String(name)); }
  HighlightBottomSheet *sheet() const {
    // Gives null unless the topmost overlay dialog is a sheet whose panel is a
    // HighlightBottomSheet, so a missing or other dialog reads as no sheet.
    OverlayHandle *h = fixture.overlay()->topDialog();
    return h && h->isSheet() ? qobject_cast<HighlightBottomSheet *>(h->panel()) : nullptr;
  }

  Fixture &fixture;
  std::unique_ptr<CustomTextSelectionControls> controls;
  int saved = 0;
  QStringList calls;
};

// A document with every field the quotation card reads; shareNeedsEveryText uses one with the
// image, producer and publisher left out.
QVariantMap fullDocument() {
  return {{QStringLiteral("id"), QStringLiteral("d12")},
          {QStringLiteral("web_id"), QStringLiteral("12-a-book")},
          {QStringLiteral("title"), QStringLiteral("A Book")},
          {QStringLiteral("image"), QStringLiteral("https://cdn.example/c.jpg")},
          {QStringLiteral("producer"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Maker")}}},
          {QStringLiteral("publisher"), QVariantMap{{QStringLiteral("title"), QStringLiteral("House")}}}};
}
}  // namespace

class TestSelectionToolbar : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The expected rows show the rules: x stays at the anchor unless it would overflow (1200 becomes
  // 972 in a 1280 window, and a 200-wide window gives 8), and near the top y stops at 8.
  void placement_data() {
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("room everywhere") << QPoint(400, 300) << QSize(1280, 720) << QPoint(400, 205);
    QTest::newRow("near the right edge") << QPoint(1200, 300) << QSize(1280, 720) << QPoint(972, 205);
    QTest::newRow("near the top") << QPoint(400, 40) << QSize(1280, 720) << QPoint(400, 8);
    // An anchor below the window's bottom still gives a top of 627, inside a window 720 high.
    QTest::newRow("near the bottom") << QPoint(400, 760) << QSize(1280, 720) << QPoint(400, 627);
    QTest::newRow("narrower than the toolbar") << QPoint(100, 300) << QSize(200, 720) << QPoint(8, 205);
    // When the top and bottom limits cross, the bottom one wins: a window 100 high gives 7 and one
    // 60 high gives -33, above the window.
    QTest::newRow("lower than 101") << QPoint(100, 40) << QSize(1280, 100) << QPoint(100, 7);
    QTest::newRow("much lower, below 8") << QPoint(100, 40) << QSize(1280, 60) << QPoint(100, -33);
  }
  void placement() {
    QFETCH(QPoint, anchor);
    QFETCH(QSize, window);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CustomTextSelectionControls::toolbarPosition(anchor, window), topLeft);
  }

  void toolbarTakesTheSelection_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("e");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("correctedStart");
    QTest::addColumn<int>("correctedEnd");
    QTest::addColumn<bool>("single");
    // View positions 14..19 become 10..15 in the corrected count, where the breaks add nothing:
    // Line1 is 0..5, Line2 5..10 and Line3 10..15.
    QTest::newRow("one word") << kLines << 14 << 19 << QStringLiteral("Line3") << 10 << 15 << true;
    QTest::newRow("over a break") << kLines << 7 << 19 << QStringLiteral("Line2\n\nLine3") << 5 << 15 << false;
    // A selection of blanks still counts as a single word and still gets a toolbar.
    QTest::newRow("blank") << QStringLiteral("a   b") << 1 << 4 << QStringLiteral("   ") << 1 << 4 << true;
    // The marker element stands as one object replacement character in the selected text and adds
    // no extra positions to the offsets.
    QTest::newRow("over a marker") << QStringLiteral("ab<pavaragh>1</pavaragh>cd") << 1 << 4 << QStringLiteral("b\uFFFCc") << 1
                                   << 4 << true;
  }
  void toolbarTakesTheSelection() {
    QFETCH(QString, html);
    QFETCH(int, s);
    QFETCH(int, e);
    QFETCH(QString, text);
    QFETCH(int, correctedStart);
    QFETCH(int, correctedEnd);
    QFETCH(bool, single);
    Fixture f;
    Toolbar t(f, html);
    t.select(s, e);
    QVERIFY(t.controls->toolbar());
    QCOMPARE(t.controls->selectedText(), text);
    QCOMPARE(t.controls->correctedStart(), correctedStart);
    QCOMPARE(t.controls->correctedEnd(), correctedEnd);
    QCOMPARE(t.controls->singleWord(), single);

    // The search menu: the book and the web, and for one word the two look-ups.
    static_cast<QToolButton *>(t.button("toolbarSearch"))->click();
    QMenu *menu = t.controls->searchMenu();
    QVERIFY(menu);
    // A single word adds the thesaurus and dictionary look-ups after the book and web searches; a
    // longer selection gets only those two searches.
    QCOMPARE(menu->actions().size(), single ? 4 : 2);
    // Triggering every entry in menu order must call the callbacks in that same order, which the
    // list comparison below checks.
    for (QAction *a : menu->actions()) a->trigger();
    QStringList want{QStringLiteral("book:") + text, QStringLiteral("web:") + text};
    if (single) want << QStringLiteral("terms:") + text << QStringLiteral("dict:") + text;
    QCOMPARE(t.calls, want);
    QVERIFY(t.controls->toolbar());  // choosing an entry leaves the toolbar up
    // Clearing the selection takes it away.
    f.viewer->textView()->clearSelection();
    QVERIFY(!t.controls->toolbar());
  }

  void toolbarSitsOverTheSelection() {
    Fixture f;
    Toolbar t(f, kLines);
    t.select(14, 19);
    QWidget *bar = t.controls->toolbar();
    QVERIFY(bar);
    // The midpoint is in the view's own coordinates; the text region's corner moves it into window
    // coordinates, which toolbarPosition expects.
    const QPoint anchor = f.viewer->textView()->textRegion().topLeft() + f.viewer->textView()->selectionMidpoint();
    QCOMPARE(bar->pos(), CustomTextSelectionControls::toolbarPosition(anchor, f.window()->size()));
    // The midpoint's height is the top of the selected line.
    const QRect line = f.viewer->textView()->runRects(f.viewer->model().runAt(14)).first();
    // One pixel of slack is allowed between the midpoint's height and the top of the line holding
    // position 14.
    QVERIFY(std::abs(f.viewer->textView()->selectionMidpoint().y() - line.top()) <= 1);
  }

  // A word at the start of a wrapped line, selected with or without the
  // blank the line before ends in: the toolbar's anchor is over that word.
  void toolbarSitsOverAWordStartingALine_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("before");  // blanks of the line before in the selection
    QTest::newRow("English word") << QStringLiteral("garden") << 0;
    QTest::newRow("English word with the blank before") << QStringLiteral("garden") << 1;
    QTest::newRow("Persian word") << QStringLiteral("زمین") << 0;
    QTest::newRow("Persian word with the blank before") << QStringLiteral("زمین") << 1;
  }
  void toolbarSitsOverAWordStartingALine() {
    QFETCH(QString, word);
    QFETCH(int, before);
    QStringList words;
    // Eighty copies make one block long enough to wrap, so the second layout line starts with a
    // word at the page's left or right edge.
    for (int i = 0; i < 80; ++i) words << word;
    Fixture f;
    Toolbar t(f, words.join(QLatin1Char(' ')));
    PageTextView *view = f.viewer->textView();
    const QTextBlock block = view->document()->firstBlock();
    // Layout may finish after the page is shown, so the test waits until the block has more than
    // two lines.
    QTRY_VERIFY(block.layout() && block.layout()->lineCount() > 2);
    // Document position of the first character of the second line: the block's start plus that
    // line's offset within the block.
    const int lineStart = block.position() + block.layout()->lineAt(1).textStart();
    QVERIFY(!view->document()->characterAt(lineStart).isSpace());
    // With before set to 1 the selection also takes the blank that ends the line above, which must
    // not pull the anchor up to that line.
    t.select(lineStart - before, lineStart + int(word.size()));
    QVERIFY(t.controls->toolbar());
    QTextCursor c(view->document());
    c.setPosition(lineStart);
    const QRect first = view->cursorRect(c);
    c.setPosition(lineStart + int(word.size()));
    const QRect last = view->cursorRect(c);
    const QPoint mid = view->selectionMidpoint();
    QVERIFY2(std::abs(mid.y() - first.top()) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(mid.y()).arg(first.top())));
    // The bounds use min and max because in right-to-left text the word's end can be to the left
    // of its start.
    QVERIFY2(mid.x() >= std::min(first.x(), last.x()) - 1 && mid.x() <= std::max(first.x(), last.x()) + 1,
             qPrintable(QStringLiteral("%1 outside %2..%3").arg(mid.x()).arg(first.x()).arg(last.x())));
  }

  void closingTheReaderTakesTheToolbar() {
    // The card lives in the window: a reader closed with a selection on
    // screen must not leave it (or its shadow) over the next screen.
    Fixture f;
    Toolbar t(f, kLines);
    t.select(14, 19);
    QPointer<QWidget> bar = t.controls->toolbar();
    QVERIFY(bar && bar->isVisible());
    // Destroying the controls must hide the toolbar at once; the guarded pointer below only turns
    // null once the widget is deleted, which may wait for the event loop.
    t.controls.reset();
    QVERIFY(!bar || !bar->isVisible());
    QTRY_VERIFY(!bar);
  }

  void sheetStoresTheHighlight_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("e");
    QTest::addColumn<QString>("color");  // empty: left as it was
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The stored offsets follow a different count from correctedStart and correctedEnd: 14..19 is
    // stored as 11..17 here, while toolbarTakesTheSelection expects 10..15.
    QTest::newRow("worked example, untouched sheet") << kLines << 14 << 19 << QString() << QString() << 11 << 17;
    QTest::newRow("colour and note") << kLines << 7 << 19 << QStringLiteral("3") << QStringLiteral("یادداشت") << 5 << 17;
    // Without breaks the stored offsets equal the selection, 6..11.
    QTest::newRow("no breaks") << QStringLiteral("plain words only") << 6 << 11 << QStringLiteral("4") << QString() << 6 << 11;
  }
  void sheetStoresTheHighlight() {
    QFETCH(QString, html);
    QFETCH(int, s);
    QFETCH(int, e);
    QFETCH(QString, color);
    QFETCH(QString, note);
    QFETCH(int, start);
    QFETCH(int, end);
    Fixture f;
    Toolbar t(f, html);
    t.select(s, e);
    const QString selected = t.controls->selectedText();
    static_cast<QToolButton *>(t.button("toolbarHighlight"))->click();
    // Pressing highlight takes the toolbar away before the sheet opens.
    QVERIFY(!t.controls->toolbar());
    HighlightBottomSheet *sheet = t.sheet();
    QVERIFY(sheet);
    // An empty colour leaves the sheet's own choice, which is stored as "1".
    if (!color.isEmpty()) sheet->chooseColor(color);
    sheet->noteField()->setText(note);
    sheet->submitButton()->click();
    // Saving may finish after the click returns, so the test waits for the callback and for the
    // sheet to close.
    QTRY_COMPARE(t.saved, 1);
    QTRY_VERIFY(!f.overlay()->topDialog());
    const auto rows = f.db.rows(QStringLiteral("SELECT * FROM highlite"));
    QCOMPARE(rows.size(), 1);
    const DbRow &row = rows.first();
    QCOMPARE(row.value(QStringLiteral("BookID")).toString(), viewertest::kDocument);
    QCOMPARE(row.value(QStringLiteral("PageNumber")).toInt(), viewertest::kPage);
    QCOMPARE(row.value(QStringLiteral("HighliteText")).toString(), selected);
    QCOMPARE(row.value(QStringLiteral("StartIndex")).toInt(), start);
    QCOMPARE(row.value(QStringLiteral("EndIndex")).toInt(), end);
    QCOMPARE(row.value(QStringLiteral("HighliteColor")).toString(), color.isEmpty() ? QStringLiteral("1") : color);
    QCOMPARE(row.value(QStringLiteral("Note")).toString(), note);

    // Drawn back over the characters that were chosen.
    f.show(html);
    QCOMPARE(f.viewer->model().ranges().size(), 1);
    for (const PageRun &run : f.viewer->model().runs()) {
      if (run.kind != PageRun::Kind::Text) continue;
      const bool inside = run.position >= s && run.position + run.length() <= e;
      QCOMPARE(run.range >= 0, inside);
    }
  }

  void noteStripOpensTheSheetToo() {
    Fixture f;
    Toolbar t(f, kLines);
    t.select(0, 5);
    QWidget *strip = t.button("toolbarNote");
    // The note strip is a plain widget, not a button, so it is pressed with a mouse click at its
    // centre.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
    QVERIFY(t.sheet());
    QCOMPARE(t.sheet()->chosenColor(), QStringLiteral("1"));
    // A selection 0..5 over Line1 has no break before it, so the sheet holds 0..5 unchanged.
    QCOMPARE(t.sheet()->storedOffsets(), (std::pair<int, int>{0, 5}));
  }

  void failedStoreKeepsTheSheet() {
    Fixture f;
    Toolbar t(f, kLines);
    t.select(14, 19);
    static_cast<QToolButton *>(t.button("toolbarHighlight"))->click();
    // Dropping the table after the sheet opens makes the store fail only at submit.
    f.db.sql(QStringLiteral("DROP TABLE highlite"));
    t.sheet()->noteField()->setText(QStringLiteral("kept"));
    t.sheet()->submitButton()->click();
    QTRY_COMPARE(f.overlay()->currentNoticeText(), loc::t("an_error_occurred"));
    QCOMPARE(f.overlay()->currentNoticeColor(), QColor::fromRgba(MessageService::errorColor));
    // On failure the sheet stays open with the note kept and submit enabled again, and the saved
    // callback is never called.
    QVERIFY(t.sheet());
    QCOMPARE(t.sheet()->noteField()->text(), QStringLiteral("kept"));
    QVERIFY(t.sheet()->submitButton()->isEnabled());
    QCOMPARE(t.saved, 0);
  }

  void copyAddsThePageFootnotes_data() {
    QTest::addColumn<QStringList>("rows");  // "number:title"
    QTest::addColumn<QString>("copied");
    // Footnotes follow the copied text after a blank line, ordered by number rather than by
    // insertion: 3, 1, 2 comes out as one, two, three.
    QTest::newRow("numbered 3, 1, 2") << QStringList{QStringLiteral("3:three"), QStringLiteral("1:one"), QStringLiteral("2:two")}
                                      << QStringLiteral("Line3\n\none\ntwo\nthree");
    // Footnotes whose titles are all empty add nothing, not even the blank line.
    QTest::newRow("all titles empty") << QStringList{QStringLiteral("1:"), QStringLiteral("2:")} << QStringLiteral("Line3");
    QTest::newRow("no footnotes") << QStringList() << QStringLiteral("Line3");
  }
  void copyAddsThePageFootnotes() {
    QFETCH(QStringList, rows);
    QFETCH(QString, copied);
    Fixture f;
    for (const QString &r : rows) {
      const QStringList parts = r.split(QLatin1Char(':'));
      f.db.sql(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (?, ?, ?, ?, 0)"),
               {viewertest::kBook, parts.at(1), viewertest::kPage, parts.at(0).toInt()});
    }
    // A footnote of another page is not copied.
    f.db.sql(QStringLiteral("INSERT INTO extra_text (book_id, title, page_number, pavaragh_number, type) VALUES (?, 'other', 8, 1, 0)"),
             {viewertest::kBook});
    Toolbar t(f, kLines);
    t.select(14, 19);
    // Clearing first makes the waited comparison see only text put there by this copy.
    QApplication::clipboard()->clear();
    static_cast<QToolButton *>(t.button("toolbarCopy"))->click();
    QTRY_COMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(f.overlay()->currentNoticeText(), loc::t("copied_to_clipboard"));
    // A successful copy takes the toolbar away but, as the next test shows, leaves the selection.
    QVERIFY(!t.controls->toolbar());
  }

  // After a copy the selection stays on the page without its toolbar; a
  // drag that starts inside it selects anew and brings the toolbar back.
  void aDragInsideTheOldSelectionSelectsAnew() {
    Fixture f;
    Toolbar t(f, kLines);
    t.select(14, 19);
    static_cast<QToolButton *>(t.button("toolbarCopy"))->click();
    QTRY_VERIFY(!t.controls->toolbar());
    PageTextView *view = f.viewer->textView();
    QVERIFY(view->hasSelection());
    // The drag runs inside Line3, from its centre to two pixels past its left edge, with a move
    // halfway so it counts as a drag.
    const QRect line = view->runRects(f.viewer->model().runAt(14)).first();
    const QPoint from(line.center().x(), line.center().y());
    const QPoint to(line.left() + 2, line.center().y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), (from + to) / 2);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QVERIFY(view->hasSelection());
    // A new selection must differ from the old 14..19; the message shows the range actually made.
    QVERIFY2(view->selectionStart() != 14 || view->selectionEnd() != 19,
             qPrintable(QStringLiteral("%1..%2").arg(view->selectionStart()).arg(view->selectionEnd())));
    QTRY_VERIFY(t.controls->toolbar() && t.controls->toolbar()->isVisible());
  }

  void copyFailsWithoutFootnoteRows() {
    Fixture f;
    Toolbar t(f, kLines);
    t.select(14, 19);
    // Dropping the footnote table makes the copy fail after the selection is made.
    f.db.sql(QStringLiteral("DROP TABLE extra_text"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    static_cast<QToolButton *>(t.button("toolbarCopy"))->click();
    // Nothing signals a failed copy here, so the test waits a fixed time before checking that the
    // clipboard still holds its old text and the toolbar stays.
    QTest::qWait(200);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(t.controls->toolbar());
  }

  void shareQuotation() {
    Fixture f;
    Toolbar t(f, kLines, fullDocument());
    t.select(14, 19);
    QuotationCard got;
    // The sharer is a static hook; this one records the card instead of showing any panel.
    CustomTextSelectionControls::setQuotationSharer([&got](QWidget *, QuotationCard card) -> QCoro::Task<> {
      got = card;
      co_return;
    });
    static_cast<QToolButton *>(t.button("toolbarShare"))->click();
    QTRY_COMPARE(got.quotation, QStringLiteral("Line3"));
    QCOMPARE(got.cover, QStringLiteral("https://cdn.example/c.jpg"));
    QCOMPARE(got.title, QStringLiteral("A Book"));
    QCOMPARE(got.producer, QStringLiteral("Maker"));
    QCOMPARE(got.publisher, QStringLiteral("House"));
    QCOMPARE(got.webId, QStringLiteral("12-a-book"));
    // The page goes into the card as text.
    QCOMPARE(got.page, QString::number(viewertest::kPage));
    QVERIFY(!t.controls->toolbar());

    // Setting an empty sharer again so later tests get the default share path.
    CustomTextSelectionControls::setQuotationSharer({});
  }

  // The toolbar's share reaches the share panel with the quotation card; the
  // toolbar goes when the panel closes. Nothing is copied on the way.
  void shareShowsTheQuotationCard() {
    // A temporary directory is set as TMPDIR for this test and the old value is put back at the
    // end, or the variable removed if it was empty.
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    Fixture f;
    QVariantMap doc = fullDocument();
    // The cover address points at a port that refuses connections, so the image fetch fails
    // quickly and the card is built without it.
    doc.insert(QStringLiteral("image"), QStringLiteral("http://127.0.0.1:9/cover.png"));  // refused at once
    Toolbar t(f, kLines, doc);
    t.select(0, 5);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    static_cast<QToolButton *>(t.button("toolbarShare"))->click();
    SharePanel *panel = nullptr;
    // Building the card can take time, so the wait allows up to ten seconds for the share panel to
    // appear.
    QTRY_VERIFY_WITH_TIMEOUT((panel = qobject_cast<SharePanel *>(f.dialogPanel())), 10000);
    QCOMPARE(panel->item().image.size(), QSize(1080, 1080));
    // The share text joins the title, the quotation, the page label and the document's web address
    // built from web_id, separated by blank lines.
    QCOMPARE(panel->item().text, QStringLiteral("A Book\n\nLine1\n\nPage: %1\n\nhttps://lorvenda.ir/document/12-a-book")
                                     .arg(viewertest::kPage));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The toolbar stays up while the share panel is open and goes only once it closes.
    QVERIFY(t.controls->toolbar());
    panel->closePanel();
    QTRY_VERIFY(!t.controls->toolbar());
    if (tmpBefore.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpBefore);
  }

  // The document has no image, producer or publisher, so sharing is refused.
  void shareNeedsEveryText() {
    Fixture f;
    QVariantMap offline{{QStringLiteral("id"), QStringLiteral("d12")},
                        {QStringLiteral("web_id"), QStringLiteral("12-a-book")},
                        {QStringLiteral("title"), QStringLiteral("A Book")}};
    Toolbar t(f, kLines, offline);
    t.select(14, 19);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    static_cast<QToolButton *>(t.button("toolbarShare"))->click();
    // As with the failed copy, nothing signals the refusal, so the test waits briefly and then
    // checks that the toolbar and clipboard are unchanged.
    QTest::qWait(100);
    QVERIFY(t.controls->toolbar());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
  }
};

// Registers the test class with the shared test registry; the moc include below is needed because
// the class with Q_OBJECT is declared in this source file.
LORVENDA_TEST(TestSelectionToolbar)
#include "test_selection_toolbar.moc"
