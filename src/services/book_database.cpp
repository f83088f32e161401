// Opening, schema, books, pages, table of contents, footnotes and emptying of
// the local book store. Highlights, bookmarks, progress and the import
// support are in book_database_marks.cpp.
#include "services/book_database.h"

#include "core/html_text.h"
#include "core/json.h"
#include "core/search_fold.h"
#include "core/settings.h"
#include "data/models/document_model.h"
#include "services/book_database_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <cmath>
#include <sys/stat.h>

// Holds the one store that getInstance creates and later calls hand out; existingInstance reads it
// without creating it, so it gives null until getInstance has run once.
std::unique_ptr<BookDatabase> BookDatabase::instance_;

namespace {
// The creation step, in its order.
const char *const kCreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS search (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, time INTEGER)",
    "CREATE TABLE IF NOT EXISTS extra_text (id INTEGER PRIMARY KEY AUTOINCREMENT, book_id INTEGER, title TEXT, "
    "page_number INTEGER, pavaragh_number INTEGER, type INTEGER)",
    "CREATE TABLE IF NOT EXISTS books (id INTEGER PRIMARY KEY, real_id TEXT, name TEXT, url TEXT, price TEXT, "
    "size TEXT, publish_date TEXT, type TEXT, publish_status TEXT, publisher TEXT, lang TEXT, producer TEXT, "
    "author_name TEXT, rate TEXT, num_rate TEXT, summery TEXT, detail TEXT, download_link TEXT, LangCode TEXT, "
    "SitePrw TEXT, lastPage INTEGER, readingTime INTEGER)",
    "CREATE INDEX IF NOT EXISTS idx_books_name ON books (name)",
    "CREATE TABLE IF NOT EXISTS books_activity (book_id INTEGER, fav TEXT, last_page TEXT, last_time TEXT, "
    "Uploaded TEXT)",
    "CREATE TABLE IF NOT EXISTS pages_fav (book_id TEXT, page_id INTEGER, Metod TEXT, Uploaded INTEGER, "
    "ServerID TEXT)",
    "CREATE TABLE IF NOT EXISTS Parvaragh (id INTEGER PRIMARY KEY AUTOINCREMENT, bookID INTEGER, pageID INTEGER, "
    "ParvaraghID INTEGER, text TEXT)",
    "CREATE TABLE IF NOT EXISTS titles (t1 INTEGER, t2 TEXT, t3 TEXT, t4 TEXT, t5 TEXT, t6 INTEGER, t7 TEXT)",
    "CREATE TABLE IF NOT EXISTS contents (t1 INTEGER, t2 INTEGER, t3 INTEGER, t4 TEXT, t5 INTEGER)",
    "CREATE INDEX IF NOT EXISTS idx_contents_t5 ON contents (t5)",
    "CREATE TABLE IF NOT EXISTS setting (back TEXT, brightness TEXT, font_name TEXT, font_size TEXT, "
    "font_space TEXT, verName TEXT)",
    "CREATE TABLE IF NOT EXISTS settings (font_name TEXT, orient TEXT, bright TEXT, sync TEXT, share TEXT, "
    "show_type TEXT, first_start TEXT)",
    "CREATE TABLE IF NOT EXISTS highlite (id INTEGER PRIMARY KEY AUTOINCREMENT, BookID TEXT, PageNumber INTEGER, "
    "HighliteText TEXT, SimpleHighliteText TEXT, Note TEXT, StartIndex INTEGER, EndIndex INTEGER, Length INTEGER, "
    "HighliteColor TEXT, Uploaded INTEGER, Action TEXT, ServerID TEXT)",
    "CREATE TABLE IF NOT EXISTS Color (id INTEGER PRIMARY KEY AUTOINCREMENT, ServerID INTEGER, Color TEXT)",
    "CREATE TABLE IF NOT EXISTS noti (id INTEGER)",
    "CREATE TABLE IF NOT EXISTS mizTable (id INTEGER PRIMARY KEY AUTOINCREMENT, real_id TEXT, bookID TEXT, "
    "time INTEGER, uploaded INTEGER, state INTEGER, page INTEGER)",
    "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, bookId TEXT, page INTEGER)",
    "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, bookId TEXT, page INTEGER, content TEXT)",
    "CREATE TABLE highlights (id INTEGER PRIMARY KEY AUTOINCREMENT, bookId TEXT, page INTEGER, content TEXT, "
    "color TEXT, note TEXT)",
};

// Lookups by book and page number, first and last page, contents and
// footnotes of one book; made on every opening so older files get them too.
const char *const kSpeedIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_contents_t5_t3 ON contents (t5, t3)",
    "CREATE INDEX IF NOT EXISTS idx_contents_t5_t1 ON contents (t5, t1)",
    "CREATE INDEX IF NOT EXISTS idx_titles_t6 ON titles (t6)",
    "CREATE INDEX IF NOT EXISTS idx_extra_text_book_page ON extra_text (book_id, page_number)",
};

constexpr int kSchemaVersion = 1;

// True when the query yields at least one row; the args are bound in order to the placeholders.
bool hasRow(sqlite::Database &db, const QString &sql, const QVariantList &args) {
  sqlite::Statement s = db.prepare(sql);
  s.bindAll(args);
  return s.step();
}

qint64 userVersion(sqlite::Database &db) {
  sqlite::Statement s = db.prepare(QStringLiteral("PRAGMA user_version"));
  return s.step() ? s.integer(0) : 0;
}

// Runs the creation statements in array order; it is called only for a file whose user_version is
// 0.
void onCreate(sqlite::Database &db) {
  for (const char *sql : kCreateStatements) db.execute(QString::fromLatin1(sql));
}

// A book key names an integer primary key: decimal digits only.
std::optional<qint64> bookKeyNumber(const QString &key) {
  // An empty key has no number.
  if (key.isEmpty()) return std::nullopt;
  // Any character outside 0–9, such as a sign, a space or a non-ASCII digit, rejects the key, so
  // "-5" and " 12" give nullopt.
  for (const QChar c : key)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  // The digit check passes a key too long for qint64, so toLongLong's ok flag catches it: a
  // 20-digit key such as "99999999999999999999" gives nullopt.
  bool ok = false;
  const qint64 v = key.toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Numbers go into the text columns as their shortest text (0 as "0", 2.3 as "2.3").
QString numberText(double v) { return json::numberText(v); }
}  // namespace

// ------------------------------------------------------------ instance, open

BookDatabase::BookDatabase(QString filePath)
    : filePath_(std::move(filePath)), worker_(std::make_unique<DbWorker>()) {}

BookDatabase::~BookDatabase() = default;  // the worker drains, closes and joins

// The folder the store's file lorvenda.db is placed in by getInstance.
QString BookDatabase::getSavePath_() { return settings::dataDir(); }

// The first call builds the store and awaits its opening; later calls return the same object
// without waiting. A call made while that first opening is still running also returns at once, so
// a caller that needs an open connection can go through database().
QCoro::Task<BookDatabase *> BookDatabase::getInstance() {
  if (instance_) {
    qInfo("Returning existing BookDatabase instance.");
    co_return instance_.get();
  }
  qInfo("Initializing new BookDatabase instance...");
  instance_ = std::make_unique<BookDatabase>(QDir(getSavePath_()).filePath(QStringLiteral("lorvenda.db")));
  BookDatabase *db = instance_.get();
  // The DbResult is not looked at here; a failed opening is logged by initDatabase_, and the
  // instance is still returned with open_ false.
  co_await db->initDatabase_();
  co_return db;
}

// Never creates the store, unlike getInstance.
BookDatabase *BookDatabase::existingInstance() { return instance_.get(); }

// Runs the opening again while open_ is false, for example after a first attempt that failed, so
// each caller gets an initialized store when the opening succeeds.
QCoro::Task<BookDatabase *> BookDatabase::database() {
  if (!open_.load()) co_await initDatabase_();
  co_return this;
}

// Hands the call to the worker that runs every database job.
void BookDatabase::drain() { worker_->drain(); }

QCoro::Task<DbResult<void>> BookDatabase::initDatabase_() {
  const QString path = filePath_;
  std::atomic<bool> *open = &open_;  // the store outlives its worker's jobs
  // Named lambda and task: GCC 12 mishandles temporaries with destructors
  // inside a co_await expression.
  auto job = [path, open](DbWorker::Connection &c) {
    // A connection that is already set means an earlier job opened the file, so a second opening
    // does nothing.
    if (c) {
      qInfo("Database already initialized.");
      return;
    }
    qInfo("Initializing database...");
    // The engine answers before a file is touched.
    (void)sqlite::Database::openInMemory();
    // The parent folder of the file is made first, so an opening on a fresh install does not fail
    // for want of the directory.
    const QString dir = QFileInfo(path).absolutePath();
    // A folder that cannot be made ends the job with an error before any file is opened.
    if (!QDir().mkpath(dir)) throw sqlite::Error(QStringLiteral("cannot create the folder %1").arg(dir));
    auto db = std::make_unique<sqlite::Database>(sqlite::Database::open(path));
    // Private like the preference file; the engine gives the -wal and -shm
    // files the database's own mode, so this comes before any write.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
      ::chmod(QFile::encodeName(path + QString::fromLatin1(suffix)).constData(), S_IRUSR | S_IWUSR);
    // Write-ahead logging first, and the schema with its indexes in one
    // transaction: every commit waits for the disk, and a new store is made
    // before the first screen shows.
    (void)db->query(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The creation statements, the version stamp and the speed indexes all go into one
    // transaction, committed together at the end.
    sqlite::Transaction t(*db);
    // Only a file stamped 0 gets the creation step; a stamped file keeps its tables as they are.
    if (userVersion(*db) == 0) {
      onCreate(*db);
      // The stamp is written inside the same transaction as the tables, so a file carries it
      // together with its schema.
      db->execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    }
    // One schema version: the upgrade step has nothing to do.
    for (const char *sql : kSpeedIndexes) db->execute(QString::fromLatin1(sql));
    t.commit();
    // The connection is handed to the worker only after the commit; until then later jobs see an
    // empty connection.
    c = std::move(db);
    // open_ goes true last, after the connection is in place, so database() stops retrying only
    // once jobs can really use the store.
    open->store(true);
    qInfo().noquote() << "Database successfully initialized at path: " + path;
  };
  // runNullable gives the job the worker's connection even when it is still empty, which the check
  // at the top of the job relies on.
  QCoro::Task<DbResult<void>> task = runNullable<void>(std::move(job));
  DbResult<void> r = co_await task;
  if (!r.ok()) qWarning().noquote() << "Cannot open the book database at" << path + ":" << r.error();
  co_return r;
}

// ---------------------------------------------------------------------- books

QCoro::Task<DbResult<bool>> BookDatabase::bookExist(const QString &bookKey) {
  // The key is bound as text; SQLite applies the integer column's affinity to it, so "12" finds
  // the row with id 12.
  return run<bool>([bookKey](sqlite::Database &db) {
    return hasRow(db, QStringLiteral("SELECT 1 FROM books WHERE id = ? LIMIT 1"), {bookKey});
  });
}

// Returns the whole row with every column, or nullopt when no book has that id.
QCoro::Task<DbResult<std::optional<DbRow>>> BookDatabase::getBook(const QString &bookKey) {
  return run<std::optional<DbRow>>([bookKey](sqlite::Database &db) -> std::optional<DbRow> {
    sqlite::Statement s = db.prepare(QStringLiteral("SELECT * FROM books WHERE id = ?"));
    s.bind(1, bookKey);
    if (!s.step()) return std::nullopt;
    return s.row();
  });
}

// An empty table gives nullopt, not an empty list, so callers treat "no books" as a missing value.
QCoro::Task<DbResult<std::optional<QList<DbRow>>>> BookDatabase::getBooks() {
  return run<std::optional<QList<DbRow>>>([](sqlite::Database &db) -> std::optional<QList<DbRow>> {
    QList<DbRow> rows = db.query(QStringLiteral("SELECT * FROM books ORDER BY id"));
    if (rows.isEmpty()) return std::nullopt;
    return rows;
  });
}

// Before the store is opened this gives an empty list, not an error; each id is written back as
// decimal text.
QCoro::Task<DbResult<QStringList>> BookDatabase::getDownloadedBooks() {
  return runNullable<QStringList>([](DbWorker::Connection &c) {
    QStringList ids;
    if (!c) return ids;
    // Without the order the planner may walk the name index instead.
    sqlite::Statement s = c->prepare(QStringLiteral("SELECT id FROM books ORDER BY id"));
    while (s.step()) ids.append(QString::number(s.integer(0)));
    return ids;
  });
}

namespace bookdb {
// Inserts or refreshes one book row from the record and returns whether anything was written. A
// key that is not all digits throws, which fails the caller's whole job.
bool writeBookRow(sqlite::Database &db, const DocumentModel &d) {
  const QString key = d.bookKey();
  const std::optional<qint64> id = bookKeyNumber(key);
  if (!id) throw sqlite::Error(QStringLiteral("the book key \"%1\" is not a number").arg(key));

  // Column, value and the key of the record that carries it ("" = always).
  struct Column {
    const char *name;
    QVariant value;
    const char *source;
  };
  // Only the first author is stored; a record without authors stores an empty name.
  const QString author = d.authors.isEmpty() ? QString() : d.authors.first().title;
  // Each entry pairs a column with its value; a non-empty source is the record key that must have
  // been carried for a refresh to write that column, and an empty source marks a column that every
  // write sets.
  const QList<Column> columns = {
      {"real_id", d.id, ""},
      {"name", d.title, ""},
      {"url", d.webId, ""},
      {"price", numberText(d.digitalPrice), "digital_price"},
      {"size", numberText(d.size), "size"},
      {"publish_date", d.publishDate, "publish_date"},
      {"type", d.type.id, "type/id"},
      {"publish_status", QStringLiteral("1"), ""},
      {"publisher", d.publisher.title, "publisher/title"},
      {"lang", d.language.title, "language/title"},
      {"producer", d.producer.title, "producer/title"},
      {"author_name", author, "authors"},
      {"rate", d.rate, "rate"},
      {"num_rate", d.rateCount, "rate_count"},
      {"summery", d.summary, "summary"},
      {"detail", d.description, "description"},
      {"download_link", d.webId, ""},
      {"LangCode", d.language.shortCode, "language/short"},
      {"SitePrw", d.id, ""},
      {"readingTime", d.id, ""},
  };

  // The lookup binds the number, so the same row is found whatever form the key took.
  const bool found = hasRow(db, QStringLiteral("SELECT 1 FROM books WHERE id = ? LIMIT 1"), {*id});
  if (found) {
    // A refresh writes only what the map carried, so a thin map never
    // blanks what a fuller one stored.
    QStringList sets{QStringLiteral("id = ?")};
    QVariantList args{*id};
    for (const Column &col : columns) {
      // A column tied to a record key that the map did not carry is left as stored. Example: a map
      // carrying only "rate" sets id, real_id, name, url, publish_status, rate, download_link,
      // SitePrw and readingTime, which is 9 placeholders, and 10 values once the WHERE id is
      // added.
      if (*col.source && !d.carries(QLatin1String(col.source))) continue;
      sets << QLatin1String(col.name) + QStringLiteral(" = ?");
      args << col.value;
    }
    // The last value fills the WHERE placeholder; the ones before it fill the SET list in order.
    args << *id;
    db.execute(QStringLiteral("UPDATE OR REPLACE books SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))),
               args);
    // changes() reports the rows this UPDATE touched, so a refresh that matched the row counts as
    // a change.
    return db.changes() > 0;
  }
  // A new row gets every column, carried or not: the id plus 20 columns, which makes 21
  // placeholders.
  QStringList names{QStringLiteral("id")};
  QVariantList args{*id};
  for (const Column &col : columns) {
    names << QLatin1String(col.name);
    args << col.value;
  }
  db.execute(QStringLiteral("INSERT INTO books (%1) VALUES (%2)")
                 .arg(names.join(QStringLiteral(", ")),
                      QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
             args);
  return true;
}

// Records a sample's name and real id. It returns true only when the row is new; an existing row
// gets its name and real_id overwritten and keeps every other column.
bool writeSampleRow(sqlite::Database &db, const QString &bookKey, const QString &name, const QString &realId) {
  const bool found = hasRow(db, QStringLiteral("SELECT 1 FROM books WHERE id = ? LIMIT 1"), {bookKey});
  if (found) {
    db.execute(QStringLiteral("UPDATE books SET id = ?, name = ?, real_id = ? WHERE id = ?"),
               {bookKey, name, realId, bookKey});
  } else {
    db.execute(QStringLiteral("INSERT INTO books (id, name, real_id) VALUES (?, ?, ?)"), {bookKey, name, realId});
  }
  return !found;
}
}  // namespace bookdb

QCoro::Task<bool> BookDatabase::insertBook2(const DocumentModel &record) {
  // The record is copied into the job because the job runs later on the worker thread, after the
  // caller's reference may be gone.
  const DocumentModel d = record;
  auto job = [d](sqlite::Database &db) {
    sqlite::Transaction t(db);
    const bool changed = bookdb::writeBookRow(db, d);
    t.commit();
    return changed;
  };
  QCoro::Task<DbResult<bool>> task = run<bool>(std::move(job));
  DbResult<bool> r = co_await task;
  // A failure is logged and reported as false, the same answer as a write that changed nothing.
  if (!r.ok()) {
    qWarning().noquote() << "insertBook2 failed:" << r.error();
    co_return false;
  }
  co_return r.value();
}

QCoro::Task<DbResult<bool>> BookDatabase::insertBook(const QString &bookKey, const QString &name,
                                                     const QString &realId) {
  // The lookup and the write share one transaction, so they run together in a single job.
  return run<bool>([bookKey, name, realId](sqlite::Database &db) {
    sqlite::Transaction t(db);
    const bool inserted = bookdb::writeSampleRow(db, bookKey, name, realId);
    t.commit();
    return inserted;
  });
}

// Only updates: a key with no row gets no row. The position goes into lastPage, and readingTime is
// reset to 0 on each call.
QCoro::Task<DbResult<void>> BookDatabase::insertOrUpdateBook(const QString &bookKey, int position) {
  return run<void>([bookKey, position](sqlite::Database &db) {
    db.execute(QStringLiteral("UPDATE books SET id = ?, lastPage = ?, readingTime = 0 WHERE id = ?"),
               {bookKey, position, bookKey});
  });
}

namespace {
// Every row of every table; autoincrement counters stay, so ids go on after
// the highest ever used.
void emptyTables(sqlite::Database &db) {
  // Every table is read from sqlite_master, so tables made after the creation step, such as owner,
  // are emptied too.
  const QList<DbRow> tables = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
  for (const DbRow &table : tables) {
    const QString name = table.value(QStringLiteral("name")).toString();
    // sqlite_sequence is left alone: it holds the autoincrement counters that keep new ids above
    // old ones.
    if (name == QLatin1String("sqlite_sequence")) continue;
    QString quoted = name;
    // A double quote inside a table name is doubled so that the name stays one quoted identifier:
    // a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    db.execute(QStringLiteral("DELETE FROM \"%1\"").arg(quoted));
  }
}
}  // namespace

// Empties every table in one transaction. The owner table is emptied as well, so the next claimFor
// sees no owner and starts again.
QCoro::Task<DbResult<void>> BookDatabase::flushDatabase() {
  return run<void>([](sqlite::Database &db) {
    sqlite::Transaction t(db);
    emptyTables(db);
    t.commit();
  });
}

// Ties the store to one user: a different user, or an empty id, empties every table and records
// the new owner.
QCoro::Task<DbResult<void>> BookDatabase::claimFor(const QString &userId) {
  return run<void>([userId](sqlite::Database &db) {
    sqlite::Transaction t(db);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS owner (user_id TEXT)"));
    const QList<DbRow> owner = db.query(QStringLiteral("SELECT user_id FROM owner"));
    // No owner row reads as an empty id.
    const QString was = owner.isEmpty() ? QString() : owner.first().value(QStringLiteral("user_id")).toString();
    // An empty user id never counts as the same owner, so claiming with "" empties the store each
    // time.
    const bool same = !userId.isEmpty() && was == userId;
    if (!same) {
      // Emptying removes the old owner row too, so after the insert the table holds only the new
      // owner.
      emptyTables(db);
      db.execute(QStringLiteral("INSERT INTO owner (user_id) VALUES (?)"), {userId});
    }
    t.commit();
  });
}

// ---------------------------------------------- pages, contents and footnotes

QCoro::Task<DbResult<std::optional<QString>>> BookDatabase::getPage(const QString &bookKey,
                                                                    const QString &pageNumber) {
  // contents keeps a page's text in t4, its page number in t3 and its book key in t5. Before the
  // store is opened this gives nullopt rather than an error.
  return runNullable<std::optional<QString>>(
      [bookKey, pageNumber](DbWorker::Connection &c) -> std::optional<QString> {
        if (!c) return std::nullopt;
        sqlite::Statement s =
            c->prepare(QStringLiteral("SELECT t4 FROM contents WHERE t3 = ? AND t5 = ? ORDER BY rowid LIMIT 1"));
        s.bind(1, pageNumber).bind(2, bookKey);
        if (!s.step()) return std::nullopt;
        return s.textOrNull(0);
      });
}

// The first page is the page of the row with the lowest t1, which need not be the lowest page
// number.
QCoro::Task<DbResult<std::optional<QString>>> BookDatabase::getFirstPageNumber(const QString &bookKey) {
  return runNullable<std::optional<QString>>([bookKey](DbWorker::Connection &c) -> std::optional<QString> {
    if (!c) return std::nullopt;
    sqlite::Statement s =
        c->prepare(QStringLiteral("SELECT t3 FROM contents WHERE t5 = ? ORDER BY t1 ASC LIMIT 1"));
    s.bind(1, bookKey);
    if (!s.step()) return std::nullopt;
    return s.textForm(0);
  });
}

// The last page is the highest t3.
QCoro::Task<DbResult<std::optional<QString>>> BookDatabase::getLastPageNumber(const QString &bookKey) {
  return runNullable<std::optional<QString>>([bookKey](DbWorker::Connection &c) -> std::optional<QString> {
    if (!c) return std::nullopt;
    sqlite::Statement s =
        c->prepare(QStringLiteral("SELECT t3 FROM contents WHERE t5 = ? ORDER BY t3 DESC LIMIT 1"));
    s.bind(1, bookKey);
    if (!s.step()) return std::nullopt;
    return s.textForm(0);
  });
}

QCoro::Task<QList<int>> BookDatabase::getAvailablePages(const QString &bookKey) {
  auto job = [bookKey](DbWorker::Connection &c) {
    // Here, unlike getPage, an unopened store is an error, and the error ends up as the empty list
    // below.
    if (!c) throw sqlite::Error(bookdb::notInitialized());
    QList<int> pages;
    sqlite::Statement s = c->prepare(QStringLiteral("SELECT t3 FROM contents WHERE t5 = ?"));
    s.bind(1, bookKey);
    while (s.step()) pages.append(bookdb::toInt(s.integer(0), "page number"));
    // Sorted ascending; duplicate page numbers are kept.
    std::sort(pages.begin(), pages.end());
    return pages;
  };
  QCoro::Task<DbResult<QList<int>>> task = runNullable<QList<int>>(std::move(job));
  DbResult<QList<int>> r = co_await task;
  if (!r.ok()) {
    qWarning().noquote() << QStringLiteral("خطا در دریافت صفحات موجود: ") + r.error();
    // Any error gives an empty list, the same answer as a book with no pages; the cause shows only
    // in the warning.
    co_return QList<int>();
  }
  co_return r.value();
}

namespace {
// "its text read as an integer": a whole number, possibly written as text.
int wholeNumber(const sqlite::Statement &s, int col) {
  // Accepts an integer or its text with surrounding spaces (" 12 " gives 12); NULL or text such as
  // "12a" throws, and the message names the column.
  const std::optional<QString> t = s.textForm(col);
  bool ok = false;
  const int v = t ? t->trimmed().toInt(&ok) : 0;
  if (!ok)
    throw sqlite::Error(QStringLiteral("column %1 holds \"%2\" where a whole number is expected")
                            .arg(s.columnName(col), t.value_or(QStringLiteral("null"))));
  return v;
}
}  // namespace

QCoro::Task<DbResult<QList<TreeItem>>> BookDatabase::getAllFehrest(const QString &bookKey) {
  // titles keeps an entry's id in t1, its title in t2, its parent in t3, its page in t5 and its
  // book key in t6.
  return run<QList<TreeItem>>([bookKey](sqlite::Database &db) {
    QList<TreeItem> items;
    sqlite::Statement s =
        db.prepare(QStringLiteral("SELECT t1, t2, t3, t5, t6, t7 FROM titles WHERE t6 = ? ORDER BY rowid"));
    s.bind(1, bookKey);
    while (s.step()) {
      TreeItem item;
      item.id = wholeNumber(s, 0);
      item.title = s.text(1);
      (void)s.text(2);  // the parent id is stored as text
      // The parent comes from column 2 (t3) and must read as a whole number; the page that follows
      // is kept as text.
      item.parentId = wholeNumber(s, 2);
      item.page = s.text(3);
      items.append(item);
    }
    return items;
  });
}

namespace {
// Example: a match at 100 of length 4 in a 120-character page gives a snippet from 60 to 120,
// because the right side stops at the text's end.
constexpr qsizetype kSnippetContext = 40;  // characters on each side of the match
}  // namespace

QCoro::Task<DbResult<QList<SearchResult>>> BookDatabase::searchInBook(const QString &bookKey,
                                                                      const QString &keyword) {
  return run<QList<SearchResult>>([bookKey, keyword](sqlite::Database &db) {
    QList<SearchResult> results;
    // A page is a hit when the text it shows holds the keyword exactly
    // (letter case and "%" or "_" included): its markup is no text, so a
    // colour's digits or a tag's name never match, and no snippet carries a
    // piece of a tag.
    if (keyword.isEmpty()) return results;
    sqlite::Statement s = db.prepare(QStringLiteral("SELECT t3, t4 FROM contents WHERE t5 = ? ORDER BY rowid"));
    s.bind(1, bookKey);
    QString readable;
    while (s.step()) {
      // Rows whose text is NULL or stored as bytes are skipped, not searched.
      if (s.columnType(1) != sqlite::Type::Text) continue;  // LIKE never matches a NULL or bytes
      // The readable text is written into one buffer that is reused for each row.
      html::readableTextInto(QString::fromUtf8(s.textUtf8(1)), readable);
      // Only the first match on a page is used, so each page gives at most one result.
      const auto hit = searchfold::find(readable, keyword, Qt::CaseSensitive, true);
      if (hit.isEmpty()) continue;
      const auto [at, length] = hit.first();
      const int page = bookdb::toInt(s.integer(0), "page number");
      // Example: a match at 10 of length 5 in a 100-character page gives a snippet from 0 to 55,
      // because the left side is cut at the start.
      const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
      const qsizetype to = std::min<qsizetype>(readable.size(), at + length + kSnippetContext);
      results.append(SearchResult{page, readable.mid(from, to - from)});
    }
    return results;
  });
}

QCoro::Task<DbResult<std::optional<QString>>> BookDatabase::getExtraText(const QString &bookKey,
                                                                         const QString &footnoteNumber, int page) {
  // Looks up one footnote by book, page and footnote number; when several rows match, the one
  // stored first (lowest rowid) is returned.
  return run<std::optional<QString>>([bookKey, footnoteNumber, page](sqlite::Database &db) -> std::optional<QString> {
    sqlite::Statement s = db.prepare(QStringLiteral(
        "SELECT title FROM extra_text WHERE book_id = ? AND page_number = ? AND pavaragh_number = ? "
        "ORDER BY rowid LIMIT 1"));
    s.bind(1, bookKey).bind(2, page).bind(3, footnoteNumber);
    if (!s.step()) return std::nullopt;
    return s.textOrNull(0);
  });
}

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::getExtraTextRows(const QString &bookKey, int page) {
  // Returns every footnote row of the page, in whatever order the query gives them.
  return run<QList<DbRow>>([bookKey, page](sqlite::Database &db) {
    return db.query(QStringLiteral("SELECT * FROM extra_text WHERE book_id = ? AND page_number = ?"),
                    {bookKey, page});
  });
}
