#pragma once
// A book store in a temporary folder, and a blocking wait for its calls.
#include "services/book_database.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

template <typename T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

class BookDbFixture {
public:
  BookDbFixture() { reopen(); }
  ~BookDbFixture() { close(); }
  BookDbFixture(const BookDbFixture &) = delete;
  BookDbFixture &operator=(const BookDbFixture &) = delete;

  // A new store object on the same file (the previous one drains and closes).
  void reopen() {
    close();
    db_ = std::make_unique<BookDatabase>(path());
    BookDatabase *opened = await(db_->database());
    QVERIFY(opened == db_.get());
    QVERIFY(db_->isOpen());
  }

  [[nodiscard]] QString path() const { return dir_.filePath(QStringLiteral("data/lorvenda.db")); }
  BookDatabase &db() { return *db_; }
  BookDatabase *operator->() { return db_.get(); }

  // Runs a statement that the test needs for its setting; fails the test when it fails.
  void sql(const QString &text, const QVariantList &args = {}) {
    const DbResult<int> r = await(db_->rawUpdate(text, args));
    QVERIFY2(r.ok(), qPrintable(r.error()));
  }
  QList<DbRow> rows(const QString &text, const QVariantList &args = {}) {
    const DbResult<QList<DbRow>> r = await(db_->rawQuery(text, args));
    if (!r.ok()) qWarning("query failed: %s", qPrintable(r.error()));
    return r.ok() ? r.value() : QList<DbRow>();
  }
  qint64 count(const QString &table) {
    const auto r = rows(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(table));
    return r.isEmpty() ? -1 : r.first().value(QStringLiteral("n")).toLongLong();
  }

private:
  // Writes that closed screens started (a save awaiting its job, which may
  // queue a next one when it resumes) run to their end before the store goes.
  void close() {
    if (!db_) return;
    for (int i = 0; i < 5; ++i) {
      db_->drain();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    db_.reset();
  }

  QTemporaryDir dir_;
  std::unique_ptr<BookDatabase> db_;
};
