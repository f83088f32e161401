// From process start to the first frame of the start screen, with a fresh
// data folder: the welcome screen signed out, the shell signed in. Each run
// is a new process started by this one; the figure is the median of its
// runs. A bare Qt Widgets window, started the same way, is the peer figure.
// Each also in the interface thread's processor time up to that frame
// (the *_cpu_ms figures), which a busy machine does not lengthen much.
#include "my_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 7;

qint64 monotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Prints the time since the parent started this process and the interface
// thread's processor time, and ends at once.
void report(qint64 startNs) {
  timespec cpu{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  std::printf("%.2f %.2f\n", double(monotonicNs() - startNs) / 1e6, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
  std::fflush(stdout);
  ::_exit(0);
}

// Waits for the first paint of a widget with one of the given names, or of
// anything inside one (a screen covered by its children gets no paint).
class FirstFrame final : public QObject {
public:
  FirstFrame(QStringList names, qint64 startNs) : names_(std::move(names)), startNs_(startNs) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || names_.isEmpty()) return false;
    bool inside = false;
    for (QObject *o = watched; o && !inside; o = o->parent()) inside = names_.contains(o->objectName());
    if (inside) {
      // Reported once this frame has been drawn and flushed.
      QTimer::singleShot(0, [start = startNs_] { report(start); });
      names_.clear();
    }
    return false;
  }

private:
  QStringList names_;
  qint64 startNs_;
};

int child(int argc, char **argv, const QString &kind) {
  const qint64 startNs = qEnvironmentVariable("LORVENDA_BENCH_START_NS").toLongLong();
  if (kind == QLatin1String("bare")) {
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("bare"));
    FirstFrame watch({QStringLiteral("bare")}, startNs);
    app.installEventFilter(&watch);
    window.resize(AppWindow::minimumWidth, AppWindow::minimumHeight);
    window.show();
    return QApplication::exec();
  }
  // As main does it.
  AppWindow::prepareProcess();
  QApplication app(argc, argv);
  AppWindow::configureApplication();
  FirstFrame watch({QStringLiteral("welcomeScreen"), QStringLiteral("mainViewScreen")}, startNs);
  app.installEventFilter(&watch);
  AppWindow window;
  window.launch();
  QTimer::singleShot(10000, [] {
    std::fprintf(stderr, "bench_startup: no start screen within 10 s\n");
    ::_exit(2);
  });
  return QApplication::exec();
}

struct Medians {
  double wall = -1;
  double cpu = -1;
};

double middle(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the child of a kind kRuns times, each with a fresh data folder made
// by `prepare`, and gives the median time to the first frame. The service
// address refuses at once: the first frame waits for no reply.
Medians median(const QString &kind, const std::function<void(const QString &)> &prepare) {
  std::vector<double> times;
  std::vector<double> cpu;
  for (int i = 0; i < kRuns; ++i) {
    QTemporaryDir data;
    prepare(data.path());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORVENDA_DATA_DIR"), data.path());
    env.insert(QStringLiteral("LORVENDA_API_BASE"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("LORVENDA_BENCH_START_NS"), QString::number(monotonicNs()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
      std::fprintf(stderr, "bench_startup: the %s run failed\n", qPrintable(kind));
      p.kill();
      p.waitForFinished();
      continue;
    }
    const QStringList figures = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    bool wallOk = false, cpuOk = false;
    const double ms = figures.value(0).toDouble(&wallOk);
    const double cpuMs = figures.value(1).toDouble(&cpuOk);
    if (wallOk && cpuOk) {
      times.push_back(ms);
      cpu.push_back(cpuMs);
    }
  }
  if (times.empty()) return {};
  return {middle(times), middle(cpu)};
}
}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv, QString::fromLatin1(argv[2]));

  QCoreApplication app(argc, argv);
  const Medians bare = median(QStringLiteral("bare"), [](const QString &) {});
  const Medians welcome = median(QStringLiteral("app"), [](const QString &) {});
  const Medians signedIn = median(QStringLiteral("app"), [](const QString &dir) {
    QFile f(QDir(dir).filePath(QStringLiteral("preferences.json")));
    const QJsonObject user{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("name"), QStringLiteral("کاربر")}};
    if (f.open(QIODevice::WriteOnly))
      f.write(QJsonDocument(QJsonObject{{QStringLiteral("token"), QStringLiteral("bench-token")},
                                        {QStringLiteral("user"), QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact))}})
                  .toJson(QJsonDocument::Compact));
  });
  std::printf("BENCH startup_bare_qt_window_ms %.1f ms\n", bare.wall);
  std::printf("BENCH startup_ms %.1f ms\n", welcome.wall);
  std::printf("BENCH startup_signed_in_ms %.1f ms\n", signedIn.wall);
  std::printf("BENCH startup_bare_qt_window_cpu_ms %.1f ms\n", bare.cpu);
  std::printf("BENCH startup_cpu_ms %.1f ms\n", welcome.cpu);
  std::printf("BENCH startup_signed_in_cpu_ms %.1f ms\n", signedIn.cpu);
  return welcome.wall > 0 && signedIn.wall > 0 ? 0 : 1;
}
