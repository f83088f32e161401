/*
 * Paints one document's card: a white box with a soft shadow, the cover in its top part, and a
 * white panel over the foot with the title, author, publisher, rating, divider and an action row
 * (bookmark, cart mark, price). The texts are read once from the item in the constructor. The
 * cover comes from the memo cache at once, or loads asynchronously and repaints when it arrives. A
 * completed left tap either toggles the favourite through the shared FavoriteService (on the
 * bookmark, when bookmarks act) or pushes the document's route. The favourite state follows
 * FavoriteNotifier broadcasts.
 */
#include "screens/dashboard/widgets/document_card.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/home_style.h"
#include "services/favorite_service.h"
#include "utils/price.h"
#include "utils/utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {
constexpr int kCoverMaxSide = 480;
constexpr double kCoverPart = 0.65;
// 0.65 + 0.36 = 1.01, so the panel overlaps the cover's foot by 1% of the card's height and leaves
// no seam.
constexpr double kPanelPart = 0.36;
constexpr int kPad = 8;
constexpr int kRowHeight = 24;
constexpr int kGroupWidth = 48;

// One service shared by every card: a card may go (its carousel page scrolled
// away) while its toggle is still under way.
FavoriteService &favorites() {
  // As a function-local static, the service is built on first use and lives until the program
  // exits.
  static FavoriteService service;
  return service;
}
}  // namespace

DocumentCard::Texts DocumentCard::textsFor(const QJsonObject &item) {
  Texts t;
  t.title = json::text(item, QStringLiteral("title"));
  const QJsonArray authors = json::array(json::object(item, QStringLiteral("authors")), QStringLiteral("data"));
  // Only the first author is shown; with no authors the row stays empty.
  if (!authors.isEmpty()) t.author = json::text(json::object(authors.first()), QStringLiteral("title"));
  t.publisher = json::text(json::object(item, QStringLiteral("publisher")), QStringLiteral("title"));

  const QJsonValue rate = item.value(QStringLiteral("rate"));
  const std::optional<double> rateNumber = json::optionalNumber(rate);
  // A missing or non-numeric rate shows "0" with a half star; 2.5 gives a half star and 2.6 a full
  // one.
  t.rate = rateNumber ? json::text(rate).trimmed() : QStringLiteral("0");
  t.fullStar = rateNumber && *rateNumber > 2.5;

  // priceBare is the fallback used when the full price cannot fit.
  const price::Texts prices = price::of(item, price::Suffix::Toman);
  t.price = prices.price;
  t.priceBare = prices.priceBare;
  return t;
}

DocumentCard::DocumentCard(const QJsonObject &item, const QJsonArray &favoriteIds, QWidget *parent, bool bookmarkActs)
    : QWidget(parent), bookmarkActs_(bookmarkActs) {
  setObjectName(QStringLiteral("documentCard"));
  setCursor(Qt::PointingHandCursor);
  id_ = json::text(item, QStringLiteral("id"));
  webId_ = json::text(item, QStringLiteral("web_id"));
  imageAddress_ = json::text(item, QStringLiteral("image"));
  texts_ = textsFor(item);
  // When bookmarks do not act, the card is never a favourite and listens to nothing.
  favorite_ = bookmarkActs_ && FavoriteService::contains(favoriteIds, id_);
  // Every card of one document follows a toggle made anywhere.
  if (bookmarkActs_)
    connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this, [this](const QJsonArray &list) {
      const bool now = FavoriteService::contains(list, id_);
      // The card repaints only when its own document's state actually flips.
      if (now == favorite_) return;
      favorite_ = now;
      update();
    });
  // A cache hit is used synchronously; an empty address keeps the placeholder.
  if (const QImage *hit = home::memoImage(imageAddress_))
    cover_ = *hit;
  else if (!imageAddress_.isEmpty())
    loadCover();
}

QCoro::Task<void> DocumentCard::loadCover() {
  // The QPointer catches the card being destroyed while the load is awaited.
  QPointer<DocumentCard> self(this);
  QCoro::Task<QImage> task = home::loadMemoImage(imageAddress_, kCoverMaxSide);
  const QImage image = co_await task;
  // A failed load leaves the placeholder in place.
  if (!self || image.isNull()) co_return;
  cover_ = image;
  update();
}

bool DocumentCard::rtl() const { return layoutDirection() == Qt::RightToLeft; }

QRectF DocumentCard::cardRect() const {
  return QRectF(rect()).adjusted(sideMargin_, topMargin, -sideMargin_, -bottomMargin);
}

void DocumentCard::setSideMargin(int margin) {
  // A negative margin is clamped to 0.
  sideMargin_ = qMax(0, margin);
  update();
}

QRect DocumentCard::bookmarkRect() const {
  const QRectF card = cardRect();
  // Example: a card 200 wide at x 0 gives a row 190 wide from x 5; the bookmark starts at 13, or
  // at 5 + 190 - 8 - 24 = 163 right to left.
  const double rowWidth = card.width() * 0.95;
  const double rowLeft = card.left() + (card.width() - rowWidth) / 2;
  const double rowTop = card.bottom() - 4 - kRowHeight;
  const double start = rtl() ? rowLeft + rowWidth - kPad - 24 : rowLeft + kPad;
  return QRectF(start, rowTop, 24, kRowHeight).toAlignedRect();
}

void DocumentCard::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF card = cardRect();
  // A card under 4 px in either dimension paints nothing.
  if (card.width() < 4 || card.height() < 4) return;
  cardpaint::frame(p, card, radius, cardpaint::Shadow::Soft);
  const double panelHeight = card.height() * kPanelPart;
  // Stretched to fill, as the design has it.
  cardpaint::roundedImage(p, QRectF(card.left(), card.top(), card.width(), card.height() * kCoverPart), radius, true,
                          cover_, home::placeholderGrey);
  // The panel lies over the cover's foot.
  const QRectF area(card.left(), card.bottom() - panelHeight, card.width(), panelHeight);
  QPainterPath box;
  box.addRoundedRect(card, radius, radius);
  QPainterPath foot;
  foot.addRect(area);
  // White is filled only where the panel meets the rounded box, so the bottom corners stay rounded
  // over the cover's foot.
  p.fillPath(box.intersected(foot), Qt::white);

  const bool right = rtl();
  const char *family = home::cardFamily(right);
  const QFont titleFont = home::font(family, 14, QFont::ExtraBold);
  const QFont smallFont = home::font(family, 12);
  const QFont priceFont = home::font(family, 14);
  const double small = QFontMetricsF(smallFont).height();

  // The panel's parts spread from top to bottom, the title 8 below its top
  // and the bookmark row 4 above its bottom.
  const cardpaint::Panel rows = cardpaint::panel(card, area, {QFontMetricsF(titleFont).height(), small, small}, false);
  cardpaint::textRow(p, rows.rows.at(0), texts_.title, titleFont, QColor(0xFF212121), right);
  cardpaint::textRow(p, rows.rows.at(1), texts_.author, smallFont, QColor(0xFF424242), right);
  cardpaint::textRow(p, rows.rows.at(2), texts_.publisher, smallFont, QColor(0xFF757575), right);
  cardpaint::rateRow(p, rows.rate, texts_.rate, texts_.fullStar, right, smallFont);
  cardpaint::divider(p, card, rows.divider.top());

  const double rowWidth = card.width() * 0.95;
  const QRectF row(card.left() + (card.width() - rowWidth) / 2, card.bottom() - 4 - kRowHeight, rowWidth, kRowHeight);
  const QRectF inner = row.adjusted(kPad, 0, -kPad, 0);
  // The bookmark occupies the group's near 24 px and the cart its far 23 px; the price starts 4 px
  // past the group.
  const QRectF group = right ? QRectF(inner.right() - kGroupWidth, inner.top(), kGroupWidth, kRowHeight)
                             : QRectF(inner.left(), inner.top(), kGroupWidth, kRowHeight);
  const QRectF mark = bookmarkRect();
  cardpaint::bookmark(p, mark, home::brand, favorite_);
  const QRectF cart = right ? QRectF(group.left(), group.top(), 23, 23) : QRectF(group.right() - 23, group.top(), 23, 23);
  cardpaint::cartIcon(p, cart);
  p.setPen(QColor(0xFF212121));
  const QRectF priceRect = right ? QRectF(inner.left(), inner.top(), inner.width() - kGroupWidth - 4, kRowHeight)
                                 : QRectF(group.right() + 4, inner.top(), inner.width() - kGroupWidth - 4, kRowHeight);
  // A narrow card makes the price smaller, then leaves its unit out, before it cuts it.
  QFont fitted = priceFont;
  QString price = texts_.price;
  const auto fit = [&] {
    fitted = priceFont;
    // Sizes from 14 down to 10 are tried until the price fits, and the lambda reports whether the
    // last one fits.
    for (int size = 13; size >= 10 && QFontMetricsF(fitted).horizontalAdvance(price) > priceRect.width(); --size)
      fitted = home::font(family, size);
    return QFontMetricsF(fitted).horizontalAdvance(price) <= priceRect.width();
  };
  // If even size 10 is too wide, the unitless price is tried; eliding is the last resort.
  if (!fit() && !texts_.priceBare.isEmpty()) {
    price = texts_.priceBare;
    fit();
  }
  p.setFont(fitted);
  // AlignTrailing puts the price at the reading end of its rect.
  p.drawText(priceRect, Qt::AlignTrailing | Qt::AlignVCenter,
             QFontMetricsF(fitted).elidedText(price, Qt::ElideRight, priceRect.width()));
}

void DocumentCard::mousePressEvent(QMouseEvent *event) {
  // Other buttons go to the base class, so they never arm a tap.
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  event->accept();
}

void DocumentCard::mouseReleaseEvent(QMouseEvent *event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  // A release in the margins outside the card, or without an armed left press, is passed on.
  if (event->button() != Qt::LeftButton || !wasPressed || !cardRect().contains(event->position())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  // The bookmark's hit area is 4 px larger on every side, and a hit there toggles instead of
  // opening the page.
  if (bookmarkActs_ && bookmarkRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
    toggleFavorite();
    return;
  }
  // The page is opened only when home::namesPage accepts the web id.
  if (home::namesPage(webId_))
    home::push(home::routePath(QStringLiteral("/document/"), webId_), {{QStringLiteral("web_id"), webId_}});
}

void DocumentCard::toggleFavorite() {
  // Without an id there is nothing to toggle.
  if (id_.isEmpty()) return;
  favorites().addToFavorite(id_, this);
}

void DocumentCard::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // Mirroring is computed at paint time, so a direction change only needs a repaint.
  if (event->type() == QEvent::LayoutDirectionChange) update();
}
