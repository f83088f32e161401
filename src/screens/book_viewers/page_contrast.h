#pragma once
// Coloured book markup (headings, verses, hadith) is chosen for a white
// page; on the night and sepia pages it is moved just far enough towards the
// page's far end (white on a dark page, black on a light one) to stay
// readable.
#include <QColor>

namespace page {
// The least contrast of coloured text against the page.
inline constexpr double kMinContrast = 4.5;

// Contrast of two colours by their relative luminance, 1 to 21; a
// translucent `ink` counts as drawn over `background`.
double contrastRatio(const QColor &ink, const QColor &background);
// `ink` unchanged when it reaches kMinContrast on `background`; otherwise
// the nearest opaque colour of the same hue towards white or black that does.
QColor readableInk(const QColor &ink, const QColor &background);
// `top` as it shows over the opaque `under`.
QColor drawnOver(const QColor &top, const QColor &under);
}  // namespace page
