#include "core/background.h"

#include <QThread>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

void yieldToInterface(int nice) {
#ifdef Q_OS_LINUX
  // A thread's own level: Linux keeps one per thread.
  thread_local int lowered = 0;
  if (lowered >= nice) return;
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0 && now < nice) ::setpriority(PRIO_PROCESS, self, nice);
  lowered = nice;
#else
  Q_UNUSED(nice);
#endif
}

QThreadPool &imagePool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool;  // lives for the process, like the global pool
    p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    p->setExpiryTimeout(10000);
    return p;
  }();
  return *pool;
}

}  // namespace background
