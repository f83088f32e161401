// Runs every test class registered in this executable. LORVENDA_TEST_CLASS
// picks one class; the remaining arguments go to QtTest as usual.
#include "common/test_registry.h"

#include "common/test_env.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

std::vector<testreg::Entry> &testreg::entries() {
  static std::vector<Entry> list;
  return list;
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Tests never touch the user's keyring.
  if (qEnvironmentVariableIsEmpty("LORVENDA_NO_KEYRING")) qputenv("LORVENDA_NO_KEYRING", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  const QByteArray only = qgetenv("LORVENDA_TEST_CLASS");
  int failed = 0, ran = 0;
  for (const auto &e : testreg::entries()) {
    if (!only.isEmpty() && only != e.name) continue;
    std::unique_ptr<QObject> obj(e.make());
    const int rc = QTest::qExec(obj.get(), argc, argv);
    ++ran;
    if (rc != 0) {
      ++failed;
      std::fprintf(stderr, "FAILED: %s (%d)\n", e.name, rc);
    }
  }
  // Requests a closed screen left running end here, not in a leak report:
  // their coroutines finish once their replies do.
  testenv::settleNetwork();
  std::printf("%d test classes: %d passed, %d failed\n", ran, ran - failed, failed);
  return failed == 0 ? 0 : 1;
}
