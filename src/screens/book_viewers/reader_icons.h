#pragma once
// The reader's line icons (assets/icons/reader), drawn in any colour.
#include <QColor>
#include <QIcon>

namespace reader_icons {
// `name` is the file name without ".svg": "search", "edit", "copy", "share", "delete".
QIcon icon(const char *name, const QColor &color, int size);
}  // namespace reader_icons
