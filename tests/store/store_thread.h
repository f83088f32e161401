#pragma once
// The local test store on a thread of its own, gone with this object: a
// benchmark's timings then hold none of the store's work.
#include "local_store.h"

#include <QObject>
#include <QThread>
#include <functional>

class StoreThread {
public:
  // Starts the store; `setUp` runs on its thread once it listens. Null when
  // it can not listen.
  LocalStore *start(const std::function<void(LocalStore &)> &setUp = {}) {
    context_.moveToThread(&thread_);
    thread_.start();
    run([this, setUp] {
      store_ = new LocalStore;
      if (!store_->listen()) {
        delete store_;
        store_ = nullptr;
      } else if (setUp) {
        setUp(*store_);
      }
    });
    return store_;
  }
  // Runs `fn` on the store's thread and waits for it.
  template <class F>
  void run(F fn) {
    QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
  }
  // Runs `fn` with the store on its thread and waits for it.
  template <class F>
  void call(F fn) {
    run([this, fn] { fn(*store_); });
  }
  ~StoreThread() {
    if (thread_.isRunning()) {
      run([this] { delete store_; });
      thread_.quit();
      thread_.wait();
    }
  }

private:
  QThread thread_;
  QObject context_;
  LocalStore *store_ = nullptr;
};
