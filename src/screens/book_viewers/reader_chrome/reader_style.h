#pragma once
// Fonts and colours the chrome's pieces share.
#include "core/fonts.h"

#include <QColor>
#include <QFont>

namespace reader_style {
inline QFont sans(int px, bool bold = false) {
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(px);
  if (bold) f.setWeight(QFont::Bold);
  return f;
}
inline QFont family(const QString &logical, int px) {
  QFont f(fonts::family(logical));
  f.setPixelSize(px);
  return f;
}
inline const QColor kBrand{0xFF009883};
inline const QColor kTeal{0xFF009688};
inline const QColor kGrey{0xFF9E9E9E};
inline const QColor kBlue{0xFF2196F3};
inline const QColor kYellow{0xFFFFEB3B};
}  // namespace reader_style
