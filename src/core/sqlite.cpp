/*
 * Wraps the SQLite C interface in C++ types that throw. Database owns a connection, and prepare
 * turns one SQL statement into a Statement. A Statement binds 1-based arguments, steps through
 * rows and reads columns with strict type checks. A Transaction begins when it is constructed and
 * rolls back in its destructor unless committed. Every engine failure becomes an Error that
 * carries the engine's message and result code.
 */
#include "core/sqlite.h"

#include "core/json.h"

#include <sqlite3.h>
#include <limits>
#include <utility>

namespace sqlite {

Error::Error(QString message, int code)
    : message_(std::move(message)), utf8_(message_.toUtf8()), code_(code) {}

QString typeName(Type t) {
  switch (t) {
  case Type::Integer: return QStringLiteral("integer");
  case Type::Float: return QStringLiteral("real");
  case Type::Text: return QStringLiteral("text");
  case Type::Blob: return QStringLiteral("blob");
  case Type::Null: return QStringLiteral("null");
  }
  // Reached for a value outside the enum, which a cast from the engine's column type can produce.
  return QStringLiteral("unknown");
}

namespace {
QString engineMessage(sqlite3 *db, int rc) {
  // With a connection, the text is that connection's most recent error; without one, as after an
  // open that returned no handle, it is the generic text for rc.
  const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}
}  // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      hasRow_(std::exchange(other.hasRow_, false)) {}

Statement &Statement::operator=(Statement &&other) noexcept {
  if (this != &other) {
    // The statement already held is finalized before this one takes over the other's, so it is not
    // leaked.
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    hasRow_ = std::exchange(other.hasRow_, false);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::checkBind(int rc, int index) const {
  if (rc != SQLITE_OK)
    throw Error(QStringLiteral("cannot bind argument %1: %2").arg(index).arg(engineMessage(db_, rc)), rc);
}

Statement &Statement::bind(int index, qint64 value) {
  checkBind(sqlite3_bind_int64(stmt_, index, value), index);
  return *this;
}

Statement &Statement::bind(int index, double value) {
  checkBind(sqlite3_bind_double(stmt_, index, value), index);
  return *this;
}

Statement &Statement::bind(int index, const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because utf8 is destroyed
  // when this returns.
  checkBind(sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                SQLITE_TRANSIENT, SQLITE_UTF8),
            index);
  return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &value) {
  checkBind(sqlite3_bind_blob64(stmt_, index, value.constData(), static_cast<sqlite3_uint64>(value.size()),
                                SQLITE_TRANSIENT),
            index);
  return *this;
}

Statement &Statement::bindNull(int index) {
  checkBind(sqlite3_bind_null(stmt_, index), index);
  return *this;
}

Statement &Statement::bind(int index, const QVariant &value) {
  // An invalid or null variant binds SQL NULL, whatever its type.
  if (!value.isValid() || value.isNull()) return bindNull(index);
  switch (value.typeId()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    return bind(index, value.toLongLong());
  case QMetaType::ULong:
  case QMetaType::ULongLong: {
    const qulonglong u = value.toULongLong();
    // Unsigned values above the signed 64-bit maximum, 2^63 for example, throw instead of wrapping
    // to a negative number.
    if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
      throw Error(QStringLiteral("argument %1 is out of the integer range").arg(index));
    return bind(index, static_cast<qint64>(u));
  }
  case QMetaType::Float:
  case QMetaType::Double:
    return bind(index, value.toDouble());
  case QMetaType::QByteArray:
    return bindBlob(index, value.toByteArray());
  default:
    // Any other type binds as whatever QVariant::toString gives, which is empty for types it
    // cannot convert.
    return bind(index, value.toString());
  }
}

Statement &Statement::bindAll(const QVariantList &values) {
  // The engine's count is the largest parameter index, so "?1, ?2" with three values throws before
  // anything is bound.
  const int expected = sqlite3_bind_parameter_count(stmt_);
  if (values.size() != expected)
    throw Error(QStringLiteral("statement takes %1 arguments, %2 given").arg(expected).arg(values.size()));
  for (int i = 0; i < values.size(); ++i) bind(i + 1, values.at(i));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    hasRow_ = true;
    return true;
  }
  // hasRow_ is cleared before the throw as well, so a column read after an error fails with "no
  // current row".
  hasRow_ = false;
  if (rc == SQLITE_DONE) return false;
  throw Error(engineMessage(db_, rc), rc);
}

void Statement::run() {
  // Steps until DONE and discards any rows the statement yields.
  while (step()) {
  }
}

void Statement::reset() {
  hasRow_ = false;
  sqlite3_reset(stmt_);
  // The bindings are cleared too, so a reused statement must be bound again; any parameter left
  // unbound reads as NULL.
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int i) const {
  const char *name = sqlite3_column_name(stmt_, i);
  return name ? QString::fromUtf8(name) : QString();
}

void Statement::checkColumn(int i) const {
  // Guards against reads after step returned false, or before the first step.
  if (!hasRow_) throw Error(QStringLiteral("no current row"));
  if (i < 0 || i >= columnCount()) throw Error(QStringLiteral("no column %1").arg(i));
}

Type Statement::columnType(int i) const {
  checkColumn(i);
  return static_cast<Type>(sqlite3_column_type(stmt_, i));
}

int Statement::columnIndex(const QString &name) const {
  const int n = columnCount();
  // A linear, case-insensitive search; when two columns share a name, the first one wins.
  for (int i = 0; i < n; ++i)
    if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  throw Error(QStringLiteral("no column named %1").arg(name));
}

void Statement::mismatch(int i, Type wanted) const {
  // Always throws with SQLITE_MISMATCH, naming the column, what it holds and what was asked for.
  throw Error(QStringLiteral("column %1 holds %2 where %3 is expected")
                  .arg(columnName(i), typeName(columnType(i)), typeName(wanted)),
              SQLITE_MISMATCH);
}

qint64 Statement::integer(int i) const {
  // Strict: a text or real column throws instead of being converted by the engine.
  if (columnType(i) != Type::Integer) mismatch(i, Type::Integer);
  return sqlite3_column_int64(stmt_, i);
}

std::optional<qint64> Statement::integerOrNull(int i) const {
  if (columnType(i) == Type::Null) return std::nullopt;
  return integer(i);
}

double Statement::real(int i) const {
  const Type t = columnType(i);
  // Integers widen, so 3 reads as 3.0; text and blobs throw.
  if (t != Type::Float && t != Type::Integer) mismatch(i, Type::Float);
  return sqlite3_column_double(stmt_, i);
}

QString Statement::text(int i) const {
  if (columnType(i) != Type::Text) mismatch(i, Type::Text);
  // The text is fetched before its byte count so that the count measures the UTF-8 form; using the
  // count also keeps any embedded NUL.
  const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
  const int n = sqlite3_column_bytes(stmt_, i);
  return QString::fromUtf8(p, n);
}

QByteArrayView Statement::textUtf8(int i) const {
  if (columnType(i) != Type::Text) mismatch(i, Type::Text);
  const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
  // The view points into the engine's buffer and is valid only until the statement steps, resets
  // or is finalized.
  return QByteArrayView(p, sqlite3_column_bytes(stmt_, i));
}

std::optional<QString> Statement::textOrNull(int i) const {
  if (columnType(i) == Type::Null) return std::nullopt;
  return text(i);
}

QByteArray Statement::blob(int i) const {
  if (columnType(i) != Type::Blob) mismatch(i, Type::Blob);
  // An empty blob gives a null pointer, and so an empty array.
  const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, i));
  return QByteArray(p, sqlite3_column_bytes(stmt_, i));
}

std::optional<QString> Statement::textForm(int i) const {
  // NULL gives no value, numbers give their text, and a blob throws as a text mismatch.
  switch (columnType(i)) {
  case Type::Null: return std::nullopt;
  case Type::Integer: return QString::number(sqlite3_column_int64(stmt_, i));
  case Type::Float: return json::numberText(sqlite3_column_double(stmt_, i));
  case Type::Text: return text(i);
  case Type::Blob: break;
  }
  mismatch(i, Type::Text);
}

QVariant Statement::value(int i) const {
  switch (columnType(i)) {
  // Integers come back as qint64, and NULL comes back as an invalid QVariant.
  case Type::Integer: return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt_, i));
  case Type::Float: return QVariant(sqlite3_column_double(stmt_, i));
  case Type::Text: return QVariant(text(i));
  case Type::Blob: return QVariant(blob(i));
  case Type::Null: break;
  }
  return QVariant();
}

QVariantMap Statement::row() const {
  QVariantMap m;
  const int n = columnCount();
  // The keys are column names, so a later column with the same name replaces the earlier one.
  for (int i = 0; i < n; ++i) m.insert(columnName(i), value(i));
  return m;
}

// ----------------------------------------------------------------- Database

namespace {
sqlite3 *openHandle(const QByteArray &name, int flags, const QString &shown) {
  sqlite3 *db = nullptr;
  // The engine can hand back a handle even when opening fails; its message is read before the
  // handle is closed.
  const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = engineMessage(db, rc);
    sqlite3_close_v2(db);
    throw Error(QStringLiteral("cannot open %1: %2").arg(shown, msg), rc);
  }
  // Extended codes make Error carry the detailed result code rather than only the primary one.
  sqlite3_extended_result_codes(db, 1);
  // No statement may make the schema writable or otherwise corrupt the file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Another process (the shell, a second window) may hold the file briefly.
  sqlite3_busy_timeout(db, 5000);
  return db;
}
}  // namespace

Database Database::open(const QString &path) {
  // NOMUTEX leaves the connection without its own lock, so one Database must not be used from two
  // threads at once.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  return Database(openHandle(path.toUtf8(), flags, path), path);
}

Database Database::openInMemory() {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
  // Each in-memory database belongs to the one connection that opened it and is lost when that
  // connection closes.
  return Database(openHandle(QByteArrayLiteral(":memory:"), flags, QStringLiteral(":memory:")),
                  QStringLiteral(":memory:"));
}

Database::Database(Database &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database &Database::operator=(Database &&other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

Statement Database::prepare(const QString &sql) {
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt *stmt = nullptr;
  const char *tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK) throw Error(engineMessage(db_, rc), rc);
  // The statement is wrapped before the checks below, so it is finalized if they throw.
  Statement s(db_, stmt);
  if (!stmt) throw Error(QStringLiteral("empty statement"));
  // Only blanks and semicolons may follow the statement: "SELECT 1;\n" passes, while "SELECT 1;
  // SELECT 2" or a trailing comment throws.
  for (const char *p = tail; p && p < utf8.constData() + utf8.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';')
      throw Error(QStringLiteral("more than one statement given to prepare"));
  }
  return s;
}

void Database::execute(const QString &sql, const QVariantList &args) {
  Statement s = prepare(sql);
  s.bindAll(args);
  s.run();
}

QList<QVariantMap> Database::query(const QString &sql, const QVariantList &args) {
  Statement s = prepare(sql);
  s.bindAll(args);
  QList<QVariantMap> rows;
  while (s.step()) rows.append(s.row());
  return rows;
}

void Database::exec(const QString &sqlText) {
  const QByteArray utf8 = sqlText.toUtf8();
  const char *p = utf8.constData();
  const char *end = p + utf8.size();
  // Runs the script one statement at a time, stepping each to completion before the next is
  // prepared, so later statements see earlier schema changes. A failure throws, and the statements
  // before it stay applied.
  while (p < end) {
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &stmt, &tail);
    if (rc != SQLITE_OK) throw Error(engineMessage(db_, rc), rc);
    if (tail == p || !tail) break;  // nothing consumed: only blanks or comments left
    p = tail;
    if (!stmt) continue;  // a blank or a comment between statements
    Statement s(db_, stmt);
    s.run();
  }
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }
// Autocommit being off means an explicit transaction is open on this connection.
bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db, bool immediate) : db_(db) {
  // IMMEDIATE takes the write lock at once, so a conflict shows up here rather than at the first
  // write.
  db_.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
  // Only a transaction not yet committed is rolled back. The raw call's errors are ignored, so
  // nothing here throws.
  if (!open_) return;
  // A failed statement may already have ended the transaction.
  if (db_.inTransaction()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.exec(QStringLiteral("COMMIT"));
  // open_ changes only after COMMIT succeeds, so a failed commit leaves the rollback to the
  // destructor.
  open_ = false;
}

}  // namespace sqlite
