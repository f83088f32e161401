#pragma once
// Parts of the program that bring heavy libraries (the web view, the PDF
// renderer) are modules loaded when first needed, so that a start without
// them does not load their libraries.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace modules {
// Where modules are looked for: the folder the environment variable
// `overrideVariable` names when set; else beside the program, then where
// the build put them.
QStringList searchDirs(const char *overrideVariable = nullptr);
// The entry `symbol` of the module `name` (e.g. "lorvenda_pdf") from the
// first of `dirs` that has it; null with each folder's reason when none has.
QFunctionPointer entry(const QStringList &dirs, const QString &name, const char *symbol, QString *error);
}  // namespace modules
