/*
 * Runs queued jobs on one thread that owns the connection. post() appends under the mutex and
 * wakes the loop; the loop takes one job at a time, marking busy_; drain() waits on idle_ until
 * the queue is empty and no job runs. After the destructor sets stopping_, the loop still runs
 * every queued job before it leaves.
 */
#include "services/db_worker.h"

#include <QtGlobal>
#include <exception>

DbWorker::DbWorker() : thread_([this] { loop(); }) {}

DbWorker::~DbWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DbWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DbWorker::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void DbWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      // busy_ was cleared just above, so drain()'s condition already holds when it wakes.
      if (queue_.empty()) idle_.notify_all();
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and everything queued has run
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    try {
      job(connection_);
    } catch (const std::exception &e) {
      // Jobs turn their failures into results; this only keeps the thread alive.
      qWarning("Book database job failed: %s", e.what());
    } catch (...) {
      qWarning("Book database job failed");
    }
  }
  connection_.reset();
  std::lock_guard lock(mutex_);
  busy_ = false;
  idle_.notify_all();
}
