#pragma once
// One thread that owns one SQLite connection and runs queued jobs one at a
// time, in the order they were queued. Callers get a QFuture that finishes
// when their job has run; the connection never leaves the thread.
#include "core/sqlite.h"

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DbWorker final {
public:
  // The connection slot: empty until a job opens it.
  using Connection = std::unique_ptr<sqlite::Database>;
  using Job = std::function<void(Connection &)>;

  DbWorker();
  // Runs what is still queued, closes the connection and ends the thread.
  ~DbWorker();
  DbWorker(const DbWorker &) = delete;
  DbWorker &operator=(const DbWorker &) = delete;

  void post(Job job);

  // Queues fn now; the future carries its result. fn must not throw.
  template <typename T, typename Fn>
  QFuture<T> submit(Fn fn) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, fn = std::move(fn)](Connection &c) mutable {
      try {
        promise->addResult(fn(c));
      } catch (...) {
        // Never leave an awaiting caller hanging.
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
    return future;
  }

  // Blocks until every job queued before the call (and any queued meanwhile)
  // has run.
  void drain();

private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  Connection connection_;  // touched only on the worker thread
  std::thread thread_;
};
