// The reusable pieces of the document page: the inert HTML view (what it
// draws, drops, loads and follows), the accordion and the star rating.
#include "commerce/commerce_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/justify.h"
#include "core/router.h"
#include "screens/book_details/document_style.h"
#include "widgets/accordion.h"
#include "widgets/inert_html_view.h"
#include "widgets/star_rating.h"

#include "widgets/fitted_label.h"
#include <QLabel>
#include <QSignalSpy>
#include <QLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {
// The blocks' texts joined by "\n"; a line break inside a block stays U+2028.
QString drawn(const QString &html) {
  // Each call uses a fresh document and the default Style, so nothing is left over from another
  // row.
  QTextDocument doc;
  InertHtmlView::render(&doc, html, InertHtmlView::Style{});
  QStringList blocks;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) blocks << b.text();
  return blocks.join(QLatin1Char('\n'));
}

// The character that both a newline and a <br> inside one block turn into, as the rows below
// expect.
const QChar kBreak(QChar::LineSeparator);
}  // namespace

class TestPageWidgets final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  LocalStore &store() { return env_->store(); }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  // Runs before every test function. It settles the store and clears its requests, so request
  // counts such as the image count start from zero.
  void init() {
    commercetest::settle(store());
    store().clearRequests();
  }
  void cleanupTestCase() { env_.reset(); }

  // Each row pairs input HTML with the expected block texts joined by "\n". For example, two
  // paragraphs with blank lines between them give "a\nb", so the whitespace between blocks never
  // becomes a block of its own.
  void htmlDrawsTextOnly_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs") << "<p>a</p>\n\n<p>b</p>" << "a\nb";
    QTest::newRow("scripts and styles dropped")
        << "<p>a<script>alert(1)</script><style>p{}</style></p><noscript>n</noscript>" << "a";
    QTest::newRow("frames, forms and media dropped")
        << "<iframe src='https://www.aparat.com/x'>f</iframe><form><input value=v><textarea>t</textarea></form>"
           "<object>o</object><video>v</video>b" << "b";
    // Entities are decoded once, so "&lt;b&gt;" ends up as the literal text "<b>" and is not
    // turned into bold.
    QTest::newRow("entities decoded, markup in text kept as text") << "<p>&lt;b&gt;x&lt;/b&gt; &amp; y</p>" << "<b>x</b> & y";
    QTest::newRow("runs of blanks kept") << "<p>a   b</p>" << "a   b";
    // Unlike ordinary HTML whitespace folding, "a\nb<br>c" gives a, U+2028, b, U+2028, c inside a
    // single block.
    QTest::newRow("line breaks kept inside a block") << "<p>a\nb<br>c</p>" << QString("a") + kBreak + "b" + kBreak + "c";
    // Only the newlines at the edges are dropped. The two spaces after the first newline stay,
    // which gives "  a".
    QTest::newRow("opening and closing breaks of a block dropped") << "<p>\n  a\n</p>" << "  a";
    QTest::newRow("unknown tags draw their text") << "<pavaraghtag>x</pavaraghtag><custom-el>y</custom-el>" << "xy";
    QTest::newRow("list items") << "<ul><li>one</li><li>two</li></ul>" << "one\ntwo";
    QTest::newRow("plain text") << "just text" << "just text";
    QTest::newRow("empty") << "" << "";
  }
  void htmlDrawsTextOnly() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(drawn(html), text);
  }

  // Twenty thousand nested div and b tags that are never closed. Rendering must still finish and
  // keep the text.
  void deepMarkupIsDrawnWithoutTrouble() {
    QString html;
    for (int i = 0; i < 20000; ++i) html += QStringLiteral("<div><b>");
    html += QStringLiteral("deep");
    QVERIFY(drawn(html).contains(QStringLiteral("deep")));
  }

  // A justified description: each paragraph of Persian (or Arabic) stands at
  // its start, since justifying would part its letters; others stay justified.
  void justifiedParagraphsKeepLettersJoined_data() {
    // Any Arabic-script letter decides the row, as the single Persian word in an English sentence
    // shows. Digits alone stay justified.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("justified");
    QTest::newRow("Persian") << "نگاه زمین به آسمان است" << false;
    QTest::newRow("Arabic with harakat") << "بِسْمِ اللَّهِ" << false;
    QTest::newRow("English") << "The quick brown fox" << true;
    QTest::newRow("English with one Persian word") << "The word کتاب is a book" << false;
    QTest::newRow("digits only") << "1402" << true;
  }
  void justifiedParagraphsKeepLettersJoined() {
    QFETCH(QString, text);
    QFETCH(bool, justified);
    QTextDocument doc;
    InertHtmlView::Style style;
    style.alignment = Qt::AlignJustify;
    InertHtmlView::render(&doc, QStringLiteral("<p>%1</p><p>plain words</p>").arg(text), style);
    // Only the first block depends on the row. The second block, "plain words", is always
    // justified, so the choice is made per paragraph and not for the whole description.
    QCOMPARE(doc.begin().blockFormat().alignment(), justified ? Qt::AlignJustify : Qt::AlignLeading);
    QCOMPARE(doc.begin().next().blockFormat().alignment(), Qt::AlignJustify);
    // alignmentFor keeps the flags it is given, so AlignTop comes back ORed with the horizontal
    // choice.
    QCOMPARE(justify::alignmentFor(text, Qt::AlignTop), (justified ? Qt::AlignJustify : Qt::AlignLeading) | Qt::AlignTop);
  }

  // Links keep their address for the policy to judge; attributes other than
  // href and src have no effect.
  void anchorsCarryOnlyTheirAddress() {
    QTextDocument doc;
    InertHtmlView::render(&doc, QStringLiteral("<p><a href='/tags/1-x' onclick='x()' style='color:red'>t</a></p>"),
                          InertHtmlView::Style{});
    // The anchor text "t" is the only fragment of the first block, so the first fragment of the
    // first block is the link.
    const QTextFragment f = doc.begin().begin().fragment();
    QVERIFY(f.charFormat().isAnchor());
    QCOMPARE(f.charFormat().anchorHref(), QStringLiteral("/tags/1-x"));
    // The colour comes from Style.linkColor, not from the inline style='color:red', which shows
    // that attributes other than href and src are ignored.
    QCOMPARE(f.charFormat().foreground().color(), InertHtmlView::Style{}.linkColor);
  }

  // An empty pushed value means followLink returns false and the router's path stays empty.
  void linksFollowThePolicy_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("pushed");  // empty: nothing happens
    QTest::newRow("catalogue path") << "/categories/12-x" << "/categories/12-x";
    QTest::newRow("document path") << "/document/4001-x" << "/document/4001-x";
    QTest::newRow("path outside the catalogue") << "/exit" << "";
    QTest::newRow("another site") << "https://attacker.invalid/x" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("local file") << "file:///etc/passwd" << "";
    QTest::newRow("network path") << "//attacker.invalid/x" << "";
  }
  void linksFollowThePolicy() {
    QFETCH(QString, link);
    QFETCH(QString, pushed);
    Router router;
    QList<Route> routes;
    // /exit has a route in the table. Refusing it therefore shows that the policy judges the path
    // itself, not whether some route matches it.
    for (const char *p : {"/categories/:id", "/document/:id", "/exit"})
      routes.append(Route{QString::fromLatin1(p), [](const RouteContext &) { return new QLabel; }, {}, {}, {}});
    router.setRoutes(routes);
    QCOMPARE(InertHtmlView::followLink(QUrl(link)), !pushed.isEmpty());
    // Gives a queued push time to run before the path is read. The fresh router starts with an
    // empty path.
    QTest::qWait(20);
    QCOMPARE(router.currentPath(), pushed);
  }

  // Images come through the image loader (http or https, no token); the
  // text engine itself loads nothing.
  void imagesOnlyOverTheLoader() {
    commercetest::Window w(600, 400);
    auto *view = new InertHtmlView(w.window.get());
    w.window->layout()->addWidget(view);
    // The only image served by the local store. The other three sources are a file, inline data
    // and a resource path.
    const QString cover = store().url(QStringLiteral("/images/covers/4001.png"));
    view->setContent(QStringLiteral("<p>a<img src='%1'><img src='file:///etc/hostname'><img src='data:image/png;base64,AAAA'>"
                                    "<img src='qrc:/assets/icons/main_icon.png'></p>")
                         .arg(cover),
                     InertHtmlView::Style{});
    // Exactly one GET to the image folder across all four img tags.
    QTRY_COMPARE(store().count("GET", QStringLiteral("/images/:folder/:name")), 1);
    QVERIFY(!store().requestsTo("GET", QStringLiteral("/images/:folder/:name")).first().hasHeader("authorization"));
    // The one loaded image is registered under inert-image:1, and inert-image:2 must stay empty.
    // This, together with the null file and qrc resources, shows that the engine loads nothing on
    // its own.
    QTRY_VERIFY(!view->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("inert-image:1"))).isNull());
    for (const char *name : {"file:///etc/hostname", "qrc:/assets/icons/main_icon.png", "inert-image:2"})
      QVERIFY(view->document()->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name))).isNull());
    int images = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) images += it.fragment().charFormat().isImageFormat();
    QCOMPARE(images, 1);
  }

  void fitToContentGrowsWithItsText() {
    commercetest::Window w(400, 800);
    auto *view = new InertHtmlView(w.window.get());
    view->setFitToContent(true);
    w.window->layout()->addWidget(view);
    view->setContent(QStringLiteral("<p>a</p>"), InertHtmlView::Style{});
    QTRY_VERIFY(view->height() > 0);
    // Height for a single paragraph, used as the unit for the checks that follow.
    const int one = view->height();
    view->setContent(QStringLiteral("<p>a</p><p>b</p><p>c</p><p>d</p>"), InertHtmlView::Style{});
    // Four paragraphs must be more than twice as tall as one, which shows the view follows its
    // content and is not held at a fixed height.
    QTRY_VERIFY(view->height() > one * 2);
    // The second argument caps the height at two units. Five paragraphs would be taller, so the
    // view stops exactly at the cap.
    view->setFitToContent(true, one * 2);
    view->setContent(QStringLiteral("<p>a</p><p>b</p><p>c</p><p>d</p><p>e</p>"), InertHtmlView::Style{});
    QTRY_COMPARE(view->height(), one * 2);
  }

  void accordionOpensOneAtATime() {
    Accordion accordion(Accordion::Style{});
    accordion.addSection(QStringLiteral("a"), {}, new QLabel(QStringLiteral("A")));
    accordion.addSection(QStringLiteral("b"), {}, new QLabel(QStringLiteral("B")));
    accordion.resize(300, 300);
    accordion.show();
    // -1 means no section is open; both contents start hidden.
    QCOMPARE(accordion.openIndex(), -1);
    QVERIFY(!accordion.content(0)->isVisible() && !accordion.content(1)->isVisible());
    QTest::mouseClick(accordion.header(0), Qt::LeftButton);
    QCOMPARE(accordion.openIndex(), 0);
    QVERIFY(accordion.content(0)->isVisible());
    QTest::mouseClick(accordion.header(1), Qt::LeftButton);
    QCOMPARE(accordion.openIndex(), 1);
    QVERIFY(!accordion.content(0)->isVisible() && accordion.content(1)->isVisible());
    // Clicking the header of the open section closes it again, so openIndex returns to -1.
    QTest::mouseClick(accordion.header(1), Qt::LeftButton);
    QCOMPARE(accordion.openIndex(), -1);
  }

  void starTapSetsRating_data() {
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("interactive");
    QTest::newRow("left to right") << false << true;
    QTest::newRow("right to left") << true << true;
    QTest::newRow("display only") << false << false;
  }
  void starTapSetsRating() {
    QFETCH(bool, rtl);
    QFETCH(bool, interactive);
    StarRating::Options o;
    o.interactive = interactive;
    // Starts at a rating of 3. A display-only widget keeps 3.0 after the tap, and no signal is
    // sent.
    StarRating stars(3, o);
    stars.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    stars.resize(stars.sizeHint());
    stars.show();
    // The first star stands at the reading start.
    QCOMPARE(stars.starRect(1).left() == 0, !rtl);
    QSignalSpy changed(&stars, &StarRating::ratingChanged);
    // starRect follows the layout direction, so the centre of star 4 is the same star in both
    // directions.
    QTest::mouseClick(&stars, Qt::LeftButton, {}, stars.starRect(4).center());
    // rating changes at once. shownRating only reaches 4.0 once the fill animation ends.
    QCOMPARE(stars.rating(), interactive ? 4.0 : 3.0);
    QCOMPARE(changed.size(), interactive ? 1 : 0);
    if (interactive) QTRY_COMPARE(stars.shownRating(), 4.0);  // filled over a second
  }

  // A tab's title in its box: as it is when it fits; smaller when a long
  // translation would not; cut with an ellipsis only below two thirds of
  // the size, and never in its kept end (a search tab's count). Never wider
  // than the box.
  void titleFitsItsBox_data() {
    // kept is the number of trailing characters that must survive whole. "(2)" is 3, "(12345)" is
    // 7, and "(5000000000)" is 12.
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << QStringLiteral("Summary") << 200 << 0 << false << false;
    QTest::newRow("Russian, a little too wide") << QStringLiteral("Характеристики") << 130 << 0 << true << false;
    QTest::newRow("French, a little too wide") << QStringLiteral("Caractéristiques") << 130 << 0 << true << false;
    QTest::newRow("far too wide") << QStringLiteral("Характеристики Характеристики") << 100 << 0 << true << true;
    QTest::newRow("count kept, fits smaller") << QStringLiteral("Производители(2)") << 120 << 3 << true << false;
    QTest::newRow("count kept, name cut") << QStringLiteral("Производители(12345)") << 90 << 7 << true << true;
    QTest::newRow("count kept, Persian") << QStringLiteral("تولیدکنندگان کتاب‌های صوتی(5000000000)") << 100 << 12 << true << true;
  }
  void titleFitsItsBox() {
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(int, kept);
    QFETCH(bool, smaller);
    QFETCH(bool, cut);
    // fitText takes the font by reference and may leave it smaller, so the font is compared
    // afterwards against a copy of the starting font.
    const QFont given = docpage::font("yekan", 18);
    QFont font = given;
    const QString shown = fitText(font, title, width, kept);
    QVERIFY(QFontMetricsF(font).horizontalAdvance(shown) <= width);
    QCOMPARE(font.pixelSize() < given.pixelSize(), smaller);
    // The floor is two thirds of the starting size: 18 * 2 / 3 = 12 px.
    QVERIFY(font.pixelSize() >= given.pixelSize() * 2 / 3);
    QCOMPARE(shown != title, cut);
    QVERIFY(shown.endsWith(title.right(kept)));
    // When the title is cut, the ellipsis (U+2026) sits just before the kept tail, so the count
    // stays readable.
    if (cut) QVERIFY(shown.chopped(kept).endsWith(QChar(0x2026)));
  }

  // Whatever the width: where the smallest allowed size holds the whole
  // text, the text is shown whole (glyph advances do not shrink exactly in
  // step with the size, so the size the width suggests may still be a
  // little too wide).
  void textFitsWheneverASmallerSizeCan_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kept");
    QTest::newRow("Russian tab with its count") << QStringLiteral("Производители(0)") << 3;
    QTest::newRow("French title") << QStringLiteral("Caractéristiques") << 0;
    QTest::newRow("Persian with its count") << QStringLiteral("تولیدکنندگان(12)") << 4;
  }
  void textFitsWheneverASmallerSizeCan() {
    QFETCH(QString, text);
    QFETCH(int, kept);
    for (const char *face : {"sans", "yekan"}) {
      // Integer maths sets the smallest allowed size: 16 * 2 / 3 = 10 px.
      const QFont given = docpage::font(face, 16);
      QFont smallest = given;
      smallest.setPixelSize(given.pixelSize() * 2 / 3);
      // Tries every width from 40 to 220 one pixel at a time, to catch widths where rounding in
      // the size calculation would cut the text.
      for (int width = 40; width <= 220; ++width) {
        QFont font = given;
        const QString shown = fitText(font, text, width, kept);
        // Skips widths where even the smallest size cannot hold the whole text. Only widths at
        // which a whole fit is possible are checked.
        if (QFontMetrics(smallest).horizontalAdvance(text) >= width) continue;
        QVERIFY2(shown == text, qPrintable(QStringLiteral("%1 at %2: %3").arg(QLatin1String(face)).arg(width).arg(shown)));
        // Measured with the font fitText left behind, so the size it chose really fits.
        QVERIFY(QFontMetrics(font).horizontalAdvance(text) <= width);
      }
    }
  }

  // A shrinkable label draws a name too wide for its box smaller rather than
  // cut, grows back when the room comes back, and keeps asking for the width
  // of its own size.
  void shrinkableLabelShrinksAndGrowsBack() {
    QWidget box;
    auto *label = new FittedLabel(QStringLiteral("Français"), &box);
    label->setFont(docpage::font("sans", 14));
    label->setShrinkable(true);
    const QFont given = label->font();
    const int whole = QFontMetrics(given).horizontalAdvance(QStringLiteral("Français"));
    // The hint is taken at the starting size. It must stay the same after shrinking, so the layout
    // keeps reserving the full width.
    const int hint = label->sizeHint().width();
    box.resize(400, 60);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Five sixths of the full width is still above the two-thirds floor, so the label shrinks the
    // text rather than cutting it.
    label->resize(whole * 5 / 6, 30);
    QCOMPARE(label->text(), QStringLiteral("Français"));
    QVERIFY(!label->isElided());
    QVERIFY(label->font().pixelSize() < given.pixelSize());
    QCOMPARE(label->sizeHint().width(), hint);
    label->resize(whole + 20, 30);
    // With room again, the label goes back to the starting size exactly.
    QCOMPARE(label->font().pixelSize(), given.pixelSize());
    // Past the smallest size, it is cut after all.
    label->resize(whole / 3, 30);
    QVERIFY(label->isElided());
    // A font set later is the new size it starts from.
    label->setFont(docpage::font("sans", 20));
    label->resize(400, 30);
    QCOMPARE(label->font().pixelSize(), 20);
  }
};

LORVENDA_TEST(TestPageWidgets)
#include "test_page_widgets.moc"
