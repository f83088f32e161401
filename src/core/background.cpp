#include "core/background.h"

#include <QThread>
#include <algorithm>

namespace background {

int readerThreads() { return std::max(2, QThread::idealThreadCount() - 1); }

QThreadPool &readerPool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool;  // lives for the process, like the global pool
    p->setMaxThreadCount(readerThreads());
    p->setExpiryTimeout(10000);
    return p;
  }();
  return *pool;
}

QThreadPool &pagePool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool;  // lives for the process, like the global pool
    p->setMaxThreadCount(2);
    p->setExpiryTimeout(10000);
    return p;
  }();
  return *pool;
}

}  // namespace background
