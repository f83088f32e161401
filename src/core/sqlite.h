#pragma once
// A thin RAII layer over libsqlite3: one connection, prepared statements with
// positional binding, typed column reads and transactions. Every failure of
// the engine, and a column read that meets another storage type than the one
// asked for, throws sqlite::Error, so a caller turns it into an error value in
// one place instead of reading garbage.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <exception>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class Error : public std::exception {
public:
  explicit Error(QString message, int code = 1);
  [[nodiscard]] const QString &message() const { return message_; }
  [[nodiscard]] int code() const { return code_; }
  [[nodiscard]] const char *what() const noexcept override { return utf8_.constData(); }

private:
  QString message_;
  QByteArray utf8_;
  int code_;
};

// Storage classes as SQLite reports them for a value.
enum class Type { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
[[nodiscard]] QString typeName(Type t);

class Statement {
public:
  Statement(Statement &&other) noexcept;
  Statement &operator=(Statement &&other) noexcept;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  ~Statement();

  // Positional binding, counted from 1 as SQLite does.
  Statement &bind(int index, qint64 value);
  Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
  Statement &bind(int index, double value);
  Statement &bind(int index, const QString &value);
  Statement &bind(int index, const char *value) = delete;  // say QStringLiteral
  Statement &bindBlob(int index, const QByteArray &value);
  Statement &bindNull(int index);
  // Null/invalid, integers and booleans, doubles, byte arrays; anything else as text.
  Statement &bind(int index, const QVariant &value);
  Statement &bindAll(const QVariantList &values);

  // Advances to the next row; false when the statement has run to its end.
  bool step();
  // Runs the statement to its end, ignoring rows.
  void run();
  void reset();

  [[nodiscard]] int columnCount() const;
  [[nodiscard]] QString columnName(int i) const;
  [[nodiscard]] Type columnType(int i) const;
  // Index of a result column by name (case-insensitive, as SQL names are).
  [[nodiscard]] int columnIndex(const QString &name) const;

  // Typed reads of the current row.
  [[nodiscard]] qint64 integer(int i) const;
  [[nodiscard]] std::optional<qint64> integerOrNull(int i) const;
  [[nodiscard]] double real(int i) const;  // integers are accepted
  [[nodiscard]] QString text(int i) const;
  [[nodiscard]] std::optional<QString> textOrNull(int i) const;
  // The stored UTF-8 bytes of a text value, without a copy; valid until the
  // statement steps, resets or ends.
  [[nodiscard]] QByteArrayView textUtf8(int i) const;
  [[nodiscard]] QByteArray blob(int i) const;
  // Integer, real or text shown as text; NULL gives nullopt, a blob throws.
  [[nodiscard]] std::optional<QString> textForm(int i) const;
  // Any value: qint64, double, QString, QByteArray, or a null QVariant.
  [[nodiscard]] QVariant value(int i) const;
  // The current row as column name to value.
  [[nodiscard]] QVariantMap row() const;

private:
  friend class Database;
  Statement(sqlite3 *db, sqlite3_stmt *stmt) : db_(db), stmt_(stmt) {}
  void checkColumn(int i) const;
  [[noreturn]] void mismatch(int i, Type wanted) const;
  void checkBind(int rc, int index) const;

  sqlite3 *db_ = nullptr;
  sqlite3_stmt *stmt_ = nullptr;
  bool hasRow_ = false;
};

class Database {
public:
  // Opens a file read-write, creating it when missing.
  static Database open(const QString &path);
  static Database openInMemory();

  Database(Database &&other) noexcept;
  Database &operator=(Database &&other) noexcept;
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;
  ~Database();

  // Prepares one statement; text after its end is an error.
  [[nodiscard]] Statement prepare(const QString &sql);
  // Runs one statement with its arguments bound in order.
  void execute(const QString &sql, const QVariantList &args = {});
  // Runs one statement and returns every row.
  [[nodiscard]] QList<QVariantMap> query(const QString &sql, const QVariantList &args = {});
  // Runs every statement of a text in turn; the ones before a failing statement
  // stay applied, the ones after it do not run.
  void exec(const QString &sqlText);

  [[nodiscard]] qint64 lastInsertRowId() const;
  [[nodiscard]] int changes() const;
  [[nodiscard]] bool inTransaction() const;
  [[nodiscard]] QString path() const { return path_; }
  [[nodiscard]] sqlite3 *handle() const { return db_; }

private:
  Database(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}
  sqlite3 *db_ = nullptr;
  QString path_;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
  explicit Transaction(Database &db, bool immediate = false);
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction();
  void commit();

private:
  Database &db_;
  bool open_ = true;
};

}  // namespace sqlite
