#include "services/book_import.h"
#include "services/book_import_p.h"

#include "core/sqlite.h"
#include "utils/utils.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>
#include <sqlite3.h>

namespace bookimport {

// ------------------------------------------------------ statement completeness

namespace {
// sqlite3_complete's machine: tokens and transitions (its states 0 to 7,
// where 1 means "after a semicolon that ends a statement").
enum Token : unsigned char { tkSEMI, tkWS, tkOTHER, tkEXPLAIN, tkCREATE, tkTEMP, tkTRIGGER, tkEND };
constexpr unsigned char kTrans[8][8] = {
    {1, 0, 2, 3, 4, 2, 2, 2}, {1, 1, 2, 3, 4, 2, 2, 2}, {1, 2, 2, 2, 2, 2, 2, 2}, {1, 3, 3, 2, 4, 2, 2, 2},
    {1, 4, 2, 2, 2, 4, 5, 2}, {6, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 5, 5, 5, 5, 5, 7}, {1, 7, 5, 5, 5, 5, 5, 5},
};

bool idChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

Token keyword(QByteArrayView word) {
  auto is = [&word](const char *kw) { return word.compare(QByteArrayView(kw), Qt::CaseInsensitive) == 0; };
  if (is("create")) return tkCREATE;
  if (is("trigger")) return tkTRIGGER;
  if (is("temp") || is("temporary")) return tkTEMP;
  if (is("end")) return tkEND;
  if (is("explain")) return tkEXPLAIN;
  return tkOTHER;
}
}  // namespace

bool SqlCompleteScanner::complete(QByteArrayView text) {
  const qsizetype n = text.size();
  const auto at = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
  qsizetype i = pos_;
  while (i < n) {
    switch (mode_) {
    case Mode::LineComment:
      // Lines are joined without line ends: the comment runs to the end.
      i = n;
      continue;
    case Mode::Quote:
    case Mode::Bracket: {
      const char close = mode_ == Mode::Quote ? quote_ : ']';
      const qsizetype end = text.indexOf(close, i);
      if (end < 0) {
        i = n;
        continue;
      }
      state_ = kTrans[state_][tkOTHER];
      mode_ = Mode::Normal;
      i = end + 1;
      continue;
    }
    case Mode::BlockComment: {
      const unsigned char c = at(i++);
      if (star_ && c == '/') {
        state_ = kTrans[state_][tkWS];
        mode_ = Mode::Normal;
      }
      star_ = c == '*';
      continue;
    }
    case Mode::Normal:
      break;
    }
    const unsigned char c = at(i);
    if (c == ';') {
      state_ = kTrans[state_][tkSEMI];
      ++i;
    } else if (c == ' ' || c == '\r' || c == '\t' || c == '\n' || c == '\f') {
      state_ = kTrans[state_][tkWS];
      ++i;
    } else if (c == '/' || c == '-') {
      if (i + 1 >= n) break;  // the next line decides what it is
      const unsigned char next = at(i + 1);
      if (c == '/' && next == '*') {
        mode_ = Mode::BlockComment;
        star_ = false;
        i += 2;
      } else if (c == '-' && next == '-') {
        mode_ = Mode::LineComment;
        commentState_ = state_;
        i = n;
      } else {
        state_ = kTrans[state_][tkOTHER];
        ++i;
      }
    } else if (c == '[') {
      mode_ = Mode::Bracket;
      ++i;
    } else if (c == '`' || c == '"' || c == '\'') {
      mode_ = Mode::Quote;
      quote_ = static_cast<char>(c);
      ++i;
    } else if (idChar(c)) {
      qsizetype j = i + 1;
      while (j < n && idChar(at(j))) ++j;
      if (j >= n) break;  // the word may go on in the next line
      state_ = kTrans[state_][keyword(text.sliced(i, j - i))];
      i = j;
    } else {
      state_ = kTrans[state_][tkOTHER];
      ++i;
    }
  }
  pos_ = i;
  // The answer for the text as it stands: a word or a "/" or "-" left open
  // at the end counts as what it is now.
  switch (mode_) {
  case Mode::Quote:
  case Mode::Bracket:
  case Mode::BlockComment:
    return false;
  case Mode::LineComment:
    return commentState_ == 1;
  case Mode::Normal:
    break;
  }
  if (i >= n) return state_ == 1;
  const unsigned char c = at(i);
  const Token tail = idChar(c) ? keyword(text.sliced(i)) : tkOTHER;
  return kTrans[state_][tail] == 1;
}

// ------------------------------------------------------------------ chunks

namespace {
// Whether a line holds "');", the end of an insert: found from its quotes,
// which book text holds few of.
bool holdsInsertEnd(QByteArrayView line) {
  const char *p = line.data();
  const char *end = p + line.size();
  while (end - p >= 3) {
    const auto *quote = static_cast<const char *>(std::memchr(p, '\'', static_cast<size_t>(end - p - 2)));
    if (!quote) return false;
    if (quote[1] == ')' && quote[2] == ';') return true;
    p = quote + 1;
  }
  return false;
}
}  // namespace

bool ScriptChunker::addLine(QByteArrayView line) {
  chunk_.append(line.data(), line.size());
  static constexpr std::string_view kExtraTable = "CREATE TABLE IF NOT EXISTS extra_text";
  const bool marked = holdsInsertEnd(line) ||
                      (line.size() >= static_cast<qsizetype>(kExtraTable.size()) &&
                       ::memmem(line.data(), static_cast<size_t>(line.size()), kExtraTable.data(), kExtraTable.size()));
  return marked && scanner_.complete(chunk_);
}

QByteArray ScriptChunker::takeChunk() {
  QByteArray out = std::move(chunk_);
  chunk_ = QByteArray();
  scanner_.reset();
  return out;
}

void normalizeLetters(QByteArray &text) {
  // In UTF-8 each of them is 0xD9 and one byte, and so is what it becomes:
  // changed in place, and no copy of a text that has none of them. A 0xD9
  // byte of valid UTF-8 always starts a letter.
  qsizetype at = text.indexOf('\xD9');
  if (at < 0) return;
  char *d = text.data();
  const qsizetype n = text.size();
  while (at >= 0 && at + 1 < n) {
    const unsigned char next = static_cast<unsigned char>(d[at + 1]);
    if (next == 0x83) {  // Arabic kaf to keheh
      d[at] = '\xDA';
      d[at + 1] = '\xA9';
    } else if (next == 0x8A || next == 0x89) {  // Arabic yeh, alef maksura to Farsi yeh
      d[at] = '\xDB';
      d[at + 1] = '\x8C';
    }
    const qsizetype from = at + 2;
    const auto *found = from < n ? static_cast<const char *>(std::memchr(d + from, 0xD9, static_cast<size_t>(n - from))) : nullptr;
    at = found ? found - d : -1;
  }
}

void swapSampleKey(QByteArray &text, const QString &bookKey) {
  const QByteArray quoted = '\'' + bookKey.toUtf8() + '\'';
  text.replace(quoted, '\'' + bookKey.toUtf8() + "000000'");
}

QByteArray prepareChunk(QByteArray chunk, const QString &sampleOf, QString *error) {
  // SQLite would stop reading at a NUL and run only what came before it.
  if (chunk.contains('\0')) {
    if (error) *error = QStringLiteral("the script holds a NUL byte");
    return {};
  }
  if (!chunk.isValidUtf8()) {
    if (error) *error = QStringLiteral("the script is not UTF-8 text");
    return {};
  }
  // A byte order mark that opens a chunk is no part of its text.
  if (chunk.startsWith("\xEF\xBB\xBF")) chunk.remove(0, 3);
  normalizeLetters(chunk);
  if (!sampleOf.isEmpty()) swapSampleKey(chunk, sampleOf);
  return Utils::pageConvertUtf8(chunk);
}

// -------------------------------------------------------------- interruption

using detail::yieldToInterface;

namespace {
std::atomic<bool> gInterrupted{false};
std::mutex gRunningMutex;
std::set<sqlite3 *> gRunning;
}  // namespace

void interruptAll() {
  gInterrupted.store(true);
  std::lock_guard lock(gRunningMutex);
  for (sqlite3 *db : gRunning) sqlite3_interrupt(db);
}

bool interrupted() { return gInterrupted.load(); }

void resetInterrupt() { gInterrupted.store(false); }

// ------------------------------------------------------------------ staging

namespace {
// The book tables as the store creates them.
const char *const kBookTables[] = {
    "CREATE TABLE contents (t1 INTEGER, t2 INTEGER, t3 INTEGER, t4 TEXT, t5 INTEGER)",
    "CREATE TABLE titles (t1 INTEGER, t2 TEXT, t3 TEXT, t4 TEXT, t5 TEXT, t6 INTEGER, t7 TEXT)",
    "CREATE TABLE extra_text (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id INTEGER, title TEXT, "
    "page_number INTEGER, pavaragh_number INTEGER, type INTEGER)",
    "CREATE TABLE images (id INTEGER PRIMARY KEY AUTOINCREMENT, bookID TEXT, data TEXT)",
};

bool isBookTable(const char *name) {
  if (!name) return false;
  const QByteArrayView n(name);
  for (const char *t : {"contents", "titles", "extra_text", "images"})
    if (n.compare(QByteArrayView(t), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Scalar functions that neither reach outside nor make values grow.
bool allowedFunction(const char *name) {
  if (!name) return false;
  static const char *const kAllowed[] = {"char",  "coalesce", "ifnull", "nullif", "length", "lower",
                                         "upper", "trim",     "ltrim",  "rtrim",  "substr", "substring",
                                         "abs",   "typeof",   "unicode"};
  const QByteArrayView n(name);
  for (const char *f : kAllowed)
    if (n.compare(QByteArrayView(f), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool isMain(const char *database) { return database && qstrcmp(database, "main") == 0; }

QString actionName(int action) {
  switch (action) {
  case SQLITE_CREATE_INDEX: return QStringLiteral("creating an index");
  case SQLITE_CREATE_TABLE: return QStringLiteral("creating a table");
  case SQLITE_CREATE_TEMP_TABLE:
  case SQLITE_CREATE_TEMP_INDEX:
  case SQLITE_CREATE_TEMP_TRIGGER:
  case SQLITE_CREATE_TEMP_VIEW: return QStringLiteral("creating a temporary object");
  case SQLITE_CREATE_TRIGGER: return QStringLiteral("creating a trigger");
  case SQLITE_CREATE_VIEW: return QStringLiteral("creating a view");
  case SQLITE_CREATE_VTABLE: return QStringLiteral("creating a virtual table");
  case SQLITE_DELETE: return QStringLiteral("deleting");
  case SQLITE_UPDATE: return QStringLiteral("updating");
  case SQLITE_INSERT: return QStringLiteral("inserting");
  case SQLITE_READ: return QStringLiteral("reading");
  case SQLITE_PRAGMA: return QStringLiteral("a pragma");
  case SQLITE_TRANSACTION: return QStringLiteral("a transaction");
  case SQLITE_SAVEPOINT: return QStringLiteral("a savepoint");
  case SQLITE_ATTACH:
  case SQLITE_DETACH: return QStringLiteral("attaching a database");
  case SQLITE_ALTER_TABLE: return QStringLiteral("altering a table");
  case SQLITE_RECURSIVE: return QStringLiteral("a recursive query");
  case SQLITE_FUNCTION: return QStringLiteral("the function");
  default: return QStringLiteral("action %1").arg(action);
  }
}

struct AuthState {
  bool trusted = true;     // our own statements
  bool sawBookWrite = false;
  QString refused;
};

// A statement of the script may create a book table (they exist already, so
// only "IF NOT EXISTS" gets through) or insert into one, from literal values
// and a few plain functions. Everything else is refused: reads of any table,
// updates, deletes, transactions, savepoints, attachments, pragmas, schema
// changes, indexes, triggers, views, virtual tables, recursive queries.
int stagingAuthorizer(void *data, int action, const char *a1, const char *a2, const char *database,
                      const char *) {
  auto *auth = static_cast<AuthState *>(data);
  if (auth->trusted) return SQLITE_OK;
  switch (action) {
  case SQLITE_INSERT:
    if (isMain(database) && isBookTable(a1)) {
      auth->sawBookWrite = true;
      return SQLITE_OK;
    }
    // A table's creation records itself; the engine refuses any other
    // write to the schema table in defensive mode.
    if (isMain(database) && a1 && qstrcmp(a1, "sqlite_master") == 0) return SQLITE_OK;
    break;
  case SQLITE_CREATE_TABLE:
    if (isMain(database) && isBookTable(a1)) {
      auth->sawBookWrite = true;
      return SQLITE_OK;
    }
    break;
  case SQLITE_SELECT:
    // Lists of several rows and scalar subqueries; reading a table is
    // refused on its own (SQLITE_READ).
    return SQLITE_OK;
  case SQLITE_FUNCTION:
    if (allowedFunction(a2)) return SQLITE_OK;
    break;
  default:
    break;
  }
  if (auth->refused.isEmpty())
    auth->refused = QStringLiteral("%1 %2 is not allowed in a book script")
                        .arg(actionName(action), QString::fromUtf8(a1 ? a1 : a2 ? a2 : "").trimmed());
  return SQLITE_DENY;
}

// The whole script's allowance: processor time of its statements (on the
// thread that runs them) and a wall-clock end.
struct Allowance {
  std::chrono::nanoseconds cpu = std::chrono::nanoseconds::max();
  std::chrono::steady_clock::time_point endBy = std::chrono::steady_clock::time_point::max();

  static Allowance of(const StagingLimits &limits, qint64 scriptBytes) {
    const double mib = static_cast<double>(scriptBytes) / double(1 << 20);
    const qint64 ms = std::max<qint64>(limits.totalMsFloor, static_cast<qint64>(limits.totalMsPerMiB * mib));
    Allowance a;
    a.cpu = std::chrono::milliseconds(ms);
    a.endBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * std::max(1, limits.wallMultiple));
    return a;
  }
  [[nodiscard]] bool pastEnd() const { return std::chrono::steady_clock::now() > endBy; }
};

const QString kTooLongAsAWhole = QStringLiteral("the book script ran too long as a whole");

// Processor time of the calling thread.
std::chrono::nanoseconds threadCpu() {
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return {};
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

class Staging {
public:
  Staging(const QString &path, qint64 maxBytes, int statementMs, Allowance allowance)
      : statementMs_(statementMs), allowance_(allowance) {
    // A file only this user can read, in the private temporary folder.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw sqlite::Error(QStringLiteral("cannot create the staging file: %1").arg(file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    db_.emplace(sqlite::Database::open(path));
    sqlite3 *h = db_->handle();

    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 32 << 20);
    sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, 32 << 20);
    sqlite3_limit(h, SQLITE_LIMIT_COLUMN, 16);
    sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, 24);
    sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, 2);
    sqlite3_limit(h, SQLITE_LIMIT_VDBE_OP, 100000);
    sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64);
    sqlite3_limit(h, SQLITE_LIMIT_VARIABLE_NUMBER, 1);
    sqlite3_limit(h, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(h, SQLITE_LIMIT_WORKER_THREADS, 0);
    // The engine's caches give way under memory pressure beyond this.
    if (sqlite3_soft_heap_limit64(-1) == 0) sqlite3_soft_heap_limit64(qint64(64) << 20);

    db_->execute(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    db_->execute(QStringLiteral("PRAGMA synchronous=OFF"));
    db_->execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    db_->execute(QStringLiteral("PRAGMA cache_size=-2048"));
    for (const char *sql : kBookTables) db_->execute(QString::fromLatin1(sql));
    const qint64 pageSize = db_->query(QStringLiteral("PRAGMA page_size")).value(0).value(QStringLiteral("page_size")).toLongLong();
    const qint64 pages = std::max<qint64>(16, maxBytes / std::max<qint64>(512, pageSize));
    (void)db_->query(QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
    db_->execute(QStringLiteral("BEGIN"));

    sqlite3_set_authorizer(h, stagingAuthorizer, &auth_);
    sqlite3_progress_handler(h, 1000, progress, this);
    std::lock_guard lock(gRunningMutex);
    gRunning.insert(h);
    if (gInterrupted.load()) sqlite3_interrupt(h);
  }

  ~Staging() {
    if (!db_) return;
    {
      std::lock_guard lock(gRunningMutex);
      gRunning.erase(db_->handle());
    }
    sqlite3_progress_handler(db_->handle(), 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_->handle(), nullptr, nullptr);
  }
  Staging(const Staging &) = delete;
  Staging &operator=(const Staging &) = delete;

  // Runs every statement of a chunk in turn under the script's rules, on
  // the thread whose processor time counts against the allowance.
  void run(const QByteArray &sql) {
    sqlite3 *h = db_->handle();
    const char *p = sql.constData();
    const char *end = p + sql.size();
    auth_.trusted = false;
    while (p < end) {
      // Short statements never reach the progress handler: the allowance is
      // looked at between them too.
      if (wholeScriptTooLong()) throw sqlite::Error(kTooLongAsAWhole);
      auth_.sawBookWrite = false;
      auth_.refused.clear();
      sqlite3_stmt *stmt = nullptr;
      const char *tail = nullptr;
      int rc = sqlite3_prepare_v3(h, p, static_cast<int>(end - p), 0, &stmt, &tail);
      if (rc != SQLITE_OK) fail(rc);
      if (!tail || tail <= p) break;
      p = tail;
      if (!stmt) continue;  // a blank, a comment or a lone ";"
      if (!auth_.sawBookWrite || sqlite3_stmt_readonly(stmt)) {
        sqlite3_finalize(stmt);
        throw sqlite::Error(QStringLiteral("a book script may only create the book tables and insert into them"));
      }
      deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(statementMs_);
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) fail(rc);
    }
    auth_.trusted = true;
  }

  void commit() {
    auth_.trusted = true;
    deadline_ = std::chrono::steady_clock::time_point::max();
    db_->execute(QStringLiteral("COMMIT"));
  }

private:
  [[noreturn]] void fail(int rc) {
    QString why = QString::fromUtf8(sqlite3_errmsg(db_->handle()));
    if (!auth_.refused.isEmpty()) why += QStringLiteral(": ") + auth_.refused;
    if ((rc & 0xFF) == SQLITE_INTERRUPT)
      why = gInterrupted.load() ? QStringLiteral("the import was interrupted")
            : stoppedAsAWhole_  ? kTooLongAsAWhole
                                : QStringLiteral("a statement of the book script ran too long");
    if ((rc & 0xFF) == SQLITE_FULL) why = QStringLiteral("the book script wrote far more than its own size");
    throw sqlite::Error(why, rc);
  }

  static int progress(void *data) {
    auto *self = static_cast<Staging *>(data);
    if (gInterrupted.load() || std::chrono::steady_clock::now() > self->deadline_) return 1;
    return self->wholeScriptTooLong() ? 1 : 0;
  }

  bool wholeScriptTooLong() {
    // The processor clock costs more than the wall one: looked at every few calls.
    if (allowance_.pastEnd() || ((++checks_ & 7) == 0 && threadCpu() > allowance_.cpu)) stoppedAsAWhole_ = true;
    return stoppedAsAWhole_;
  }

  std::optional<sqlite::Database> db_;
  AuthState auth_;
  int statementMs_;
  Allowance allowance_;
  unsigned checks_ = 0;
  bool stoppedAsAWhole_ = false;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

// Reads a file line by line in blocks; a line ends at "\n", "\r\n" or "\r".
class LineReader {
public:
  LineReader(QFile &file, qsizetype maxLine) : file_(file), maxLine_(maxLine) {}

  // False at the end of the file; throws on a read error or a line longer
  // than the limit.
  bool next(QByteArray &line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ >= block_.size()) {
        if (eof_) return any;
        block_ = file_.read(kBlock);
        pos_ = 0;
        if (block_.isEmpty()) {
          if (file_.error() != QFileDevice::NoError)
            throw sqlite::Error(QStringLiteral("cannot read the script: %1").arg(file_.errorString()));
          eof_ = true;
          return any;
        }
      }
      if (skipLf_) {
        skipLf_ = false;
        if (block_.at(pos_) == '\n') {
          ++pos_;
          continue;
        }
      }
      any = true;
      const char *d = block_.constData();
      const qsizetype n = block_.size();
      // The line's end: the first "\n", unless a "\r" comes before it.
      const auto *lf = static_cast<const char *>(std::memchr(d + pos_, '\n', static_cast<size_t>(n - pos_)));
      const qsizetype lfAt = lf ? lf - d : n;
      const auto *cr = static_cast<const char *>(std::memchr(d + pos_, '\r', static_cast<size_t>(lfAt - pos_)));
      const qsizetype i = cr ? cr - d : lfAt;
      line.append(d + pos_, i - pos_);
      if (line.size() > maxLine_) throw sqlite::Error(QStringLiteral("a statement of the book script is too long"));
      if (i < n) {
        skipLf_ = d[i] == '\r';
        pos_ = i + 1;
        return true;
      }
      pos_ = n;
    }
  }

  // How far into the file the lines handed out reach.
  [[nodiscard]] qint64 offset() const { return file_.pos() - (block_.size() - pos_); }

private:
  static constexpr qint64 kBlock = 256 * 1024;
  QFile &file_;
  qsizetype maxLine_;
  QByteArray block_;
  qsizetype pos_ = 0;
  bool eof_ = false;
  bool skipLf_ = false;
};
}  // namespace

namespace {
// Chunks go to conversion in batches of about this many bytes; a few batches
// are converted at once on a pool of their own while the staging thread reads
// ahead and runs the batches already converted, in script order.
constexpr qsizetype kBatchBytes = 256 * 1024;
constexpr int kBatchesInFlight = 3;  // converting at once; one more may be running

struct Batch {
  QList<QByteArray> statements;  // converted chunks, UTF-8
  QString error;                 // the first chunk that could not be converted
};

QThreadPool &conversionPool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool;  // lives for the process, like the global pool
    p->setMaxThreadCount(kBatchesInFlight);
    p->setExpiryTimeout(5000);
    return p;
  }();
  return *pool;
}

Batch convert(QList<QByteArray> chunks, const QString &sampleOf) {
  yieldToInterface();  // a thread of the conversion pool, which only imports use
  Batch out;
  out.statements.reserve(chunks.size());
  for (QByteArray &chunk : chunks) {
    QString error;
    // Each chunk's bytes go as soon as they are converted.
    QByteArray sql = prepareChunk(std::exchange(chunk, QByteArray()), sampleOf, &error);
    if (!error.isEmpty()) {
      out.error = error;
      break;
    }
    out.statements.append(std::move(sql));
  }
  return out;
}
}  // namespace

namespace {
// Converted batches on their way from the reading thread to the thread that
// runs them, in script order; an empty future marks the end. A batch is on
// its way from the room taken for it, before its conversion starts, until it
// has run; a few at a time and, unless one batch alone is larger, no more
// than `budget` bytes of script, so an import's memory follows its limits
// and not the script's size.
class BatchQueue {
public:
  struct Item {
    QFuture<Batch> batch;
    qsizetype bytes = 0;
    qint64 endsAt = 0;  // the script's offset after the batch's last line
  };
  explicit BatchQueue(qsizetype budget) : budget_(budget) {}

  // Waits for room for a batch of `bytes`; false when the runner has stopped
  // and wants nothing more.
  bool reserve(qsizetype bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return stopped_ || (count_ <= kBatchesInFlight && (bytes_ == 0 || bytes_ + bytes <= budget_));
    });
    if (stopped_) return false;
    ++count_;
    bytes_ += bytes;
    return true;
  }
  void push(QFuture<Batch> batch, qsizetype bytes, qint64 endsAt) {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{std::move(batch), bytes, endsAt});
    changed_.notify_all();
  }
  Item pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty(); });
    Item item = std::move(queue_.front());
    queue_.pop_front();
    return item;
  }
  // A batch has run: its room is free.
  void ran(qsizetype bytes) {
    std::lock_guard lock(mutex_);
    --count_;
    bytes_ -= bytes;
    changed_.notify_all();
  }
  // The runner gives up: the reader stops at its next push.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  // The end mark, past the capacity.
  void finish() {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{});
    changed_.notify_all();
  }
  // Waits for the conversions nobody will run any more.
  void drain() {
    std::lock_guard lock(mutex_);
    for (Item &item : queue_)
      if (item.batch.isValid()) item.batch.waitForFinished();
    queue_.clear();
  }

private:
  const qsizetype budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  int count_ = 0;        // batches on their way
  qsizetype bytes_ = 0;  // and their bytes of script
  bool stopped_ = false;
};
}  // namespace

DbResult<void> stageScript(const QString &scriptPath, const QString &stagingPath, const QString &sampleOf,
                           const StagingLimits &limits, StagingPeak *peak) {
  try {
    if (gInterrupted.load()) throw sqlite::Error(QStringLiteral("the import was interrupted"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
      throw sqlite::Error(QStringLiteral("cannot read the script: %1").arg(file.errorString()));
    const qint64 maxBytes = limits.floorBytes + qint64(limits.scriptMultiple) * file.size();
    const Allowance allowance = Allowance::of(limits, file.size());
    Staging staging(stagingPath, maxBytes, limits.statementMs, allowance);

    // Reading and cutting here, converting on the pool, running on `runner`.
    BatchQueue queue(limits.maxChunkBytes);
    QString runError;
    std::atomic<qint64> ranTo{0};  // the script has run up to here
    std::thread runner([&queue, &staging, &runError, &ranTo] {
      yieldToInterface();
      for (;;) {
        BatchQueue::Item next = queue.pop();
        if (!next.batch.isValid()) return;
        try {
          {
            const Batch batch = next.batch.takeResult();
            for (const QByteArray &sql : batch.statements) staging.run(sql);
            if (!batch.error.isEmpty()) throw sqlite::Error(batch.error);
          }
          ranTo.store(next.endsAt);
          queue.ran(next.bytes);
        } catch (const sqlite::Error &e) {
          runError = e.message();
          queue.stop();
          return;
        }
      }
    });
    QString readError;
    try {
      QList<QByteArray> batch;
      qsizetype batchBytes = 0;
      bool open = true;
      LineReader reader(file, limits.maxChunkBytes);
      auto send = [&] {
        if (batch.isEmpty() || !open) return;
        open = queue.reserve(batchBytes);
        if (open)
          queue.push(QtConcurrent::run(&conversionPool(), convert, std::move(batch), sampleOf), batchBytes, reader.offset());
        batch = QList<QByteArray>();
        batchBytes = 0;
      };
      ScriptChunker chunker;
      QByteArray line;
      while (open && reader.next(line)) {
        if (peak) peak->scriptBytesHeld = std::max(peak->scriptBytesHeld, file.pos() - ranTo.load());
        if (gInterrupted.load()) throw sqlite::Error(QStringLiteral("the import was interrupted"));
        if (allowance.pastEnd()) throw sqlite::Error(kTooLongAsAWhole);
        if (!chunker.addLine(line)) {
          if (chunker.pendingSize() > limits.maxChunkBytes)
            throw sqlite::Error(QStringLiteral("a statement of the book script is too long"));
          continue;
        }
        batch.append(chunker.takeChunk());
        batchBytes += batch.constLast().size();
        if (batchBytes >= kBatchBytes) send();
      }
      // An unfinished statement at the end is dropped, as it always was.
      send();
    } catch (const sqlite::Error &e) {
      readError = e.message();
    }
    queue.finish();
    runner.join();
    queue.drain();
    if (!runError.isEmpty()) throw sqlite::Error(runError);
    if (!readError.isEmpty()) throw sqlite::Error(readError);
    staging.commit();
    return DbResult<void>::success();
  } catch (const sqlite::Error &e) {
    return DbResult<void>::failure(e.message());
  } catch (const std::exception &e) {
    return DbResult<void>::failure(QString::fromUtf8(e.what()));
  }
}

}  // namespace bookimport
