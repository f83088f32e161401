#pragma once
// What the archive, downloader and cover tests share: the process-wide book
// store, data folder and temporary folder in private places, the local test
// store as the service, a signed-in demo account, and a router whose reader
// routes record what was pushed.
#include "core/router.h"
#include "local_store.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

namespace booktest {

// Runs the event loop until `done` holds or `ms` pass; the result of `done`.
bool waitUntil(const std::function<bool()> &done, int ms = 30000);

template <typename T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// Points the temporary folder (extracted books, staging files) at a folder
// private to this test run.
void usePrivateTemp();

class Environment {
public:
  Environment();
  ~Environment();
  [[nodiscard]] bool ok() const { return ok_; }

  LocalStore &store() { return *store_; }
  Router &router() { return *router_; }
  QWidget &window() { return *window_; }
  // The process-wide store (its file stays in one private folder for the
  // whole test run).
  BookDatabase &db();

  // Empties the book store, the data and temporary folders, the recorded
  // requests and pushes, and signs the demo account in.
  void reset();
  void signIn(bool withToken = true);

  static QString dataDir();
  static QString tempDir();
  // A file in the data folder.
  static QString dataFile(const QString &name);

  // The reader pushes seen since the last reset: path and arguments.
  struct Push {
    QString path;
    QVariantMap args;
  };
  [[nodiscard]] QList<Push> pushes() const;

  // The notices shown so far (text and colour), oldest first.
  [[nodiscard]] QStringList noticeTexts() const { return notices_; }
  [[nodiscard]] bool sawNotice(const QString &text) const;

private:
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<QWidget> window_;
  QStringList notices_;
  bool ok_ = false;
};

}  // namespace booktest
