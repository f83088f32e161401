// Coloured book markup and the highlight sheet's button stay readable on
// every page theme: at least 4.5:1 against what lies behind them.
#include "common/test_registry.h"
#include "reader/page_fixture.h"
#include "screens/book_viewers/highlight_bottom_sheet.h"
#include "screens/book_viewers/page_contrast.h"
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/page_text_view.h"
#include "screens/book_viewers/reader_chrome/reader_settings.h"

#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace {
// The colours the page's text fragments are drawn in, other than the
// page's text colour.
QList<QColor> markupColors(const QTextDocument &doc, const QColor &text) {
  QList<QColor> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || f.text().trimmed().isEmpty()) continue;
      const QColor c = f.charFormat().foreground().color();
      if (c != text && !out.contains(c)) out << c;
    }
  }
  return out;
}

// The page drawn in a theme's text and page colours.
PageDocument *fillPage(QTextDocument &doc, PageModelInput in, const QColor &text, const QColor &background) {
  in.textColor = text;
  in.backgroundColor = background;
  PageSettings settings;
  settings.textColor = text;
  settings.backgroundColor = background;
  return PageDocument::fill(&doc, PageModel::build(in), settings);
}

int hueDistance(const QColor &a, const QColor &b) {
  const int d = std::abs(a.hsvHue() - b.hsvHue());
  return std::min(d, 360 - d);
}
}  // namespace

class TestPageContrast : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void markupOnEveryTheme_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    // The readers' own themes.
    using namespace reader_theme;
    const QColor textReader(kNightTextTextReader), epubReader(kNightTextWhite);
    QTest::newRow("day") << background(ThemeMode::day) << text(ThemeMode::day, textReader);
    QTest::newRow("night, text reader") << background(ThemeMode::night) << text(ThemeMode::night, textReader);
    QTest::newRow("night, EPUB reader") << background(ThemeMode::night) << text(ThemeMode::night, epubReader);
    QTest::newRow("sepia") << background(ThemeMode::sepia) << text(ThemeMode::sepia, textReader);
  }
  // Headings (#0049C3), verses (#095509) and hadith (#523703) as the import
  // writes them: each drawn at 4.5:1 or more, in its own hue, and in its
  // own colour wherever that already reads well.
  void markupOnEveryTheme() {
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    PageModelInput in;
    in.html = pagefixture::pageHtml();
    QTextDocument doc;
    fillPage(doc, in, text, background);
    const QList<QColor> drawn = markupColors(doc, text);
    const QList<QColor> markup{QColor(0xFF0049C3), QColor(0xFF095509), QColor(0xFF523703)};
    for (const QColor &original : markup) {
      const QColor expected = page::readableInk(original, background);
      QVERIFY2(drawn.contains(expected), qPrintable(original.name()));
      QVERIFY2(page::contrastRatio(expected, background) >= 4.5, qPrintable(original.name()));
      QVERIFY(hueDistance(expected, original) <= 12);
      if (page::contrastRatio(original, background) >= 4.5) QCOMPARE(expected, original);
    }
    for (const QColor &c : drawn) QVERIFY2(page::contrastRatio(c, background) >= 4.5, qPrintable(c.name(QColor::HexArgb)));
  }

  void highlightedTextOnEveryTheme_data() { markupOnEveryTheme_data(); }
  // Text over a highlight or a search mark reads at 4.5:1 on the mark; the
  // day page's text, which already does, keeps its colour there.
  void highlightedTextOnEveryTheme() {
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    PageModelInput in;
    in.html = pagefixture::pageHtml();
    in.highlights = pagefixture::highlights(in.html);
    in.keyword = QStringLiteral("کتاب");
    QTextDocument doc;
    PageDocument *page = fillPage(doc, in, text, background);
    const PageModel &m = page->model();
    int marked = 0, keywords = 0;
    for (int i = 0; i < m.runs().size(); ++i) {
      const PageRun &run = m.runs().at(i);
      if (run.kind != PageRun::Kind::Text || run.shown.trimmed().isEmpty() || page->runLength(i) == 0) continue;
      QTextCursor at(&doc);
      at.setPosition(page->runStart(i) + 1);
      // The document keeps each run's own ink (a change of format inside a
      // word would part its letters); the view draws the mark's ink over it.
      const QColor own = at.charFormat().foreground().color();
      if (!run.style.color) QCOMPARE(own, text);
      const QColor ink = page->markInk(i).value_or(own);
      if (run.range < 0) {
        if (!run.style.color) QCOMPARE(ink, text);
        continue;
      }
      const QColor mark = *page::parseColor(m.ranges().at(run.range).color);
      QVERIFY2(page::contrastRatio(ink, mark) >= 4.5, qPrintable(ink.name() + QLatin1Char(' ') + mark.name()));
      if (!run.style.color && page::contrastRatio(text, mark) >= 4.5) QCOMPARE(ink, text);
      ++marked;
      keywords += m.ranges().at(run.range).isKeyword ? 1 : 0;
    }
    QVERIFY(marked >= 4);
    QVERIFY(keywords >= 1);
  }

  // A search mark inside a word on the night page: the word stays one piece
  // for shaping, so its letters keep joining, and only the marked part is
  // drawn in the mark's ink.
  void markInsideAWordKeepsItWhole() {
    using namespace reader_theme;
    const QColor background = reader_theme::background(ThemeMode::night);
    const QColor text = reader_theme::text(ThemeMode::night, QColor(kNightTextTextReader));
    PageModelInput in;
    in.html = QStringLiteral("<p>کتابهای گفت‌وگو</p>");
    in.keyword = QStringLiteral("تابها");
    in.textColor = text;
    in.backgroundColor = background;
    PageSettings settings;
    settings.textColor = text;
    settings.backgroundColor = background;
    PageTextView view;
    view.resize(420, 200);
    view.showModel(PageModel::build(in), settings, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const PageDocument *page = view.page();
    int mark = -1;
    for (int i = 0; i < page->model().runs().size() && mark < 0; ++i)
      if (page->model().runs().at(i).range >= 0) mark = i;
    QVERIFY(mark >= 0);
    const std::optional<QColor> ink = page->markInk(mark);
    QVERIFY(ink);

    const QString word = QStringLiteral("کتابهای");
    const int wordStart = static_cast<int>(view.document()->toPlainText().indexOf(word));
    QVERIFY(wordStart >= 0);
    int pieces = 0;
    const QTextBlock block = view.document()->findBlock(wordStart);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.position() < wordStart + word.size() && f.position() + f.length() > wordStart) ++pieces;
    }
    QCOMPARE(pieces, 1);

    const QImage shot = view.viewport()->grab().toImage();
    const QRect rect = view.runRects(mark).first().adjusted(1, 1, -1, -1);
    const auto near = [](const QColor &a, const QColor &b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    };
    int inked = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) {
        inked += near(shot.pixelColor(x, y), *ink) ? 1 : 0;
      }
    }
    QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
  }

  void readableInk_data() {
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("heading on white") << QColor(0xFF0049C3) << QColor(Qt::white) << true;
    QTest::newRow("heading on black") << QColor(0xFF0049C3) << QColor(Qt::black) << false;
    QTest::newRow("hadith on black") << QColor(0xFF523703) << QColor(Qt::black) << false;
    QTest::newRow("pale yellow on sepia") << QColor(0xFFFFEB3B) << QColor(0xFFF5E6C4) << false;
    QTest::newRow("black at 87 % on sepia") << QColor::fromRgba(0xDD000000) << QColor(0xFFF5E6C4) << true;
    QTest::newRow("black at 54 % on sepia") << QColor::fromRgba(0x8A000000) << QColor(0xFFF5E6C4) << false;
    QTest::newRow("translucent black on black") << QColor::fromRgba(0x8A000000) << QColor(Qt::black) << false;
  }
  // A colour that reads well stays as it is; any other moves towards the
  // far end only as far as it must.
  void readableInk() {
    QFETCH(QColor, ink);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor out = page::readableInk(ink, background);
    QVERIFY(page::contrastRatio(out, background) >= page::kMinContrast);
    QCOMPARE(out == ink, kept);
    if (kept) return;
    QCOMPARE(out.alpha(), 255);
    // Not much beyond the bound: the colour keeps what it can.
    QVERIFY(page::contrastRatio(out, background) < page::kMinContrast + 0.2);
  }

  // The sheet's store button: its label reads at 4.5:1 on its fill, as drawn.
  void highlightSheetButton() {
    HighlightBottomSheet::Inputs in;
    in.selectedText = QStringLiteral("متن");
    HighlightBottomSheet sheet(in);
    sheet.resize(600, 500);
    sheet.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const QImage img = sheet.submitButton()->grab().toImage();
    const QColor fill = img.pixelColor(img.width() / 2, 2);
    QCOMPARE(fill, QColor(0xFFE9D0B7));
    double best = 1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) best = std::max(best, page::contrastRatio(img.pixelColor(x, y), fill));
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
  }
};

LORVENDA_TEST(TestPageContrast)
#include "test_page_contrast.moc"
