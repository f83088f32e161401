// PDF text search: the normalised matching, the searcher's debounce and
// sessions, the search panel's rows and buttons, and the page-text cache.
#include "common/drawn_text.h"
#include "common/ink_columns.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "pdf_fixture.h"
#include "core/pdf_file.h"
#include "core/pdf_text_extract.h"
#include "pdf_shaped_font.h"
#include "screens/book_viewers/pdf_search_panel.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace pdftest;
using Hits = QList<QPair<int, int>>;

class TestPdfSearch : public QObject {
  Q_OBJECT
private:
  // Runs a search to its end; the matches' texts, one per match.
  static void runSearch(PdfTextSearcher &s, const QString &query) {
    s.startTextSearch(query);
    QTRY_VERIFY_WITH_TIMEOUT(!s.isWaitingForDebounce() && !s.isSearching(), 20000);
  }
  // A file of one page `width` points wide that draws `content` in font F1,
  // the object `font`.
  static bool writeOnePage(const QString &path, const QByteArray &content, const QByteArray &font, int width = 612) {
    return pdfgen::writeObjects(path,
                                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) +
                                     " 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                                 font, pdfgen::streamObject(content)},
                                1);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(QFile::exists(files().search)); }

  void matching_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Hits>("hits");
    QTest::newRow("case folded") << "A Lantern, a LANTERN" << "lantern" << Hits{{2, 7}, {13, 7}};
    QTest::newRow("Arabic yeh as Persian") << QStringLiteral("علي") << QStringLiteral("علی") << Hits{{0, 3}};
    QTest::newRow("alef maksura as yeh") << QStringLiteral("موسى") << QStringLiteral("موسی") << Hits{{0, 4}};
    QTest::newRow("Arabic kaf as Persian") << QStringLiteral("كتاب") << QStringLiteral("کتاب") << Hits{{0, 4}};
    QTest::newRow("Persian query, Arabic text both ways") << QStringLiteral("کتاب") << QStringLiteral("كتاب") << Hits{{0, 4}};
    QTest::newRow("zero-width non-joiner ignored")
        << QStringLiteral("می\u200Cخواهم") << QStringLiteral("میخواهم") << Hits{{0, 8}};
    QTest::newRow("query with the joiner") << QStringLiteral("میخواهم") << QStringLiteral("می\u200Cخواهم") << Hits{{0, 7}};
    QTest::newRow("tatweel ignored") << QStringLiteral("کـتـاب") << QStringLiteral("کتاب") << Hits{{0, 6}};
    QTest::newRow("diacritics ignored, kept in the hit")
        << QStringLiteral("کِتابُ") << QStringLiteral("کتاب") << Hits{{0, 6}};
    QTest::newRow("presentation forms") << QStringLiteral("\uFEDB\uFE98\uFE8E\uFE8F") << QStringLiteral("کتاب")
                                        << Hits{{0, 4}};
    QTest::newRow("accented Latin") << QStringLiteral("Café au lait") << "cafe" << Hits{{0, 4}};
    QTest::newRow("across a line break") << "the quick brown\r\nfox jumps" << "brown fox" << Hits{{10, 10}};
    QTest::newRow("blank runs as one") << "brown   fox" << "brown fox" << Hits{{0, 11}};
    QTest::newRow("Persian digits") << QStringLiteral("صفحه ۵۷") << "57" << Hits{{5, 2}};
    QTest::newRow("no overlaps") << "aaaa" << "aa" << Hits{{0, 2}, {2, 2}};
    QTest::newRow("word hyphenated at a line end") << "the Launch-\npad" << "launchpad" << Hits{{4, 11}};
    QTest::newRow("blanks and CRLF around the break") << "Launch- \r\n pad" << "launchpad" << Hits{{0, 14}};
    QTest::newRow("soft hyphen where lines were joined")
        << QStringLiteral("Launch\u00ADpad") << "launchpad" << Hits{{0, 10}};
    QTest::newRow("hyphen inside a line stays") << "launch-pad" << "launchpad" << Hits{};
    QTest::newRow("hyphen before a number stays") << "item-\n2" << "item2" << Hits{};
    QTest::newRow("harakat and shadda in the page")
        << QStringLiteral("عَلِيٍّ") << QStringLiteral("علي") << Hits{{0, 7}};
    QTest::newRow("harakat in the query") << QStringLiteral("علي") << QStringLiteral("عَلِيّ") << Hits{{0, 3}};
    QTest::newRow("empty query") << "anything" << "" << Hits{};
    QTest::newRow("no match") << "nothing here" << "lantern" << Hits{};
  }
  void matching() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(Hits, hits);
    QCOMPARE(pdfsearch::findAll(text, pdfsearch::normalize(query).trimmed()), hits);
  }

  void searchFindsEveryHitPageByPage() {
    auto doc = open(files().search);
    QVERIFY(doc);
    PdfTextSearcher s(doc);
    QSignalSpy reveal(&s, &PdfTextSearcher::revealRequested);
    runSearch(s, QStringLiteral("lantern"));
    // Page 1: first and last line; page 5 once; the picture page has none.
    QList<int> pages;
    for (const PdfTextMatch &m : s.matches()) pages << m.pageNumber;
    QCOMPARE(pages, (QList<int>{1, 1, 5}));
    QCOMPARE(s.totalPageCount(), std::optional<int>(5));
    // The first page with hits made its first match current and showed it.
    QCOMPARE(s.currentIndex(), std::optional<int>(0));
    QTRY_COMPARE(reveal.count(), 1);
    QCOMPARE(reveal.first().at(0).toInt(), 0);
    QVERIFY(!reveal.first().at(1).toRectF().isEmpty());

    // The hit rows' lines: the first line from the text's start, the last to its end.
    const std::optional<QString> text = await(s.loadText(1));
    QVERIFY(text);
    const SearchHitText first = createTextSpanForMatch(text, s.matches()[0]);
    QCOMPARE(first.before, QString());
    QCOMPARE(first.match, QStringLiteral("Lantern"));
    QCOMPARE(first.after, QStringLiteral(" at the first line"));
    const SearchHitText last = createTextSpanForMatch(text, s.matches()[1]);
    QCOMPARE(last.before, QStringLiteral("closing with a "));
    QCOMPARE(last.match, QStringLiteral("lantern"));
    QCOMPARE(last.after, QString());
    // Without the page text: the fragments, unmarked.
    QCOMPARE(createTextSpanForMatch(std::nullopt, s.matches()[2]).match, QStringLiteral("LANTERN"));
  }

  // A search read through a long book lets go of the file it read the
  // texts from; the next search, and the marks of a match, read it anew and
  // find every hit as written.
  void searchesAfterTheFileWasLetGo() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    constexpr int kPages = 80;
    QVERIFY(pdfgen::writeCompactBook(path, kPages));
    auto doc = open(path);
    QVERIFY(doc);
    PdfTextSearcher s(doc);
    for (const QString &word : {QStringLiteral("lazy"), QStringLiteral("library")}) {
      QList<QPair<int, int>> expected;  // (page, hits)
      for (int p = 1; p <= kPages; ++p) {
        const auto hits = pdfsearch::findAll(pdfgen::bookLines(p).join('\n'), word);
        if (!hits.isEmpty()) expected << qMakePair(p, int(hits.size()));
      }
      QVERIFY(!expected.isEmpty());
      runSearch(s, word);
      QList<QPair<int, int>> found;
      for (const PdfTextMatch &m : s.matches()) {
        if (found.isEmpty() || found.last().first != m.pageNumber) found << qMakePair(m.pageNumber, 0);
        ++found.last().second;
      }
      QCOMPARE(found, expected);
      const int page = expected.last().first - 1;
      QTRY_VERIFY_WITH_TIMEOUT(s.matchRectsForPage(page), 20000);
      QCOMPARE(s.matchRectsForPage(page)->rects.size(), expected.last().second);
      for (const QList<QRectF> &rects : s.matchRectsForPage(page)->rects) QVERIFY(!rects.isEmpty());
    }
  }

  void persianVariantsAndLineBreaks_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("kaf and yeh forms, tatweel") << QStringLiteral("کتاب") << QList<int>{2, 2, 3, 3};
    QTest::newRow("Arabic query finds Persian text") << QStringLiteral("كتاب") << QList<int>{2, 2, 3, 3};
    QTest::newRow("yeh") << QStringLiteral("علی") << QList<int>{3};
    QTest::newRow("without the non-joiner") << QStringLiteral("میخواهم") << QList<int>{2};
    QTest::newRow("with the non-joiner") << QStringLiteral("می\u200Cخواهم") << QList<int>{2};
    QTest::newRow("across a line break") << QStringLiteral("brown fox") << QList<int>{2};
    QTest::newRow("nowhere") << QStringLiteral("absent") << QList<int>{};
  }
  void persianVariantsAndLineBreaks() {
    QFETCH(QString, query);
    QFETCH(QList<int>, pages);
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    runSearch(s, query);
    QList<int> found;
    for (const PdfTextMatch &m : s.matches()) found << m.pageNumber;
    QCOMPARE(found, pages);
    QCOMPARE(s.currentIndex().has_value(), !pages.isEmpty());
  }

  // Pages set the way typesetting tools set them: every word the page shows
  // is found, and the first match is drawn over its word.
  void hardPages_data() {
    using pdfgen::TextCase;
    QTest::addColumn<int>("textCase");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QStringList>("firstWords");  // drawn words the first match covers
    QTest::newRow("unmapped letters from glyph names")
        << int(TextCase::UnmappedNamed) << QStringLiteral("کاربر") << 2 << QStringList{QStringLiteral("کاربر")};
    QTest::newRow("unmapped word from glyph names")
        << int(TextCase::UnmappedNamed) << QStringLiteral("یک") << 1 << QStringList{QStringLiteral("یک")};
    QTest::newRow("unmapped letters from the character map")
        << int(TextCase::UnmappedCharMap) << QStringLiteral("گرانبها") << 1 << QStringList{QStringLiteral("گرانبها")};
    QTest::newRow("mapped word beside unmapped ones")
        << int(TextCase::UnmappedBare) << QStringLiteral("بخوانند") << 1 << QStringList{QStringLiteral("بخوانند")};
    QTest::newRow("letters nothing tells are left out")
        << int(TextCase::UnmappedBare) << QStringLiteral("کاربر") << 0 << QStringList{};
    QTest::newRow("non-joiner drawn as a space")
        << int(TextCase::JoinerAsSpace) << QStringLiteral("زی\u200Cپرشین") << 3
        << QStringList{QStringLiteral("زی\u200Cپرشین")};
    QTest::newRow("non-joiner drawn as a space, query without it")
        << int(TextCase::JoinerAsSpace) << QStringLiteral("زیپرشین") << 3 << QStringList{QStringLiteral("زی\u200Cپرشین")};
    QTest::newRow("non-joiner glyph")
        << int(TextCase::JoinerGlyph) << QStringLiteral("کتاب\u200Cها") << 1 << QStringList{QStringLiteral("کتاب\u200Cها")};
    QTest::newRow("non-joiner glyph, query without it")
        << int(TextCase::JoinerGlyph) << QStringLiteral("میتوان") << 1 << QStringList{QStringLiteral("می\u200Cتوان")};
    QTest::newRow("vowelled Arabic")
        << int(TextCase::Vowelled) << QStringLiteral("أبو") << 3 << QStringList{QStringLiteral("أَبُو")};
    QTest::newRow("vowelled Arabic with shadda")
        << int(TextCase::Vowelled) << QStringLiteral("محمد") << 1 << QStringList{QStringLiteral("مُحَمَّدٍ")};
    QTest::newRow("vowelled query")
        << int(TextCase::Vowelled) << QStringLiteral("الكِتَاب") << 1 << QStringList{QStringLiteral("الكِتَابَ")};
    QTest::newRow("no map, non-joiner glyph")
        << int(TextCase::NoMapJoiner) << QStringLiteral("زی\u200Cپرشین") << 3 << QStringList{QStringLiteral("زی\u200Cپرشین")};
    QTest::newRow("no map, non-joiner glyph, query without it")
        << int(TextCase::NoMapJoiner) << QStringLiteral("میتوان") << 1 << QStringList{QStringLiteral("می\u200Cتوان")};
    QTest::newRow("no map, vowelled Arabic")
        << int(TextCase::NoMapVowelled) << QStringLiteral("أبو") << 3 << QStringList{QStringLiteral("أَبُو")};
    QTest::newRow("no map, vowelled Arabic with shadda")
        << int(TextCase::NoMapVowelled) << QStringLiteral("محمد") << 1 << QStringList{QStringLiteral("مُحَمّدٍ")};
    QTest::newRow("word hyphenated at a line end")
        << int(TextCase::Hyphenated) << QStringLiteral("launchpad") << 1
        << QStringList{QStringLiteral("Launch-"), QStringLiteral("pad")};
    QTest::newRow("its first half and the word in full") << int(TextCase::Hyphenated) << QStringLiteral("launch") << 2
                                                         << QStringList{};
  }
  void hardPages() {
    QFETCH(int, textCase);
    QFETCH(QString, query);
    QFETCH(int, hits);
    QFETCH(QStringList, firstWords);
    const TextCaseFile &file = pdftest::textCase(pdfgen::TextCase(textCase));
    auto doc = open(file.path);
    QVERIFY(doc);
    // What the searcher does for each page, without its typing pause: the
    // engine's page text, the matching, the first match's rectangles.
    const std::optional<QString> text = wait(doc->pageText(0, PdfPriority::Search));
    QVERIFY(text);
    const Hits found = pdfsearch::findAll(*text, pdfsearch::normalize(query).trimmed());
    QCOMPARE(found.size(), hits);
    if (firstWords.isEmpty()) return;
    QRectF shown;
    for (const QRectF &r : wait(doc->textRects(0, found.first().first, found.first().second, PdfPriority::Visible)))
      shown |= r;
    QRectF drawn;
    for (const QString &w : firstWords) drawn |= file.box(w);
    QVERIFY(!drawn.isEmpty());
    const bool over = std::abs(shown.left() - drawn.left()) < 1 && std::abs(shown.right() - drawn.right()) < 1 &&
                      std::abs(shown.top() - drawn.top()) < 1 && std::abs(shown.bottom() - drawn.bottom()) < 1;
    QVERIFY2(over, qPrintable(QStringLiteral("match at %1,%2 %3x%4, word at %5,%6 %7x%8")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                  .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
  }

  // Text copied from a page read here reads as the page: the letters a
  // font's map leaves out come as the search finds them, not as the
  // renderer's stray characters.
  void copiedTextReadsAsThePage_data() {
    using pdfgen::TextCase;
    QTest::addColumn<int>("textCase");
    QTest::addColumn<QString>("first");  // the first line's first and last words
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("inside");  // words it must read whole
    QTest::newRow("glyph names") << int(TextCase::UnmappedNamed) << QStringLiteral("یک") << QStringLiteral("کودکان")
                                 << QStringLiteral("کتاب گرانبها برای");
    QTest::newRow("character map") << int(TextCase::UnmappedCharMap) << QStringLiteral("یک") << QStringLiteral("کودکان")
                                   << QStringLiteral("کتاب گرانبها برای");
    QTest::newRow("non-joiner glyph") << int(TextCase::JoinerGlyph) << QStringLiteral("راهنمای") << QStringLiteral("نوشتن")
                                      << QStringLiteral("زی\u200Cپرشین برای");
  }
  void copiedTextReadsAsThePage() {
    QFETCH(int, textCase);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, inside);
    const pdfgen::TextCase c = pdfgen::TextCase(textCase);
    const TextCaseFile &file = pdftest::textCase(c);
    auto doc = open(file.path);
    QVERIFY(doc);
    // Across the first line, from its start (the right end) to its end.
    const QRectF from = file.box(first), to = file.box(last);
    QVERIFY(!from.isEmpty() && !to.isEmpty());
    const PdfSelectionResult selected =
        wait(doc->selectText(0, QPointF(from.right() - 1, from.center().y()), QPointF(to.left() + 1, to.center().y())));
    const QString copied = selected.text.trimmed();
    QVERIFY2(copied.contains(inside), qPrintable(copied));
    // Nothing but the line's own characters.
    QVERIFY2(pdfgen::textCaseLines(c).first().contains(copied), qPrintable(copied));
  }

  // A drag from a line's start to past its end, or to the far edge of its
  // last letter, takes the whole line, drawn over all of it; one that stops
  // on the second word takes the line's start. The offsets are points from
  // the reading end of the line's last word (out into the margin when
  // positive).
  void dragAcrossALineTakesItsLetters_data() {
    using pdfgen::TextCase;
    QTest::addColumn<int>("textCase");
    QTest::addColumn<double>("beyondEnd");  // NaN: on the second word
    for (const auto &[name, c] : {std::pair{"right to left", TextCase::JoinerGlyph},
                                  std::pair{"right to left, unmapped glyphs", TextCase::UnmappedCharMap},
                                  std::pair{"right to left, vowelled", TextCase::Vowelled},
                                  std::pair{"left to right", TextCase::Hyphenated}}) {
      const QByteArray n(name);
      QTest::newRow(n + ", into the margin") << int(c) << 40.0;
      QTest::newRow(n + ", just past the end") << int(c) << 3.0;
      QTest::newRow(n + ", on the last letter's far edge") << int(c) << -1.0;
      QTest::newRow(n + ", on the second word") << int(c) << std::nan("");
    }
  }
  void dragAcrossALineTakesItsLetters() {
    QFETCH(int, textCase);
    QFETCH(double, beyondEnd);
    const pdfgen::TextCase c = pdfgen::TextCase(textCase);
    const TextCaseFile &file = pdftest::textCase(c);
    auto doc = open(file.path);
    QVERIFY(doc);
    const QString line = pdfgen::textCaseLines(c).first();
    const QStringList words = line.split(QLatin1Char(' '));
    const QRectF first = file.box(words.first()), last = file.box(words.last());
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    const bool rtl = first.center().x() > last.center().x();
    const QPointF from(rtl ? first.right() - 0.5 : first.left() + 0.5, first.center().y());
    if (std::isnan(beyondEnd)) {
      const QString start = wait(doc->selectText(0, from, file.box(words.at(1)).center())).text.trimmed();
      QVERIFY2(start.startsWith(words.first() + QLatin1Char(' ')) && line.startsWith(start) && start.size() < line.size() - words.last().size(),
               qPrintable(start));
      return;
    }
    const QPointF to(rtl ? last.left() - beyondEnd : last.right() + beyondEnd, last.center().y());
    const PdfSelectionResult selected = wait(doc->selectText(0, from, to));
    QCOMPARE(selected.text.trimmed(), line);
    QRectF drawn;
    for (const QPolygonF &p : selected.bounds) drawn |= p.boundingRect();
    const double shortOfStart = rtl ? first.right() - drawn.right() : drawn.left() - first.left();
    const double shortOfEnd = rtl ? drawn.left() - last.left() : last.right() - drawn.right();
    // A vowel sign may reach a little past the letter it sits on.
    QVERIFY2(shortOfStart < 2 && shortOfEnd < 2 && drawn.top() < first.center().y() && drawn.bottom() > first.center().y(),
             qPrintable(QStringLiteral("drawn %1 to %2, line %3 to %4")
                            .arg(drawn.left()).arg(drawn.right()).arg(std::min(first.left(), last.left()))
                            .arg(std::max(first.right(), last.right()))));
  }

  // A page the renderer reads (its font has no map of its own, and one of
  // its glyph names tells nothing): the word it joins at a line end is
  // found whole there too.
  void hyphenatedWordOnARendererPage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rendered.pdf"));
    const QByteArray content = "BT /F1 14 Tf 60 760 Td (\001 The crew rolled out the Launch-) Tj 0 -20 Td "
                               "(pad before dawn.) Tj ET";
    QVERIFY(writeOnePage(path, content,
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                         "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /ornament] >> >>"));
    // Not readable from the content: the renderer's text it is.
    QVERIFY(!PdfTextExtractor(std::make_shared<PdfFile>(path)).read(0));
    auto doc = open(path);
    QVERIFY(doc);
    PdfTextSearcher s(doc);
    QSignalSpy reveal(&s, &PdfTextSearcher::revealRequested);
    runSearch(s, QStringLiteral("launchpad"));
    QCOMPARE(s.matches().size(), 1);
    // Drawn over both halves: from the first line (baseline 82 from the top)
    // down to the second (102).
    QTRY_COMPARE(reveal.count(), 1);
    const QRectF shown = reveal.first().at(1).toRectF();
    QVERIFY2(shown.top() < 82 && shown.bottom() > 95 && shown.left() < 100,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
  }

  void debounceStartsOneSearch() {
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    const int before = s.searchSession();
    QElapsedTimer clock;
    clock.start();
    s.startTextSearch(QStringLiteral("lant"));
    s.startTextSearch(QStringLiteral("lante"));
    s.startTextSearch(QStringLiteral("lantern"));
    QCOMPARE(s.searchSession(), before);
    QVERIFY(s.isWaitingForDebounce());
    QTRY_VERIFY_WITH_TIMEOUT(s.searchSession() != before, 3000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= PdfTextSearcher::kDebounceMs * 95 / 100 - 1);
    QCOMPARE(s.searchSession(), before + 1);
    QCOMPARE(s.query(), QStringLiteral("lantern"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.isSearching(), 20000);
    QCOMPARE(s.matches().size(), 3);
    // Emptying the text resets after the debounce; reset() at once.
    s.startTextSearch(QString());
    QCOMPARE(s.matches().size(), 3);
    QTRY_VERIFY(s.matches().isEmpty());
    QVERIFY(!s.currentIndex());
  }

  void newSearchDuringARunningOne() {
    auto doc = open(files().book12);
    QVERIFY(doc);
    PdfTextSearcher s(doc);
    EngineHold hold;  // the first search cannot end before the second begins
    const int before = s.searchSession();
    s.startTextSearch(QStringLiteral("page"));
    QTRY_VERIFY_WITH_TIMEOUT(s.searchSession() != before, 10000);
    QVERIFY(s.isSearching());
    const int firstSession = s.searchSession();
    s.startTextSearch(QStringLiteral("کتاب"));
    QTRY_VERIFY_WITH_TIMEOUT(s.searchSession() != firstSession, 10000);
    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(!s.isSearching(), 30000);
    QCOMPARE(s.query(), QStringLiteral("کتاب"));
    QVERIFY(!s.matches().isEmpty());
    // Only the second query's hits, no page listed before an earlier one.
    for (int i = 0; i < s.matches().size(); ++i) {
      QVERIFY(pdfsearch::normalize(s.matches()[i].fragments.first().text) == pdfsearch::normalize(QStringLiteral("کتاب")));
      if (i) QVERIFY(s.matches()[i].pageNumber >= s.matches()[i - 1].pageNumber);
      QVERIFY(s.matches()[i].pageNumber != 5 && s.matches()[i].pageNumber != 9);  // image-only pages
    }
  }

  void nextAndPrevious() {
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    runSearch(s, QStringLiteral("lantern"));
    await(s.goToNextMatch());
    QCOMPARE(s.currentIndex(), std::optional<int>(1));
    await(s.goToNextMatch());
    await(s.goToNextMatch());  // at the last: nothing changes
    QCOMPARE(s.currentIndex(), std::optional<int>(2));
    await(s.goToPrevMatch());
    await(s.goToPrevMatch());
    await(s.goToPrevMatch());
    QCOMPARE(s.currentIndex(), std::optional<int>(0));
    s.resetTextSearch();
    QVERIFY(s.matches().isEmpty());
    await(s.goToPrevMatch());  // none current, no matches: nothing
    QVERIFY(!s.currentIndex());
  }

  void panelRowsAndButtons() {
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    TextSearchView panel(&s);
    panel.resize(300, 600);
    panel.show();
    QVERIFY(!panel.clearEnabled());
    panel.field()->setText(QStringLiteral("lantern"));
    Q_EMIT panel.field()->textEdited(panel.field()->text());
    QVERIFY(panel.clearEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!s.isWaitingForDebounce() && !s.isSearching(), 20000);
    QTRY_COMPARE(panel.rowEntries(), (QList<int>{-1, 0, 1, -5, 2}));
    QCOMPARE(panel.rowOfMatch(), (QList<int>{1, 2, 4}));
    QCOMPARE(panel.counterText(), QStringLiteral("1 / 3"));
    QVERIFY(panel.nextEnabled());
    QVERIFY(!panel.previousEnabled());
    await(panel.goNext());
    await(panel.goNext());
    QCOMPARE(panel.counterText(), QStringLiteral("3 / 3"));
    // At the last match next stays enabled and changes nothing.
    QVERIFY(panel.nextEnabled());
    await(panel.goNext());
    QCOMPARE(panel.counterText(), QStringLiteral("3 / 3"));
    QVERIFY(panel.previousEnabled());
    // Tiles exist only for hit rows, and each shows its line once loaded.
    QTRY_COMPARE(panel.list()->tiles().size(), 3);
    QTRY_VERIFY(panel.list()->tileAt(1) && panel.list()->tileAt(1)->hasPageText());
    QCOMPARE(panel.list()->tileAt(1)->shownText(), QStringLiteral("Lantern at the first line"));
    QVERIFY(panel.list()->tileAt(4)->isCurrent());
    // Two rows of page 1 share one page text.
    QCOMPARE(panel.pageTextStore()->referenceCount(1), 2);
    panel.clear();
    QVERIFY(panel.rowEntries().isEmpty());
    QVERIFY(panel.counterText().isEmpty());
    QVERIFY(!panel.clearEnabled());
    QVERIFY(!panel.progressShown());
    // The rows went and gave their page texts back.
    QVERIFY(!panel.pageTextStore()->contains(1));
  }

  // In the Persian interface the panel speaks Persian: the page headers,
  // the counter and the rows of a Persian book hold no Latin letter.
  void persianPanelHasNoLatinLetters() {
    const AppLocale before = Localization::instance().locale();
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    const auto restore = qScopeGuard([before] { Localization::instance().setLocale(before); });
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    TextSearchView panel(&s);
    panel.resize(300, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.field()->setText(QStringLiteral("کتاب"));
    Q_EMIT panel.field()->textEdited(panel.field()->text());
    QTRY_VERIFY_WITH_TIMEOUT(!s.isWaitingForDebounce() && !s.isSearching(), 20000);
    QTRY_COMPARE(panel.rowEntries(), (QList<int>{-2, 0, 1, -3, 2, 3}));
    QTRY_VERIFY(panel.list()->tileAt(1) && panel.list()->tileAt(1)->hasPageText());
    QTRY_VERIFY(panel.list()->tileAt(4) && panel.list()->tileAt(4)->hasPageText());
    const QString drawnTexts = drawn::texts(&panel).join(QLatin1Char('|'));
    QVERIFY2(drawnTexts.count(loc::t("page")) == 2, qPrintable(drawnTexts));
    QCOMPARE(drawn::withLatinLetters(&panel), QStringList());
  }

  void conditionScrollPosition() {
    auto doc = open(files().book12);
    PdfTextSearcher s(doc);
    TextSearchView panel(&s);
    panel.resize(300, 260);
    panel.show();
    panel.field()->setText(QStringLiteral("page"));
    Q_EMIT panel.field()->textEdited(panel.field()->text());
    QTRY_VERIFY_WITH_TIMEOUT(!s.isWaitingForDebounce() && !s.isSearching(), 60000);
    QVERIFY(s.matches().size() > 20);
    // Far below: the row ends at the list's bottom edge.
    await(s.goToMatchOfIndex(15));
    panel.conditionScrollPosition();
    const int visible = panel.list()->viewport()->height();
    const int bottom = (panel.rowOfMatch()[15] + 1) * TextSearchView::kRowHeight;
    QTRY_COMPARE(panel.list()->scrollOffset(), bottom - visible);
    // Above: the row at the top edge.
    await(s.goToMatchOfIndex(2));
    panel.conditionScrollPosition();
    QTRY_COMPARE(panel.list()->scrollOffset(), panel.rowOfMatch()[2] * TextSearchView::kRowHeight);
  }

  void pageTextCacheCountsReferences() {
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    auto cache = std::make_shared<PdfPageTextCache>(&s);
    // Two rows asking together: one fetch, two references.
    auto a = cache->loadText(2);
    auto b = cache->loadText(2);
    const std::optional<QString> ta = await(std::move(a));
    const std::optional<QString> tb = await(std::move(b));
    QVERIFY(ta && tb);
    QCOMPARE(*ta, *tb);
    QVERIFY(ta->contains(QStringLiteral("quick")));
    QCOMPARE(cache->referenceCount(2), 2);
    cache->releaseText(2);
    QVERIFY(cache->contains(2));
    cache->releaseText(2);
    QVERIFY(!cache->contains(2));
    // No text (a picture page): no entry.
    QVERIFY(!await(cache->loadText(4)));
    QVERIFY(!cache->contains(4));
  }

  void tileGoneWhileItsTextLoadsReleasesIt() {
    auto doc = open(files().search);
    PdfTextSearcher s(doc);
    runSearch(s, QStringLiteral("lantern"));
    auto cache = std::make_shared<PdfPageTextCache>(&s);
    auto *tile = new SearchResultTile(s.matches()[0], false, cache, {});
    delete tile;  // before its page text arrived
    QTest::qWait(200);
    QTRY_VERIFY(!cache->contains(1));
    // A tile that lives holds one reference until it goes.
    auto *kept = new SearchResultTile(s.matches()[0], false, cache, {});
    QTRY_VERIFY(kept->hasPageText());
    QCOMPARE(cache->referenceCount(1), 1);
    delete kept;
    QVERIFY(!cache->contains(1));
  }

  // A hit late in a line longer than the pane: the row wraps, so the
  // marked match is drawn whole inside it, not cut at its edge.
  void longLineKeepsItsMatchInTheRow() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    const QByteArray content = "BT /F1 14 Tf 60 760 Td (The crew rolled the rocket out to the Launchpad at last, "
                               "before dawn, and the launch went well.) Tj ET";
    QVERIFY(writeOnePage(path, content, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                         1200));
    auto doc = open(path);
    QVERIFY(doc);
    PdfTextSearcher s(doc);
    runSearch(s, QStringLiteral("launchpad"));
    QCOMPARE(s.matches().size(), 1);
    auto cache = std::make_shared<PdfPageTextCache>(&s);
    QWidget pane;
    pane.setLayoutDirection(Qt::RightToLeft);
    pane.resize(290, SearchResultTile::kHeight);
    auto *tile = new SearchResultTile(s.matches()[0], false, cache, {}, &pane);
    tile->setGeometry(0, 0, 290, SearchResultTile::kHeight);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY(tile->hasPageText());
    QVERIFY(tile->shownText().contains(QStringLiteral("Launchpad")));
    const QImage shot = tile->grab().toImage();
    const auto [first, last] = ink::columns(shot, [](const QColor &c) { return c == QColor(0xffeb3b); });
    QVERIFY2(last >= 0, "no mark drawn");
    QFont f = tile->font();
    f.setPixelSize(14);
    const int wanted = QFontMetrics(f).horizontalAdvance(QStringLiteral("Launchpad"));
    QVERIFY2(last - first + 1 >= wanted - 4 && last < shot.width() - 1,
             qPrintable(QStringLiteral("mark from %1 to %2 of %3, %4 wanted").arg(first).arg(last).arg(shot.width()).arg(wanted)));
  }
};

LORVENDA_TEST(TestPdfSearch)
#include "test_pdf_search.moc"
