/*
 * Lists the folders where modules are looked for, then takes one exported function from the first
 * folder whose library has it, gathering each folder's load error otherwise.
 */
#include "core/modules.h"

#include <QCoreApplication>
#include <QLibrary>

namespace modules {
QStringList searchDirs(const char *overrideVariable) {
  if (overrideVariable) {
    const QString dir = qEnvironmentVariable(overrideVariable);
    if (!dir.isEmpty()) return {dir};
  }
  QStringList dirs;
  if (QCoreApplication::instance()) dirs.append(QCoreApplication::applicationDirPath());
#ifdef LORVENDA_MODULE_BUILD_DIR
  dirs.append(QStringLiteral(LORVENDA_MODULE_BUILD_DIR));
#endif
  return dirs;
}

QFunctionPointer entry(const QStringList &dirs, const QString &name, const char *symbol, QString *error) {
  QStringList reasons;
  for (const QString &dir : dirs) {
    QLibrary module(dir + QLatin1Char('/') + name);
    // QLibrary keeps the library loaded after this object goes out of scope, so the returned
    // pointer stays usable.
    if (QFunctionPointer f = module.resolve(symbol)) return f;
    reasons.append(module.errorString());
  }
  if (error) *error = dirs.isEmpty() ? QStringLiteral("no folder to look in") : reasons.join(QStringLiteral("; "));
  return nullptr;
}
}  // namespace modules
