// Page reads and in-book search of the local book store. A synthetic book of
// 10,000 pages among 20 stored books, and a book of 2,000 pages of about
// 3 KB for the search; the sqlite3 shell runs the same search for a peer figure.
#include "core/sqlite.h"
#include "services/book_database.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const QString kBigBook = QStringLiteral("1001");
const QString kSearchBook = QStringLiteral("2002");
const QString kRareWord = QStringLiteral("زرافه‌ای");
const QString kCommonWord = QStringLiteral("کتاب");
constexpr int kBigPages = 10000;
constexpr int kSearchPages = 2000;
constexpr int kOtherBooks = 18;
constexpr int kOtherPages = 1000;

// Builds text of at least `chars` characters from words of 2 to 7 letters (2 + bounded(6)). Each
// word is followed by a space, or by `<br>` with a chance of 1 in 12. The last word can overrun by
// up to 11 characters (7 letters and `<br>`), which the reserve of chars + 16 covers.
QString persianWords(QRandomGenerator &rng, int chars) {
  static const QString letters = QStringLiteral("ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی");
  QString out;
  out.reserve(chars + 16);
  while (out.size() < chars) {
    const int len = 2 + static_cast<int>(rng.bounded(6));
    for (int i = 0; i < len; ++i) out.append(letters.at(static_cast<int>(rng.bounded(letters.size()))));
    out.append(rng.bounded(12) == 0 ? QStringLiteral("<br>") : QStringLiteral(" "));
  }
  return out;
}

// Writes 30,000 rows straight into `contents` in one transaction: 9 other books of 1,000 pages,
// the big book, the search book, then 9 more. The columns are t1 order, t2 always 0, t3 page
// number, t4 HTML and t5 book key. The fixed seed makes every run write the same text.
void fill(const QString &path) {
  QRandomGenerator rng(20240601);
  sqlite::Database db = sqlite::Database::open(path);
  sqlite::Transaction t(db);
  sqlite::Statement insert = db.prepare(QStringLiteral("INSERT INTO contents VALUES (?, 0, ?, ?, ?)"));
  auto add = [&insert](int order, int page, const QString &html, const QString &key) {
    // The prepared statement is reset before it is rebound, so one statement serves every row.
    insert.reset();
    insert.bind(1, order).bind(2, page).bind(3, html).bind(4, key);
    insert.run();
  };
  // Other books before and after, so the book's rows are not the whole table.
  for (int b = 0; b < kOtherBooks / 2; ++b)
    for (int p = 1; p <= kOtherPages; ++p) add(p, p, persianWords(rng, 1000), QString::number(3000 + b));
  // Each page number is p + p / 97, so a number is skipped after every 96 pages: page 96 keeps 96,
  // page 97 becomes 98, and page 10,000 becomes 10,103. The book's first, last and listed pages
  // therefore cannot be read off the row count.
  for (int p = 1; p <= kBigPages; ++p) add(p, p + p / 97, persianWords(rng, 1000), kBigBook);  // gaps in the numbers
  for (int p = 1; p <= kSearchPages; ++p) {
    QString html = persianWords(rng, 3000);
    // Every one of the 2,000 pages gets the common word once, at a random offset and with spaces
    // around it.
    html.insert(static_cast<int>(rng.bounded(html.size())), QLatin1Char(' ') + kCommonWord + QLatin1Char(' '));
    // Only pages 700 and 1,400 get the rare word.
    if (p % 700 == 0) html.insert(static_cast<int>(rng.bounded(html.size())), QLatin1Char(' ') + kRareWord + QLatin1Char(' '));
    add(p, p, html, kSearchBook);
  }
  for (int b = kOtherBooks / 2; b < kOtherBooks; ++b)
    for (int p = 1; p <= kOtherPages; ++p) add(p, p, persianWords(rng, 1000), QString::number(3000 + b));
  t.commit();
}

// For an even count this takes the upper of the two middle values, and it gives 0 when nothing was
// timed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Calls `fn` with the run index and times each call on the wall clock, including any `waitFor`
// inside it.
template <typename Fn>
double medianMs(int runs, Fn fn) {
  std::vector<double> ms;
  ms.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    fn(i);
    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  return median(ms);
}

void print(const char *name, double ms) { std::printf("BENCH %s %.3f ms\n", name, ms); }

// A query in the sqlite3 shell: the median of its own timer over several runs.
double shellMs(const QString &path, const QString &sql, int runs) {
  // Returns -1 when the shell is absent, does not start, or runs longer than 120 s; `main` then
  // skips the peer figures.
  const QString shell = QStringLiteral("/usr/bin/sqlite3");
  if (!QFile::exists(shell)) return -1;
  // `.timer on` makes the shell print a "Run Time" line for each statement. `.output` sends the
  // result rows away, and the "Run Time" lines are then parsed from standard output.
  QString script = QStringLiteral(".timer on\n.output /dev/null\n");
  for (int i = 0; i < runs; ++i) script += sql + QLatin1Char('\n');
  QProcess p;
  p.start(shell, {QStringLiteral("-batch"), path});
  if (!p.waitForStarted()) return -1;
  p.write(script.toUtf8());
  p.closeWriteChannel();
  if (!p.waitForFinished(120000)) return -1;
  std::vector<double> ms;
  static const QRegularExpression timer(QStringLiteral("Run Time: real ([0-9.]+)"));
  auto it = timer.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) ms.push_back(it.next().captured(1).toDouble() * 1000.0);
  return median(ms);
}
}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lorvenda.db"));
  {
    BookDatabase schema(path);
    (void)QCoro::waitFor(schema.database());
  }
  fill(path);

  BookDatabase db(path);
  (void)QCoro::waitFor(db.database());

  // Checks that all 10,000 pages were stored before anything is timed.
  const QList<int> pages = QCoro::waitFor(db.getAvailablePages(kBigBook));
  if (pages.size() != kBigPages) {
    std::fprintf(stderr, "expected %d pages, found %lld\n", kBigPages, static_cast<long long>(pages.size()));
    return 1;
  }
  QRandomGenerator rng(7);
  // Warm the cache as a reader does by turning pages.
  auto randomPage = [&] { return QString::number(pages.at(rng.bounded(pages.size()))); };
  // 200 untimed reads of random pages come before the 2,000 timed ones.
  for (int i = 0; i < 200; ++i) (void)QCoro::waitFor(db.getPage(kBigBook, randomPage()));

  print("db_get_page_ms", medianMs(2000, [&](int) {
          const auto r = QCoro::waitFor(db.getPage(kBigBook, randomPage()));
          if (!r.ok() || !r.value()) std::fprintf(stderr, "page missing\n");
        }));
  print("db_available_pages_ms", medianMs(21, [&](int) { (void)QCoro::waitFor(db.getAvailablePages(kBigBook)); }));
  const double first = medianMs(21, [&](int) { (void)QCoro::waitFor(db.getFirstPageNumber(kBigBook)); });
  const double last = medianMs(21, [&](int) { (void)QCoro::waitFor(db.getLastPageNumber(kBigBook)); });
  print("db_first_last_page_ms", std::max(first, last));

  int rareHits = 0, commonHits = 0;
  // A failed search counts as -1 hits.
  auto hits = [](const DbResult<QList<SearchResult>> &r) { return r.ok() ? static_cast<int>(r.value().size()) : -1; };
  const double rare =
      medianMs(11, [&](int) { rareHits = hits(QCoro::waitFor(db.searchInBook(kSearchBook, kRareWord))); });
  const double common =
      medianMs(11, [&](int) { commonHits = hits(QCoro::waitFor(db.searchInBook(kSearchBook, kCommonWord))); });
  print("db_search_rare_ms", rare);
  print("db_search_common_ms", common);
  // The hit counts go to stderr, so stdout holds only the BENCH lines.
  std::fprintf(stderr, "search hits: rare %d, common %d\n", rareHits, commonHits);

  // Peers: the shell running the LIKE query of the search, and the plain scan
  // of the book's pages that the search is built on.
  const QString like = QStringLiteral("SELECT t3, t4 FROM contents WHERE t4 LIKE '%%1%' AND t5 = %2;");
  // `arg` fills %1 and %2, so the pattern becomes '%word%' and the key is compared with t5.
  const double shellRare = shellMs(path, like.arg(kRareWord, kSearchBook), 11);
  if (shellRare >= 0) {
    print("db_search_rare_sqlite3_ms", shellRare);
    print("db_search_common_sqlite3_ms", shellMs(path, like.arg(kCommonWord, kSearchBook), 11));
    // The plain read of the search book's 2,000 rows in insertion order, the scan that the search
    // is built on.
    print("db_search_scan_sqlite3_ms",
          shellMs(path, QStringLiteral("SELECT t3, t4 FROM contents WHERE t5 = %1 ORDER BY rowid;").arg(kSearchBook), 11));
  }
  return 0;
}
