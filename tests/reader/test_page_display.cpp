// What a page draws beside what it counts: an EPUB chapter drawn from its
// file as HTML draws it and a stored page's table, while the flattened
// text, the stored offsets and a highlight's text stay those of the page
// as prepared, so rows stored before (and by other clients) land on the
// same words.
#include "common/test_registry.h"
#include "core/fonts.h"
#include "screens/book_viewers/epub_chapters.h"
#include "screens/book_viewers/page_document.h"
#include "utils/utils.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <functional>

namespace {

QString chapter(const QString &body) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                        "<head><title>Title</title></head><body>\n%1\n</body></html>")
      .arg(body);
}

struct Page {
  PageModelInput input;
  std::unique_ptr<QTextDocument> doc;
  PageDocument *drawn = nullptr;

  // A chapter's file, or (with `stored`) a stored page's HTML.
  Page(const QString &source, bool stored, const QList<HighlightRange> &highlights = {}) {
    if (stored) {
      input.html = source;
    } else {
      const epub_reader::PreparedChapter prepared = epub_reader::prepareChapterPage(source);
      input.html = prepared.html;
      input.display = prepared.display;
    }
    input.highlights = highlights;
    draw();
  }
  void draw() {
    doc = std::make_unique<QTextDocument>();
    doc->setTextWidth(600);
    drawn = PageDocument::fill(doc.get(), PageModel::build(input), PageSettings{});
  }
  const PageModel &model() const { return drawn->model(); }
  // The document's characters, one per position.
  QString raw() const { return doc->toRawText(); }
  // The characters highlighted on the page, in document order.
  QString highlighted() const {
    QString out;
    const QString text = raw();
    for (int i = 0; i < model().runs().size(); ++i) {
      if (model().runs().at(i).range < 0) continue;
      out += text.mid(drawn->runStart(i), drawn->runLength(i));
    }
    return out;
  }
};

// Characters that only part lines or stand for objects.
QString lettersOf(QString text) {
  text.remove(QChar::ParagraphSeparator);
  text.remove(QChar::LineSeparator);
  text.remove(QChar(0xFDD0));
  text.remove(QChar(0xFDD1));
  return text;
}

HighlightRange row(int start, int end, const QString &text) {
  HighlightRange r;
  r.id = 1;
  r.startIndex = start;
  r.endIndex = end;
  r.highliteText = text;
  r.color = page::paletteColor(QStringLiteral("1"));
  return r;
}

// A stored page with a table, as the import converts the book's markup:
// a paragraph, the four cells row by row, a paragraph.
QString tablePage(const QStringList &words = {QStringLiteral("before"), QStringLiteral("a1"), QStringLiteral("b1"),
                                              QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("after")}) {
  return Utils::pageConvert(QStringLiteral("<ParagraphTag>%1</ParagraphTag><tableView border=\"1\">\n<tr><td>%2</td>"
                                           "<td>%3</td></tr>\n<tr><td>%4</td><td>%5</td></tr>\n</tableView>"
                                           "<ParagraphTag>%6</ParagraphTag>")
                                .arg(words.at(0), words.at(1), words.at(2), words.at(3), words.at(4), words.at(5)));
}

// The same table on a Persian page, words as long as the Latin ones.
QString persianTablePage() {
  return tablePage({QStringLiteral("نخستین"), QStringLiteral("اب"), QStringLiteral("پت"), QStringLiteral("ثج"),
                    QStringLiteral("چح"), QStringLiteral("پایان")});
}

// A paragraph of Persian prose, long enough to wrap even across a wide page.
QString persianProse() {
  return QStringLiteral(
      "نگاه زمین به آسمان است و سپیده که می‌دمد، یادگار شب در خانه می‌ماند. چراغ کوچک پنجره روشن است و "
      "ستاره‌ها یکی‌یکی خاموش می‌شوند. در این گفت‌وگوی آرام میان کوه و دریا، رود راه خود را می‌یابد و از دل "
      "سنگ‌ها می‌گذرد. مادربزرگ می‌گفت هر خانه‌ای که چراغش روشن بماند، مهمانی از راه دور خواهد داشت؛ پس ما هر "
      "شب پیش از خواب، فانوس را کنار پنجره می‌گذاشتیم و به صدای باد گوش می‌دادیم.");
}

// `text` as the page draws it at `width`, laid out.
std::unique_ptr<QTextDocument> laidOut(const QString &text, int width, double fontSize) {
  fonts::registerAll();
  PageModelInput input;
  input.html = text;
  PageSettings settings;
  settings.fontSize = fontSize;
  auto doc = std::make_unique<QTextDocument>();
  PageDocument::fill(doc.get(), PageModel::build(input), settings);
  doc->setTextWidth(width);
  doc->size();
  return doc;
}

// The drawn width of each word (characters between spaces) of the document.
QList<qreal> wordWidths(const QTextDocument &doc) {
  QList<qreal> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    for (qsizetype from = 0; from < text.size();) {
      qsizetype to = text.indexOf(QLatin1Char(' '), from);
      if (to < 0) to = text.size();
      if (to > from) {
        const QTextLine line = b.layout()->lineForTextPosition(static_cast<int>(from));
        out << std::abs(line.cursorToX(static_cast<int>(to)) - line.cursorToX(static_cast<int>(from)));
      }
      from = to + 1;
    }
  }
  return out;
}

// The document drawn at a narrow width, so its lines wrap.
QImage shot(QTextDocument *doc) {
  doc->setTextWidth(300);
  QImage img(doc->size().toSize(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  doc->drawContents(&p);
  return img;
}

}  // namespace

class TestPageDisplay : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // For each page: what it draws, what it counts, and a selection of drawn
  // words stored as a row (start, end, text) that draws back on them.
  void pages_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("drawn");  // the text as drawn, breaks as "\n"
    QTest::addColumn<QString>("flat");
    QTest::addColumn<QString>("words");  // drawn words selected
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");

    QTest::newRow("no-break spaces")
        << chapter(QStringLiteral("<p>شب&nbsp;کوچه و یادگار&#160;رود</p>")) << false
        << QStringLiteral("شب کوچه و یادگار رود") << QStringLiteral("شبکوچه و یادگاررود")
        << QStringLiteral("یادگار\u00A0رود") << 9 << 18 << QStringLiteral("یادگاررود");
    QTest::newRow("adjacent paragraphs")
        << chapter(QStringLiteral("<p>Para one.</p><p>Para two.</p>")) << false
        << QStringLiteral("Para one.\nPara two.") << QStringLiteral("Para one.Para two.")
        << QStringLiteral("one.\u2029Para") << 5 << 13 << QStringLiteral("one.Para");
    QTest::newRow("heading then paragraphs")
        << chapter(QStringLiteral("<h1>Heading</h1><p>Para one.</p><p>Para two.</p>")) << false
        << QStringLiteral("Heading\nPara one.\nPara two.") << QStringLiteral("HeadingPara one.Para two.")
        << QStringLiteral("Para two.") << 16 << 25 << QStringLiteral("Para two.");
    QTest::newRow("blocks on lines of their own")
        << chapter(QStringLiteral("<h1>Heading</h1>\n<p>Para one.</p>\n  <p>Para two.</p>\n")) << false
        << QStringLiteral("Heading\nPara one.\nPara two.") << QStringLiteral("Heading\nPara one.\n  Para two.")
        << QStringLiteral("Para two.") << 18 << 27 << QStringLiteral("Para two.");
    QTest::newRow("line break inside a paragraph")
        << chapter(QStringLiteral("<div>x</div><p>first line<br/>second line</p>")) << false
        << QStringLiteral("x\nfirst line\nsecond line") << QStringLiteral("xfirst linesecond line")
        << QStringLiteral("line\u2028second") << 7 << 17 << QStringLiteral("linesecond");
    QTest::newRow("hard-wrapped source")
        << chapter(QStringLiteral("<p>The quick brown\n   fox jumps over\n   the lazy dog.</p>")) << false
        << QStringLiteral("The quick brown fox jumps over the lazy dog.")
        << QStringLiteral("The quick brown\n   fox jumps over\n   the lazy dog.") << QStringLiteral("brown fox")
        << 10 << 21 << QStringLiteral("brown\n   fox");
    QTest::newRow("stored page keeps its white space")
        << QStringLiteral("a  b<br>c\n d") << true << QStringLiteral("a  b\n\nc\n d")
        << QStringLiteral("a  b\n\nc\n d") << QStringLiteral("c\u2029 d") << 4 << 8 << QStringLiteral("c\n d");
    QTest::newRow("stored table")
        << tablePage() << true << QStringLiteral("before\n\n\n\na1\nb1\na2\nb2\n\n\nafter\n\n")
        << QStringLiteral("before\n\n\n\na1b1\n\na2b2\n\n\n\nafter\n\n") << QStringLiteral("b1") << 9 << 11
        << QStringLiteral("b1");
    QTest::newRow("chapter table")
        << chapter(QStringLiteral("<p>Scores</p>\n<table>\n<tr><td>a1</td> <td>b1</td></tr>\n"
                                  "<tr><td>a2</td> <td>b2</td></tr>\n</table>\n<p>End</p>"))
        << false << QStringLiteral("Scores\n\na1\nb1\na2\nb2\nEnd")
        << QStringLiteral("Scores\n\na1 b1\na2 b2\n\nEnd") << QStringLiteral("a2") << 11 << 13
        << QStringLiteral("a2");
    // A right-to-left table: its rows go in from the last cell, the row
    // counted as before.
    QTest::newRow("right-to-left stored table")
        << persianTablePage() << true << QStringLiteral("نخستین\n\n\n\nاب\nپت\nثج\nچح\n\n\nپایان\n\n")
        << QStringLiteral("نخستین\n\n\n\nابپت\n\nثجچح\n\n\n\nپایان\n\n") << QStringLiteral("پت") << 9 << 11
        << QStringLiteral("پت");
    QTest::newRow("right-to-left chapter table")
        << chapter(QStringLiteral("<p>امتیاز</p>\n<table>\n<tr><td>اب</td> <td>پت</td></tr>\n"
                                  "<tr><td>ثج</td> <td>چح</td></tr>\n</table>\n<p>پایان</p>"))
        << false << QStringLiteral("امتیاز\n\nاب\nپت\nثج\nچح\nپایان")
        << QStringLiteral("امتیاز\n\nاب پت\nثج چح\n\nپایان") << QStringLiteral("ثج") << 11 << 13
        << QStringLiteral("ثج");
    QTest::newRow("picture inside a paragraph")
        << chapter(QStringLiteral("<p>see <img src=\"fig.png\"/> here</p>")) << false
        << QStringLiteral("see  here") << QStringLiteral("see  here") << QStringLiteral("here") << 5 << 9
        << QStringLiteral("here");
  }
  // A page whose face draws all of its text, in every style on it, is drawn
  // by that face alone (with no look for a fallback face per character) and
  // exactly as with fallback faces at hand; text that the face lacks keeps
  // its fallbacks.
  void ownFaceDrawsAsWithFallbacks_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("ownFace");

    QTest::newRow("persian, every style")
        << QStringLiteral("sans")
        << QStringLiteral("<b>کتاب</b> و <i>نوشته‌ها</i> <u>۱۲۳</u>، «ورق» 45 page!<br>دوم") << true;
    QTest::newRow("another face") << QStringLiteral("zar") << QStringLiteral("کتاب <b>نوشته</b>؟") << true;
    QTest::newRow("cyrillic the face lacks") << QStringLiteral("sans") << QStringLiteral("کتاب книга") << false;
    QTest::newRow("only in bold") << QStringLiteral("sans") << QStringLiteral("کتاب <b>книга</b>") << false;
    QTest::newRow("beyond the first plane") << QStringLiteral("sans") << QStringLiteral("کتاب \U0001D400") << false;
  }
  void ownFaceDrawsAsWithFallbacks() {
    QFETCH(QString, family);
    QFETCH(QString, html);
    QFETCH(bool, ownFace);
    fonts::registerAll();
    PageModelInput input;
    input.html = html;
    PageSettings settings;
    settings.fontFamily = family;
    QTextDocument doc;
    PageDocument::fill(&doc, PageModel::build(input), settings);
    const bool noMerging = doc.begin().begin().fragment().charFormat().fontStyleStrategy() & QFont::NoFontMerging;
    QCOMPARE(noMerging, ownFace);
    const QImage drawn = shot(&doc);

    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat merging;
    merging.setFontStyleStrategy(QFont::PreferDefault);
    all.mergeCharFormat(merging);
    QVERIFY(drawn == shot(&doc));
  }

  // A table draws as a grid: its cells in rows and columns, side by side in
  // the page's direction, each holding its own text.
  void tablesStandAsGrids_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored table") << tablePage() << true;
    QTest::newRow("chapter table") << chapter(QStringLiteral("<p>Scores</p>\n<table>\n<tr><td>a1</td> <td>b1</td></tr>\n"
                                                             "<tr><td>a2</td> <td>b2</td></tr>\n</table>\n<p>End</p>"))
                                   << false;
    QTest::newRow("right-to-left stored table") << persianTablePage() << true;
  }
  void tablesStandAsGrids() {
    QFETCH(QString, source);
    QFETCH(bool, stored);
    Page page(source, stored);
    const bool rtl = page.model().flatText().isRightToLeft();
    QTextTable *table = nullptr;
    for (QTextFrame *f : page.doc->rootFrame()->childFrames())
      if (auto *t = qobject_cast<QTextTable *>(f)) table = t;
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    const QStringList texts = rtl ? QStringList{QStringLiteral("اب"), QStringLiteral("پت"), QStringLiteral("ثج"), QStringLiteral("چح")}
                                  : QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2"), QStringLiteral("b2")};
    QList<QRectF> boxes;
    QAbstractTextDocumentLayout *layout = page.doc->documentLayout();
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        // The first cell of a right-to-left row is the grid's last column.
        const QTextTableCell cell = table->cellAt(r, rtl ? 1 - c : c);
        QTextCursor inside = cell.firstCursorPosition();
        inside.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        QCOMPARE(inside.selectedText().trimmed(), texts.at(r * 2 + c));
        boxes << layout->blockBoundingRect(cell.firstCursorPosition().block());
      }
    }
    // The cells of a row side by side, the first where the page's lines
    // start (on the left of a left-to-right page, on the right of a
    // right-to-left one), the second row below the first.
    QCOMPARE(boxes[0].top(), boxes[1].top());
    QCOMPARE(boxes[2].top(), boxes[3].top());
    QVERIFY(boxes[2].top() >= boxes[0].bottom());
    const int before = rtl ? 1 : 0, after = rtl ? 0 : 1;
    QVERIFY(boxes[before].right() <= boxes[after].left());
    QVERIFY(boxes[2 + before].right() <= boxes[2 + after].left());
  }

  // Tables nested hundreds deep (a damaged or hostile chapter) stand as
  // grids only a few levels down and as plain paragraphs below that: the
  // chapter lays out, every cell's text on it, instead of holding the
  // reader for minutes.
  void deeplyNestedTablesLayOut() {
    QString body;
    for (int i = 0; i < 400; ++i) body += QStringLiteral("<div><ul><li><table><tr><td>خانه %1</td><td>").arg(i);
    body += QStringLiteral("عمیق");
    Page page(chapter(body), false);
    int deepest = 0;
    std::function<void(QTextFrame *, int)> walk = [&](QTextFrame *frame, int depth) {
      for (QTextFrame *child : frame->childFrames()) {
        const int d = depth + (qobject_cast<QTextTable *>(child) ? 1 : 0);
        deepest = std::max(deepest, d);
        walk(child, d);
      }
    };
    walk(page.doc->rootFrame(), 0);
    QVERIFY2(deepest >= 1 && deepest <= 8, qPrintable(QString::number(deepest)));
    QVERIFY(page.doc->documentLayout()->documentSize().height() > 0);
    const QString text = page.raw();
    QVERIFY(text.contains(QStringLiteral("عمیق")));
    QVERIFY(text.contains(QStringLiteral("خانه 0")) && text.contains(QStringLiteral("خانه 399")));
  }

  // A paragraph that holds a picture keeps its line spacing wherever the
  // lines wrap: no line of text before it takes the picture's height. A
  // small picture stays in the line of text.
  void pictureParagraphKeepsItsLineSpacing() {
    fonts::registerAll();
    auto png = [](int w, int h) {
      QImage picture(w, h, QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "PNG");
      return QString::fromLatin1(bytes.toBase64());
    };
    const QString big = png(240, 140), small = png(8, 8);
    const QString words = QStringLiteral("شب باران یادگار پنجره سکوت نگاه دریا ");
    for (int n = 1; n <= 24; ++n) {
      const QString text = words.repeated(n / 3) + words.left(words.size() * (n % 3) / 3);
      Page page(chapter(QStringLiteral("<p>%1</p>\n<p>%1 <img src=\"data:image/png;base64,%2\" alt=\"\"/> %1</p>"
                                       "\n<p>%1 <img src=\"data:image/png;base64,%3\" alt=\"\"/> %1</p>")
                            .arg(text, big, small)),
                false);
      page.doc->size();
      const QTextBlock plain = page.doc->begin();
      const double height = plain.layout()->lineAt(0).height();
      for (QTextBlock b = plain.next(); b.isValid(); b = b.next()) {
        QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
          const QTextLine line = layout->lineAt(i);
          const QString shown = b.text().mid(line.textStart(), line.textLength());
          const bool picture = shown.contains(QChar::ObjectReplacementCharacter);
          const bool bigPicture = picture && b.blockNumber() == 1;
          // The big picture starts its line; text lines are as tall as the plain paragraph's.
          if (bigPicture) QVERIFY(shown.trimmed().remove(QChar::LineSeparator).startsWith(QChar::ObjectReplacementCharacter));
          else QVERIFY2(qFuzzyCompare(line.height(), height),
                        qPrintable(QStringLiteral("%1 words, block %2, line %3: %4 against %5")
                                       .arg(n).arg(b.blockNumber()).arg(i).arg(line.height()).arg(height)));
        }
      }
      // What the page counts is the same: the drawn break is no character of the text.
      QVERIFY(!page.model().flatText().contains(QChar::LineSeparator));
    }
  }

  // A highlight over text that runs against its line (a digit or a Latin
  // word on a Persian line, Persian on an English one) is drawn over all of
  // it, and nothing beside it.
  void highlightOverMixedDirections_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("marked");
    QTest::newRow("heading with its number") << QStringLiteral("<TitleTag>فصل 3</TitleTag><ParagraphTag>شب باران</ParagraphTag>") << QStringLiteral("فصل 3");
    QTest::newRow("Latin word inside") << QStringLiteral("کتاب Lorem نو") << QStringLiteral("کتاب Lorem");
    QTest::newRow("Persian inside English") << QStringLiteral("read کتاب now") << QStringLiteral("read کتاب");
    QTest::newRow("one direction") << QStringLiteral("شب باران یادگار") << QStringLiteral("باران یادگار");
  }
  void highlightOverMixedDirections() {
    QFETCH(QString, line);
    QFETCH(QString, marked);
    Page page(line, true);
    page.doc->size();
    const QString raw = page.raw();
    const int at = static_cast<int>(raw.indexOf(marked));
    QVERIFY(at >= 0);
    const QTextBlock block = page.doc->findBlock(at);
    const QTextLine textLine = block.layout()->lineAt(0);
    // Where each marked character is drawn, and where the others are.
    auto charBox = [&](int c) {
      const qreal x1 = textLine.cursorToX(c - block.position(), QTextLine::Leading);
      const qreal x2 = textLine.cursorToX(c + 1 - block.position(), QTextLine::Trailing);
      return std::pair{std::min(x1, x2), std::max(x1, x2)};
    };
    const QList<PageDocument::LineSpan> spans = page.drawn->rangeSpans(at, at + static_cast<int>(marked.size()));
    QVERIFY(!spans.isEmpty());
    const qreal left = page.doc->documentLayout()->blockBoundingRect(block).left();
    auto covered = [&](qreal x) {
      for (const PageDocument::LineSpan &span : spans)
        if (x >= span.rect.left() - left - 0.5 && x <= span.rect.right() - left + 0.5) return true;
      return false;
    };
    for (int c = block.position(); c < block.position() + block.length() - 1; ++c) {
      if (raw.at(c).isSpace()) continue;
      const auto [x1, x2] = charBox(c);
      const qreal middle = (x1 + x2) / 2;
      const bool inside = c >= at && c < at + marked.size();
      QVERIFY2(covered(middle) == inside, qPrintable(QStringLiteral("character %1 (%2)").arg(c).arg(raw.at(c))));
    }
  }

  // Lines of Persian keep each word whole wherever the page is narrow:
  // every word is as wide as in lines set at their start, with no room put
  // between its letters (and so none opening its joins).
  void wordsStayWholeOnJustifiedLines_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("fontSize");
    QTest::newRow("phone, large font") << 380 << 32.0;
    QTest::newRow("phone") << 380 << 18.0;
    QTest::newRow("wide, large font") << 1600 << 32.0;
  }
  void wordsStayWholeOnJustifiedLines() {
    QFETCH(int, width);
    QFETCH(double, fontSize);
    const auto page = laidOut(persianProse(), width, fontSize);
    QVERIFY(page->begin().layout()->lineCount() > 2);
    const auto atStart = laidOut(persianProse(), width, fontSize);
    QTextCursor all(atStart.get());
    all.select(QTextCursor::Document);
    QTextBlockFormat leading;
    leading.setAlignment(Qt::AlignLeading);
    all.mergeBlockFormat(leading);

    const QList<qreal> drawn = wordWidths(*page), natural = wordWidths(*atStart);
    QCOMPARE(drawn.size(), natural.size());
    const QStringList words = persianProse().split(QLatin1Char(' '));
    for (qsizetype i = 0; i < drawn.size(); ++i)
      QVERIFY2(std::abs(drawn.at(i) - natural.at(i)) <= 1,
               qPrintable(QStringLiteral("%1: %2 against %3").arg(words.value(i)).arg(drawn.at(i)).arg(natural.at(i))));
  }

  // An English paragraph still fills every line but its last.
  void latinLinesStayJustified() {
    const auto page = laidOut(QStringLiteral("The quick brown fox jumps over the lazy dog while a patient reader turns "
                                             "the page and the evening light slowly fades over the quiet garden."),
                              380, 18);
    const QTextLayout *layout = page->begin().layout();
    QVERIFY(layout->lineCount() > 2);
    for (int i = 0; i < layout->lineCount() - 1; ++i) {
      const QTextLine line = layout->lineAt(i);
      const QString shown = page->begin().text().mid(line.textStart(), line.textLength());
      const int end = line.textStart() + static_cast<int>(shown.trimmed().size());
      QVERIFY2(std::abs(line.cursorToX(end) - (line.x() + line.width())) <= 1, qPrintable(shown));
    }
  }

  void pages() {
    QFETCH(QString, source);
    QFETCH(bool, stored);
    QFETCH(QString, drawn);
    QFETCH(QString, flat);
    QFETCH(QString, words);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);

    Page page(source, stored);
    if (!stored) QCOMPARE(page.input.display, source);  // the file is drawn
    QCOMPARE(page.model().shownText(), drawn);
    QCOMPARE(page.model().flatText(), flat);
    // Counted exactly as the page drawn as it stands (as before).
    PageModelInput asItStands;
    asItStands.html = page.input.html;
    QCOMPARE(page.model().selectionText(), PageModel::build(asItStands).selectionText());

    // The drawn words selected in the document give the stored row.
    const QString raw = page.raw();
    const int at = static_cast<int>(raw.indexOf(words));
    QVERIFY2(at >= 0, qPrintable(raw));
    const int s = page.drawn->selectionPosition(at);
    const int e = page.drawn->selectionPosition(at + static_cast<int>(words.size()));
    QCOMPARE(page.model().storedOffsets(s, e), (PageModel::Offsets{start, end}));
    QCOMPARE(page.model().selectionText().mid(s, e - s), text);

    // The row draws on those words again, and on nothing else.
    page.input.highlights = {row(start, end, text)};
    page.draw();
    QCOMPARE(lettersOf(page.highlighted()), lettersOf(words));
  }
};

LORVENDA_TEST(TestPageDisplay)
#include "test_page_display.moc"
