/*
 * Checks and repairs how readable coloured text is on a page colour, using the sRGB relative
 * luminance and contrast ratio. A translucent ink is first blended over the page, then measured.
 * readableInk searches for the smallest step along the straight line from the ink towards white or
 * black that reaches kMinContrast.
 */
#include "screens/book_viewers/page_contrast.h"

#include <cmath>

namespace page {
namespace {
// Turns one 0–1 sRGB channel into linear light; for example, 0.5 gives about 0.214.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Blends the ink over the background by the ink's alpha, giving an opaque result. An ink that is
// already opaque is returned as it is.
QColor over(const QColor &ink, const QColor &background) {
  const double a = ink.alphaF();
  if (a >= 1.0) return ink;
  return QColor::fromRgbF(float(ink.redF() * a + background.redF() * (1 - a)),
                          float(ink.greenF() * a + background.greenF() * (1 - a)),
                          float(ink.blueF() * a + background.blueF() * (1 - a)));
}

// Blends in 0–255 integer channels and rounds, so nearby values of t can give the same colour.
QColor mix(const QColor &from, const QColor &to, double t) {
  const auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}
}  // namespace

double contrastRatio(const QColor &ink, const QColor &background) {
  const QColor page = background.toRgb();
  const double a = luminance(over(ink.toRgb(), page));
  const double b = luminance(page);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor drawnOver(const QColor &top, const QColor &under) { return over(top.toRgb(), under.toRgb()); }

QColor readableInk(const QColor &ink, const QColor &background) {
  if (!ink.isValid() || !background.isValid() || contrastRatio(ink, background) >= kMinContrast) return ink;
  const QColor page = background.toRgb();
  const QColor start = over(ink.toRgb(), page);
  // Picks whichever of white or black stands out more against the page. An ink that falls short is
  // moved towards that end.
  const QColor far = contrastRatio(Qt::white, page) >= contrastRatio(Qt::black, page) ? QColor(Qt::white) : QColor(Qt::black);
  // The contrast grows as the ink moves towards the far end: the least step
  // that reaches the bound keeps most of the ink's own colour.
  double low = 0, high = 1;
  // Twenty halvings shrink the interval to about one millionth. `high` only ever holds a step that
  // met the bound, or 1, which is the far end itself.
  for (int i = 0; i < 20; ++i) {
    const double mid = (low + high) / 2;
    (contrastRatio(mix(start, far, mid), page) >= kMinContrast ? high : low) = mid;
  }
  return mix(start, far, high);
}
}  // namespace page
