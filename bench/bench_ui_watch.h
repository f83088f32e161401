#pragma once
// How the benchmarks watch the interface thread: its own processor time, one
// turn of a running event loop, a wait that sleeps in the loop, and a
// heartbeat that finds the thread's longest busy stretch in processor time
// (what our code costs it) apart from the longest wall-clock gap (which also
// counts the time other programs of a busy machine hold the processor).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

inline double clockMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Processor time of the calling thread, in milliseconds.
inline double threadCpuMs() { return clockMs(CLOCK_THREAD_CPUTIME_ID); }

// Processor time of every thread of the process, in milliseconds.
inline double processCpuMs() { return clockMs(CLOCK_PROCESS_CPUTIME_ID); }

// The p-th percentile (0..100) of the values, by rank; 0 for none.
inline double percentile(std::vector<double> v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100);
  return v[at];
}

// The peak resident memory of the process so far, in MB ("VmHWM").
inline double peakMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// Resident memory in KiB from /proc/self/status ("VmRSS" or "VmHWM").
inline qint64 statusKb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (!line.startsWith(field)) continue;
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() >= 2) return parts.at(1).toLongLong();
  }
  return -1;
}

// Starts a new peak of resident memory (Linux: "5" to clear_refs).
inline bool resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// One turn of a running event loop: the posted events (a paint among them),
// then the deletions asked for with deleteLater, which a loop run by hand
// outside exec() would otherwise never carry out.
inline void turn() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop, sleeping while nothing happens, until `done` or the
// time-out; false on the time-out. A wake-up every 10 ms looks again at a
// condition no event announces.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000) {
  QDeadlineTimer deadline(timeoutMs);
  QTimer wake;
  wake.start(10);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// A 2 ms heartbeat on the calling thread. Between two beats it notes the
// thread's processor time (its longest busy stretch: a *_ui_block_ms
// figure) and how late the beat came on the wall clock (a *_ui_gap_ms figure).
class UiWatch {
public:
  static constexpr int kBeatMs = 2;

  UiWatch() {
    timer_.setInterval(kBeatMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { beat(); });
  }
  void start() {
    worstGap_ = 0;
    worstCpu_ = 0;
    resume();
  }
  // While a peer program runs: the thread waits for it on purpose.
  void pause() {
    beat();
    timer_.stop();
  }
  void resume() {
    clock_.start();
    lastCpu_ = threadCpuMs();
    timer_.start();
  }
  // Counts the stretch up to now, and stops.
  void stop() { pause(); }

  [[nodiscard]] double worstCpuMs() const { return worstCpu_; }
  [[nodiscard]] double worstGapMs() const { return std::max(0.0, worstGap_ - kBeatMs); }

private:
  void beat() {
    if (!timer_.isActive()) return;
    const double cpu = threadCpuMs();
    worstGap_ = std::max(worstGap_, static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    worstCpu_ = std::max(worstCpu_, cpu - lastCpu_);
    clock_.start();
    lastCpu_ = cpu;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  double lastCpu_ = 0;
  double worstGap_ = 0;
  double worstCpu_ = 0;
};

}  // namespace bench
