/*
 * Builds a document card from one catalogue item: the constructor reads the item's texts, badge
 * and favourite flag once, and the paint methods draw the card's layers from them. The static
 * geometry helpers (cardRect, coverRect, panelHeight) depend only on the cell size and style, so
 * every card of a given size gets the same layout. paintPanel lays out the title, publisher and
 * rating rows, then the action row. fitPrices decides which price texts and font sizes fit that
 * row, and bookmarkRect gives the spot a tap must hit to reach the bookmark.
 */
#include "screens/catalogue/grid_document_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/home_style.h"
#include "services/favorite_service.h"
#include "utils/price.h"
#include "utils/utils.h"

#include <QPainter>
#include <cmath>

namespace {
// The panel's smallest share of the card's height; the rest goes to the cover unless the panel's
// rows need more.
constexpr double kPanelPart = 0.3;
// The corner radius of an unclipped card's own box; kClipRadius is used when the cell is clipped.
constexpr int kBoxRadius = 16;
constexpr int kClipRadius = 15;
// The height of the action row, which holds the bookmark, the cart and the prices.
constexpr int kRowHeight = 24;
// The width kept at one end of the action row for the bookmark and cart together.
constexpr int kGroupWidth = 50;
constexpr int kMark = 40;
constexpr int kBadge = 45;

}  // namespace

GridDocumentCard::Texts GridDocumentCard::textsFor(const QJsonObject &item, GridCardStyle::Struck struck) {
  Texts t;
  t.title = json::text(item, QStringLiteral("title"));
  t.publisher = json::text(json::object(item, QStringLiteral("publisher")), QStringLiteral("title"));
  const QJsonValue rate = item.value(QStringLiteral("rate"));
  const std::optional<double> rateNumber = json::optionalNumber(rate);
  // Any rate that does not read as a number shows as "0" with fullStar false. The star fills only
  // above 2.5, so a rate of exactly 2.5 leaves it unfilled.
  t.rate = rateNumber ? json::text(rate).trimmed() : QStringLiteral("0");
  t.fullStar = rateNumber && *rateNumber > 2.5;

  const price::Texts prices = price::of(item, price::Suffix::Unit);
  t.price = prices.price;
  t.priceBare = prices.priceBare;
  if (struck == GridCardStyle::Struck::Discount) {
    // The discount as it comes; none (0) strikes nothing beside the price.
    const QJsonValue discount = item.value(QStringLiteral("discount"));
    const std::optional<qint64> whole = price::wholeNumber(discount);
    // A discount that is a whole number of 0 or below gives an empty struck text, so nothing is
    // drawn beside the price. Any other value is shown as it comes: 15 gives "15".
    t.struck = whole && *whole <= 0 ? QString() : json::text(discount);
  } else {
    t.struck = prices.struckBare;
  }
  return t;
}

GridDocumentCard::GridDocumentCard(const QJsonObject &item, const GridCardStyle &style, const QJsonArray &favoriteIds)
    : style_(style) {
  id_ = json::text(item, QStringLiteral("id"));
  webId_ = json::text(item, QStringLiteral("web_id"));
  imageAddress_ = json::text(item, QStringLiteral("image")).trimmed();
  badge_ = Utils::iconPathForType(static_cast<int>(json::integer(item, QStringLiteral("is_pdf"))),
                                  static_cast<int>(json::integer(item, QStringLiteral("file_type"))));
  texts_ = textsFor(item, style.struck);
  // A card whose bookmark is only an outline never counts as a favourite, even when its id is in
  // the list.
  favorite_ = style_.bookmarkActs && FavoriteService::contains(favoriteIds, id_);
}

QString GridDocumentCard::route() const { return cataloguelinks::path(QStringLiteral("/document/"), webId_); }

double GridDocumentCard::radius() const { return style_.clipped ? kClipRadius : kBoxRadius; }

QRectF GridDocumentCard::cardRect(QSizeF size) {
  // The card is inset by the shadow overhang on every side. A 200×300 cell gives a card at (6, 6),
  // 188 wide and 288 high.
  const int o = GridCardStyle::overhang;
  return QRectF(QPointF(0, 0), size).adjusted(o, o, -o, -o);
}

namespace {
QFont titleFont() { return home::font("yekan", 14, QFont::DemiBold); }
QFont smallFont() { return home::font("yekan", 12); }
// The heights of the panel's text lines: the title (or its block) and the publisher.
QList<double> lineHeights(const GridCardStyle &style) {
  // A positive titleBlock fixes the title's height; otherwise the title font's line height is
  // used.
  return {style.titleBlock > 0 ? style.titleBlock : QFontMetricsF(titleFont()).height(), QFontMetricsF(smallFont()).height()};
}
double widthOf(const QFont &f, const QString &s) { return s.isEmpty() ? 0.0 : QFontMetricsF(f).horizontalAdvance(s); }
// A short card's panel takes the room its rows need from the cover, the
// rating's included.
double panelHeightIn(const QRectF &box, const QList<double> &lines) {
  // The panel gets the larger of 30% of the card and the height its rows need, capped at the
  // card's height. For a 288-high card, 30% is 86.4; if the rows need 100, the panel is 100 and
  // the cover keeps 188.
  return qMin(box.height(), qMax(box.height() * kPanelPart, cardpaint::panelMinimum(lines, true)));
}
}  // namespace

double GridDocumentCard::panelHeight(QSizeF size, const GridCardStyle &style) {
  return panelHeightIn(cardRect(size), lineHeights(style));
}

QRectF GridDocumentCard::coverRect(QSizeF size, const GridCardStyle &style) {
  const QRectF box = cardRect(size);
  // The cover is whatever lies above the panel, at the card's full width.
  return {box.left(), box.top(), box.width(), box.height() - panelHeight(size, style)};
}

QRect GridDocumentCard::bookmarkRect(QSizeF size, bool rtl) const {
  const QRectF box = cardRect(size);
  // Uses the same action-row geometry as paintPanel and fitPrices, each computed separately, so
  // all three must change together. With a 188-wide card and an inset of 4, the row is 169.2 − 8 =
  // 161.2 wide and starts at x 19.4. Its top is 294 − 4 − 24 = 266.
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const double left = box.left() + (box.width() - rowWidth) / 2;
  const double top = box.bottom() - 4 - kRowHeight;
  // The bookmark sits at the right end of the row in a right-to-left interface and at the left end
  // otherwise. In the example above, the right-to-left x is 19.4 + 161.2 − 24 = 156.6.
  const double x = rtl ? left + rowWidth - 24 : left;
  return QRectF(x, top, 24, kRowHeight).toAlignedRect();
}

void GridDocumentCard::paintBox(QPainter &p, QSizeF size) const {
  cardpaint::frame(p, cardRect(size), radius(), cardpaint::Shadow::Close);
}

// The loader scaled the cover to the box's device pixels: stretched to fill.
void GridDocumentCard::paintCover(QPainter &p, QSizeF size, const QImage &cover) const {
  cardpaint::roundedImage(p, coverRect(size, style_), radius(), true, cover, home::placeholderGrey);
}

void GridDocumentCard::paintPanel(QPainter &p, QSizeF size, bool rtlOn) const {
  const QRectF box = cardRect(size);
  // A card smaller than 8 on either side gets no panel at all.
  if (box.width() < 8 || box.height() < 8) return;
  p.setRenderHint(QPainter::Antialiasing);
  const bool right = rtlOn || style_.alwaysRight;
  // Right-aligned text uses "sans" for its numbers; other text uses "yekan".
  const char *numbers = right ? "sans" : "yekan";
  const QFont titleFont = ::titleFont();
  const QFont smallFont = ::smallFont();
  const QFont rateFont = home::font(numbers, 12);

  const QList<double> lines = lineHeights(style_);
  const double panelTall = panelHeightIn(box, lines);
  const QRectF panel(box.left(), box.bottom() - panelTall, box.width(), panelTall);
  const cardpaint::Panel rows = cardpaint::panel(box, panel, lines, true);
  // Row 0 is the title and row 1 the publisher; the rating is drawn only when the panel layout
  // found room for it.
  cardpaint::textRow(p, rows.rows.at(0), texts_.title, titleFont, QColor(0xDD000000), right);
  cardpaint::textRow(p, rows.rows.at(1), texts_.publisher, smallFont, QColor(0xFF616161), right);
  if (rows.rateShown) cardpaint::rateRow(p, rows.rate, texts_.rate, texts_.fullStar, right || style_.rateRight, rateFont);
  cardpaint::divider(p, box, rows.divider.top());

  // The action row: the bookmark and the cart at the reading start, the
  // prices at the end.
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const QRectF action(box.left() + (box.width() - rowWidth) / 2, box.bottom() - 4 - kRowHeight, rowWidth, kRowHeight);
  // In a right-to-left interface the bookmark-and-cart group sits at the row's right end and the
  // prices at its left; otherwise the two swap.
  const bool start = rtlOn;
  const QRectF group = start ? QRectF(action.right() - kGroupWidth, action.top(), kGroupWidth, kRowHeight)
                             : QRectF(action.left(), action.top(), kGroupWidth, kRowHeight);
  cardpaint::bookmark(p, bookmarkRect(size, rtlOn), home::brand, style_.bookmarkActs && favorite_);
  const double cartSide = style_.cartHeight;
  // Within the 50-wide group, the cart sits at the end away from the bookmark: its left edge in
  // right-to-left, its right edge otherwise.
  const QRectF cart = start ? QRectF(group.left(), group.center().y() - cartSide / 2, cartSide, cartSide)
                            : QRectF(group.right() - cartSide, group.center().y() - cartSide / 2, cartSide, cartSide);
  cardpaint::cartIcon(p, cart);

  const Prices fitted = fitPrices(size, rtlOn);
  const QRectF &prices = fitted.row;
  const QString &price = fitted.price;
  const bool struckShown = fitted.struckShown;
  const QFont &priceFont = fitted.priceFont;
  const QFont &struckFont = fitted.struckFont;
  // The price never gets more than the price row's width; a longer text is elided, with one pixel
  // of slack for rounding.
  const double priceWidth = qMin(prices.width(), widthOf(priceFont, price));
  // At the row's end: the struck text, 2 of space, the price.
  const QRectF priceRect = start ? QRectF(prices.left(), prices.top(), priceWidth, kRowHeight)
                                 : QRectF(prices.right() - priceWidth, prices.top(), priceWidth, kRowHeight);
  p.setFont(priceFont);
  p.setPen(QColor(0xDD000000));
  // A picture's painter takes each text's direction from its first letter:
  // the amount and its unit read in the interface's direction, whatever the
  // unit's script.
  const Qt::LayoutDirection direction = p.layoutDirection();
  // The painter's direction is restored straight after the price is drawn, so later text keeps the
  // caller's direction.
  p.setLayoutDirection(rtlOn ? Qt::RightToLeft : Qt::LeftToRight);
  p.drawText(priceRect, Qt::AlignCenter, QFontMetricsF(priceFont).elidedText(price, Qt::ElideRight, priceWidth + 1));
  p.setLayoutDirection(direction);
  if (struckShown) {
    // The struck text takes the room the price leaves, minus a 2-pixel gap. AlignAbsolute stops Qt
    // from mirroring the left or right alignment, so the struck text always hugs the price.
    const double room = prices.width() - priceWidth - 2;
    const QRectF struckRect = start ? QRectF(priceRect.right() + 2, prices.top(), room, kRowHeight)
                                    : QRectF(prices.left(), prices.top(), room, kRowHeight);
    p.setFont(struckFont);
    p.setPen(QColor(0xFF9E9E9E));
    p.drawText(struckRect, Qt::AlignVCenter | Qt::AlignAbsolute | (start ? Qt::AlignLeft : Qt::AlignRight), texts_.struck);
  }
}

GridDocumentCard::Prices GridDocumentCard::fitPrices(QSizeF size, bool rtlOn) const {
  const QRectF box = cardRect(size);
  const bool right = rtlOn || style_.alwaysRight;
  const char *numbers = right ? "sans" : "yekan";
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const QRectF action(box.left() + (box.width() - rowWidth) / 2, box.bottom() - 4 - kRowHeight, rowWidth, kRowHeight);
  const bool start = rtlOn;
  const int priceSize = rtlOn ? style_.priceSizeRtl : style_.priceSizeLtr;
  const int struckSize = rtlOn ? style_.struckSizeRtl : style_.struckSizeLtr;
  // The price row is the action row minus the 50-wide group and a 4-pixel gap, on the side away
  // from the group. A 161.2-wide action row leaves 107.2.
  const QRectF prices = start ? QRectF(action.left(), action.top(), action.width() - kGroupWidth - 4, kRowHeight)
                              : QRectF(action.left() + kGroupWidth + 4, action.top(), action.width() - kGroupWidth - 4, kRowHeight);
  // A narrow card makes the prices smaller, up to three steps; when they
  // still do not fit, the price's unit goes (every card has the same one)
  // before the struck text (this book's discount; cut short it tells
  // nothing), and the price is cut last.
  auto struckAt = [&](int shrink) {
    QFont f = home::font(numbers, struckSize - shrink);
    f.setStrikeOut(true);
    return f;
  };
  QString price = texts_.price;
  bool struckShown = !texts_.struck.isEmpty();
  QFont priceFont = home::font(numbers, priceSize);
  QFont struckFont = struckAt(0);
  auto settle = [&](bool withStruck) {
    // Tries up to four sizes, 0 to 3 points below the style's own (for example 14, 13, 12, 11). If
    // none fits, the smallest fonts are kept.
    for (int shrink = 0; shrink <= 3; ++shrink) {
      priceFont = home::font(numbers, priceSize - shrink);
      struckFont = struckAt(shrink);
      if (widthOf(priceFont, price) + (withStruck ? widthOf(struckFont, texts_.struck) + 2 : 0) <= prices.width()) return true;
    }
    return false;
  };
  bool fits = settle(struckShown);
  // The first fallback keeps the struck text and drops the price's unit. It is only tried when
  // there is a struck text and a bare price exists.
  if (!fits && struckShown && !texts_.priceBare.isEmpty()) {
    price = texts_.priceBare;
    fits = settle(true);
    // If the bare price still does not fit, the unit comes back, so the next step (dropping the
    // struck text) is tried with the full price first.
    if (!fits) price = texts_.price;
  }
  if (!fits && struckShown) {
    struckShown = false;
    fits = settle(false);
  }
  if (!fits && !texts_.priceBare.isEmpty()) {
    price = texts_.priceBare;
    // This last attempt's result is not checked: a price that still does not fit is elided when
    // painted.
    settle(false);
  }
  return {price, struckShown, priceFont, struckFont, prices};
}

// The marks keep fixed corners whatever the interface direction, and a card smaller than 8 on
// either side gets none.
void GridDocumentCard::paintMarks(QPainter &p, QSizeF size) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  // Over the cover: the branded mark at the top right, the file-type badge
  // at the top left, whatever the direction.
  cataloguelinks::drawSvg(p, QRectF(box.right() - 5 - kMark, box.top() + 5, kMark, kMark),
                          QString::fromLatin1(assets::lorvendaneIcon));
  // The badge is 45 square, 5 from the left edge and 2 from the top.
  cataloguelinks::drawSvg(p, QRectF(box.left() + 5, box.top() + 2, kBadge, kBadge), badge_);
}
