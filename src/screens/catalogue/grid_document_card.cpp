#include "screens/catalogue/grid_document_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/scaled_image.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/home_style.h"
#include "services/favorite_service.h"
#include "utils/price.h"
#include "utils/utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <QPointer>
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

// One service for every card: a card may go (scrolled far away) while its
// toggle is still under way.
FavoriteService &favorites() {
  static FavoriteService service;
  return service;
}

// The card's box with its soft shadow (black at a fifth, a little spread,
// two right and down), made once per size and shared by every card of it.
const QPixmap &boxFrame(QSizeF size, const QRectF &box, double radius, qreal dpr) {
  static QHash<QString, QPixmap> frames;
  const QString key = QStringLiteral("%1x%2@%3/%4").arg(size.width()).arg(size.height()).arg(dpr).arg(radius);
  auto it = frames.find(key);
  if (it != frames.end()) return *it;
  if (frames.size() > 32) frames.clear();  // only a few sizes are ever shown at once
  QPixmap frame((size * dpr).toSize());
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

GridDocumentCard::GridDocumentCard(const QJsonObject &item, const GridCardStyle &style, const QJsonArray &favoriteIds,
                                   QWidget *parent)
    : QWidget(parent), style_(style) {
  setObjectName(QStringLiteral("gridDocumentCard"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  id_ = json::text(item, QStringLiteral("id"));
  webId_ = json::text(item, QStringLiteral("web_id"));
  imageAddress_ = json::text(item, QStringLiteral("image")).trimmed();
  badge_ = Utils::iconPathForType(static_cast<int>(json::integer(item, QStringLiteral("is_pdf"))),
                                  static_cast<int>(json::integer(item, QStringLiteral("file_type"))));
  texts_ = textsFor(item, style.struck);
  if (!route().isEmpty()) setCursor(Qt::PointingHandCursor);
  if (style_.bookmarkActs) {
    favorite_ = FavoriteService::contains(favoriteIds, id_);
    // Every card of one document follows a toggle made anywhere, and the
    // list when it arrives.
    connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this, [this](const QJsonArray &list) {
      const bool now = FavoriteService::contains(list, id_);
      if (now == favorite_) return;
      favorite_ = now;
      invalidate();
    });
  }
}

QString GridDocumentCard::route() const { return cataloguelinks::path(QStringLiteral("/document/"), webId_); }

// The cover comes scaled to its box by the loader's worker; a card made
// again for a cover seen before has it at once.
QCoro::Task<void> GridDocumentCard::loadCover(QSize size) {
  QPointer<GridDocumentCard> self(this);
  QCoro::Task<ImageResult> task = scaledimage::load(imageAddress_, size);
  const ImageResult result = co_await task;
  if (!self || size != coverWanted_ || !result.ok()) co_return;
  cover_ = result.image;
  invalidate();
}

QRectF GridDocumentCard::coverRect() const {
  const QRectF box = cardRect();
  return {box.left(), box.top(), box.width(), box.height() * kCoverPart};
}

bool GridDocumentCard::rtl() const { return layoutDirection() == Qt::RightToLeft; }

QRectF GridDocumentCard::cardRect() const {
  const int o = GridCardStyle::overhang;
  return QRectF(rect()).adjusted(o, o, -o, -o);
}

QRect GridDocumentCard::bookmarkRect() const {
  const QRectF box = cardRect();
  const double rowWidth = box.width() * 0.9 - 2.0 * style_.actionInset;
  const double left = box.left() + (box.width() - rowWidth) / 2;
  const double top = box.bottom() - 4 - kRowHeight;
  const double x = rtl() ? left + rowWidth - 24 : left;
  return QRectF(x, top, 24, kRowHeight).toAlignedRect();
}

void GridDocumentCard::invalidate() {
  picture_ = QPixmap();
  update();
}

void GridDocumentCard::prepare() {
  if (picture_.isNull() || picture_.size() != size() * devicePixelRatioF()) render();
}

// The size is known: the cover is asked for at it, and the picture made
// now rather than in the frame that first shows the card.
void GridDocumentCard::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  const QSize want = (coverRect().size() * devicePixelRatioF()).toSize();
  picture_ = QPixmap();
  if (want != coverWanted_) {
    coverWanted_ = want;
    cover_ = QImage();
    if (!imageAddress_.isEmpty() && !want.isEmpty()) loadCover(want);
  }
  if (picture_.isNull()) render();
  update();
}

void GridDocumentCard::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) invalidate();
}

void GridDocumentCard::paintEvent(QPaintEvent *) {
  const qreal dpr = devicePixelRatioF();
  if (picture_.isNull() || picture_.size() != (size() * dpr)) render();
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

void GridDocumentCard::render() {
  const qreal dpr = devicePixelRatioF();
  picture_ = QPixmap(size() * dpr);
  picture_.setDevicePixelRatio(dpr);
  picture_.fill(Qt::transparent);
  const QRectF box = cardRect();
  if (box.width() < 8 || box.height() < 8) return;

  QPainter p(&picture_);
  const double radius = style_.clipped ? kClipRadius : kBoxRadius;
  p.drawPixmap(0, 0, boxFrame(size(), box, radius, dpr));
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF coverArea = coverRect();
  if (cover_.isNull()) {
    p.fillPath(coverShape(coverArea, radius), home::placeholderGrey);
  } else {
    // Stretched to fill: the loader scaled it to the box's device pixels.
    QBrush brush(cover_);
    QTransform place;
    place.translate(coverArea.left(), coverArea.top());
    place.scale(coverArea.width() / cover_.width(), coverArea.height() / cover_.height());
    brush.setTransform(place);
    p.fillPath(coverShape(coverArea, radius), brush);
  }

  const bool right = rtl() || style_.alwaysRight;
  const bool sansNumbers = rtl() || style_.alwaysRight;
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
  const bool start = rtl();
  const QRectF group = start ? QRectF(action.right() - kGroupWidth, action.top(), kGroupWidth, kRowHeight)
                             : QRectF(action.left(), action.top(), kGroupWidth, kRowHeight);
  cardpaint::bookmark(p, bookmarkRect(), home::brand, style_.bookmarkActs && favorite_);
  const double cartSide = style_.cartHeight;
  const QRectF cart = start ? QRectF(group.left(), group.center().y() - cartSide / 2, cartSide, cartSide)
                            : QRectF(group.right() - cartSide, group.center().y() - cartSide / 2, cartSide, cartSide);
  cardpaint::cartIcon(p, cart);

  const int priceSize = rtl() ? style_.priceSizeRtl : style_.priceSizeLtr;
  const int struckSize = rtl() ? style_.struckSizeRtl : style_.struckSizeLtr;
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

  // Over the cover: the branded mark at the top right, the file-type badge
  // at the top left, whatever the direction.
  cataloguelinks::drawSvg(p, QRectF(box.right() - 5 - kMark, box.top() + 5, kMark, kMark),
                          QString::fromLatin1(assets::lorvendaneIcon));
  cataloguelinks::drawSvg(p, QRectF(box.left() + 5, box.top() + 2, kBadge, kBadge), badge_);
}

void GridDocumentCard::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  event->accept();
}

void GridDocumentCard::mouseReleaseEvent(QMouseEvent *event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (event->button() != Qt::LeftButton || !wasPressed || !cardRect().contains(event->position())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  if (style_.bookmarkActs && bookmarkRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
    if (!id_.isEmpty()) favorites().addToFavorite(id_, this);
    return;
  }
  cataloguelinks::open(route(), {{QStringLiteral("web_id"), webId_}});
}
