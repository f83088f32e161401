#pragma once
// What a start-up child of bench_startup runs to report its first frame;
// shared by the application child and the bare window peer, so both are
// measured by the same criterion. Depends on Qt alone.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace startupbench {
inline qint64 monotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The parent's clock when it started this process.
inline qint64 startNs() { return qEnvironmentVariable("LORVENDA_BENCH_START_NS").toLongLong(); }

// Prints the time since the parent started this process and the interface
// thread's processor time, and ends at once.
[[noreturn]] inline void report(qint64 start) {
  timespec cpu{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  std::printf("%.2f %.2f\n", double(monotonicNs() - start) / 1e6, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
  std::fflush(stdout);
  ::_exit(0);
}

// Waits for the first paint of a widget with one of the given names, or of
// anything inside one (a screen covered by its children gets no paint), and
// reports once that frame has been drawn and flushed.
class FirstFrame final : public QObject {
public:
  FirstFrame(QStringList names, qint64 start) : names_(std::move(names)), start_(start) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || names_.isEmpty()) return false;
    bool inside = false;
    for (QObject *o = watched; o && !inside; o = o->parent()) inside = names_.contains(o->objectName());
    if (inside) {
      QTimer::singleShot(0, [start = start_] { report(start); });
      names_.clear();
    }
    return false;
  }

private:
  QStringList names_;
  qint64 start_;
};
}  // namespace startupbench
