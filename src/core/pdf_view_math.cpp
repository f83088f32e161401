/*
 * Computes the geometry of one vertical column of pages. Layout::build places the pages once, in
 * unzoomed document coordinates. The other functions read that layout to pick the current page,
 * the offset that anchors a page, the range of offsets allowed, the fit and cover scales, and the
 * zoom stops built from those scales. Functions that take a zoom multiply document values by it to
 * get view offsets. centreDocPoint and offsetCentring invert each other, so a zoom change can keep
 * the same document point at the centre.
 */
#include "core/pdf_view_math.h"

#include <algorithm>
#include <cmath>

namespace pdfview {

Layout Layout::build(const QVector<QSizeF> &pageSizes, double margin) {
  Layout l;
  double maxWidth = 0;
  for (const QSizeF &s : pageSizes) maxWidth = std::max(maxWidth, s.width());
  // The column is as wide as the widest page plus a margin on each side, and narrower pages are
  // centred in it. Example: widths 600 and 400 with margin 8 give a column of 616, and the
  // 400-wide page starts at x = (616 - 400) / 2 = 108.
  const double columnWidth = maxWidth + 2 * margin;
  double y = margin;
  l.pages.reserve(pageSizes.size());
  for (const QSizeF &s : pageSizes) {
    l.pages.append(QRectF((columnWidth - s.width()) / 2.0, y, s.width(), s.height()));
    // After the last page, y already includes the trailing margin, so the height is the sum of the
    // page heights plus (n + 1) margins.
    y += s.height() + margin;
  }
  // With no pages the height is 0 rather than the lone top margin.
  l.size = QSizeF(columnWidth, pageSizes.isEmpty() ? 0 : y);
  return l;
}

double visibleShare(const QRectF &page, const QRectF &visibleDoc) {
  const double area = page.width() * page.height();
  // A page of zero or negative area counts as unseen, which also avoids dividing by zero.
  if (area <= 0) return 0;
  const QRectF seen = page.intersected(visibleDoc);
  return seen.isEmpty() ? 0 : (seen.width() * seen.height()) / area;
}

int currentPage(const Layout &layout, const QRectF &visibleDoc, std::optional<int> navigationTarget) {
  if (layout.pages.isEmpty()) return -1;
  // The page just navigated to stays current while more than a fifth of it shows, even if a
  // neighbour shows a larger share.
  if (navigationTarget && *navigationTarget >= 0 && *navigationTarget < layout.count() &&
      visibleShare(layout.pages[*navigationTarget], visibleDoc) > 0.2)
    return *navigationTarget;
  int best = -1;
  double bestShare = 0;
  // Pages are ordered top to bottom: search only those near the view.
  auto first = std::lower_bound(layout.pages.begin(), layout.pages.end(), visibleDoc.top(),
                                [](const QRectF &r, double top) { return r.bottom() < top; });
  // The scan stops at the first page that starts below the view's bottom.
  for (auto it = first; it != layout.pages.end() && it->top() <= visibleDoc.bottom(); ++it) {
    const double share = visibleShare(*it, visibleDoc);
    if (share > bestShare) {  // strictly more: the lower page wins a tie
      bestShare = share;
      best = static_cast<int>(it - layout.pages.begin());
    }
  }
  if (best >= 0) return best;
  // Nothing visible (between pages, or outside the column): the nearest page.
  const double y = visibleDoc.center().y();
  int nearest = 0;
  double distance = INFINITY;
  for (int i = 0; i < layout.count(); ++i) {
    const QRectF &r = layout.pages[i];
    // The distance is 0 when the view's centre lies within the page's vertical span, for example
    // when the view sits beside the column. Because the test is strict, the earlier page keeps a
    // tie.
    const double dd = y < r.top() ? r.top() - y : (y > r.bottom() ? y - r.bottom() : 0);
    if (dd < distance) {
      distance = dd;
      nearest = i;
    }
  }
  return nearest;
}

double anchoredOffsetY(const Layout &layout, int page, double zoom, double viewHeight, bool anchorLastAtBottom) {
  if (layout.pages.isEmpty()) return 0;
  page = std::clamp(page, 0, layout.count() - 1);
  const QRectF &r = layout.pages[page];
  const double margin = r.top();  // the first page's top is the margin
  // The gap is the space above the page: the top of page 0, otherwise the distance to the previous
  // page's bottom. Example: with margin 8, page 1 at top 808 and page 0 ending at 800, zoom 2
  // gives (808 - 8) * 2 = 1600.
  const double gap = page == 0 ? margin : r.top() - layout.pages[page - 1].bottom();
  if (anchorLastAtBottom && page == layout.count() - 1) return (r.bottom() + gap) * zoom - viewHeight;
  return (r.top() - gap) * zoom;
}

QRectF offsetRange(const Layout &layout, double zoom, QSizeF viewSize) {
  const double w = layout.size.width() * zoom;
  const double h = layout.size.height() * zoom;
  // When the content is narrower than the view, both ends are the same negative centring offset.
  // Example: w = 500 and a view of 700 give x0 = x1 = -100.
  const double x0 = w <= viewSize.width() ? (w - viewSize.width()) / 2.0 : 0;
  const double x1 = w <= viewSize.width() ? x0 : w - viewSize.width();
  const double y0 = h <= viewSize.height() ? (h - viewSize.height()) / 2.0 : 0;
  const double y1 = h <= viewSize.height() ? y0 : h - viewSize.height();
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QPointF clampOffset(const Layout &layout, double zoom, QSizeF viewSize, QPointF offset) {
  const QRectF r = offsetRange(layout, zoom, viewSize);
  // std::clamp needs its low bound at or below its high bound. offsetRange keeps that in both
  // branches.
  return {std::clamp(offset.x(), r.left(), r.right()), std::clamp(offset.y(), r.top(), r.bottom())};
}

double fitPageScale(const Layout &layout, int page, QSizeF viewSize) {
  if (layout.pages.isEmpty() || viewSize.isEmpty()) return 1;
  page = std::clamp(page, 0, layout.count() - 1);
  const QRectF &r = layout.pages[page];
  const double m = kPageMargin;
  // The smaller of the two ratios makes the page plus its margins fit both ways. Example: a
  // 612×792 page in an 800×600 view gives min(800/628, 600/808) ≈ 0.743.
  return std::min(viewSize.width() / (r.width() + 2 * m), viewSize.height() / (r.height() + 2 * m));
}

double coverScale(const Layout &layout, QSizeF viewSize) {
  if (layout.size.width() <= 0 || viewSize.isEmpty()) return 1;
  return viewSize.width() / layout.size.width();
}

double minimumZoom(const Layout &layout, int page, QSizeF viewSize) {
  if (layout.pages.isEmpty() || viewSize.isEmpty()) return kMinZoomSetting;
  // The result is never below kMinZoomSetting, even when both fit scales are smaller.
  return std::max(kMinZoomSetting, std::min(fitPageScale(layout, page, viewSize), coverScale(layout, viewSize)));
}

QList<double> zoomStops(double fitPage, double cover, double maxZoom) {
  QList<double> stops{fitPage, cover};
  // Doublings start from the larger fit scale and stay below maxZoom. Example: fitPage 0.5, cover
  // 1.2 and max 8 give 2.4 and 4.8; adding 8 yields [0.5, 1.2, 2.4, 4.8, 8].
  for (double z = std::max(fitPage, cover) * 2; z < maxZoom; z *= 2) stops.append(z);
  stops.append(maxZoom);
  std::sort(stops.begin(), stops.end());
  QList<double> unique;
  for (double z : stops) {
    // Fit scales above maxZoom are capped to it. After sorting, stops within 1e-9 of the one
    // before are merged.
    if (z > maxZoom) z = maxZoom;
    if (unique.isEmpty() || std::abs(unique.last() - z) > 1e-9) unique.append(z);
  }
  return unique;
}

double nextZoomStop(const QList<double> &stops, double current, bool up) {
  if (stops.isEmpty()) return current;
  if (up) {
    for (double z : stops)
      if (z > current + 0.01) return z;
    return stops.last();
  }
  for (auto it = stops.rbegin(); it != stops.rend(); ++it)
    if (*it < current - 0.01) return *it;
  return stops.first();
}

QPointF centreDocPoint(QPointF offset, double zoom, QSizeF viewSize) {
  return QPointF((viewSize.width() / 2.0 + offset.x()) / zoom, (viewSize.height() / 2.0 + offset.y()) / zoom);
}

QPointF offsetCentring(QPointF docPoint, double zoom, QSizeF viewSize) {
  return QPointF(docPoint.x() * zoom - viewSize.width() / 2.0, docPoint.y() * zoom - viewSize.height() / 2.0);
}

}  // namespace pdfview
