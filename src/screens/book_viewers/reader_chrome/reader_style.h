#pragma once
// Fonts and colours the chrome's pieces share.
#include "core/fonts.h"

#include <QColor>
#include <QFont>
#include <QString>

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
// The buttons of a brand-coloured bar: white icon and label, a light veil
// under the mouse and while pressed; never the platform's raised box, whose
// light fill hid them.
inline const QString kBarButtonStyle =
    QStringLiteral("QToolButton { color: white; background: transparent; border: none; border-radius: 6px; padding: 2px 6px; }"
                   "QToolButton:hover { background: rgba(255, 255, 255, 0.14); }"
                   "QToolButton:pressed { background: rgba(255, 255, 255, 0.24); }"
                   "QToolButton:disabled { color: rgba(255, 255, 255, 0.5); }"
                   // Reached by Tab (keys::markKeyboardFocus): a ring in place
                   // of the padding, so nothing moves.
                   "QToolButton[keyFocus=\"true\"] { border: 2px solid white; padding: 0px 4px; }");
}  // namespace reader_style
