#pragma once
// Small pictures the home cards draw in code: a soft shadow, the rating
// star, the bookmark and the cart mark.
#include <QColor>
#include <QRectF>

class QPainter;

namespace cardpaint {
// A soft shadow under a rounded card, a little below it.
void shadow(QPainter &p, const QRectF &card, double radius);
// A full star, or a half one (the filled half at the reading start).
void star(QPainter &p, const QRectF &box, const QColor &color, bool full, bool rtl);
// A bookmark ribbon: filled, or outlined.
void bookmark(QPainter &p, const QRectF &box, const QColor &color, bool filled);
// The cart mark in the brand colour (assets/icons/cart_ic_prim.svg).
void cartIcon(QPainter &p, const QRectF &box);
}  // namespace cardpaint
