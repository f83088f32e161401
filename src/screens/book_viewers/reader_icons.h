#pragma once
// The reader's line icons (assets/icons/reader, and the app bar's assets),
// drawn in any colour.
#include <QColor>
#include <QIcon>
#include <QString>

namespace reader_icons {
// `name` is the file name without ".svg" below assets/icons/reader: "search",
// "edit", "copy", "share", "delete", "bookmark", "arrow_back", ...
QIcon icon(const char *name, const QColor &color, int size);
// An SVG or PNG by its resource path (":/assets/icons/menu_icon.svg"),
// tinted with `color` when it is valid.
QIcon fromPath(const QString &path, const QColor &color, int size);
}  // namespace reader_icons
