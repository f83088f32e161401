#pragma once
// The one painter of the document and contributor cards (the catalogue's
// grid card, the home page's card, the contributor card): the white box
// with its shadow, an image in rounded corners, the panel's rows spread
// under a cover, the rating and the divider; and the small pictures they
// draw in code: a soft shadow, the rating star, the bookmark and the cart
// mark. Grids paint cards on a worker too: whatever is cached here is
// behind a lock.
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>

class QImage;
class QPainter;

namespace cardpaint {
enum class Shadow {
  Close,  // four rounded rings, black at a fifth, a little spread, two right and down
  Soft,   // blurred, a little below the card
};
// The card's white box with its shadow.
void frame(QPainter &p, const QRectF &box, double radius, Shadow shadow);
// An image stretched into `area` with its corners rounded (`topOnly`: the
// top ones, the foot straight, a cover over a panel); a null image paints
// `placeholder` in that shape.
void roundedImage(QPainter &p, const QRectF &area, double radius, bool topOnly, const QImage &image,
                  const QColor &placeholder);

// The panel under a cover: the text rows from its top (8 in), then the
// rating, the divider and the action row (24 high, 4 above the card's
// foot), spread evenly over its height. A panel too short for every row may
// leave the rating out rather than draw it over the actions.
struct Panel {
  QList<QRectF> rows;
  QRectF rate;
  bool rateShown = true;
  QRectF divider;
};
Panel panel(const QRectF &card, const QRectF &area, const QList<double> &rowHeights, bool dropRateWhenShort);
// The least height of such a panel, with or without the rating.
double panelMinimum(const QList<double> &rowHeights, bool withRate = false);
// One line of text in `r`, cut with an ellipsis, at the right or the left.
void textRow(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color, bool right);
// The star (full above 2.5, else half) and the rate beside it.
void rateRow(QPainter &p, const QRectF &r, const QString &rate, bool full, bool right, const QFont &font);
// The thin line across the card above the action row.
void divider(QPainter &p, const QRectF &card, double top);

// A soft shadow under a rounded card, a little below it.
void shadow(QPainter &p, const QRectF &card, double radius);
// A full star, or a half one (the filled half at the reading start).
void star(QPainter &p, const QRectF &box, const QColor &color, bool full, bool rtl);
// A bookmark ribbon: filled, or outlined.
void bookmark(QPainter &p, const QRectF &box, const QColor &color, bool filled);
// The cart mark in the brand colour (assets/icons/cart_ic_prim.svg).
void cartIcon(QPainter &p, const QRectF &box);
}  // namespace cardpaint
