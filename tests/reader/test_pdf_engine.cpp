// The PDF engine: opening good and broken files, sharing a document by its
// file, renders and tiles, dropped requests, priority order, page texts
// read from the content streams, and links.
#include "common/test_registry.h"
#include "core/pdf_image_cache.h"
#include "core/pdf_file.h"
#include "core/pdf_font_program.h"
#include "core/pdf_links.h"
#include "core/pdf_text_extract.h"
#include "core/pdf_text_search.h"
#include "pdf_fixture.h"
#include "pdf_shaped_font.h"
#include "screens/book_viewers/pdf_view.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRawFont>
#include <QRegularExpression>
#include <QtTest>
#include <mutex>

using namespace pdftest;

class TestPdfEngine : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QVERIFY(QFile::exists(files().book12)); }

  void open_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("pages");
    QTest::newRow("book") << files().book12 << int(PdfOpenError::None) << 12;
    QTest::newRow("odd sizes") << files().oddSizes << int(PdfOpenError::None) << 3;
    QTest::newRow("not a pdf") << files().notPdf << int(PdfOpenError::NotPdf) << 0;
    QTest::newRow("zero pages") << files().zeroPages << int(PdfOpenError::NoPages) << 0;
    QTest::newRow("password") << files().password << int(PdfOpenError::Password) << 0;
    QTest::newRow("missing") << files().book12 + QStringLiteral(".gone") << int(PdfOpenError::NotFound) << 0;
    QTest::newRow("a folder") << QDir::tempPath() << int(PdfOpenError::NotFound) << 0;
  }
  void open() {
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(int, pages);
    const PdfOpenResult r = await(PdfEngine::shared().open(path));
    QCOMPARE(int(r.error), error);
    QCOMPARE(r.ok(), error == int(PdfOpenError::None));
    if (r.ok()) QCOMPARE(r.document->pageCount(), pages);
  }

  // The renderer lives in a module loaded at the first open: where it cannot
  // be found, every open fails as unavailable, with the reason in the log,
  // and the engine goes on answering.
  void openWithoutModule() {
    QTemporaryDir empty;
    QString reason;
    QVERIFY(!loadPdfModule({empty.path()}, &reason));
    QVERIFY2(reason.contains(empty.path()), qPrintable(reason));
    QVERIFY(loadPdfModule(pdfModuleDirs(), &reason));

    PdfEngine engine({empty.path()});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PDF engine: .*module")));
    engine.loadModuleAhead();
    for (int attempt = 0; attempt < 2; ++attempt) {
      const PdfOpenResult r = await(engine.open(files().book12));
      QCOMPARE(int(r.error), int(PdfOpenError::Unavailable));
      QVERIFY(!r.ok());
    }
    QCOMPARE(engine.openDocumentCount(), 0);
    QCOMPARE(wait(engine.submit<int>(PdfPriority::Visible, [] { return 7; })), 7);
  }

  void oddPageSizes() {
    auto doc = pdftest::open(files().oddSizes);
    QVERIFY(doc);
    QCOMPARE(doc->pageSize(0), QSizeF(14400, 14400));
    QCOMPARE(doc->pageSize(1).toSize(), QSize(3, 5000));
    // A render of the huge page at a capped size still arrives.
    const QImage img = wait(doc->render(0, QSize(2000, 2000), QRect(), PdfPriority::Visible));
    QCOMPARE(img.size(), QSize(2000, 2000));
  }

  // A long book opens with its first pages measured; the others are taken
  // to be as the last of those until a page is first rendered. A render
  // asked for at the size guessed wrong gives no image and puts the size
  // right; a view showing the book then lays the page out anew, the page it
  // shows staying in its place, and draws it at its own size.
  void sizesReadWhenPagesRender() {
    constexpr int kPages = PdfDocument::kSizesAtOpen + 40;
    constexpr int kWide = PdfDocument::kSizesAtOpen + 10;  // 0-based
    QList<pdfgen::Page> pages;
    for (int i = 0; i < kPages; ++i) {
      pdfgen::Page p;
      p.number = i + 1;
      if (i == 0) p.size = QSizeF(600, 900);  // a cover
      if (i == kWide || i == kWide + 20) p.size = QSizeF(842, 595);
      pages << p;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.pdf"));
    QVERIFY(pdfgen::writePages(path, pages));
    const PdfOpenResult opened = await(PdfEngine::shared().open(path));
    QVERIFY(opened.ok());
    const auto doc = opened.document;
    QCOMPARE(doc->pageCount(), kPages);
    QCOMPARE(doc->pageSize(0), QSizeF(600, 900));
    QCOMPARE(doc->pageSize(kWide), QSizeF(595, 842));

    // Asked of the engine itself.
    QSignalSpy changed(doc.get(), &PdfDocument::pageSizesChanged);
    QVERIFY(wait(doc->render(kWide + 20, QSize(595, 842), QRect(), PdfPriority::Visible)).isNull());
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QList<int>>(), QList<int>{kWide + 20});
    QCOMPARE(doc->pageSize(kWide + 20), QSizeF(842, 595));
    QCOMPARE(wait(doc->render(kWide + 20, QSize(842, 595), QRect(), PdfPriority::Visible)).size(), QSize(842, 595));
    // A page of the guessed size renders at once and changes nothing.
    QCOMPARE(wait(doc->render(kWide + 21, QSize(595, 842), QRect(), PdfPriority::Visible)).size(), QSize(595, 842));
    QCOMPARE(changed.size(), 1);

    // Through a view: the page above the one shown is drawn ahead.
    PdfImageCache cache;
    PdfContinuousView view(nullptr, &cache);
    view.resize(600, 500);
    view.setDocument(doc);
    view.show();
    QTRY_VERIFY(view.isReady());
    view.goToPage(kWide + 2, false);
    QCOMPARE(view.currentPageNumber(), kWide + 2);
    const double top = view.pageRectInView(kWide + 1).top();
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().value<QList<int>>(), QList<int>{kWide});
    QCOMPARE(doc->pageSize(kWide), QSizeF(842, 595));
    QCOMPARE(doc->pageSize(kWide + 1), QSizeF(595, 842));
    const QRectF wide = view.pageLayout().pages[kWide];
    QVERIFY(wide.width() > wide.height());
    QCOMPARE(view.currentPageNumber(), kWide + 2);
    QCOMPARE(view.pageRectInView(kWide + 1).top(), top);
    view.goToPage(kWide + 1, false);
    QTRY_VERIFY(view.visiblePagesDrawn());
    const QImage *drawn = cache.bestWholePage(doc->fileId(), kWide, 10000);
    QVERIFY(drawn);
    QVERIFY(drawn->width() > drawn->height());
  }

  // After a run of pages the renderer's document is loaded afresh, after
  // the renders then waiting, not only once the engine idles; the book then
  // renders and reads as before.
  void rendererReloadedAfterARunOfPages() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(pdfgen::writeCompactBook(path, PdfDocument::kPagesPerRenderer + 8));
    auto doc = pdftest::open(path);
    QVERIFY(doc);
    const QSize px = (doc->pageSize(1) / 3).toSize();
    const QImage before = wait(doc->render(1, px, QRect(), PdfPriority::Visible));
    QVERIFY(!before.isNull());
    const int reloads = PdfEngine::shared().rendererReloads();
    for (int page = 0; page < PdfDocument::kPagesPerRenderer; ++page)
      QVERIFY(!wait(doc->render(page, px, QRect(), PdfPriority::Visible)).isNull());
    (void)wait(PdfEngine::shared().submit<int>(PdfPriority::Predraw, [] { return 0; }));
    QCOMPARE(PdfEngine::shared().rendererReloads(), reloads + 1);
    QCOMPARE(wait(doc->render(1, px, QRect(), PdfPriority::Visible)), before);
    const int last = doc->pageCount() - 1;
    QCOMPARE(wait(doc->render(last, px, QRect(), PdfPriority::Visible)).size(), px);
    QVERIFY(wait(doc->pageText(last, PdfPriority::Visible)).value_or(QString()).contains(pdfgen::bookLines(last + 1).join('\n')));
  }

  void sharedByFileNotPath() {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString link = dir.filePath(QStringLiteral("b.pdf"));
    QVERIFY(QFile::copy(files().book12, a));
    QVERIFY(QFile::link(a, link));
    auto first = pdftest::open(a);
    auto second = pdftest::open(link);
    QVERIFY(first && second);
    QCOMPARE(first.get(), second.get());
    // The file replaced under the same name is another document.
    first.reset();
    second.reset();
    auto held = pdftest::open(a);
    QVERIFY(QFile::remove(a));
    QVERIFY(QFile::copy(files().search, a));
    auto replaced = pdftest::open(a);
    QVERIFY(replaced && held);
    QVERIFY(replaced.get() != held.get());
    QCOMPARE(replaced->pageCount(), 5);
  }

  // A book read through (a search) lets go of its file and opens it again
  // when next asked; by then the name may hold another book of the same
  // shape (a book opened over its sample). The held book's text boxes stay
  // its own.
  void aReplacedFileIsNotReadAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp_file.pdf"));
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    const int pages = PdfEngineDoc::kPagesPerFile / 4 + 6;
    QList<pdfgen::Page> own, other;
    for (int i = 0; i < pages; ++i) {
      pdfgen::Page p;
      p.lines = pdfgen::bookLines(i + 1, 20);
      own << p;
      p.lines = QStringList{QStringLiteral("Another book")};
      other << p;
    }
    QVERIFY(pdfgen::writePages(path, own));
    QVERIFY(QFile::copy(path, copy));
    auto held = pdftest::open(path);
    auto reference = pdftest::open(copy);
    QVERIFY(held && reference);
    const int read = wait(held->visitTexts(0, 1000, [](int, const PdfDocument::TextGetter &text) {
      (void)text();
      return true;
    }));
    QCOMPARE(read, -1);

    QVERIFY(QFile::remove(path));
    QVERIFY(pdfgen::writePages(path, other));
    const int page = 5;
    const QString text = wait(reference->pageText(page, PdfPriority::Visible)).value_or(QString());
    QCOMPARE(wait(held->pageText(page, PdfPriority::Visible)).value_or(QString()), text);
    const int start = int(text.size() / 2);
    const QList<QRectF> expected = wait(reference->textRects(page, start, 12, PdfPriority::Visible));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(wait(held->textRects(page, start, 12, PdfPriority::Visible)), expected);
  }

  // A page tree that leads back into itself is a broken file, refused before
  // the renderer goes round it for ever; the next book opens as usual.
  void pageTreeLoops_data() {
    QTest::addColumn<QByteArray>("pages");
    QTest::addColumn<QByteArray>("page");
    QTest::newRow("a node among its own kids")
        << QByteArray("<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>")
        << QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    QTest::newRow("two nodes in a ring, a huge count")
        << QByteArray("<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>")
        << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 1000000 >>");
  }
  void pageTreeLoops() {
    QFETCH(QByteArray, pages);
    QFETCH(QByteArray, page);
    const QByteArray leaf = "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>";
    const QByteArray content = "<< /Length 44 >>\nstream\nBT /F1 24 Tf 100 700 Td (Hello) Tj ET\nendstream";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.pdf"));
    QVERIFY(pdfgen::writeObjects(path, {"<< /Type /Catalog /Pages 2 0 R >>", pages, page, content, leaf}, 1));

    const PdfOpenResult broken = pdftest::await(PdfEngine::shared().open(path));
    QVERIFY(!broken.document);
    QCOMPARE(broken.error, PdfOpenError::NotPdf);
    auto next = pdftest::open(files().book12);
    QVERIFY(next);
    QVERIFY(!wait(next->render(0, QSize(60, 85), QRect(), PdfPriority::Visible)).isNull());
  }

  void renderAndTile() {
    auto doc = pdftest::open(files().book12);
    QVERIFY(doc);
    const QImage whole = wait(doc->render(0, QSize(300, 424), QRect(), PdfPriority::Visible));
    QCOMPARE(whole.size(), QSize(300, 424));
    // A tile is the matching part of the whole page at that size.
    const QImage tile = wait(doc->render(0, QSize(300, 424), QRect(100, 0, 100, 100), PdfPriority::Visible));
    QCOMPARE(tile.size(), QSize(100, 100));
    QCOMPARE(tile.convertToFormat(QImage::Format_ARGB32).pixel(50, 60),
             whole.convertToFormat(QImage::Format_ARGB32).pixel(150, 60));
    // Outside the page: nothing.
    QVERIFY(wait(doc->render(0, QSize(300, 424), QRect(400, 0, 50, 50), PdfPriority::Visible)).isNull());
    QVERIFY(wait(doc->render(99, QSize(300, 424), QRect(), PdfPriority::Visible)).isNull());
  }

  void cancelledRequestsAreDroppedInPriorityOrder() {
    auto doc = pdftest::open(files().book12);
    QVERIFY(doc);
    PdfEngine &engine = PdfEngine::shared();
    // Hold the engine thread while the others queue.
    std::mutex gate;
    gate.lock();
    auto blocker = engine.submit<int>(PdfPriority::Visible, [&gate] {
      std::lock_guard l(gate);
      return 1;
    });
    QList<QString> order;
    std::mutex orderMutex;
    auto job = [&](PdfPriority p, const QString &name) {
      return engine.submit<QString>(p, [&, name] {
        std::lock_guard l(orderMutex);
        order << name;
        return name;
      });
    };
    auto search = job(PdfPriority::Search, QStringLiteral("search"));
    auto thumb = job(PdfPriority::Thumbnail, QStringLiteral("thumbnail"));
    auto stale = job(PdfPriority::Visible, QStringLiteral("stale"));
    auto visible = job(PdfPriority::Visible, QStringLiteral("visible"));
    bool staleCallback = false;
    stale.then([&](const QString &) { staleCallback = true; });
    stale.cancel();
    gate.unlock();
    QCOMPARE(wait(blocker), 1);
    QCOMPARE(wait(search), QStringLiteral("search"));
    QCOMPARE(wait(stale), QString());  // still completes, empty
    QCOMPARE(wait(visible), QStringLiteral("visible"));
    QCOMPARE(wait(thumb), QStringLiteral("thumbnail"));
    QCOMPARE(order, (QList<QString>{"visible", "thumbnail", "search"}));
    QVERIFY(!staleCallback);
  }

  void pageText() {
    auto doc = pdftest::open(files().book12);
    QVERIFY(doc);
    const std::optional<QString> text = wait(doc->pageText(0, PdfPriority::Visible));
    QVERIFY(text);
    QVERIFY2(text->contains(QStringLiteral("The quick brown fox")) || text->contains(QStringLiteral("page 1 line")),
             qPrintable(*text));
    QVERIFY(text->contains(QStringLiteral("کتاب")) || text->contains(QStringLiteral("دانش")));
    // An image-only page has no text.
    QVERIFY(!wait(doc->pageText(4, PdfPriority::Visible)));
  }

  // Page texts are read from the content streams: each line as written, in
  // reading order, for books set in either form; the rectangles of a word
  // lie where the renderer has it.
  void textAsWritten_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("pages");
    QTest::newRow("embedded fonts") << files().book12 << 4;
    QTest::newRow("standard and shared fonts") << files().compact4 << 4;
  }
  void textAsWritten() {
    QFETCH(QString, path);
    QFETCH(int, pages);
    // Straight from the reader of content streams, which the engine prefers
    // to the renderer's slow text: it must read both forms itself.
    PdfTextExtractor extractor(std::make_shared<PdfFile>(path));
    QPdfDocument renderer;
    QCOMPARE(renderer.load(path), QPdfDocument::Error::None);
    for (int page = 0; page < pages; ++page) {
      const std::optional<PdfPageText> read = extractor.read(page, true);
      QVERIFY(read);
      const QString *text = &read->text;
      const QStringList lines = text->split(QLatin1Char('\n'));
      // The page number printed above the lines, then the lines.
      const QStringList written = QStringList{QString::number(page + 1)} + pdfgen::bookLines(page + 1);
      QCOMPARE(lines.size(), written.size());
      for (int l = 0; l < lines.size(); ++l)
        QCOMPARE(pdfsearch::normalize(lines[l]), pdfsearch::normalize(written[l]));

      const QString word = QStringLiteral("line");
      const qsizetype at = text->indexOf(word);
      const qsizetype theirs = renderer.getAllText(page).text().indexOf(word);
      QVERIFY(at >= 0 && theirs >= 0);
      QRectF ours;
      for (const QRectF &r : PdfTextExtractor::rangeRects(*read, int(at), int(word.size()))) ours |= r;
      QRectF expected;
      for (const QPolygonF &p : renderer.getSelectionAtIndex(page, int(theirs), int(word.size())).bounds())
        expected |= p.boundingRect();
      QVERIFY2(std::abs(ours.center().x() - expected.center().x()) < 3 &&
                   std::abs(ours.center().y() - expected.center().y()) < 3,
               qPrintable(QStringLiteral("page %1: %2,%3 against %4,%5").arg(page).arg(ours.center().x()).arg(ours.center().y())
                              .arg(expected.center().x()).arg(expected.center().y())));
    }
  }

  // Pages whose fonts leave some glyphs out of their map, or have none,
  // read glyph by glyph: a left-out glyph takes its letter from the embedded
  // font's names or character map, or, when neither tells, is left out and
  // keeps only its room (no blank inside its word); non-joiners stay inside
  // their words; marks sit on their letters, in reading order.
  void textOfHardPages_data() {
    using pdfgen::TextCase;
    QTest::addColumn<int>("textCase");
    QTest::addColumn<bool>("lettersLeftOut");
    QTest::newRow("glyph names") << int(TextCase::UnmappedNamed) << false;
    QTest::newRow("character map") << int(TextCase::UnmappedCharMap) << false;
    QTest::newRow("neither") << int(TextCase::UnmappedBare) << true;
    QTest::newRow("non-joiner drawn as a space") << int(TextCase::JoinerAsSpace) << false;
    QTest::newRow("non-joiner glyph") << int(TextCase::JoinerGlyph) << false;
    QTest::newRow("vowelled Arabic") << int(TextCase::Vowelled) << false;
    QTest::newRow("hyphen at a line end") << int(TextCase::Hyphenated) << false;
    QTest::newRow("no map, non-joiner glyph") << int(TextCase::NoMapJoiner) << false;
    QTest::newRow("no map, vowelled Arabic") << int(TextCase::NoMapVowelled) << false;
  }
  void textOfHardPages() {
    QFETCH(int, textCase);
    QFETCH(bool, lettersLeftOut);
    const pdfgen::TextCase c = pdfgen::TextCase(textCase);
    PdfTextExtractor extractor(std::make_shared<PdfFile>(pdftest::textCase(c).path));
    const std::optional<PdfPageText> read = extractor.read(0, true);
    QVERIFY(read);
    QStringList expected = pdfgen::textCaseLines(c);
    if (lettersLeftOut) {
      static const QRegularExpression yehKafGaf(QStringLiteral("[\u06CC\u06A9\u06AF]"));
      for (QString &line : expected) line = line.remove(yehKafGaf).simplified();
    }
    QCOMPARE(read->text.split(QLatin1Char('\n')), expected);
    QCOMPARE(read->boxes.size(), read->text.size());
  }

  // An embedded font program answers from its own tables; a cut or broken
  // one never reads outside its data.
  void fontProgram_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("answers");
    QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray font = f.readAll();
    QTest::newRow("whole") << font << true;
    for (int size : {0, 11, 12, 28, 200, 4000, 100000})
      QTest::newRow(qPrintable(QStringLiteral("cut to %1 bytes").arg(size))) << font.left(size) << false;
    QByteArray scrambled = font;
    for (qsizetype i = 12; i < scrambled.size(); i += 7) scrambled[i] = char(scrambled[i] ^ 0x5A);
    QTest::newRow("scrambled after its header") << scrambled << false;
    // Tables that claim more than they hold: a post table of 65535 names
    // with none there, a cmap of 32767 segments, a loca past its glyphs.
    auto table = [](const char *tag, quint32 offset, quint32 length) {
      QByteArray r(tag, 4);
      for (quint32 v : {0u, offset, length})
        for (int s = 24; s >= 0; s -= 8) r += char((v >> s) & 0xFF);
      return r;
    };
    QByteArray lying = QByteArray::fromHex("00010000" "0005" "0040" "0002" "0010");
    lying += table("cmap", 92, 24) + table("head", 116, 54) + table("maxp", 170, 6) + table("post", 176, 34) +
             table("loca", 210, 8);
    lying += QByteArray::fromHex("0000" "0001" "0003" "0001" "0000000c" "0004" "0010" "0000" "fffe" "0000" "0000");
    QByteArray head(54, '\0');
    head[18] = 0x04;  // 1024 units an em
    head[51] = 1;     // long offsets
    lying += head + QByteArray::fromHex("00005000ffff") + QByteArray::fromHex("00020000") + QByteArray(28, '\xFF') +
             QByteArray::fromHex("ffff") + QByteArray::fromHex("00000000ffffff00");
    QTest::newRow("tables that claim more than they hold") << lying << false;
  }
  void fontProgram() {
    QFETCH(QByteArray, data);
    QFETCH(bool, answers);
    const pdftext::FontProgram program(data.toStdString());
    QRawFont raw(data, 12);
    if (answers) {
      // The final form of yeh, reached through the character map's
      // presentation form, and a mark's ink left of its own origin.
      const quint32 yeh = raw.glyphIndexesForString(QStringLiteral("\uFBFD")).value(0);
      QVERIFY(yeh != 0);
      QCOMPARE(program.glyphText(yeh), QStringLiteral("\uFBFD"));
      const quint32 space = raw.glyphIndexesForString(QStringLiteral(" ")).value(0);
      QCOMPARE(program.glyphText(space), QStringLiteral(" "));
      const quint32 fatha = raw.glyphIndexesForString(QStringLiteral("\u064E")).value(0);
      double left = 0, right = 0;
      QVERIFY(program.inkExtent(fatha, left, right));
      QVERIFY(left < right && right < 1);
      QVERIFY(!program.inkExtent(space, left, right));
      QCOMPARE(QString::fromLatin1(program.glyphName(yeh).data(), qsizetype(program.glyphName(yeh).size())),
               QStringLiteral("uniFBFD"));
      return;
    }
    // Every question about every glyph: no answer, nothing read past the data.
    for (quint32 g = 0; g < 70000; g += (g < 300 ? 1 : 97)) {
      double left = 0, right = 0;
      QVERIFY(program.glyphText(g).size() <= 2);
      QVERIFY(!program.inkExtent(g, left, right) || left <= right);
      QVERIFY(program.glyphName(g).size() < 256);
    }
    for (quint32 code = 0; code < 256; ++code) QCOMPARE(program.glyphOfCode(code) < 70000, true);
  }

  void links_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("destPage");
    QTest::addColumn<double>("destTop");
    QTest::newRow("web") << 0 << int(PdfLink::Kind::Web) << "https://example.org/book?id=7" << -1 << -1.0;
    QTest::newRow("explicit destination") << 1 << int(PdfLink::Kind::Internal) << "" << 2 << -1.0;
    QTest::newRow("named destination") << 2 << int(PdfLink::Kind::Internal) << "" << 1 << 200.0;
    QTest::newRow("file address") << 3 << int(PdfLink::Kind::Web) << "file:///etc/passwd" << -1 << -1.0;
    QTest::newRow("script address") << 4 << int(PdfLink::Kind::Web) << "javascript:alert(1)" << -1 << -1.0;
    QTest::newRow("launch") << 5 << int(PdfLink::Kind::Other) << "" << -1 << -1.0;
    QTest::newRow("script action") << 6 << int(PdfLink::Kind::Other) << "" << -1 << -1.0;
  }
  void links() {
    QFETCH(int, index);
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(int, destPage);
    QFETCH(double, destTop);
    auto doc = pdftest::open(files().links);
    QVERIFY(doc);
    const QList<PdfLink> links = wait(doc->links(0));
    QCOMPARE(links.size(), 7);
    // Ordered top to bottom on the page: each rectangle below the one before.
    for (int i = 1; i < links.size(); ++i) QVERIFY(links[i].rect.top() > links[i - 1].rect.top());
    const PdfLink &l = links[index];
    QCOMPARE(int(l.kind), kind);
    QCOMPARE(l.url, url);
    QCOMPARE(l.destPage, destPage);
    QCOMPARE(l.destTop, destTop);
    // The web link's rectangle, top-left based: y 842 - 780 = 62 to 90.
    if (index == 0) QCOMPARE(l.rect, QRectF(50, 62, 250, 28));
    QVERIFY(wait(doc->links(1)).isEmpty());
  }

  void linksOfUnreadableFile() {
    PdfLinkReader reader(files().notPdf);
    QVERIFY(!reader.isOpen());
    QVERIFY(reader.links(0).isEmpty());
  }

  void imageCacheIsBoundedInBytes() {
    PdfImageCache cache(1000 * 1000 * 4 * 2 + 10);  // two 1000 x 1000 images
    const PdfFileId id{1, 2, 3, 4};
    QImage img(1000, 1000, QImage::Format_ARGB32);
    img.fill(Qt::white);
    for (int page = 0; page < 3; ++page) cache.insert(PdfImageKey{id, page, 1000, QRect()}, img);
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.bytes() <= cache.maxBytes());
    QVERIFY(!cache.contains(PdfImageKey{id, 0, 1000, QRect()}));
    // The best whole page: the widest not above the wanted width.
    QImage small(200, 283, QImage::Format_ARGB32);
    cache.insert(PdfImageKey{id, 2, 200, QRect()}, small);
    QCOMPARE(cache.bestWholePage(id, 2, 500)->width(), 200);
    QCOMPARE(cache.bestWholePage(id, 2, 1000)->width(), 1000);
  }

  // The default budget holds the pages a view draws at once: larger pages
  // grow it, up to 100 MiB.
  void imageCacheBudgetFollowsPageSize_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("held");
    QTest::addColumn<qint64>("budget");
    const qint64 mib = 1024 * 1024;
    QTest::newRow("a width-filling page at 1280 x 800") << QSize(1280, 1811) << 7 << 64 * mib;
    QTest::newRow("a larger page: four fit") << QSize(2000, 2800) << 4 << qint64(2000) * 2800 * 4 * 4;
    QTest::newRow("a page of a fine screen: at most 100 MiB") << QSize(2560, 3622) << 2 << 100 * mib;
  }

  void imageCacheBudgetFollowsPageSize() {
    QFETCH(QSize, page);
    QFETCH(int, held);
    QFETCH(qint64, budget);
    PdfImageCache cache;
    QCOMPARE(cache.maxBytes(), PdfImageCache::kDefaultBytes);
    const PdfFileId id{1, 2, 3, 4};
    QImage img(page, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    for (int p = 0; p < 10; ++p) cache.insert(PdfImageKey{id, p, page.width(), QRect()}, img);
    QCOMPARE(cache.count(), held);
    QCOMPARE(cache.maxBytes(), budget);
    // The pages last drawn are the ones kept.
    QVERIFY(cache.contains(PdfImageKey{id, 9, page.width(), QRect()}));
    QVERIFY(!cache.contains(PdfImageKey{id, 9 - held, page.width(), QRect()}));
  }
};

LORVENDA_TEST(TestPdfEngine)
#include "test_pdf_engine.moc"
