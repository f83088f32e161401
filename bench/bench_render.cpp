// The page renderer, from page HTML to a document laid out at 700 pixels:
// a 30 KB page of Persian book HTML with 50 highlights (some overlapping) and
// 20 search marks, and a 300 KB chapter with the same density. The model and
// the layout are also timed apart. The chapter is also drawn as the reader
// draws it, by the page renderer in a shown window under a running event
// loop, with the interface thread watched.
#include "bench_ui_watch.h"
#include "core/fonts.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/page_model.h"
#include "utils/utils.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const QString kKeyword = QStringLiteral("کهکشان");
constexpr double kWidth = 700;

QString words(QRandomGenerator &rng, int chars) {
  static const QString letters = QStringLiteral("ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی");
  QString out;
  while (out.size() < chars) {
    const int len = 2 + static_cast<int>(rng.bounded(6));
    for (int i = 0; i < len; ++i) out.append(letters.at(static_cast<int>(rng.bounded(letters.size()))));
    out.append(QLatin1Char(' '));
  }
  return out;
}

// Book markup in the shape the import stores: headings, paragraphs with
// footnote markers, verses, poems and footnotes, `bytes` of UTF-8 or so.
QString pageHtml(int bytes, int keywordHits, quint32 seed) {
  QRandomGenerator rng(seed);
  QString markup;
  int footnote = 0;
  while (markup.toUtf8().size() < bytes) {
    markup += QStringLiteral("<TitleTag>") + words(rng, 30) + QStringLiteral("</TitleTag>");
    for (int p = 0; p < 4; ++p) {
      QString para = words(rng, 500);
      para.insert(static_cast<int>(rng.bounded(para.size())), QStringLiteral("<pavaragh>%1</pavaragh>").arg(++footnote));
      para.insert(static_cast<int>(rng.bounded(para.size())), QStringLiteral("<b>") + words(rng, 20) + QStringLiteral("</b>"));
      markup += QStringLiteral("<ParagraphTag>") + para + QStringLiteral("</ParagraphTag>");
    }
    markup += QStringLiteral("<QuranTag>") + words(rng, 60) + QStringLiteral("</QuranTag>");
    markup += QStringLiteral("<SherTag>") + words(rng, 25) + QStringLiteral("<BeinMesra>") + words(rng, 25) +
              QStringLiteral("</SherTag>");
  }
  markup += QStringLiteral("<hr><PavaraghTag>") + words(rng, 200) + QStringLiteral("</PavaraghTag>");
  // The keyword, spread over the page.
  QString html = Utils::pageConvert(markup);
  for (int i = 0; i < keywordHits; ++i) {
    // Between two words of a text, never inside a tag.
    qsizetype at = html.size() * (i + 1) / (keywordHits + 1);
    while (at < html.size() &&
           (html.at(at) != QLatin1Char(' ') || html.lastIndexOf(QLatin1Char('<'), at) > html.lastIndexOf(QLatin1Char('>'), at)))
      ++at;
    html.insert(at, QLatin1Char(' ') + kKeyword);
  }
  return html;
}

// Highlights over random phrases, stored as the toolbar stores them; every
// fifth one overlaps the one before it.
QList<HighlightRange> highlights(const QString &html, int count, quint32 seed) {
  PageModelInput in;
  in.html = html;
  const PageModel m = PageModel::build(in);
  const QString &sel = m.selectionText();
  QRandomGenerator rng(seed);
  QList<HighlightRange> out;
  for (int i = 0; i < count; ++i) {
    int s = static_cast<int>(rng.bounded(static_cast<int>(sel.size()) - 80));
    if (i % 5 == 4 && !out.isEmpty()) s = static_cast<int>(sel.indexOf(out.last().highliteText)) + 5;
    const int e = s + 20 + static_cast<int>(rng.bounded(40));
    const PageModel::Offsets o = m.storedOffsets(s, e);
    HighlightRange r;
    r.id = i + 1;
    r.startIndex = o.start;
    r.endIndex = o.end;
    r.highliteText = sel.mid(s, e - s);
    r.color = page::paletteColor(QString::number(1 + i % 4));
    r.note = i % 3 == 0 ? QStringLiteral("یادداشت") : QString();
    out << r;
  }
  std::sort(out.begin(), out.end(), [](const HighlightRange &a, const HighlightRange &b) { return a.startIndex < b.startIndex; });
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double model = 0, firstScreen = 0, layout = 0, total = 0;
  int marks = 0, drawnRanges = 0;
};

// As the page view does it: the document is filled, then given its width,
// which lays out the first screen at once and the rest as the loop runs on;
// size() then finishes the whole layout.
Figures measure(const QString &html, const QList<HighlightRange> &ranges, int rounds) {
  PageSettings settings;
  std::vector<double> model, first, layout, total;
  Figures f;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    PageModelInput in;
    in.html = html;
    in.highlights = ranges;
    in.keyword = kKeyword;
    PageModel m = PageModel::build(in);
    const qint64 afterModel = t.nsecsElapsed();
    QTextDocument doc;
    PageDocument *page = PageDocument::fill(&doc, std::move(m), settings);
    doc.setTextWidth(kWidth);
    const qint64 afterFirst = t.nsecsElapsed();
    const QSizeF size = doc.size();
    const qint64 end = t.nsecsElapsed();
    if (size.height() <= 0 || doc.lastBlock().layout()->lineCount() == 0) std::fprintf(stderr, "not laid out\n");
    model.push_back(afterModel / 1e6);
    first.push_back(afterFirst / 1e6);
    layout.push_back((end - afterModel) / 1e6);
    total.push_back(end / 1e6);
    f.marks = 0;
    for (const HighlightRange &r : page->model().ranges()) f.marks += r.isKeyword ? 1 : 0;
    f.drawnRanges = static_cast<int>(page->model().ranges().size());
  }
  f.model = median(model);
  f.firstScreen = median(first);
  f.layout = median(layout);
  f.total = median(total);
  return f;
}
// What the reader's own path costs: the time to the first screen painted and
// to the whole chapter laid out, and the interface thread's longest stretch
// of processor time meanwhile (beside the longest wall-clock gap), and its
// processor time in all until the chapter is laid out (which a busy machine
// does not stretch as it stretches the wall clock).
struct AppFigures {
  double firstScreen = 0, render = 0, block = 0, gap = 0, cpu = 0;
};

class PaintSpy final : public QObject {
public:
  bool painted = false;

protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, e);
  }
};

bool laidOut(const QTextDocument *doc) {
  const QTextBlock last = doc->lastBlock();
  return last.isValid() && last.layout() && last.layout()->lineCount() > 0;
}

AppFigures measureApp(const QString &html, const QList<HighlightRange> &ranges, int rounds) {
  QWidget window;
  window.resize(static_cast<int>(kWidth) + 16, 800);
  auto *viewer = new HtmlViewer(&window);
  viewer->setGeometry(window.rect());
  window.show();
  bench::waitFor([&] { return window.isVisible(); });
  PaintSpy spy;
  viewer->textView()->viewport()->installEventFilter(&spy);
  std::vector<double> first, render, block, gap, cpu;
  for (int i = 0; i < rounds; ++i) {
    // Another page first, so the chapter is a new one each round.
    HtmlPage other;
    other.html = QStringLiteral("<p>%1</p>").arg(i);
    viewer->setPage(other, PageSettings{}, nullptr, nullptr);
    bench::waitFor([&] { return laidOut(viewer->textView()->document()); });
    for (int k = 0; k < 5; ++k) bench::turn();

    HtmlPage page;
    page.html = html;
    page.pageNumber = i;
    page.highlights = ranges;
    page.keyword = kKeyword;
    bench::UiWatch watch;
    QElapsedTimer t;
    watch.start();
    const double cpuBefore = bench::threadCpuMs();
    t.start();
    bool firstScreen = false;
    QObject context;
    QObject::connect(viewer, &PageView::firstScreenShown, &context, [&] {
      firstScreen = true;
      spy.painted = false;
    });
    viewer->setPage(page, PageSettings{}, nullptr, nullptr);
    // The new page's first paint (the old page may still be painted while it is built).
    bench::waitFor([&] { return firstScreen && spy.painted; });
    first.push_back(t.nsecsElapsed() / 1e6);
    bench::waitFor([&] { return viewer->model().html() == html && viewer->textView()->isLaidOut(); });
    render.push_back(t.nsecsElapsed() / 1e6);
    cpu.push_back(bench::threadCpuMs() - cpuBefore);
    watch.stop();
    block.push_back(watch.worstCpuMs());
    gap.push_back(watch.worstGapMs());
  }
  return {median(first), median(render), median(block), median(gap), median(cpu)};
}
}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fonts::registerAll();

  const QString page = pageHtml(30 * 1024, 20, 7);
  const QList<HighlightRange> pageRanges = highlights(page, 50, 11);
  measure(page, pageRanges, 3);  // fonts and shaping caches warm up
  const Figures p = measure(page, pageRanges, 21);
  std::printf("# page: %lld bytes of HTML, %d ranges drawn (%d search marks)\n",
              static_cast<long long>(page.toUtf8().size()), p.drawnRanges, p.marks);
  std::printf("BENCH page_model_ms %.2f ms\n", p.model);
  std::printf("BENCH page_layout_ms %.2f ms\n", p.layout);
  std::printf("BENCH page_render_ms %.2f ms\n", p.total);
  std::printf("BENCH page_first_screen_ms %.2f ms\n", p.firstScreen);

  const QString chapter = pageHtml(300 * 1024, 200, 13);
  const QList<HighlightRange> chapterRanges = highlights(chapter, 500, 17);
  const Figures c = measure(chapter, chapterRanges, 7);
  std::printf("# chapter: %lld bytes of HTML, %d ranges drawn (%d search marks)\n",
              static_cast<long long>(chapter.toUtf8().size()), c.drawnRanges, c.marks);
  std::printf("BENCH chapter_model_ms %.2f ms\n", c.model);
  std::printf("BENCH chapter_layout_ms %.2f ms\n", c.layout);
  std::printf("BENCH chapter_sync_render_ms %.2f ms\n", c.total);
  std::printf("BENCH chapter_sync_first_screen_ms %.2f ms\n", c.firstScreen);

  measureApp(chapter, chapterRanges, 1);  // the window and its caches warm up
  const AppFigures a = measureApp(chapter, chapterRanges, 5);
  std::printf("BENCH chapter_render_ms %.2f ms\n", a.render);
  std::printf("BENCH chapter_first_screen_ms %.2f ms\n", a.firstScreen);
  std::printf("BENCH chapter_ui_block_ms %.2f ms\n", a.block);
  std::printf("BENCH chapter_ui_gap_ms %.2f ms\n", a.gap);
  std::printf("BENCH chapter_ui_cpu_ms %.2f ms\n", a.cpu);
  return 0;
}
