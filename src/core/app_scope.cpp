#include "core/app_scope.h"

#include <QCoreApplication>

namespace {
AppScope *processScope = nullptr;

void destroyProcessScope() {
  delete processScope;
  processScope = nullptr;
}
}  // namespace

AppScope &AppScope::instance() {
  if (!processScope) {
    processScope = new AppScope;
    // State holders are QObjects with timers and network access: they go
    // while the application object still exists, not at static destruction.
    qAddPostRoutine(destroyProcessScope);
  }
  return *processScope;
}
