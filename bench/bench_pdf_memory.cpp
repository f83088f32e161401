// Memory of the PDF reader on a 4,000-page book as heavy as published ones,
// in a process of its own that only reads it: the book opened in the continuous view at
// 1280 x 800, searched to its end for two words, then read through a hundred
// pages, one view at a time.
//   pdf_peak_mb: the peak resident memory of the process meanwhile.
#include "core/pdf_engine.h"
#include "core/pdf_image_cache.h"
#include "core/pdf_text_search.h"
#include "screens/book_viewers/pdf_view.h"

#include "bench_ui_watch.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <cstdio>

#if LORVENDA_HAS_STORE
#include "pdf_heavy_book.h"

namespace {
bool searchToEnd(PdfTextSearcher &s, const QString &word) {
  const int session = s.searchSession();
  s.startTextSearch(word);
  return bench::waitFor([&] { return s.searchSession() != session && !s.isSearching(); }, 300000) &&
         !s.matches().isEmpty();
}

// The reader's part, in a process that has not built the book (writing it
// holds all of it in memory).
int readBook(const QString &file) {
  constexpr int kPages = 4000;
  PdfContinuousView view(nullptr, &PdfImageCache::shared());
  view.resize(1280, 800);
  view.show();
  PdfOpenResult opened = QCoro::waitFor(PdfEngine::shared().open(file));
  if (!opened.ok() || opened.document->pageCount() != kPages) {
    std::fprintf(stderr, "bench_pdf_memory: the book did not open\n");
    return 1;
  }
  view.setDocument(opened.document);
  if (!bench::waitFor([&] { return view.visiblePagesDrawn(); })) return 1;
  PdfTextSearcher searcher(opened.document);
  view.setSearcher(&searcher);
  if (!searchToEnd(searcher, QStringLiteral("lantern")) || !searchToEnd(searcher, QStringLiteral("orchard"))) {
    std::fprintf(stderr, "bench_pdf_memory: the searches found nothing\n");
    return 1;
  }
  view.setSearcher(nullptr);
  for (int page = 2000; page < 2100; ++page) {
    view.goToPage(page, false);
    if (!bench::waitFor([&] { return view.visiblePagesDrawn(); })) return 1;
  }
  std::printf("BENCH pdf_peak_mb %.0f MB\n", bench::peakMb());
  return 0;
}
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if (argc > 1) return readBook(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("heavy.pdf"));
  if (!pdfgen::writeHeavyBook(file, 4000)) {
    std::fprintf(stderr, "bench_pdf_memory: cannot write the book\n");
    return 1;
  }
  QProcess reader;
  reader.setProcessChannelMode(QProcess::ForwardedChannels);
  reader.start(QCoreApplication::applicationFilePath(), {file});
  if (!reader.waitForFinished(-1)) return 1;
  return reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : 1;
}
#else
int main() {
  std::printf("bench_pdf_memory: needs the test generator (build with LORVENDA_TESTS=ON)\n");
  return 0;
}
#endif
