/*
 * Checks how Utils::pageConvert turns a book page's markup into the HTML shown to the reader.
 * Paragraph, heading, verse, hadith and poetry tags become breaks and coloured fonts. Page-number
 * tags that hold only ASCII digits and white space are removed, table tags become table_view, and
 * breaks separated by at most three blanks collapse into one. Every case also goes through
 * pageConvertUtf8, the byte form used on scripts, which must give the same bytes as converting the
 * text; a seeded random test extends that comparison to three thousand built pages.
 */
#include "common/test_registry.h"
#include "utils/utils.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
// The heading pair is shared by the title and all five subheading levels; HC brings its own
// trailing break.
const QString H = QStringLiteral("<b><font color =\"#0049c3\" >");  // heading open
const QString HC = QStringLiteral("</font></b><br>");             // heading close
// The five en spaces BeinMesra becomes, placed between the two halves of a line of poetry.
const QString EN5 = QStringLiteral("&ensp;&ensp;&ensp;&ensp;&ensp;");
}  // namespace

class TestBookMarkup : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void pageConvert_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Plain text and SQL around the markup.
    QTest::newRow("no markup passes unchanged")
        << QStringLiteral("متن ساده <i>با</i> <br> یک شکست") << QStringLiteral("متن ساده <i>با</i> <br> یک شکست");
    QTest::newRow("empty text") << QString() << QString();
    // A leading break is dropped only at the very start of the text, so an SQL chunk whose markup
    // sits inside a value keeps its first characters.
    QTest::newRow("SQL chunk keeps its first characters")
        << QStringLiteral("INSERT INTO contents VALUES(1,1,1,'<ParagraphTag>متن</ParagraphTag>',5);")
        << QStringLiteral("INSERT INTO contents VALUES(1,1,1,'<br>متن<br>',5);");

    // Paragraphs and the leading break.
    QTest::newRow("paragraph tags become breaks")
        << QStringLiteral("الف<ParagraphTag>ب</ParagraphTag>پ") << QStringLiteral("الف<br>ب<br>پ");
    // The opening tag becomes a break at the start of the text, and that break is dropped.
    QTest::newRow("text starting with a paragraph starts with its word")
        << QStringLiteral("<ParagraphTag>کلمه</ParagraphTag>") << QStringLiteral("کلمه<br>");
    // The two breaks, one blank apart, first collapse into one; that break is now leading, so it
    // goes too, leaving "x".
    QTest::newRow("collapsed leading breaks lose one")
        << QStringLiteral("<br> <br>x") << QStringLiteral("x");
    // Four blanks keep the breaks apart, so only the first break, which leads the text, is
    // dropped.
    QTest::newRow("only one leading break is dropped")
        << QStringLiteral("<br>    <br>x") << QStringLiteral("    <br>x");
    // The text starts with a blank, not a break, so nothing is dropped.
    QTest::newRow("leading blank then break is kept") << QStringLiteral(" <br>x") << QStringLiteral(" <br>x");

    // Line feeds and collapsing runs of breaks.
    QTest::newRow("line feed becomes a break") << QStringLiteral("a\nb") << QStringLiteral("a<br>b");
    QTest::newRow("three line feeds collapse to one break")
        << QStringLiteral("a\n\n\nb") << QStringLiteral("a<br>b");
    // Each gap holds at most three blanks, so all three breaks merge in turn into one.
    QTest::newRow("breaks split by two blanks then one blank")
        << QStringLiteral("a<br>  <br> <br>b") << QStringLiteral("a<br>b");
    QTest::newRow("breaks split by three blanks") << QStringLiteral("a<br>   <br>b") << QStringLiteral("a<br>b");
    QTest::newRow("breaks split by four blanks stay")
        << QStringLiteral("a<br>    <br>b") << QStringLiteral("a<br>    <br>b");
    QTest::newRow("breaks split by a letter stay") << QStringLiteral("a<br>x<br>b") << QStringLiteral("a<br>x<br>b");
    // A tab does not count as a blank for collapsing breaks.
    QTest::newRow("breaks split by a tab stay") << QStringLiteral("a<br>\t<br>b") << QStringLiteral("a<br>\t<br>b");
    // The paragraph end, two line feeds and the paragraph opening give four breaks with nothing
    // between them, and they collapse to one.
    QTest::newRow("paragraph end then line feeds")
        << QStringLiteral("x</ParagraphTag>\n\n<ParagraphTag>y") << QStringLiteral("x<br>y");

    // Tables.
    QTest::newRow("tableView with attributes")
        << QStringLiteral("<tableView border=\"1\" dir=\"rtl\"><tr><td>۱</td></tr></tableView>")
        << QStringLiteral("<table_view border=\"1\" dir=\"rtl\"><tr><td>۱</td></tr></table_view>");
    QTest::newRow("every table form")
        << QStringLiteral("<TableView><table><Table x=1></TableView></table></Table>")
        << QStringLiteral("<table_view><table_view><table_view x=1></table_view></table_view></table_view>");
    // The table forms are matched by exact case, so upper-case TABLE is left alone.
    QTest::newRow("upper-case TABLE matches no form")
        << QStringLiteral("<TABLE><tr></tr></TABLE>") << QStringLiteral("<TABLE><tr></tr></TABLE>");

    // Headings, verses, hadiths and poetry.
    QTest::newRow("heading") << QStringLiteral("<TitleTag>فصل اول</TitleTag>متن")
                             << H + QStringLiteral("فصل اول") + HC + QStringLiteral("متن");
    QTest::newRow("subheadings of every level")
        << QStringLiteral("<UnderTitleTag1>a</UnderTitleTag1><UnderTitleTag2>b</UnderTitleTag2>"
                          "<UnderTitleTag3>c</UnderTitleTag3><UnderTitleTag4>d</UnderTitleTag4>"
                          "<UnderTitleTag5>e</UnderTitleTag5>")
        << H + "a" + HC + H + "b" + HC + H + "c" + HC + H + "d" + HC + H + "e" + HC;
    QTest::newRow("Quran verse") << QStringLiteral("<QuranTag>بسم الله</QuranTag>")
                                 << QStringLiteral("<b><font color =\"#095509\" >بسم الله</font></b>");
    QTest::newRow("hadith") << QStringLiteral("<HadithTag>حدیث</HadithTag>")
                            << QStringLiteral("<b><font color =\"#523703\" >حدیث</font></b>");
    QTest::newRow("gap between two words") << QStringLiteral("یک<BeinMesra>دو") << QStringLiteral("یک") + EN5 + "دو";
    // Poetry gets a break before it and after it and a coloured font without bold; BeinMesra
    // inside it still becomes the en spaces.
    QTest::newRow("line of poetry after text")
        << QStringLiteral("پیش<SherTag>مصراع یک<BeinMesra>مصراع دو</SherTag>")
        << QStringLiteral("پیش<br><font color =\"#0049c3\" >مصراع یک") + EN5 + QStringLiteral("مصراع دو</font><br>");
    QTest::newRow("poetry at the start loses its leading break")
        << QStringLiteral("<SherTag>بیت</SherTag>") << QStringLiteral("<font color =\"#0049c3\" >بیت</font><br>");

    // Footnote references.
    QTest::newRow("footnote reference end gets a break")
        << QStringLiteral("متن<PavaraghTag>1</PavaraghTag>ادامه")
        << QStringLiteral("متن<PavaraghTag>1</PavaraghTag> <br>ادامه");
    // The break added after the footnote end merges with the breaks made by the two line feeds.
    QTest::newRow("footnote end before line feeds")
        << QStringLiteral("x</PavaraghTag>\n\ny") << QStringLiteral("x</PavaraghTag> <br>y");

    // Page numbers.
    QTest::newRow("page number removed") << QStringLiteral("a<PageTag>12</PageTag>b") << QStringLiteral("ab");
    QTest::newRow("page number with blanks removed")
        << QStringLiteral("a<PageTag> 12 </PageTag>b") << QStringLiteral("ab");
    QTest::newRow("empty page number removed") << QStringLiteral("a<PageTag></PageTag>b") << QStringLiteral("ab");
    // Tab, no-break space, em space and ideographic space all count as white space around the
    // digits.
    QTest::newRow("page number with any white space removed")
        << QStringLiteral("a<PageTag>\t\u00A0 7\u2003\u3000</PageTag>b") << QStringLiteral("ab");
    QTest::newRow("line feeds in a page number are blanks, not breaks")
        << QStringLiteral("a<PageTag>\n12\n</PageTag>b") << QStringLiteral("ab");
    // Only ASCII digits mark a page number; a tag holding other digits stays as written.
    QTest::newRow("Persian digits stay")
        << QStringLiteral("a<PageTag>۱۲</PageTag>b") << QStringLiteral("a<PageTag>۱۲</PageTag>b");
    QTest::newRow("Arabic-Indic digits stay")
        << QStringLiteral("a<PageTag>٣</PageTag>b") << QStringLiteral("a<PageTag>٣</PageTag>b");
    QTest::newRow("page number with letters stays")
        << QStringLiteral("a<PageTag>12a</PageTag>b") << QStringLiteral("a<PageTag>12a</PageTag>b");
    QTest::newRow("lower-case page tag stays")
        << QStringLiteral("a<pagetag>1</pagetag>b") << QStringLiteral("a<pagetag>1</pagetag>b");
    QTest::newRow("two page numbers in one text")
        << QStringLiteral("<PageTag>1</PageTag>a<PageTag> 2</PageTag>b") << QStringLiteral("ab");
    // Removing the page number leaves "<br> <br>", which then collapses to one break.
    QTest::newRow("breaks around a removed page number collapse")
        << QStringLiteral("a<br><PageTag>5</PageTag> <br>b") << QStringLiteral("a<br>b");
    // The inner pair is removed in one pass; the outer pair left behind would itself match as an
    // empty page number, but it is not searched again.
    QTest::newRow("page number inside an unclosed one: only the inner goes")
        << QStringLiteral("<PageTag> <PageTag>1</PageTag></PageTag>") << QStringLiteral("<PageTag> </PageTag>");

    // Breaks the tags make join the breaks of the text around them.
    QTest::newRow("heading end, blanks, a break")
        << QStringLiteral("<TitleTag>a</TitleTag>  <br>b") << QStringLiteral("<b><font color =\"#0049c3\" >a</font></b><br>b");
    QTest::newRow("break, blanks, poetry")
        << QStringLiteral("a<br>   <SherTag>b</SherTag>\nc")
        << QStringLiteral("a<br><font color =\"#0049c3\" >b</font><br>c");
    // The blank the footnote end adds is followed by two more before the break, and the three
    // blanks still collapse, leaving one blank and one break.
    QTest::newRow("footnote end's own blank joins a break")
        << QStringLiteral("</PavaraghTag>  <br>") << QStringLiteral("</PavaraghTag> <br>");
  }
  void pageConvert() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Utils::pageConvert(input), expected);
    // A script's own bytes are converted alike.
    QCOMPARE(QString::fromUtf8(Utils::pageConvertUtf8(input.toUtf8())), expected);
  }

  void pageConvertTable_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("open and close") << QStringLiteral("<table><tr/></table>")
                                    << QStringLiteral("<table_view><tr/></table_view>");
    // The longer tableView form is tried first, so the result is table_view rather than table_view
    // followed by "View".
    QTest::newRow("longer form taken, suffix not doubled")
        << QStringLiteral("<tableView a=\"b\"></tableView>") << QStringLiteral("<table_view a=\"b\"></table_view>");
    // In table_view the name goes on past "table" with an underscore, so it is not matched again.
    QTest::newRow("converted text is not converted again")
        << QStringLiteral("<table_view></table_view>") << QStringLiteral("<table_view></table_view>");
    // The name goes on with a letter, so "tablet" is not a table tag.
    QTest::newRow("another tag starting alike stays") << QStringLiteral("<tablet>") << QStringLiteral("<tablet>");
    // A line feed ends the tag name, just as a blank does.
    QTest::newRow("tag broken over a line") << QStringLiteral("<Table\nclass=x>")
                                            << QStringLiteral("<table_view\nclass=x>");
    // The form is converted even when no character follows it.
    QTest::newRow("form at the very end") << QStringLiteral("x<table") << QStringLiteral("x<table_view");
    // Letters outside the Basic Multilingual Plane are two UTF-16 units.
    QTest::newRow("letter beyond the BMP continues the name")
        << QString::fromUcs4(U"<table\U0001D400>") << QString::fromUcs4(U"<table\U0001D400>");
    QTest::newRow("digit beyond the BMP continues the name")
        << QString::fromUcs4(U"</Table\U0001D7CE>") << QString::fromUcs4(U"</Table\U0001D7CE>");
    // A symbol outside the BMP does not continue a name, but a letter or digit outside it does:
    // whole code points are tested, not single UTF-16 units.
    QTest::newRow("symbol beyond the BMP ends the name")
        << QString::fromUcs4(U"<table\U0001F600>") << QString::fromUcs4(U"<table_view\U0001F600>");
    // An unpaired high surrogate is not read as part of a letter, so the name ends before it.
    QTest::newRow("lone high surrogate ends the name")
        << QStringLiteral("<table") + QChar(0xD835) << QStringLiteral("<table_view") + QChar(0xD835);
    QTest::newRow("other markup untouched") << QStringLiteral("<TitleTag>a</TitleTag> < b")
                                            << QStringLiteral("<TitleTag>a</TitleTag> < b");
  }
  void pageConvertTable() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Utils::pageConvertTable(input), expected);
    // The byte form is compared with the full pageConvert, not with pageConvertTable, because it
    // also converts the other markup, such as the TitleTag case.
    QCOMPARE(Utils::pageConvertUtf8(input.toUtf8()), Utils::pageConvert(input).toUtf8());
  }

  // Scripts are converted from their bytes: whatever the markup, the bytes
  // come out as the text form's conversion does. Random pages made of tags,
  // their look-alikes, blanks, breaks and letters of every UTF-8 length.
  void utf8AgreesWithText() {
    // Whole tags, half-open table forms, look-alikes, blanks of several kinds, line feeds, digits
    // and letters of one to four UTF-8 bytes, so random joins build near misses at every boundary.
    const QStringList pieces = {
        "<PageTag>", "</PageTag>", "<ParagraphTag>", "</ParagraphTag>", "<TitleTag>", "</TitleTag>",
        "<SherTag>", "</SherTag>", "<BeinMesra>", "</PavaraghTag>", "<UnderTitleTag3>", "</QuranTag>",
        "<br>", "<table", "</Table", "<tableView", "<tablet", "<", "\n", " ", "\t", "7", "42",
        QStringLiteral("\u00A0"), QStringLiteral("\u2003"), QStringLiteral("\u3000"), QStringLiteral("\uFEFF"),
        QStringLiteral("کتاب"), QStringLiteral("۱۲"), QStringLiteral("\u200C"), QString::fromUcs4(U"\U0001D400"),
        QString::fromUcs4(U"\U0001F600"), "-", "_", ".", ":", "x"};
    // A fixed seed makes the same three thousand pages each run, so a failure repeats.
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 3000; ++round) {
      QString page;
      // Each page joins between one and twelve pieces.
      const int count = 1 + static_cast<int>(rng.bounded(12));
      for (int i = 0; i < count; ++i) page += pieces.at(static_cast<int>(rng.bounded(static_cast<int>(pieces.size()))));
      const QByteArray fromText = Utils::pageConvert(page).toUtf8();
      const QByteArray fromBytes = Utils::pageConvertUtf8(page.toUtf8());
      // A failure prints the page, then the text form's result, then the byte form's result.
      if (fromBytes != fromText) QFAIL(qPrintable(QStringLiteral("%1 -> %2 / %3").arg(page, QString::fromUtf8(fromText), QString::fromUtf8(fromBytes))));
    }
  }
};

LORVENDA_TEST(TestBookMarkup)
#include "test_book_markup.moc"
