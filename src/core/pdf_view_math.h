#pragma once
// The geometry of a continuous page column, kept free of widgets so that the
// rules can be tested on their own. Document coordinates are PDF points;
// a zoom is logical pixels per point; view offsets are logical pixels of the
// zoomed document. Pages are 0-based here.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <optional>

namespace pdfview {

inline constexpr double kPageMargin = 8.0;
inline constexpr double kMaxZoom = 8.0;
inline constexpr double kMinZoomSetting = 0.1;
// Whole pages are rendered in one pass up to this many pixels per point;
// beyond it, tiles.
inline constexpr double kOnePassScale = 200.0 / 72.0;

struct Layout {
  QVector<QRectF> pages;  // document coordinates
  QSizeF size;            // of the whole column, margins included

  // One column, every page centred, `margin` around each.
  static Layout build(const QVector<QSizeF> &pageSizes, double margin = kPageMargin);
  [[nodiscard]] int count() const { return static_cast<int>(pages.size()); }
};

// The page the view is on: the target of the last page navigation while more
// than 20 % of its area is visible; otherwise the page with the largest
// visible share of its own area (the lower number on a tie). -1 without pages.
int currentPage(const Layout &layout, const QRectF &visibleDoc, std::optional<int> navigationTarget);

// Visible share (0..1) of a page's own area.
double visibleShare(const QRectF &page, const QRectF &visibleDoc);

// The vertical view offset that shows `page` with its top (less the margin)
// at the top of the view; the last page instead with its bottom (plus the
// margin) at the bottom of the view. Not clamped. Pages outside the range
// are clamped to it.
double anchoredOffsetY(const Layout &layout, int page, double zoom, double viewHeight, bool anchorLastAtBottom);

// Offsets the view may take at a zoom: the content's extent less the view,
// or a centring offset (negative) where the content is smaller.
QRectF offsetRange(const Layout &layout, double zoom, QSizeF viewSize);
QPointF clampOffset(const Layout &layout, double zoom, QSizeF viewSize, QPointF offset);

// Scale at which `page` fits the view whole, and at which the column's
// width fills the view.
double fitPageScale(const Layout &layout, int page, QSizeF viewSize);
double coverScale(const Layout &layout, QSizeF viewSize);
// The least zoom: the setting, raised to the smaller fit scale once laid out.
double minimumZoom(const Layout &layout, int page, QSizeF viewSize);

// Zoom stops: the two fit scales and, from the larger, doublings up to the
// maximum (included). Ascending, without duplicates.
QList<double> zoomStops(double fitPage, double cover, double maxZoom = kMaxZoom);
// The next stop above (up) or below the current zoom; stops closer than 0.01
// are passed over; past the ends, the end stop.
double nextZoomStop(const QList<double> &stops, double current, bool up);

// The document point at the centre of the view, and the offset that puts a
// document point at the centre.
QPointF centreDocPoint(QPointF offset, double zoom, QSizeF viewSize);
QPointF offsetCentring(QPointF docPoint, double zoom, QSizeF viewSize);

}  // namespace pdfview
