/*
 * Reads one contributor record into its title, web id, route and logo address, and paints the card
 * in layers inside a grid cell: the box, then the logo or a placeholder, then the title. All
 * geometry comes from the cell size alone, so the static rects can be asked for without building a
 * card.
 */
#include "screens/catalogue/contributor_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/dashboard/widgets/card_paint.h"

#include <QPainter>

namespace {
constexpr int kMargin = 8;
constexpr int kRadius = 16;
}  // namespace

ContributorCard::ContributorCard(const QJsonObject &item, const QString &routePrefix) {
  title_ = json::text(item, QStringLiteral("title"));
  webId_ = json::text(item, QStringLiteral("web_id"));
  // Empty when the web id cannot name a page, which leaves the card leading nowhere.
  route_ = cataloguelinks::path(routePrefix, webId_);
  logo_ = json::text(item, QStringLiteral("logo")).trimmed();
}

QRectF ContributorCard::cardRect(QSizeF size) {
  const int o = GridCardStyle::overhang;
  return QRectF(QPointF(0, 0), size).adjusted(o, o, -o, -o);
}

// 125 square with 8 around it, as large as the cell allows.
QRectF ContributorCard::logoRect(QSizeF size) {
  const QRectF box = cardRect(size);
  // A 150 by 180 card box gives a side of 150 - 16 - 24 = 110. A 200 wide box gives 160, which is
  // capped at 125. Very small cells clamp the side to zero.
  const double side = qMax(0.0, qMin<double>(logoSide, qMin(box.width(), box.height()) - 2 * kMargin - 24));
  return {box.center().x() - side / 2, box.top() + kMargin, side, side};
}

QString ContributorCard::shownTitle(QSizeF size, const QFont &font) const {
  return cataloguelinks::elideLines(title_, font, qMax(0.0, cardRect(size).width() - 2 * kMargin), 2);
}

void ContributorCard::paintBox(QPainter &p, QSizeF size) { cardpaint::frame(p, cardRect(size), kRadius, cardpaint::Shadow::Close); }

void ContributorCard::paintLogo(QPainter &p, QSizeF size, const QImage &logo) {
  const QRectF logoBox = logoRect(size);
  // A logo box under 4 pixels wide paints nothing.
  if (logoBox.width() < 4) return;
  if (!logo.isNull()) {
    cardpaint::roundedImage(p, logoBox, kRadius, false, logo, Qt::transparent);  // stretched to fill
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(158, 158, 158, 102));
  p.drawEllipse(logoBox);
  // Loaded once for all cards; the icon fills 56% of the circle's side, centred.
  static const QImage icon(QString::fromLatin1(assets::mainIcon));
  const double iconSide = logoBox.width() * 0.56;
  p.drawImage(QRectF(logoBox.center().x() - iconSide / 2, logoBox.center().y() - iconSide / 2, iconSide, iconSide), icon);
  p.restore();
}

void ContributorCard::paintTitle(QPainter &p, QSizeF size, const QFont &font, const QColor &color) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  const QRectF logoBox = logoRect(size);
  // The name, centred, two lines at most.
  p.setFont(font);
  p.setPen(color);
  // Uses the same width as shownTitle, so the elided text fits. The height runs from a margin
  // below the logo to a margin above the card's bottom.
  const QRectF textBox(box.left() + kMargin, logoBox.bottom() + kMargin, box.width() - 2 * kMargin,
                       box.bottom() - logoBox.bottom() - 2 * kMargin);
  p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, shownTitle(size, font));
}
