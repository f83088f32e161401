// The text sample: from the tap on the sample button, its archive already
// stored, to the first drawn page of its first opening (unzip, import under
// the sample key, the route, the viewer's reads and layout).
#include "bench_common.h"
#include "screens/sample_viewer/sample_text_screen.h"

#ifdef LORVENDA_HAS_STORE
#include "book_generator.h"
#include "local_store.h"
#endif

#include <QFile>
#include <cstdio>

namespace {
const QString kId = QStringLiteral("2004");

QVariantMap documentMap() {
  return {{QStringLiteral("id"), kId},
          {QStringLiteral("web_id"), kId + QStringLiteral("-bench-sample")},
          {QStringLiteral("title"), QStringLiteral("نمونهٔ آزمایشی")},
          {QStringLiteral("file_type"), 1}};
}
}  // namespace

int main(int argc, char **argv) {
  bench::prepareProcess();
  QApplication app(argc, argv);
#ifndef LORVENDA_HAS_STORE
  std::printf("bench_sample_text: built without the book generator; nothing measured\n");
  return 0;
#else
  QTemporaryDir dir;
  const QString dataDir = bench::useFolder(app, dir);
  bench::signIn(LocalStore::demoToken(), QStringLiteral("{\"id\":1,\"name\":\"bench\"}"));

  // The archive the test store serves for a text sample.
  bookgen::TextBookOptions o;
  o.bookKey = kId;
  o.pages = 12;
  o.pageChars = 700;
  o.pagesPerChapter = 4;
  o.firstPage = 5;
  o.treeDepth = 3;
  const QByteArray archive = bookgen::textBookArchive(o);
  const QString archivePath = QDir(dataDir).filePath(kId + QStringLiteral(".zip000000"));

  bench::RoutedWindow routed;
  BookDatabase *shared = QCoro::waitFor(BookDatabase::getInstance());
  std::vector<double> firstOpen;
  for (int i = 0; i < 7; ++i) {
    QCoro::waitFor(routed.router.pushAndRemoveAll(QStringLiteral("/")));
    QCoro::waitFor(shared->flushDatabase());
    shared->drain();
    QFile f(archivePath);
    if (!f.open(QIODevice::WriteOnly) || f.write(archive) != archive.size()) {
      std::fprintf(stderr, "bench_sample_text: the archive cannot be stored\n");
      return 1;
    }
    f.close();
    const double took = bench::tapToFirstPage<SampleTextScreen>(routed, shared, documentMap(), true);
    if (took < 0) {
      std::fprintf(stderr, "bench_sample_text: the sample did not open\n");
      return 1;
    }
    firstOpen.push_back(took);
  }
  std::printf("BENCH sample_text_open_ms %.1f ms\n", bench::median(firstOpen));
  return 0;
#endif
}
