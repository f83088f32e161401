#pragma once
// The readers' small line icons, drawn in code so they stay sharp at any
// size and take any colour.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace lineicons {
enum class Kind {
  Menu,
  RotateLeft,   // a quarter turn anticlockwise
  Search,
  ZoomIn,
  ZoomOut,
  ArrowForward, // points to the reading direction's end (mirrored right to left)
  Bookmark,
  BookmarkOutline,
  Picture,
  ArrowDown,
  ArrowUp,
  Close,
};

QPixmap pixmap(Kind kind, const QColor &color, int size, qreal dpr = 1.0, bool rtl = false);
QIcon icon(Kind kind, const QColor &color, int size, bool rtl = false);
}  // namespace lineicons
