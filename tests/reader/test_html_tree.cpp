/*
 * Qt Test cases for the HTML tree that Document::parse builds from a string. Each case parses
 * markup and then checks tag lookups, text content, serialisation through innerHtml and outerHtml,
 * swapping nodes for text, the nesting cap and tolerance of malformed bytes. Each data-driven case
 * pairs a _data slot, which adds named rows, with a slot of the same base name that fetches those
 * rows by column name. Serialisation rows also check that parsing the output again writes the same
 * output.
 */
#include "common/test_registry.h"
#include "core/html_tree.h"

#include <QTest>

using html::Document;
using html::Node;

class TestHtmlTree : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void queriesOverBookMarkup() {
    const Document doc = Document::parse(QStringLiteral(
        "<p id=A>one <PavaraghTag CLASS=\"x\">2<pavaragh>7</pavaragh></PavaraghTag></p>"
        "<table_view border=1><b>cell</b></table_view><p>three</p>"));
    Node *body = doc.body();
    QVERIFY(body);
    QVERIFY(doc.head());
    // The markup has no html, head or body tags, so the parse must supply all three.
    QCOMPARE(doc.documentElement()->tagName(), QStringLiteral("html"));

    const QList<Node *> ps = body->elementsByTagName(u"p");
    // Only real p elements match; results come in document order, so the p with id A is first.
    QCOMPARE(ps.size(), 2);
    QCOMPARE(ps.at(0)->attribute(u"id"), QStringLiteral("A"));
    QCOMPARE(ps.at(1)->textContent(), QStringLiteral("three"));

    // Unknown tags by their own names, lower-cased, attribute names too.
    Node *tag = body->firstElementByTagName(u"pavaraghtag");
    QVERIFY(tag);
    QVERIFY(tag->hasAttribute(u"class"));
    QCOMPARE(tag->attribute(u"class"), QStringLiteral("x"));
    // Text content joins descendant text in order, so "2" then the nested "7" gives "27".
    QCOMPARE(tag->textContent(), QStringLiteral("27"));
    QCOMPARE(tag->parent(), ps.at(0));
    Node *table = body->firstElementByTagName(u"table_view");
    QVERIFY(table);
    QCOMPARE(table->textContent(), QStringLiteral("cell"));
    // "one " + "27" + "cell" + "three": no separator is added between elements.
    QCOMPARE(body->textContent(), QStringLiteral("one 27cellthree"));
    QCOMPARE(body->elementsByTagName(u"missing").size(), 0);
    QVERIFY(!body->firstElementByTagName(u"missing"));
  }

  void textAsWritten_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // Named references and decimal numeric references both decode to single characters.
    QTest::newRow("entities") << QStringLiteral("a&amp;b&lt;&gt;&nbsp;&ensp;&#1740;&quot;")
                              << QStringLiteral("a&b<>\u00A0\u2002\u06CC\"");
    QTest::newRow("blanks kept") << QStringLiteral("<p>  two  blanks \n\tand a tab </p>")
                                 << QStringLiteral("  two  blanks \n\tand a tab ");
    // A CR LF pair and a lone CR each become one LF.
    QTest::newRow("CR LF to LF") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
    QTest::newRow("persian") << QStringLiteral("کتابِ <b>خوب</b>") << QStringLiteral("کتابِ خوب");
    QTest::newRow("unclosed") << QStringLiteral("<b>bold <i>both") << QStringLiteral("bold both");
  }
  void textAsWritten() {
    QFETCH(QString, input);
    QFETCH(QString, text);
    const Document doc = Document::parse(input);
    // body() is used unchecked, so every row must yield a body.
    QCOMPARE(doc.body()->textContent(), text);
  }

  void serialisation_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("inner");
    QTest::newRow("escapes") << QStringLiteral("a &amp; b &lt;c&gt; d\u00A0e&nbsp;f")
                             << QStringLiteral("a &amp; b &lt;c&gt; d&nbsp;e&nbsp;f");
    QTest::newRow("attribute quotes") << QStringLiteral("<span title='say \"hi\" & go'>x</span>")
                                      << QStringLiteral("<span title=\"say &quot;hi&quot; &amp; go\">x</span>");
    QTest::newRow("void elements") << QStringLiteral("a<br/>b<hr><img src=\"p.png\" width=\"20\"/>c")
                                   << QStringLiteral("a<br>b<hr><img src=\"p.png\" width=\"20\">c");
    QTest::newRow("self-closing span wraps what follows")
        << QStringLiteral("<span/>x<span/>y") << QStringLiteral("<span>x<span>y</span></span>");
    QTest::newRow("unknown tags keep their names")
        << QStringLiteral("<PavaraghTag>1</PavaraghTag><table_view>t</table_view>")
        << QStringLiteral("<pavaraghtag>1</pavaraghtag><table_view>t</table_view>");
    QTest::newRow("comment") << QStringLiteral("a<!-- note -->b") << QStringLiteral("a<!-- note -->b");
    QTest::newRow("raw text of style") << QStringLiteral("x<style>a > b { x: \"&\" }</style>")
                                       << QStringLiteral("x<style>a > b { x: \"&\" }</style>");
    // A null input gives an empty body, not a missing one.
    QTest::newRow("empty") << QString() << QString();
  }
  void serialisation() {
    QFETCH(QString, input);
    QFETCH(QString, inner);
    const Document doc = Document::parse(input);
    QCOMPARE(doc.body()->innerHtml(), inner);
    // What the serialiser writes parses back to the same tree.
    QCOMPARE(Document::parse(inner).body()->innerHtml(), inner);
  }

  void replaceNodesWithText() {
    const Document doc = Document::parse(QStringLiteral("<p>a<sup>1</sup>b<sup>2</sup>c</p>"));
    Node *p = doc.body()->firstElementByTagName(u"p");
    int n = 0;
    // The range-for holds its own copy of the list, so replacing each sup does not disturb the
    // iteration.
    for (Node *sup : p->elementsByTagName(u"sup")) {
      Node *t = sup->replaceWithText(QStringLiteral("[%1]").arg(++n));
      QVERIFY(t && t->isText());
      QCOMPARE(t->parent(), p);
    }
    QCOMPARE(p->outerHtml(), QStringLiteral("<p>a[1]b[2]c</p>"));
    QCOMPARE(p->textContent(), QStringLiteral("a[1]b[2]c"));
    // a, [1], b, [2] and c stay five nodes; the new text is not merged with its neighbours.
    QCOMPARE(p->childCount(), 5);

    // A node without a parent stays.
    auto lone = Node::makeElement(QStringLiteral("B"));
    QCOMPARE(lone->tagName(), QStringLiteral("b"));
    // With no parent there is nothing to replace into, so the call returns null and the node
    // stays.
    QVERIFY(!lone->replaceWithText(QStringLiteral("x")));
    lone->setAttribute(QStringLiteral("ID"), QStringLiteral("1"));
    lone->appendChild(Node::makeText(QStringLiteral("<&>")));
    // The attribute name is lower-cased like the tag, and the text child's <, & and > are escaped.
    QCOMPARE(lone->outerHtml(), QStringLiteral("<b id=\"1\">&lt;&amp;&gt;</b>"));
  }

  void deepNestingIsFlattened() {
    const int depth = 20000;
    QString input;
    // Each level is "<div>" plus "</div>", 5 + 6 = 11 characters; the 16 covers "deep" and
    // "after".
    input.reserve(depth * 11 + 16);
    for (int i = 0; i < depth; ++i) input += QStringLiteral("<div>");
    input += QStringLiteral("deep");
    for (int i = 0; i < depth; ++i) input += QStringLiteral("</div>");
    input += QStringLiteral("after");
    const Document doc = Document::parse(input);
    QVERIFY(doc.body());
    QCOMPARE(doc.body()->textContent(), QStringLiteral("deepafter"));
    // The loop walks down first-child elements and stops at a text child or a childless node; the
    // count must not pass kMaxDepth, so deeper divs were not nested further.
    int levels = 0;
    for (const Node *n = doc.body()->firstElementByTagName(u"div"); n && n->childCount() > 0;
         n = n->child(0)->isElement() ? n->child(0) : nullptr)
      ++levels;
    QVERIFY(levels <= Document::kMaxDepth);
    QVERIFY(!doc.body()->innerHtml().isEmpty());
  }

  void malformedInput_data() {
    QTest::addColumn<QByteArray>("input");
    // The explicit length keeps the leading NUL from ending the byte array.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01b>\x80", 7);
    QTest::newRow("cut tag") << QByteArray("<p class=\"a");
    QTest::newRow("stray ends") << QByteArray("</b></table></html>x");
    QTest::newRow("table soup") << QByteArray("<table><tr>a<td>b</table><td>c");
  }
  void malformedInput() {
    QFETCH(QByteArray, input);
    const Document doc = Document::parse(input);
    QVERIFY(doc.body());
    const QString serialised = doc.body()->innerHtml();
    // Malformed markup need not round-trip exactly; only its text must survive a serialise and
    // re-parse.
    QCOMPARE(Document::parse(serialised).body()->textContent(), doc.body()->textContent());
  }
};

// The class is handed to LORVENDA_TEST; the moc include that follows supplies the Q_OBJECT code
// for a class declared in a .cpp file.
LORVENDA_TEST(TestHtmlTree)
#include "test_html_tree.moc"
