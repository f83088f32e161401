// From process start to the first frame of the start screen, with a fresh
// data folder: the welcome screen signed out, the shell signed in. Each run
// is a new process started by this one; the figure is the median of its
// runs. The peer figure is a bare Qt Widgets window in a program of its own
// (startup_bare_window), started and timed the same way: run inside this
// program it would load the application's libraries too. The kinds take
// turns, so a machine getting busier or quieter meets all of them alike.
// Each also in the interface thread's processor time up to that frame
// (the *_cpu_ms figures), which a busy machine does not lengthen much.
#include "first_frame_probe.h"
#include "my_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 9;

int child(int argc, char **argv) {
  // As main does it.
  const qint64 start = startupbench::startNs();
  AppWindow::prepareProcess();
  QApplication app(argc, argv);
  AppWindow::configureApplication();
  startupbench::FirstFrame watch({QStringLiteral("welcomeScreen"), QStringLiteral("mainViewScreen")}, start);
  app.installEventFilter(&watch);
  AppWindow window;
  window.launch();
  QTimer::singleShot(10000, [] {
    std::fprintf(stderr, "bench_startup: no start screen within 10 s\n");
    ::_exit(2);
  });
  return QApplication::exec();
}

// One kind of start: the program and its arguments, and what its fresh
// data folder holds.
struct Kind {
  QString program;
  QStringList arguments;
  std::function<void(const QString &)> prepare;
  std::vector<double> wall;
  std::vector<double> cpu;
};

double middle(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs one start of a kind with a fresh data folder and keeps its figures;
// false when it failed. The service address refuses at once: the first
// frame waits for no reply.
bool runOnce(Kind &kind) {
  QTemporaryDir data;
  if (kind.prepare) kind.prepare(data.path());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LORVENDA_DATA_DIR"), data.path());
  env.insert(QStringLiteral("LORVENDA_API_BASE"), QStringLiteral("http://127.0.0.1:9"));
  env.insert(QStringLiteral("LORVENDA_BENCH_START_NS"), QString::number(startupbench::monotonicNs()));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(kind.program, kind.arguments);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    std::fprintf(stderr, "bench_startup: a run of %s %s failed\n", qPrintable(kind.program), qPrintable(kind.arguments.join(u' ')));
    p.kill();
    p.waitForFinished();
    return false;
  }
  const QStringList figures = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
  bool wallOk = false, cpuOk = false;
  const double ms = figures.value(0).toDouble(&wallOk);
  const double cpuMs = figures.value(1).toDouble(&cpuOk);
  if (!wallOk || !cpuOk) return false;
  kind.wall.push_back(ms);
  kind.cpu.push_back(cpuMs);
  return true;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);

  QCoreApplication app(argc, argv);
  const QString self = QCoreApplication::applicationFilePath();
  const QString peer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_bare_window"));
  if (!QFileInfo(peer).isExecutable()) {
    std::fprintf(stderr, "bench_startup: the peer %s is not built\n", qPrintable(peer));
    return 1;
  }
  Kind bare{peer, {QString::number(AppWindow::minimumWidth), QString::number(AppWindow::minimumHeight)}, {}, {}, {}};
  Kind welcome{self, {QStringLiteral("--child")}, {}, {}, {}};
  Kind signedIn{self, {QStringLiteral("--child")}, [](const QString &dir) {
                  QFile f(QDir(dir).filePath(QStringLiteral("preferences.json")));
                  const QJsonObject user{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("name"), QStringLiteral("کاربر")}};
                  if (f.open(QIODevice::WriteOnly))
                    f.write(QJsonDocument(QJsonObject{{QStringLiteral("token"), QStringLiteral("bench-token")},
                                                      {QStringLiteral("user"), QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact))}})
                                .toJson(QJsonDocument::Compact));
                }, {}, {}};
  // The ratio of each round: the start screen against the bare window just before it.
  std::vector<double> ratios;
  for (int i = 0; i < kRuns; ++i) {
    const bool bareOk = runOnce(bare);
    const bool welcomeOk = runOnce(welcome);
    runOnce(signedIn);
    if (bareOk && welcomeOk) ratios.push_back(welcome.wall.back() / bare.wall.back());
  }
  std::printf("BENCH startup_bare_qt_window_ms %.1f ms\n", middle(bare.wall));
  std::printf("BENCH startup_ms %.1f ms\n", middle(welcome.wall));
  std::printf("BENCH startup_signed_in_ms %.1f ms\n", middle(signedIn.wall));
  std::printf("BENCH startup_ratio %.2f x\n", middle(ratios));
  std::printf("BENCH startup_bare_qt_window_cpu_ms %.1f ms\n", middle(bare.cpu));
  std::printf("BENCH startup_cpu_ms %.1f ms\n", middle(welcome.cpu));
  std::printf("BENCH startup_signed_in_cpu_ms %.1f ms\n", middle(signedIn.cpu));
  return !welcome.wall.empty() && !signedIn.wall.empty() && !bare.wall.empty() ? 0 : 1;
}
