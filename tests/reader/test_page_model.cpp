/*
 * Checks how a PageModel turns book-page HTML into runs, a flattened text (the basis of stored
 * highlight offsets) and a selection text (which also holds one character per embedded element),
 * and how stored highlights and search keywords are drawn back onto those runs. Each case builds a
 * model through model(), then inspects runs(), ranges(), flatText(), selectionText(),
 * storedOffsets() or runAt(), or calls a free helper in the page namespace directly. marked() and
 * textPositions() reduce runs to sets of selection positions. This lets a highlight's drawn
 * characters be compared with the text characters a selection covers. Slots ending in _data supply
 * rows that their partner slot fetches with QFETCH.
 */
#include "common/test_registry.h"
#include "screens/book_viewers/page_model.h"

#include <QSet>
#include <QTest>

namespace {
// Character the selection text holds for each embedded element (rule, image, footnote marker), as
// the flattening rows expect; the flattened text leaves it out.
const QChar kHolder(0xFFFC);
// A one-pixel PNG.
const char kPixel[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Builds a model from HTML plus optional stored highlights and a search keyword; every other
// PageModelInput field keeps its default, which styles() treats as the day colours.
PageModel model(const QString &html, const QList<HighlightRange> &highlights = {}, const QString &keyword = {}) {
  PageModelInput in;
  in.html = html;
  in.highlights = highlights;
  in.keyword = keyword;
  return PageModel::build(in);
}

// A highlight as if read back from storage: start and end are flattened-text offsets, and the
// colour is palette entry "2" resolved to its hex string.
HighlightRange stored(qint64 id, int start, int end, const QString &text, const QString &note = {}) {
  HighlightRange r;
  r.id = id;
  r.startIndex = start;
  r.endIndex = end;
  r.highliteText = text;
  r.note = note;
  r.color = page::paletteColor(QStringLiteral("2"));
  return r;
}

// Selection-text positions drawn inside the range with this id.
QSet<int> marked(const PageModel &m, qint64 id) {
  QSet<int> out;
  for (const PageRun &run : m.runs()) {
    // range is -1 for undrawn runs, otherwise an index into ranges(), which can also hold keyword
    // marks, so matching is by id.
    if (run.range < 0 || m.ranges().at(run.range).id != id) continue;
    // Positions use the selection-text basis, so an embedded run inside a range would also count
    // here.
    for (int i = 0; i < run.length(); ++i) out.insert(run.position + i);
  }
  return out;
}

// Text characters of [s, e): what a highlight over that selection must cover
// (breaks and embedded elements never carry one).
QSet<int> textPositions(const PageModel &m, int s, int e) {
  QSet<int> out;
  for (const PageRun &run : m.runs()) {
    // Only Text runs count: for "Line2<br>Line3" selected over 7..19, positions 12 and 13 of the
    // break are left out.
    if (run.kind != PageRun::Kind::Text) continue;
    for (int i = 0; i < run.length(); ++i) {
      const int p = run.position + i;
      if (p >= s && p < e) out.insert(p);
    }
  }
  return out;
}

// "A:0-10,B:5-15" to ranges, each named (and numbered) by its letter.
QList<HighlightRange> parseRanges(const QString &list) {
  QList<HighlightRange> out;
  // SkipEmptyParts makes a trailing comma add no range.
  for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList nameSpan = part.split(QLatin1Char(':'));
    const QStringList span = nameSpan.at(1).split(QLatin1Char('-'));
    HighlightRange r;
    // The letter's code serves as id ("A" gives 65), and note keeps the name so sweep() can print
    // the winner.
    r.id = nameSpan.at(0).at(0).unicode();
    r.note = nameSpan.at(0);
    r.startIndex = span.at(0).toInt();
    r.endIndex = span.at(1).toInt();
    out << r;
  }
  return out;
}
}  // namespace

class TestPageModel : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // flat is the basis of stored offsets and selection is what the reader selects; they differ only
  // by the holder characters. A <br> is "\n\n", but after a rule at the same level, or one
  // reaching into later siblings, it becomes "\n". A rule nested in an earlier div leaves the next
  // div's break double. Footnote markers with only blanks, images with no or empty src, comments
  // and the head add nothing.
  void flattening_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("flat");
    QTest::addColumn<QString>("selection");
    QTest::newRow("three lines") << QStringLiteral("Line1<br>Line2<br/>Line3")
                                 << QStringLiteral("Line1\n\nLine2\n\nLine3") << QStringLiteral("Line1\n\nLine2\n\nLine3");
    QTest::newRow("rule first") << QStringLiteral("<hr>A<br>B") << QStringLiteral("A\nB")
                                << QString(kHolder) + QStringLiteral("A\nB");
    QTest::newRow("rule between") << QStringLiteral("A<br><hr>B<br>C") << QStringLiteral("A\n\nB\nC")
                                  << QStringLiteral("A\n\n") + kHolder + QStringLiteral("B\nC");
    QTest::newRow("flag reaches into later siblings") << QStringLiteral("<hr><b>A<br>B</b>") << QStringLiteral("A\nB")
                                                      << QString(kHolder) + QStringLiteral("A\nB");
    QTest::newRow("rule inside an earlier div") << QStringLiteral("<div><hr></div><div>A<br>B</div>")
                                                << QStringLiteral("A\n\nB") << QString(kHolder) + QStringLiteral("A\n\nB");
    QTest::newRow("entities and blanks") << QStringLiteral("<p>a&nbsp;&amp;  b\n</p>")
                                         << QStringLiteral("a\u00A0&  b\n") << QStringLiteral("a\u00A0&  b\n");
    QTest::newRow("footnote marker") << QStringLiteral("x<pavaragh> 12 </pavaragh>y<pavaragh>  </pavaragh>z")
                                     << QStringLiteral("xyz") << QStringLiteral("x") + kHolder + QStringLiteral("yz");
    QTest::newRow("images") << QStringLiteral("a<img src=\"http://h/p.png\">b<img>c<img src=\"\">d")
                            << QStringLiteral("abcd") << QStringLiteral("a") + kHolder + QStringLiteral("bcd");
    QTest::newRow("comments and head") << QStringLiteral("<head><title>T</title></head><body>a<!-- x -->b</body>")
                                       << QStringLiteral("ab") << QStringLiteral("ab");
    // Empty HTML gives no runs, so the tiling check below ends at position 0.
    QTest::newRow("empty") << QString() << QString() << QString();
  }
  // Apart from the two texts, checks that run offsets and positions advance without gaps.
  void flattening() {
    QFETCH(QString, html);
    QFETCH(QString, flat);
    QFETCH(QString, selection);
    const PageModel m = model(html);
    QCOMPARE(m.flatText(), flat);
    QCOMPARE(m.selectionText(), selection);
    // Runs tile both bases without gaps.
    int offset = 0, position = 0;
    for (const PageRun &run : m.runs()) {
      QCOMPARE(run.offset, offset);
      QCOMPARE(run.position, position);
      // Embedded runs take a selection position but no flattened offset; an image run moves
      // position by one and leaves offset unchanged.
      if (!run.isEmbedded()) offset += run.length();
      position += run.length();
    }
    // The runs must reach exactly to the end of the selection text.
    QCOMPARE(position, selection.size());
  }

  // One run per text node. RunStyle is compared as bold, italic, underline, colour, as the
  // expected values are written. Nested styles combine, so <strong><i> gives bold and italic.
  void styles() {
    PageModelInput in;
    in.html = QStringLiteral(
        "<b>B</b><strong><i>BI</i></strong><em><u>IU</u></em><font color=\"#00ff00\">G<font color=\"#abc\">g</font></font>"
        "<PavaraghTag>t</PavaraghTag><p style=\"color:red\">p</p><pavaragh>3</pavaragh>");
    const PageModel day = PageModel::build(in);
    const QList<PageRun> &r = day.runs();
    // Eight runs: the nested fonts give "G" and "g", and the footnote marker adds one Footnote
    // run.
    QCOMPARE(r.size(), 8);
    QCOMPARE(r.at(0).style, (RunStyle{true, false, false, {}}));
    QCOMPARE(r.at(1).style, (RunStyle{true, true, false, {}}));
    QCOMPARE(r.at(2).style, (RunStyle{false, true, true, {}}));
    QCOMPARE(r.at(3).style.color, std::optional<QColor>(QColor(0, 255, 0)));
    // The inner font's "#abc" fails parseColor, so "g" keeps the outer green.
    QCOMPARE(r.at(4).style.color, std::optional<QColor>(QColor(0, 255, 0)));  // "#abc" is no colour
    // In day colours, text inside PavaraghTag gets a translucent black (alpha 0x8A).
    QCOMPARE(r.at(5).style.color, std::optional<QColor>(QColor::fromRgba(0x8A000000)));
    QCOMPARE(r.at(6).style, RunStyle{});  // attributes of other elements are ignored
    // A pavaragh marker becomes a Footnote run that keeps its text, bold and in its own colour.
    QCOMPARE(r.at(7).kind, PageRun::Kind::Footnote);
    QCOMPARE(r.at(7).text, QStringLiteral("3"));
    QCOMPARE(r.at(7).style.bold, true);
    QCOMPARE(r.at(7).style.color, std::optional<QColor>(QColor(0xFF2196F3)));

    // With a dark background and a text colour given, that PavaraghTag run takes textColor
    // instead.
    in.backgroundColor = QColor(0xFF000000);
    in.textColor = QColor(0xFF8F7F5E);
    const PageModel night = PageModel::build(in);
    QCOMPARE(night.runs().at(5).style.color, std::optional<QColor>(QColor(0xFF8F7F5E)));
  }

  // A value is accepted only if it starts with '#'; every '#' is removed and six or eight hex
  // digits must remain. Six digits get full alpha, eight read as AARRGGBB. For example, "#09#5509"
  // becomes "095509" and then 0xFF095509.
  void colourRule_data() {
    QTest::addColumn<QString>("value");
    // No row expects fully transparent black, so 0 can stand for a rejected value.
    QTest::addColumn<uint>("argb");  // 0: no colour
    QTest::newRow("six digits") << QStringLiteral("#0049c3") << 0xFF0049C3u;
    QTest::newRow("upper case") << QStringLiteral("#FFDC8E") << 0xFFFFDC8Eu;
    QTest::newRow("eight digits, half opacity") << QStringLiteral("#80ff0000") << 0x80FF0000u;
    QTest::newRow("every # dropped") << QStringLiteral("#09#5509") << 0xFF095509u;
    QTest::newRow("three digits") << QStringLiteral("#abc") << 0u;
    QTest::newRow("not hex") << QStringLiteral("#gg0000") << 0u;
    QTest::newRow("sign") << QStringLiteral("#+12345") << 0u;
    QTest::newRow("blank inside") << QStringLiteral("#12 345") << 0u;
    QTest::newRow("no hash") << QStringLiteral("ff0000") << 0u;
    QTest::newRow("name") << QStringLiteral("red") << 0u;
    QTest::newRow("empty") << QString() << 0u;
  }
  void colourRule() {
    QFETCH(QString, value);
    QFETCH(uint, argb);
    // The result is empty for rejected input, and rgba() gives the ARGB value as one unsigned
    // number.
    const auto c = page::parseColor(value);
    if (argb == 0) {
      QVERIFY(!c);
    } else {
      QVERIFY(c);
      QCOMPARE(c->rgba(), argb);
    }
  }

  // The palette has four entries. Key "3" resolves to its hex string. A key that is not in the
  // palette, such as "#123456", falls back to "#ffdc8e", the colour keyword marks use.
  void paletteAndRows() {
    QCOMPARE(page::palette().size(), size_t(4));
    QCOMPARE(page::paletteColor(QStringLiteral("3")), QStringLiteral("#c0e09b"));
    QCOMPARE(page::paletteColor(QStringLiteral("#123456")), QStringLiteral("#ffdc8e"));
    DbRow row{{QStringLiteral("id"), 9},           {QStringLiteral("StartIndex"), 4},
              {QStringLiteral("EndIndex"), 8},     {QStringLiteral("HighliteText"), QVariant()},
              {QStringLiteral("Note"), QVariant()}, {QStringLiteral("HighliteColor"), QStringLiteral("4")}};
    // fromRow reads columns by name. The null HighliteText and Note become empty strings, and
    // colour key "4" resolves to its palette hex.
    const HighlightRange r = HighlightRange::fromRow(row);
    QCOMPARE(r, (HighlightRange{9, 4, 8, QStringLiteral("#8ae1eb"), QString(), QString(), false}));
  }

  // Stored offsets of selections, and where the rows are drawn back.
  void storedOffsets_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("e");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString lines = QStringLiteral("Line1<br>Line2<br>Line3");
    // The stored pair need not match the span: Line3 at 14..19 is stored as 11..17, which in the
    // flattened text covers "2\n\nLin". Drawing back relies on the highlight's text, as
    // workedExamplesDrawBack shows.
    QTest::newRow("Line3") << lines << 14 << 19 << 11 << 17;
    QTest::newRow("Line2 to Line3") << lines << 7 << 19 << 5 << 17;
    QTest::newRow("Line1") << lines << 0 << 5 << 0 << 5;
    // With no breaks, offsets pass through unchanged: 3..9 stays 3..9.
    QTest::newRow("no breaks") << QStringLiteral("یک متن ساده بی شکست") << 3 << 9 << 3 << 9;
    // "<br />" and "<BR>" are breaks too, so 'b' at selection 3..4 is stored as 1..3.
    QTest::newRow("br written differently") << QStringLiteral("a<br />b<BR>c") << 3 << 4 << 1 << 3;
  }
  void storedOffsets() {
    QFETCH(QString, html);
    QFETCH(int, s);
    QFETCH(int, e);
    QFETCH(int, start);
    QFETCH(int, end);
    QCOMPARE(model(html).storedOffsets(s, e), (PageModel::Offsets{start, end}));
  }

  // Feeds the stored offsets from storedOffsets_data back in and checks that each highlight lands
  // on its words.
  void workedExamplesDrawBack() {
    const QString lines = QStringLiteral("Line1<br>Line2<br>Line3");
    // Stored 11 to 17 holds "2\n\nLin" in the flattened text; drawn on Line3.
    PageModel m = model(lines, {stored(5, 11, 17, QStringLiteral("Line3"))});
    // ranges() holds the re-anchored copy: "Line3" is found and its start moves from 11 to 14.
    QCOMPARE(m.ranges().first().startIndex, 14);
    QCOMPARE(marked(m, 5), textPositions(m, 14, 19));

    // Line2, two newlines, Line3: both words, the breaks stay plain.
    m = model(lines, {stored(6, 5, 17, QStringLiteral("Line2\n\nLine3"))});
    QCOMPARE(marked(m, 6), textPositions(m, 7, 19));
    // 12 is the first character of the break between the words, and it stays unmarked.
    QVERIFY(!marked(m, 6).contains(12));
    for (const PageRun &run : m.runs()) {
      // No Break run is ever given a range, even one fully inside a highlight.
      if (run.kind == PageRun::Kind::Break) QCOMPARE(run.range, -1);
    }
  }

  // Select, store, draw again: the same characters.
  void roundTrip_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("word");   // what is selected
    QTest::addColumn<int>("occurrence");  // which occurrence of it in the selection text
    const QString png = QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QLatin1String(kPixel));
    QTest::newRow("plain") << QStringLiteral("یک کتاب خوب") << QStringLiteral("کتاب") << 0;
    QTest::newRow("word repeated earlier") << QStringLiteral("کتاب و کتاب و کتاب") << QStringLiteral("کتاب") << 2;
    QTest::newRow("repeated across breaks") << QStringLiteral("x<br>x<br>x") << QStringLiteral("x") << 2;
    QTest::newRow("repeated within ten characters") << QStringLiteral("ab ab<br>ab ab") << QStringLiteral("ab") << 2;
    QTest::newRow("footnote marker before")
        << QStringLiteral("word<pavaragh>1</pavaragh> word word") << QStringLiteral("word") << 1;
    QTest::newRow("image before") << png + QStringLiteral("word word") << QStringLiteral("word") << 1;
    QTest::newRow("image and break before")
        << QStringLiteral("<b>سر</b><br>") + png + QStringLiteral("<br>متن متن") << QStringLiteral("متن") << 1;
    QTest::newRow("selection over an image") << QStringLiteral("ab") + png + QStringLiteral("cd ab") + png + QStringLiteral("cd")
                                             << QStringLiteral("b") + kHolder + QStringLiteral("c") << 1;
    QTest::newRow("across bold") << QStringLiteral("plain <b>bold</b> plain <b>bold</b>") << QStringLiteral("ain bo") << 1;
    QTest::newRow("over a break") << QStringLiteral("A<br>B A<br>B") << QStringLiteral("A\n\nB") << 1;
    QTest::newRow("after a rule") << QStringLiteral("A<br>B<hr>A<br>B") << QStringLiteral("A\nB") << 0;
  }
  // Selects, stores through storedOffsets(), rebuilds with that row and checks that the same text
  // characters are drawn.
  void roundTrip() {
    QFETCH(QString, html);
    QFETCH(QString, word);
    QFETCH(int, occurrence);
    const PageModel before = model(html);
    qsizetype s = -1;
    // s starts at -1 so the first search begins at 0; each later search starts one past the last
    // hit, e.g. "x" in "x\n\nx\n\nx" is found at 0, 3, then 6.
    for (int i = 0; i <= occurrence; ++i) s = before.selectionText().indexOf(word, s + 1);
    QVERIFY2(s >= 0, "the selection is on the page");
    const int e = static_cast<int>(s + word.size());
    const PageModel::Offsets o = before.storedOffsets(static_cast<int>(s), e);
    // The stored text is the selected slice of the selection text, holder included where the
    // selection crosses an image.
    const PageModel after = model(html, {stored(42, o.start, o.end, before.selectionText().mid(s, word.size()))});
    const QSet<int> want = textPositions(after, static_cast<int>(s), e);
    // A non-empty set keeps the comparison from passing when nothing at all is drawn.
    QVERIFY(!want.isEmpty());
    QCOMPARE(marked(after, 42), want);
  }

  // Rows whose text no occurrence matches by offsets fall back to the text.
  void reanchoringFallback_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("drawnStart");  // -1: not drawn
    const QString x20(20, QLatin1Char('x'));
    // "abc" appears only at 0, before the stored 20; the range is still drawn at 20 over the x
    // characters.
    QTest::newRow("text only before the window, drawn where stored")
        << QStringLiteral("abc ") + x20 + x20 << 20 << 23 << QStringLiteral("abc") << 20;
    // "abc" sits at 20 and 24, both after the stored 15; the one at 20 is drawn.
    QTest::newRow("twice after the window's start, the first") << x20 + QStringLiteral("abc abc") << 15 << 18
                                                               << QStringLiteral("abc") << 20;
    // A negative start is drawn from 0, where "abc" is.
    QTest::newRow("negative start") << QStringLiteral("abc abc") << -7 << -4 << QStringLiteral("abc") << 0;
    QTest::newRow("start past the text") << QStringLiteral("abc abc") << 500 << 503 << QStringLiteral("abc") << -1;
    QTest::newRow("start after end") << QStringLiteral("abc abc") << 9 << 3 << QStringLiteral("zzz") << -1;
  }
  void reanchoringFallback() {
    QFETCH(QString, html);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(int, drawnStart);
    const PageModel m = model(html, {stored(1, start, end, text)});
    const QSet<int> got = marked(m, 1);
    if (drawnStart < 0) {
      QVERIFY(got.isEmpty());
    } else {
      // The expected span always has the stored text's length, counted from drawnStart.
      QCOMPARE(got, textPositions(m, drawnStart, drawnStart + static_cast<int>(text.size())));
    }
  }

  // Checks when a range's stored offsets are kept and when they move to another copy of its text.
  void adjustHighlightBoundaries() {
    // "two" at 0, 25 and 29.
    const QString text = QStringLiteral("two ") + QString(20, QLatin1Char('-')) + QStringLiteral(" two two");
    const HighlightRange kept = page::adjustHighlightBoundaries(stored(1, 25, 28, QStringLiteral("two")), text);
    QCOMPARE(kept.startIndex, 25);
    // At 27..30 the text reads "o t", so the range moves to the copy at 25..28, not the one at 29.
    const HighlightRange moved = page::adjustHighlightBoundaries(stored(1, 27, 30, QStringLiteral("two")), text);
    QCOMPARE(moved.startIndex, 25);
    QCOMPARE(moved.endIndex, 28);
    // The end is cut to the text's length for the comparison.
    const HighlightRange cut = page::adjustHighlightBoundaries(stored(1, 29, 40, QStringLiteral("two")), text);
    QCOMPARE(cut.startIndex, 29);
    QCOMPARE(cut.endIndex, 40);
  }

  // page::sweep cuts a 20-character text into segments, each owned by one range index or plain.
  // Where ranges overlap, the later start wins. Equal starts go to the range listed first while it
  // lasts. Empty, reversed and out-of-text ranges are dropped, and ends are clipped to 20. A
  // segment also ends at every range boundary, so "later start wins" has both 5-10:B and 10-15:B.
  void sweep_data() {
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("segments");  // start-end:winner, "-" plain
    QTest::newRow("later start wins") << QStringLiteral("A:0-10,B:5-15") << QStringLiteral("0-5:A,5-10:B,10-15:B,15-20:-");
    QTest::newRow("nested") << QStringLiteral("A:0-20,B:5-10") << QStringLiteral("0-5:A,5-10:B,10-20:A");
    QTest::newRow("equal starts, A listed first") << QStringLiteral("A:0-10,B:0-5") << QStringLiteral("0-5:A,5-10:A,10-20:-");
    QTest::newRow("equal starts, B listed first") << QStringLiteral("B:0-5,A:0-10") << QStringLiteral("0-5:B,5-10:A,10-20:-");
    QTest::newRow("touching") << QStringLiteral("A:2-4,B:4-6") << QStringLiteral("0-2:-,2-4:A,4-6:B,6-20:-");
    QTest::newRow("empty and outside dropped") << QStringLiteral("A:3-3,B:25-30,C:8-6") << QStringLiteral("0-20:-");
    QTest::newRow("end past the text") << QStringLiteral("A:15-99") << QStringLiteral("0-15:-,15-20:A");
  }
  void sweep() {
    QFETCH(QString, ranges);
    QFETCH(QString, segments);
    const QList<HighlightRange> list = parseRanges(ranges);
    QStringList got;
    for (const page::Segment &s : page::sweep(QString(20, QLatin1Char('x')), list))
      got << QStringLiteral("%1-%2:%3").arg(s.start).arg(s.end).arg(s.winner < 0 ? QStringLiteral("-") : list.at(s.winner).note);
    QCOMPARE(got.join(QLatin1Char(',')), segments);
  }

  // Stored 2..8 ("ain bo") spans a plain node and a bold one, so it is drawn as two runs, each
  // keeping its own node's style.
  void highlightOverBoldIsCutPerNode() {
    const QString html = QStringLiteral("plain <b>bold</b> tail");
    const PageModel m = model(html, {stored(3, 2, 8, QStringLiteral("ain bo"), QStringLiteral("n"))});
    QStringList pieces;
    for (const PageRun &run : m.runs()) {
      // A trailing '*' records that the run is bold.
      if (run.range >= 0) pieces << run.text + (run.style.bold ? QStringLiteral("*") : QString());
    }
    QCOMPARE(pieces, (QStringList{QStringLiteral("ain "), QStringLiteral("bo*")}));
  }

  // Ranges over several text nodes, listed out of page order: each node is
  // cut by every range over it, and a tie of clipped starts goes to the one
  // listed first.
  void rangesOverSeveralNodes() {
    const QString html = QStringLiteral("aaaa<b>bbbb</b>cccc<i>dddd</i>");
    const PageModel m = model(html, {stored(1, 6, 11, QStringLiteral("bbccc")), stored(2, 1, 10, QStringLiteral("aaabbbbcc")),
                                     stored(3, 2, 3, QStringLiteral("a")), stored(4, 13, 14, QStringLiteral("d"))});
    QStringList pieces;
    for (const PageRun &run : m.runs()) {
      const QString owner = run.range < 0 ? QStringLiteral("-") : QString::number(m.ranges().at(run.range).id);
      pieces << run.text + QLatin1Char(':') + owner;
    }
    QCOMPARE(pieces, QStringList({"a:-", "a:2", "a:3", "a:2", "bb:2", "bb:1", "cc:1", "c:1", "c:-", "d:-", "d:4", "dd:-"}));
  }

  void keywordMarks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("drawnOnly");  // characters of the text that count in no offset
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("marks");
    QTest::newRow("any case") << QStringLiteral("Kitab kitab KITAB") << QList<int>() << QStringLiteral("KiTaB")
                              << QStringLiteral("0-5,6-11,12-17");
    QTest::newRow("never overlapping") << QStringLiteral("aaaa") << QList<int>() << QStringLiteral("aa")
                                       << QStringLiteral("0-2,2-4");
    QTest::newRow("lengths that lower-casing changes") << QStringLiteral("\u0130\u0130 kitap") << QList<int>()
                                                       << QStringLiteral("KITAP") << QStringLiteral("3-8");
    QTest::newRow("persian") << QStringLiteral("کتاب، کتابخانه") << QList<int>() << QStringLiteral("کتاب")
                             << QStringLiteral("0-4,6-10");
    QTest::newRow("Arabic kaf and yeh in the page") << QStringLiteral("كتاب عربي و کتابی") << QList<int>()
                                                    << QStringLiteral("کتاب") << QStringLiteral("0-4,12-16");
    QTest::newRow("Arabic yeh typed") << QStringLiteral("یادگار") << QList<int>() << QStringLiteral("يادگار")
                                      << QStringLiteral("0-6");
    // The mark covers the non-joiner inside the word, typed in the query or not.
    QTest::newRow("non-joiner in the page") << QStringLiteral("یک گفت\u200cوگو و گفتوگو") << QList<int>()
                                            << QStringLiteral("گفتوگو") << QStringLiteral("3-10,13-19");
    QTest::newRow("non-joiner in the query") << QStringLiteral("گفتوگو") << QList<int>()
                                             << QStringLiteral("گفت\u200cوگو") << QStringLiteral("0-6");
    QTest::newRow("a non-joiner alone") << QStringLiteral("a\u200cb") << QList<int>() << QStringLiteral("\u200c")
                                        << QString();
    QTest::newRow("empty keyword") << QStringLiteral("abc") << QList<int>() << QString() << QString();
    // A no-break space the page draws as a blank counts nothing.
    QTest::newRow("across a blank drawn only") << QStringLiteral("شب کوچه") << QList<int>{2}
                                               << QStringLiteral("شب کوچه") << QStringLiteral("0-6");
    QTest::newRow("words run together are not what is drawn") << QStringLiteral("شب کوچه") << QList<int>{2}
                                                              << QStringLiteral("شبکوچه") << QString();
    QTest::newRow("after a paragraph end drawn only") << QStringLiteral("one.\ntwo two") << QList<int>{4}
                                                      << QStringLiteral("two") << QStringLiteral("4-7,8-11");
    // A hit made only of drawn-only characters has no flattened span, so none is reported.
    QTest::newRow("a hit of drawn characters alone") << QStringLiteral("a\n\nb") << QList<int>{1, 2}
                                                     << QStringLiteral("\n\n") << QString();
    // Blanks side by side count as one, in the query and in the page, as
    // the search that found the page counts them.
    QTest::newRow("blanks typed twice") << QStringLiteral("شب کوچه") << QList<int>() << QStringLiteral("شب  کوچه")
                                        << QStringLiteral("0-7");
    QTest::newRow("blanks kept by a page") << QStringLiteral("a   b a b") << QList<int>() << QStringLiteral("a b")
                                           << QStringLiteral("0-5,6-9");
    QTest::newRow("a blank across a paragraph end drawn only") << QStringLiteral("one.\ntwo") << QList<int>{4}
                                                               << QStringLiteral("one. two") << QStringLiteral("0-7");
  }
  // Builds the character-to-offset table the model would pass, with -1 for drawn-only characters,
  // then checks every mark's fields and the list of spans.
  void keywordMarks() {
    QFETCH(QString, text);
    QFETCH(QList<int>, drawnOnly);
    QFETCH(QString, keyword);
    QFETCH(QString, marks);
    // The flattened offset of each drawn character, and the flattened text.
    std::vector<int> offsets;
    QString flat;
    for (int i = 0; i < text.size(); ++i) {
      if (drawnOnly.contains(i)) {
        offsets.push_back(-1);
        continue;
      }
      offsets.push_back(static_cast<int>(flat.size()));
      flat += text.at(i);
    }
    // offsets gets one entry beyond the text, at index text.size(), set to -1.
    offsets.push_back(-1);
    QStringList got;
    for (const HighlightRange &m : page::keywordMarks(text, offsets, flat, keyword)) {
      QVERIFY(m.isKeyword);
      // A keyword mark's id is kKeywordIdBase plus its flattened start, so two marks on one page
      // never share an id.
      QCOMPARE(m.id, page::kKeywordIdBase + m.startIndex);
      QCOMPARE(m.highliteText, flat.mid(m.startIndex, m.endIndex - m.startIndex));
      QCOMPARE(m.color, QStringLiteral("#ffdc8e"));
      got << QStringLiteral("%1-%2").arg(m.startIndex).arg(m.endIndex);
    }
    QCOMPARE(got.join(QLatin1Char(',')), marks);
  }

  // A keyword mark inside a stored highlight wins its characters. "BBB" matches "bbb" regardless
  // of case and splits the highlight into two pieces. Every run here has a range, so indexing
  // ranges() with run.range is in bounds.
  void keywordMarkInsideHighlightWins() {
    const QString html = QStringLiteral("aaa bbb ccc");
    const PageModel m = model(html, {stored(7, 0, 11, html, QStringLiteral("note"))}, QStringLiteral("BBB"));
    QCOMPARE(m.ranges().size(), 2);
    QStringList pieces;
    for (const PageRun &run : m.runs())
      pieces << run.text + QLatin1Char(':') + (m.ranges().at(run.range).isKeyword ? QStringLiteral("k") : QStringLiteral("h"));
    QCOMPARE(pieces, (QStringList{QStringLiteral("aaa :h"), QStringLiteral("bbb:k"), QStringLiteral(" ccc:h")}));
  }

  // -1 means the run reports no size. Only a base64 PNG data URI on one line with valid data is
  // Inline. http and https in any case are Network, a relative path is Book, and other schemes are
  // None.
  void images_data() {
    QTest::addColumn<QString>("img");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("inline") << QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"30\" height=\"20\">").arg(QLatin1String(kPixel))
                            << int(PageRun::ImageSource::Inline) << 30.0 << 20.0;
    QTest::newRow("not base64") << QStringLiteral("<img src=\"data:image/png;base64,@@not-base64@@\">")
                                << int(PageRun::ImageSource::None) << -1.0 << -1.0;
    QTest::newRow("pattern does not match") << QStringLiteral("<img src=\"data:image/png,abcd\" width=\"10px\">")
                                            << int(PageRun::ImageSource::None) << -1.0 << -1.0;
    QTest::newRow("data on a second line")
        << QStringLiteral("<img src=\"data:image/png;base64,\n%1\">").arg(QLatin1String(kPixel)) << int(PageRun::ImageSource::None)
        << -1.0 << -1.0;
    QTest::newRow("https") << QStringLiteral("<img src=\"https://cdn.example/p.png\" height=\"40\">")
                           << int(PageRun::ImageSource::Network) << -1.0 << 40.0;
    QTest::newRow("http upper case") << QStringLiteral("<img src=\"HTTP://cdn.example/p.png\">") << int(PageRun::ImageSource::Network)
                                     << -1.0 << -1.0;
    QTest::newRow("file") << QStringLiteral("<img src=\"file:///etc/passwd\">") << int(PageRun::ImageSource::None) << -1.0 << -1.0;
    QTest::newRow("relative: a file of the book") << QStringLiteral("<img src=\"images/p.png\">") << int(PageRun::ImageSource::Book)
                                                  << -1.0 << -1.0;
  }
  // Every row gives a, image, b as three runs, and the image takes one holder in the selection
  // text even when its source is None.
  void images() {
    QFETCH(QString, img);
    QFETCH(int, source);
    QFETCH(double, width);
    QFETCH(double, height);
    const PageModel m = model(QStringLiteral("a") + img + QStringLiteral("b"));
    QCOMPARE(m.runs().size(), 3);
    const PageRun &run = m.runs().at(1);
    QCOMPARE(run.kind, PageRun::Kind::Image);
    QCOMPARE(int(run.source), source);
    QCOMPARE(run.width, width);
    QCOMPARE(run.height, height);
    // Only Inline images carry decoded bytes.
    QCOMPARE(run.data.isEmpty(), source != int(PageRun::ImageSource::Inline));
    QCOMPARE(m.selectionText(), QStringLiteral("a") + kHolder + QStringLiteral("b"));
  }

  // Surrounding blanks and newlines are ignored, blank and empty text count as one word, and a
  // break between letters makes two.
  void singleWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("single");
    QTest::newRow("word") << QStringLiteral("کتاب") << true;
    QTest::newRow("padded") << QStringLiteral("  کتاب\n") << true;
    QTest::newRow("two") << QStringLiteral("کتاب خوب") << false;
    QTest::newRow("across a break") << QStringLiteral("a\n\nb") << false;
    QTest::newRow("blank") << QStringLiteral("   ") << true;
    QTest::newRow("empty") << QString() << true;
  }
  void singleWord() {
    QFETCH(QString, text);
    QFETCH(bool, single);
    QCOMPARE(page::isSingleWord(text), single);
  }

  // runAt maps a selection position to a run index. Here the break follows a rule, so it is the
  // single "\n" at 5. Positions before 0 or past the last character (7) give -1.
  void runAt() {
    const PageModel m = model(QStringLiteral("ab<hr>cd<br>e"));
    // "ab", rule, "cd", "\n", "e"
    QCOMPARE(m.runAt(0), 0);
    QCOMPARE(m.runAt(2), 1);
    QCOMPARE(m.runAt(4), 2);
    QCOMPARE(m.runAt(5), 3);
    QCOMPARE(m.runAt(6), 4);
    QCOMPARE(m.runAt(7), -1);
    QCOMPARE(m.runAt(-1), -1);
  }
};

LORVENDA_TEST(TestPageModel)
#include "test_page_model.moc"
