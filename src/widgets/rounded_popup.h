#pragma once
// Frameless popups with round corners (menus, drop-downs). Where the
// windowing system blends translucent windows the corners are see-through;
// under a plain X server without a compositor a translucent window shows
// black corners, so the popup is cut to a rounded mask instead.
#include <QRegion>
#include <QSize>
#include <optional>

class QWidget;

namespace rounded_popup {
// True when translucent top-level windows are blended: always off X11, and
// on X11 while a compositing manager runs.
bool translucencyAvailable();
// Tests: decide translucency instead of asking the display (nullopt: ask).
void overrideTranslucency(std::optional<bool> available);
// The area of a rounded rectangle of this size, as a mask.
QRegion roundedRegion(QSize size, int radius);
// Makes a popup that is not yet shown round: translucent where that is
// blended, masked (and following its size) where not. Call before showing.
void apply(QWidget *popup, int radius);
}  // namespace rounded_popup
