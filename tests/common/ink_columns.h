#pragma once
// Where a grab holds ink: the first and the last column with a pixel the test
// counts as ink, over rows [fromRow, toRow). The last is -1 when there is none.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <utility>

namespace ink {
template <typename IsInk>
std::pair<int, int> columns(const QImage &image, IsInk isInk, int fromRow = 0, int toRow = -1) {
  if (toRow < 0) toRow = image.height();
  int first = image.width(), last = -1;
  for (int y = std::max(0, fromRow); y < std::min(toRow, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (isInk(image.pixelColor(x, y))) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}
}  // namespace ink
