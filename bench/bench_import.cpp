// Import of a 2,000-page synthetic text book (about 6 MB of script): the
// whole insertBookToDB against the sqlite3 shell running the same script,
// Import of a 2,000-page synthetic text book (about 6 MB of script): the
// whole insertBookToDB against the sqlite3 shell running the same script,
// already converted, in one transaction on the same schema, in wall-clock and
// in processor time (every thread of the import against the shell's); the
// interface thread's longest busy stretch while the import runs
// (import_ui_block_ms, in processor time) and the longest delay of its
// heartbeat on the wall clock (import_ui_gap_ms; import_ui_idle_gap_ms with
// nothing running); and the peak memory the import adds, against the script's
// size. Then a script of a few statements near the largest allowed chunk: the
// peak memory its import adds, against that chunk.
#include "core/fonts.h"
#include "core/settings.h"
#include "services/message_service.h"
#include "services/book_database.h"
#include "services/book_import.h"
#include "services/book_archive.h"

#include "bench_ui_watch.h"

#ifdef LORVENDA_HAS_STORE
#include "book_generator.h"
#endif

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {
constexpr int kPages = 2000;
constexpr int kRuns = 5;
const QString kKey = QStringLiteral("7001");

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Processor time of this process (every thread) or of its ended children.
double cpuMs(int who) {
  rusage u{};
  if (::getrusage(who, &u) != 0) return 0;
  const auto ms = [](const timeval &v) { return static_cast<double>(v.tv_sec) * 1e3 + static_cast<double>(v.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// The converted script as the shell gets it: every chunk as the import runs it.
QByteArray convertedScript(const QString &scriptPath) {
  QFile in(scriptPath);
  in.open(QIODevice::ReadOnly);
  QByteArray out = "BEGIN;\n";
  bookimport::ScriptChunker chunker;
  for (const QByteArray &raw : in.readAll().split('\n')) {
    if (!chunker.addLine(raw)) continue;
    QString error;
    out += bookimport::prepareChunk(chunker.takeChunk(), QString(), &error);
    out += '\n';
  }
  out += "COMMIT;\n";
  return out;
}

// A fresh store at `path` with the application's schema.
void createStore(const QString &path) {
  BookDatabase db(path);
  QCoro::waitFor(db.database());
}

QVariantMap documentMap(const QString &key) {
  return {{QStringLiteral("id"), key},
          {QStringLiteral("web_id"), key + QStringLiteral("-bench-book")},
          {QStringLiteral("title"), QStringLiteral("کتاب آزمایشی")}};
}

// Twelve pages of 24 MB each: the peak memory the import adds, in MB and
// against the largest chunk an import takes.
bool bigStatements(const QTemporaryDir &dir, QWidget &window) {
  constexpr int kStatements = 12;
  constexpr qsizetype kPageBytes = qsizetype(24) << 20;
  const QString path = dir.filePath(QStringLiteral("big.txt"));
  qint64 scriptBytes = 0;
  {
    const QByteArray unit = QStringLiteral("<ParagraphTag>كتاب خوب و يار مهربان</ParagraphTag> ").toUtf8();
    QByteArray page;
    page.reserve(kPageBytes + unit.size());
    while (page.size() < kPageBytes) page += unit;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    for (int i = 1; i <= kStatements; ++i) {
      const QByteArray n = QByteArray::number(i);
      f.write("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (" + n + ", " + n + ", " + n + ", '");
      f.write(page);
      f.write("', '" + kKey.toUtf8() + "');\n");
    }
    scriptBytes = f.size();
  }
  BookDatabase db(dir.filePath(QStringLiteral("big.db")));
  QCoro::waitFor(db.database());
  QCoreApplication::processEvents();
  const qint64 before = bench::statusKb("VmRSS");
  const bool peakReset = bench::resetPeak();
  const bool ok = QCoro::waitFor(bookarchive::importText(db, &window, path, kKey, documentMap(kKey)));
  const qint64 peak = peakReset ? bench::statusKb("VmHWM") : bench::statusKb("VmRSS");
  if (!ok) {
    std::fprintf(stderr, "the import of large statements failed\n");
    return false;
  }
  const double addedMb = static_cast<double>(std::max<qint64>(0, peak - before)) / 1024.0;
  std::printf("BENCH import_big_script_mb %.0f MB\n", static_cast<double>(scriptBytes) / double(1 << 20));
  std::printf("BENCH import_big_peak_mem_mb %.0f MB\n", addedMb);
  std::printf("BENCH import_big_peak_mem_chunks %.2f x\n",
              addedMb / (static_cast<double>(bookimport::StagingLimits{}.maxChunkBytes) / double(1 << 20)));
  return true;
}
}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
#ifndef LORVENDA_HAS_STORE
  std::fprintf(stderr, "bench_import needs the book generator of the test store\n");
  return 0;
#else
  QTemporaryDir dir;
  qputenv("LORVENDA_DATA_DIR", dir.filePath(QStringLiteral("data")).toUtf8());

  bookgen::TextBookOptions options;
  options.bookKey = kKey;
  options.pages = kPages;
  options.pageChars = 1050;
  const QString scriptPath = dir.filePath(QStringLiteral("book.txt"));
  qint64 scriptBytes = 0;
  {
    const QByteArray script = bookgen::textBook(options).script;
    scriptBytes = script.size();
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly);
    f.write(script);
  }
  const QString convertedPath = dir.filePath(QStringLiteral("converted.sql"));
  {
    QFile f(convertedPath);
    f.open(QIODevice::WriteOnly);
    f.write(convertedScript(scriptPath));
  }

  std::vector<double> shellMs, importMs, shellCpuMs, importCpuMs, blockMs, gapMs, memRatio;
  // The same heartbeat with nothing running: what the machine itself adds.
  double idleGapMs = 0;
  // As the application does at start: fonts registered, a window shown.
  fonts::registerAll();
  QWidget window;
  window.resize(800, 600);
  window.show();
  MessageService::infoMsg(&window, QStringLiteral("warm-up"));
  QCoreApplication::processEvents();

  {
    bench::UiWatch watch;
    QElapsedTimer idle;
    idle.start();
    watch.start();
    bench::waitFor([&] { return idle.elapsed() >= 1000; });
    watch.stop();
    idleGapMs = watch.worstGapMs();
  }

  for (int run = 0; run < kRuns; ++run) {
    // The shell, on a fresh store of the same schema.
    const QString shellDb = dir.filePath(QStringLiteral("shell-%1.db").arg(run));
    createStore(shellDb);
    QProcess shell;
    shell.setStandardInputFile(convertedPath);
    QElapsedTimer t;
    const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), shellDb});
    shell.waitForFinished(-1);
    shellMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    shellCpuMs.push_back(cpuMs(RUSAGE_CHILDREN) - childrenBefore);
    if (shell.exitCode() != 0) {
      std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
      return 1;
    }

    // The import, on a fresh store.
    const QString storePath = dir.filePath(QStringLiteral("store-%1.db").arg(run));
    BookDatabase db(storePath);
    QCoro::waitFor(db.database());
    QCoreApplication::processEvents();

    bench::UiWatch watch;
    const qint64 before = bench::statusKb("VmRSS");
    const bool peakReset = bench::resetPeak();
    watch.start();
    const double selfBefore = cpuMs(RUSAGE_SELF);
    t.restart();
    const bool ok = QCoro::waitFor(bookarchive::importText(db, &window, scriptPath, kKey, documentMap(kKey)));
    importMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    importCpuMs.push_back(cpuMs(RUSAGE_SELF) - selfBefore);
    watch.stop();
    blockMs.push_back(watch.worstCpuMs());
    gapMs.push_back(watch.worstGapMs());
    const qint64 peak = peakReset ? bench::statusKb("VmHWM") : bench::statusKb("VmRSS");
    memRatio.push_back(static_cast<double>(std::max<qint64>(0, peak - before)) * 1024.0 / static_cast<double>(scriptBytes));
    if (!ok) {
      std::fprintf(stderr, "the import failed\n");
      return 1;
    }
  }

  const double importMedian = median(importMs);
  const double shellMedian = median(shellMs);
  std::printf("BENCH import_script_mb %.2f MB\n", static_cast<double>(scriptBytes) / 1e6);
  std::printf("BENCH import_ms %.1f ms\n", importMedian);
  std::printf("BENCH import_sqlite3_ms %.1f ms\n", shellMedian);
  std::printf("BENCH import_ratio %.2f x\n", shellMedian > 0 ? importMedian / shellMedian : 0.0);
  const double importCpu = median(importCpuMs);
  const double shellCpu = median(shellCpuMs);
  std::printf("BENCH import_cpu_ms %.1f ms\n", importCpu);
  std::printf("BENCH import_sqlite3_cpu_ms %.1f ms\n", shellCpu);
  std::printf("BENCH import_cpu_ratio %.2f x\n", shellCpu > 0 ? importCpu / shellCpu : 0.0);
  std::printf("BENCH import_ui_block_ms %.1f ms\n", *std::max_element(blockMs.begin(), blockMs.end()));
  std::printf("BENCH import_ui_gap_ms %.1f ms\n", *std::max_element(gapMs.begin(), gapMs.end()));
  std::printf("BENCH import_ui_idle_gap_ms %.1f ms\n", idleGapMs);
  std::printf("BENCH import_peak_mem_ratio %.2f x\n", *std::max_element(memRatio.begin(), memRatio.end()));
  return bigStatements(dir, window) ? 0 : 1;
#endif
}
