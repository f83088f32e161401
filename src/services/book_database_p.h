#pragma once
// Shared by the book database sources: how one call becomes one job.
#include "services/book_database.h"
#include "services/db_worker.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <exception>
#include <limits>

namespace bookdb {
inline QString notInitialized() { return QStringLiteral("Database is not initialized."); }

template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future) {
  co_return co_await future;
}

// The `books` row of a document record as insertBook2 writes it, inside the
// caller's transaction; true when a row was added or changed.
bool writeBookRow(sqlite::Database &db, const DocumentModel &record);
// The three columns of a sample's row as insertBook writes them; true after
// an insert.
bool writeSampleRow(sqlite::Database &db, const QString &bookKey, const QString &name, const QString &realId);

// Runs a job body, turning anything it throws into a failed result.
template <typename T, typename Fn>
DbResult<T> guarded(Fn &fn, DbWorker::Connection &c) {
  try {
    if constexpr (std::is_void_v<T>) {
      fn(c);
      return DbResult<T>::success();
    } else {
      return DbResult<T>::success(fn(c));
    }
  } catch (const sqlite::Error &e) {
    return DbResult<T>::failure(e.message());
  } catch (const std::exception &e) {
    return DbResult<T>::failure(QString::fromUtf8(e.what()));
  } catch (...) {
    return DbResult<T>::failure(QStringLiteral("unknown failure"));
  }
}

// An integer column value that must fit an int (page numbers, offsets).
inline int toInt(qint64 v, const char *what) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw sqlite::Error(QStringLiteral("%1 is out of range: %2").arg(QLatin1String(what)).arg(v));
  return static_cast<int>(v);
}
}  // namespace bookdb

template <typename T, typename Fn>
QCoro::Task<DbResult<T>> BookDatabase::runNullable(Fn fn) {
  // Queued now, at call time, so call order is run order.
  QFuture<DbResult<T>> f = worker_->submit<DbResult<T>>(
      [fn = std::move(fn)](DbWorker::Connection &c) mutable { return bookdb::guarded<T>(fn, c); });
  return bookdb::awaitFuture(std::move(f));
}

template <typename T, typename Fn>
QCoro::Task<DbResult<T>> BookDatabase::run(Fn fn) {
  return runNullable<T>([fn = std::move(fn)](DbWorker::Connection &c) mutable {
    if (!c) throw sqlite::Error(bookdb::notInitialized());
    return fn(*c);
  });
}
