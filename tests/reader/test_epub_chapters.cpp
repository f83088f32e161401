/*
 * Checks the free chapter functions of epub_reader through Qt Test data tables, where each _data
 * slot fills named columns and its twin slot reads them back with QFETCH and compares one
 * function's output. The covered paths are chapter preparation (whole and in its three steps), the
 * choice of the starting chapter from a stored books row, book-wide search with its snippets and
 * chapter offsets, and the HTML that marks a search word in a snippet. The test slots share no
 * state, so each row stands on its own.
 */
#include "common/test_registry.h"

#include "screens/book_viewers/epub_chapters.h"

#include <QTest>

using Hit = epub_reader::SearchResult;
// QTest::addColumn needs a registered metatype, so without this line the results column of
// QList<Hit> would not compile.
Q_DECLARE_METATYPE(QList<Hit>)

namespace {
// Each chapter gets the same head with a title and a style sheet, so every preparation row also
// checks that only the body survives.
QString doc(const QString &body) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                        "<head><title>Head title</title><style>p { color: red; }</style></head><body>%1</body></html>")
      .arg(body);
}
}  // namespace

class TestEpubChapters : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Chapter preparation: spans and paragraphs become their text, no-break
  // spaces go, only the body stays.
  void prepare_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("prepared");
    // The newlines between the paragraphs survive, while the ones before the first and after the
    // last are trimmed.
    QTest::newRow("head dropped, paragraphs joined by what stood between them")
        << doc("\n<p>one</p>\n<p>two</p>\n") << "one\ntwo";
    QTest::newRow("bold inside a span becomes plain") << doc("<p>a <span class=\"x\"><b>bold</b></span> c</p>")
                                                     << "a bold c";
    // Only span and p tags are stripped, so b and i outside them stay, while a b inside a span
    // goes with it.
    QTest::newRow("bold outside a span and a paragraph stays")
        << doc("<div><b>bold</b> and <i>it</i></div>") << "<div><b>bold</b> and <i>it</i></div>";
    QTest::newRow("no-break space entity joins the words") << doc("<p>two&nbsp;words</p>") << "twowords";
    QTest::newRow("no-break space written as a number or a character")
        << doc(QStringLiteral("<div>a&#160;b\u00A0c</div>")) << "<div>abc</div>";
    QTest::newRow("image inside a paragraph disappears") << doc("<p>x <img src=\"a.png\"/> y</p>") << "x  y";
    QTest::newRow("nested spans") << doc("<p><span>a<span>b</span>c</span></p>") << "abc";
    // Other entities are kept as written, unlike the no-break space.
    QTest::newRow("escaped markup stays text") << doc("<p>a &lt;b&gt; &amp; c</p>") << "a &lt;b&gt; &amp; c";
    QTest::newRow("span text with a no-break space") << doc("<span>x&nbsp;y</span>") << "xy";
    QTest::newRow("scripts and style sheets are no text")
        << doc("<p>x</p><script>alert('y')</script><style>p{}</style><div>z</div>") << "x<div>z</div>";
    // Text without markup is only trimmed.
    QTest::newRow("a page without markup") << QStringLiteral("  plain text  ") << "plain text";
    QTest::newRow("empty") << QString() << QString();
  }
  void prepare() {
    QFETCH(QString, raw);
    QFETCH(QString, prepared);
    QCOMPARE(epub_reader::prepareChapter(raw), prepared);
  }

  // The three steps one at a time, as the renderer gets them in turn.
  void steps() {
    // After the span step the head, style and body wrapper are already gone, and &nbsp; is still
    // literal; the p tags fall away only in the last step.
    const QString raw = doc("<p>a<span>b&nbsp;c</span></p>");
    const QString spans = epub_reader::removeAllSpanTags(raw);
    QCOMPARE(spans, QStringLiteral("<p>ab&nbsp;c</p>"));
    const QString nbsp = epub_reader::removeNbsp(spans);
    QCOMPARE(nbsp, QStringLiteral("<p>abc</p>"));
    QCOMPARE(epub_reader::removeAllPTags(nbsp), QStringLiteral("abc"));
  }

  void startChapter_data() {
    // An invalid QVariant stands for no books row at all, while a null-valued one gives a row
    // whose lastPage is empty.
    QTest::addColumn<QVariant>("lastPage");  // invalid: no books row
    QTest::addColumn<int>("chapters");
    QTest::addColumn<int>("start");
    QTest::newRow("no row") << QVariant() << 8 << 0;
    QTest::newRow("row without a position") << QVariant::fromValue(nullptr) << 8 << 0;
    QTest::newRow("stored 5") << QVariant(qint64(5)) << 8 << 5;
    QTest::newRow("last chapter") << QVariant(qint64(7)) << 8 << 7;
    // The stored chapter is clamped to the book: with 8 chapters any value of 8 or more gives 7,
    // negatives give 0, and 2^40 must also clamp and not wrap.
    QTest::newRow("past the end") << QVariant(qint64(8)) << 8 << 7;
    QTest::newRow("far past the end") << QVariant(qint64(1) << 40) << 8 << 7;
    QTest::newRow("negative") << QVariant(qint64(-3)) << 8 << 0;
    // With no chapters the result is 0, not -1.
    QTest::newRow("a book without chapters") << QVariant(qint64(4)) << 0 << 0;
  }
  void startChapter() {
    QFETCH(QVariant, lastPage);
    QFETCH(int, chapters);
    QFETCH(int, start);
    std::optional<DbRow> row;
    // The row is built only when a lastPage case is given, leaving std::nullopt otherwise.
    if (lastPage.isValid()) row = DbRow{{QStringLiteral("id"), 1}, {QStringLiteral("lastPage"), lastPage}};
    QCOMPARE(epub_reader::startChapter(row, chapters), start);
  }

  void search_data() {
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Hit>>("results");

    // With 60 x on each side of the match, the snippet keeps exactly 50 characters before and
    // after it.
    const QString filler = QString(60, QLatin1Char('x'));
    // Three matches in chapter 0 still give one hit, and a stripped text shorter than the window
    // is returned whole.
    QTest::newRow("one result per chapter, at its first match")
        << QStringList{"<p>a word, a word and a word</p>", "<p>nothing</p>", "<p>last word</p>"} << "word"
        << QList<Hit>{{0, "a word, a word and a word"}, {2, "last word"}};
    QTest::newRow("fifty characters each side, tags stripped")
        << QStringList{"<body><p>" + filler + "<b>needle</b>" + filler + "</p></body>"} << "needle"
        << QList<Hit>{{0, QString(50, QLatin1Char('x')) + "needle" + QString(50, QLatin1Char('x'))}};
    QTest::newRow("a match near the start cuts from the start")
        << QStringList{"<p>0123456789needle and the rest</p>"} << "needle"
        << QList<Hit>{{0, "0123456789needle and the rest"}};
    // Matching runs on the stripped text, so "<b>Ab</b>cd" is found as "Abcd".
    QTest::newRow("a word split by markup is found") << QStringList{"<p><b>Ab</b>cd</p>"} << "abcd"
                                                     << QList<Hit>{{0, "Abcd"}};
    QTest::newRow("letter case is ignored") << QStringList{"<p>The WORD</p>"} << "Word"
                                            << QList<Hit>{{0, "The WORD"}};
    // "a.b" must not match "axb" in chapter 0, so the query is not used as a regular expression.
    QTest::newRow("pattern characters are literal")
        << QStringList{"<p>axb [x]</p>", "<p>a.b</p>"} << "a.b" << QList<Hit>{{1, "a.b"}};
    QTest::newRow("brackets are literal") << QStringList{"<p>x [y] z</p>"} << "[y]"
                                          << QList<Hit>{{0, "x [y] z"}};
    // The head is dropped before searching, so the title "T" gives no hit.
    QTest::newRow("head text is no text of the page") << QStringList{"<head><title>T</title></head><p>a&amp;b</p>"}
                                                      << "t" << QList<Hit>{};
    QTest::newRow("entities read as their characters")
        << QStringList{"<head><title>T</title></head><p>a&amp;b</p>"} << "a&b" << QList<Hit>{{0, "a&b"}};
    QTest::newRow("an apostrophe written as an entity")
        << QStringList{"<p>I don&#39;t know</p>", "<p>we don&#x27;t</p>"} << "don't"
        << QList<Hit>{{0, "I don't know"}, {1, "we don't"}};
    // Entities are decoded first, so "&" finds the real ampersand only, not the "&" that begins
    // &lt; or &quot;.
    QTest::newRow("an ampersand finds only ampersands")
        << QStringList{"<p>a &lt;b&gt; &quot;c&quot;</p>", "<p>Tom &amp; Jerry</p>"} << "&"
        << QList<Hit>{{1, "Tom & Jerry"}};
    // Sixty &#1583; entities decode to one character each, and the 50-character window counts
    // decoded characters, so no half entity reaches the snippet.
    QTest::newRow("snippets hold no entity pieces")
        << QStringList{QStringLiteral("<p>") + QStringLiteral("&#1583;").repeated(60) + QStringLiteral("دیروز</p>")}
        << QStringLiteral("دیروز") << QList<Hit>{{0, QString(50, QChar(0x062F)) + QStringLiteral("دیروز")}};
    // Runs of blanks in both text and query fold to one space, a no-break space reads as a blank
    // (unlike in preparation), and a paragraph break becomes a space.
    QTest::newRow("blanks fold, no-break spaces read as blanks")
        << QStringList{"<p>two&nbsp;words\n      wrapped</p><p>next</p>"} << "words  wrapped next"
        << QList<Hit>{{0, "two words wrapped next"}};
    QTest::newRow("scripts, style sheets and comments are no text")
        << QStringList{"<p>a</p><script>var hit;</script><!-- hit --><style>.hit{}</style>"} << "hit"
        << QList<Hit>{};
    // A "<" followed by a blank opens no tag and stays as text, while the text after the closing p
    // joins with a space.
    QTest::newRow("a \"<\" that opens no tag is text") << QStringList{"<p>a < b</p>c"} << "b"
                                                    << QList<Hit>{{0, "a < b c"}};
    QTest::newRow("an unclosed tag stays") << QStringList{"<p>a</p> 1 < 2"} << "< 2"
                                           << QList<Hit>{{0, "a 1 < 2"}};
    QTest::newRow("Persian text") << QStringList{QStringLiteral("<p>کتاب <span>خوب</span> است</p>")}
                                  << QStringLiteral("خوب")
                                  << QList<Hit>{{0, QStringLiteral("کتاب خوب است")}};
    // Arabic kaf and yeh match their Persian forms and the snippet keeps the chapter's own
    // letters; chapter 1 has no match for the whole query.
    QTest::newRow("Arabic and Persian kaf and yeh alike")
        << QStringList{QStringLiteral("<p>كتاب عربي</p>"), QStringLiteral("<p>یادگار</p>")} << QStringLiteral("کتاب عربی")
        << QList<Hit>{{0, QStringLiteral("كتاب عربي")}};
    QTest::newRow("Arabic yeh typed") << QStringList{QStringLiteral("<p>یادگار</p>")} << QStringLiteral("يادگار")
                                      << QList<Hit>{{0, QStringLiteral("یادگار")}};
    // A zero-width non-joiner is ignored when matching, yet kept in the snippet.
    QTest::newRow("a non-joiner typed or not")
        << QStringList{QStringLiteral("<p>یک گفت‌وگو</p>"), QStringLiteral("<p>گفتوگو</p>")} << QStringLiteral("گفتوگو")
        << QList<Hit>{{0, QStringLiteral("یک گفت‌وگو")}, {1, QStringLiteral("گفتوگو")}};
    QTest::newRow("empty text finds nothing") << QStringList{"<p>a</p>"} << "" << QList<Hit>{};
    QTest::newRow("no match") << QStringList{"<p>a</p>", "<p>b</p>"} << "z" << QList<Hit>{};
  }
  void search() {
    QFETCH(QStringList, chapters);
    QFETCH(QString, text);
    QFETCH(QList<Hit>, results);
    QCOMPARE(epub_reader::searchInBook(chapters, text), results);
  }

  // Slices searched apart give the chapter indexes of the whole book.
  void searchSlices() {
    const QStringList book{"<p>x</p>", "<p>hit</p>", "<p>x</p>", "<p>hit</p>"};
    // The third argument is added to the slice's indexes, so the hit at slice index 1 is reported
    // as chapter 3.
    const QList<Hit> second = epub_reader::searchInBook(book.mid(2), "hit", 2);
    QCOMPARE(second, (QList<Hit>{{3, "hit"}}));
    // Two hits in chapters 1 and 3 count as 2 distinct chapters.
    QCOMPARE(epub_reader::distinctChapters(epub_reader::searchInBook(book, "hit")), 2);
  }

  void highlightText_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    // Every match is wrapped in this exact span, so the rows compare whole strings.
    const QString open = QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">");
    const QString close = QStringLiteral("</span>");
    // Matching ignores case but the output keeps the snippet's own letters.
    QTest::newRow("every occurrence, in the snippet's case")
        << "Word and word" << "WORD" << open + "Word" + close + " and " + open + "word" + close;
    QTest::newRow("dot taken literally") << "a.b axb" << "a.b" << open + "a.b" + close + " axb";
    QTest::newRow("brackets taken literally") << "[x] x" << "[x]" << open + "[x]" + close + " x";
    QTest::newRow("empty text leaves the snippet") << "abc" << "" << "abc";
    // The yeh and non-joiner folding of search applies here too, and the span covers the snippet's
    // original characters, non-joiner included.
    QTest::newRow("Arabic yeh and a non-joiner") << QStringLiteral("واژه\u200cی") << QStringLiteral("واژهي")
                                                 << open + QStringLiteral("واژه\u200cی") + close;
    // Matching runs on the raw snippet and the output is escaped, so "&" is found and written as
    // "&amp;" inside the span.
    QTest::newRow("the snippet's text is escaped") << "a<b> & c" << "&"
                                                   << "a&lt;b&gt; " + open + "&amp;" + close + " c";
  }
  void highlightText() {
    QFETCH(QString, snippet);
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(epub_reader::searchHighlightText(snippet, text), html);
  }
};

LORVENDA_TEST(TestEpubChapters)
#include "test_epub_chapters.moc"
