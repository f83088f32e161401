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
#include <QPainterPath>
#include <QHash>
#include <QMutex>
#include <cmath>

namespace {
constexpr double kCoverPart = 0.7;
constexpr double kPanelPart = 0.3;
constexpr int kBoxRadius = 16;
constexpr int kClipRadius = 15;
constexpr int kPad = 8;
constexpr int kRowHeight = 24;
constexpr int kGroupWidth = 50;
constexpr int kMark = 40;
constexpr int kBadge = 45;

// The card's box with its soft shadow (black at a fifth, a little spread,
// two right and down), made once per size and shared by every card of it.
// Cards are painted on a worker too: the caches here take a lock.
QImage boxFrame(QSizeF size, const QRectF &box, double radius, qreal dpr) {
  static QMutex lock;
  static QHash<QString, QImage> frames;
  const QString key = QStringLiteral("%1x%2@%3/%4").arg(size.width()).arg(size.height()).arg(dpr).arg(radius);
  QMutexLocker locked(&lock);
  auto it = frames.find(key);
  if (it != frames.end()) return *it;
  if (frames.size() > 32) frames.clear();  // only a few sizes are ever shown at once
  QImage frame((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(dpr);
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF base = box.translated(2, 2);
  const int alphas[] = {10, 14, 20, 26};
  for (int i = 0; i < 4; ++i) {
    const double grow = 4 - i;
    p.setBrush(QColor(0, 0, 0, alphas[i]));
    p.drawRoundedRect(base.adjusted(-grow + 1, -grow + 1, grow - 1, grow - 1), radius + grow, radius + grow);
  }
  p.setBrush(Qt::white);
  p.drawRoundedRect(box, radius, radius);
  p.end();
  return *frames.insert(key, frame);
}

// The cover's part of the box: its top corners round, its foot straight.
QPainterPath coverShape(const QRectF &r, double radius) {
  const double t = qMin(radius, r.height() / 2);
  QPainterPath path;
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.top() + t);
  path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
  path.lineTo(r.right() - t, r.top());
  path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  return path;
}

// That shape filled, once per size: opaque white to cut a cover with, or
// the grey a cover shows until it comes.
QImage coverMask(const QRectF &area, double radius, qreal dpr, bool grey) {
  static QMutex lock;
  static QHash<QString, QImage> masks;
  const QString key = QStringLiteral("%1x%2@%3/%4/%5").arg(area.width()).arg(area.height()).arg(dpr).arg(radius).arg(grey);
  QMutexLocker locked(&lock);
  auto it = masks.find(key);
  if (it != masks.end()) return *it;
  if (masks.size() > 32) masks.clear();
  const QSize device(qMax(1, int(std::ceil(area.width() * dpr))), qMax(1, int(std::ceil(area.height() * dpr))));
  QImage mask(device, QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(dpr);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(coverShape(QRectF(QPointF(0, 0), area.size()), radius), grey ? home::placeholderGrey : QColor(Qt::white));
  p.end();
  return *masks.insert(key, mask);
}
}  // namespace

GridDocumentCard::Texts GridDocumentCard::textsFor(const QJsonObject &item, GridCardStyle::Struck struck) {
  Texts t;
  t.title = json::text(item, QStringLiteral("title"));
  t.publisher = json::text(json::object(item, QStringLiteral("publisher")), QStringLiteral("title"));
  const QJsonValue rate = item.value(QStringLiteral("rate"));
  const std::optional<double> rateNumber = json::optionalNumber(rate);
  t.rate = rateNumber ? json::text(rate).trimmed() : QStringLiteral("0");
  t.fullStar = rateNumber && *rateNumber > 2.5;

  const price::Texts prices = price::of(item, price::Suffix::Unit);
  t.price = prices.price;
  if (struck == GridCardStyle::Struck::Discount) {
    // The discount as it comes; none (0) strikes nothing beside the price.
    const QJsonValue discount = item.value(QStringLiteral("discount"));
    const std::optional<qint64> whole = price::wholeNumber(discount);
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
  favorite_ = style_.bookmarkActs && FavoriteService::contains(favoriteIds, id_);
}

QString GridDocumentCard::route() const { return cataloguelinks::path(QStringLiteral("/document/"), webId_); }

double GridDocumentCard::radius() const { return style_.clipped ? kClipRadius : kBoxRadius; }

QRectF GridDocumentCard::cardRect(QSizeF size) {
  const int o = GridCardStyle::overhang;
  return QRectF(QPointF(0, 0), size).adjusted(o, o, -o, -o);
}

QRectF GridDocumentCard::coverRect(QSizeF size) {
  const QRectF box = cardRect(size);
  return {box.left(), box.top(), box.width(), box.height() * kCoverPart};
}

QRect GridDocumentCard::bookmarkRect(QSizeF size, bool rtl) const {
  const QRectF box = cardRect(size);
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const double left = box.left() + (box.width() - rowWidth) / 2;
  const double top = box.bottom() - 4 - kRowHeight;
  const double x = rtl ? left + rowWidth - 24 : left;
  return QRectF(x, top, 24, kRowHeight).toAlignedRect();
}

void GridDocumentCard::paintBox(QPainter &p, QSizeF size) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  p.drawImage(QPointF(0, 0), boxFrame(size, box, radius(), dpr));
}

void GridDocumentCard::paintCover(QPainter &p, QSizeF size, const QImage &cover) const {
  const QRectF area = coverRect(size);
  if (area.width() < 8 || area.height() < 4) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QImage mask = coverMask(area, radius(), dpr, cover.isNull());
  if (cover.isNull()) {
    p.drawImage(QPointF(area.left(), area.top()), mask);
    return;
  }
  // Stretched to fill (the loader scaled it to the box's device pixels),
  // then cut to the box's rounded top.
  QImage layer = mask.copy();
  {
    QPainter lp(&layer);
    lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    lp.drawImage(QRectF(QPointF(0, 0), area.size()), cover);
  }
  p.drawImage(QPointF(area.left(), area.top()), layer);
}

void GridDocumentCard::paintPanel(QPainter &p, QSizeF size, bool rtlOn) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  p.setRenderHint(QPainter::Antialiasing);
  const bool right = rtlOn || style_.alwaysRight;
  const bool sansNumbers = rtlOn || style_.alwaysRight;
  const char *numbers = sansNumbers ? "sans" : "yekan";
  const QFont titleFont = home::font("yekan", 14, QFont::DemiBold);
  const QFont smallFont = home::font("yekan", 12);
  const QFont rateFont = home::font(numbers, 12);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF smallMetrics(smallFont);
  const double textWidth = qMax(0.0, box.width() - 2 * kPad);
  const Qt::Alignment side = Qt::AlignVCenter | Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft);

  // The panel's rows: the title 8 below its top, the action row 4 above its
  // bottom, the others spread between.
  const QRectF panel(box.left(), box.bottom() - box.height() * kPanelPart, box.width(), box.height() * kPanelPart);
  const double titleHeight = style_.titleBlock > 0 ? style_.titleBlock : titleMetrics.height();
  const double heights[] = {titleHeight, smallMetrics.height(), 20, 1};
  double used = kPad + kRowHeight + 4;
  for (double h : heights) used += h;
  // A card too short for every row leaves the rate out rather than drawing
  // it over the actions.
  const bool showRate = used <= panel.height() + 0.5;
  if (!showRate) used -= heights[2];
  const double gap = qMax(0.0, (panel.height() - used) / (showRate ? 4.0 : 3.0));
  double y = panel.top() + kPad;
  auto row = [&](double h) {
    const QRectF r(box.left() + kPad, y, textWidth, h);
    y += h + gap;
    return r;
  };

  p.setPen(QColor(0xDD000000));
  p.setFont(titleFont);
  p.drawText(row(heights[0]), side, titleMetrics.elidedText(texts_.title, Qt::ElideRight, textWidth));
  p.setFont(smallFont);
  p.setPen(QColor(0xFF616161));
  p.drawText(row(heights[1]), side, smallMetrics.elidedText(texts_.publisher, Qt::ElideRight, textWidth));

  if (showRate) {
    const QRectF rateRow = row(heights[2]);
    const bool rateRight = right || style_.rateRight;
    const QRectF star = rateRight ? QRectF(rateRow.right() - 20, rateRow.top(), 20, 20) : QRectF(rateRow.left(), rateRow.top(), 20, 20);
    cardpaint::star(p, star, home::amber, texts_.fullStar, rateRight);
    const QRectF rateText = rateRight ? QRectF(rateRow.left(), rateRow.top(), rateRow.width() - 24, 20)
                                      : QRectF(rateRow.left() + 24, rateRow.top(), rateRow.width() - 24, 20);
    p.setFont(rateFont);
    p.setPen(QColor(0xFF424242));
    p.drawText(rateText, Qt::AlignVCenter | Qt::AlignAbsolute | (rateRight ? Qt::AlignRight : Qt::AlignLeft), texts_.rate);
  }

  const QRectF divider = row(heights[3]);
  p.fillRect(QRectF(box.left() + kPad, divider.top(), box.width() - 2 * kPad, 0.6), QColor(0, 0, 0, 60));

  // The action row: the bookmark and the cart at the reading start, the
  // prices at the end.
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const QRectF action(box.left() + (box.width() - rowWidth) / 2, box.bottom() - 4 - kRowHeight, rowWidth, kRowHeight);
  const bool start = rtlOn;
  const QRectF group = start ? QRectF(action.right() - kGroupWidth, action.top(), kGroupWidth, kRowHeight)
                             : QRectF(action.left(), action.top(), kGroupWidth, kRowHeight);
  cardpaint::bookmark(p, bookmarkRect(size, rtlOn), home::brand, style_.bookmarkActs && favorite_);
  const double cartSide = style_.cartHeight;
  const QRectF cart = start ? QRectF(group.left(), group.center().y() - cartSide / 2, cartSide, cartSide)
                            : QRectF(group.right() - cartSide, group.center().y() - cartSide / 2, cartSide, cartSide);
  cardpaint::cartIcon(p, cart);

  const int priceSize = rtlOn ? style_.priceSizeRtl : style_.priceSizeLtr;
  const int struckSize = rtlOn ? style_.struckSizeRtl : style_.struckSizeLtr;
  const QRectF prices = start ? QRectF(action.left(), action.top(), action.width() - kGroupWidth - 4, kRowHeight)
                              : QRectF(group.right() + 4, action.top(), action.width() - kGroupWidth - 4, kRowHeight);
  // A narrow card makes the price smaller before it cuts it.
  QFont priceFont = home::font(numbers, priceSize);
  QFont struckFont = home::font(numbers, struckSize);
  struckFont.setStrikeOut(true);
  auto widthOf = [](const QFont &f, const QString &s) { return s.isEmpty() ? 0.0 : QFontMetricsF(f).horizontalAdvance(s); };
  for (int shrink = 1; shrink <= 3 && widthOf(priceFont, texts_.price) + widthOf(struckFont, texts_.struck) + 2 > prices.width();
       ++shrink) {
    priceFont = home::font(numbers, priceSize - shrink);
    struckFont = home::font(numbers, struckSize - shrink);
    struckFont.setStrikeOut(true);
  }
  const double priceWidth = qMin(prices.width(), widthOf(priceFont, texts_.price));
  // At the row's end: the struck text, 2 of space, the price.
  const QRectF priceRect = start ? QRectF(prices.left(), prices.top(), priceWidth, kRowHeight)
                                 : QRectF(prices.right() - priceWidth, prices.top(), priceWidth, kRowHeight);
  p.setFont(priceFont);
  p.setPen(QColor(0xDD000000));
  p.drawText(priceRect, Qt::AlignCenter, QFontMetricsF(priceFont).elidedText(texts_.price, Qt::ElideRight, priceWidth + 1));
  if (!texts_.struck.isEmpty()) {
    const double room = prices.width() - priceWidth - 2;
    if (room > 8) {
      const QRectF struckRect = start ? QRectF(priceRect.right() + 2, prices.top(), room, kRowHeight)
                                      : QRectF(prices.left(), prices.top(), room, kRowHeight);
      p.setFont(struckFont);
      p.setPen(QColor(0xFF9E9E9E));
      p.drawText(struckRect, Qt::AlignVCenter | Qt::AlignAbsolute | (start ? Qt::AlignLeft : Qt::AlignRight),
                 QFontMetricsF(struckFont).elidedText(texts_.struck, Qt::ElideRight, room));
    }
  }
}

void GridDocumentCard::paintMarks(QPainter &p, QSizeF size) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  // Over the cover: the branded mark at the top right, the file-type badge
  // at the top left, whatever the direction.
  cataloguelinks::drawSvg(p, QRectF(box.right() - 5 - kMark, box.top() + 5, kMark, kMark),
                          QString::fromLatin1(assets::lorvendaneIcon));
  cataloguelinks::drawSvg(p, QRectF(box.left() + 5, box.top() + 2, kBadge, kBadge), badge_);
}
