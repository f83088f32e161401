/*
 * While a ConsoleLines exists, Qt warning messages are collected into a shared list, and every
 * other message type goes to the previously installed handler. The list and the saved handler are
 * file-level state, guarded by one mutex, so the handler and the readers never touch the list at
 * the same time. Browser takes over http and https URLs from QDesktopServices, and settledState
 * polls a widget's "state" property.
 */
#include "catalogue/community_fixture.h"

#include <QDesktopServices>
#include <QMutex>
#include <QTest>

namespace communitytest {
namespace {
QMutex mutex;
QStringList caught;
QtMessageHandler previous = nullptr;

// Warnings are only stored and are not forwarded to the previous handler.
void handler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type != QtWarningMsg) {
    if (previous) previous(type, context, text);
    return;
  }
  QMutexLocker lock(&mutex);
  caught << text;
}
}  // namespace

ConsoleLines::ConsoleLines() {
  // Clearing before installing the handler drops lines left by an earlier instance.
  clear();
  previous = qInstallMessageHandler(handler);
}

ConsoleLines::~ConsoleLines() { qInstallMessageHandler(previous); }

QStringList ConsoleLines::lines() const {
  QMutexLocker lock(&mutex);
  return caught;
}

// This scans a copy taken under the lock, so the loop itself needs no locking.
bool ConsoleLines::any(const QString &start) const {
  for (const QString &line : lines())
    if (line.startsWith(start)) return true;
  return false;
}

void ConsoleLines::clear() {
  QMutexLocker lock(&mutex);
  caught.clear();
}

Browser::Browser() {
  // QDesktopServices calls the slot named "open" with the QUrl of each address.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

Browser::~Browser() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

QString settledState(const std::function<QWidget *()> &body, int timeoutMs) {
  QString state;
  (void)QTest::qWaitFor(
      [&] {
        QWidget *w = body();
        if (!w) return false;
        state = w->property("state").toString();
        return state != QLatin1String("initial") && state != QLatin1String("loading");
      },
      timeoutMs);
  // On time-out, or if the body never appeared, the result is empty instead of "initial" or
  // "loading".
  if (state == QLatin1String("initial") || state == QLatin1String("loading")) state.clear();
  return state;
}
}  // namespace communitytest
