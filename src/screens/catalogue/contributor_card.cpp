#include "screens/catalogue/contributor_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/catalogue/grid_document_card.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMargin = 8;
constexpr int kRadius = 16;
}  // namespace

ContributorCard::ContributorCard(const QJsonObject &item, const QString &routePrefix) {
  title_ = json::text(item, QStringLiteral("title"));
  webId_ = json::text(item, QStringLiteral("web_id"));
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
  const double side = qMax(0.0, qMin<double>(logoSide, qMin(box.width(), box.height()) - 2 * kMargin - 24));
  return {box.center().x() - side / 2, box.top() + kMargin, side, side};
}

QString ContributorCard::shownTitle(QSizeF size, const QFont &font) const {
  return cataloguelinks::elideLines(title_, font, qMax(0.0, cardRect(size).width() - 2 * kMargin), 2);
}

void ContributorCard::paintBox(QPainter &p, QSizeF size) {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shadow, then the white box.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) {
    const double grow = 4 - i;
    p.setBrush(QColor(0, 0, 0, 10 + 5 * i));
    p.drawRoundedRect(box.translated(2, 2).adjusted(-grow + 1, -grow + 1, grow - 1, grow - 1), kRadius + grow, kRadius + grow);
  }
  p.setBrush(Qt::white);
  p.drawRoundedRect(box, kRadius, kRadius);
  p.restore();
}

void ContributorCard::paintLogo(QPainter &p, QSizeF size, const QImage &logo) {
  const QRectF logoBox = logoRect(size);
  if (logoBox.width() < 4) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!logo.isNull()) {
    QPainterPath round;
    round.addRoundedRect(logoBox, kRadius, kRadius);
    p.setClipPath(round);
    p.drawImage(logoBox, logo);  // stretched to fill
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(158, 158, 158, 102));
    p.drawEllipse(logoBox);
    static const QImage icon(QString::fromLatin1(assets::mainIcon));
    const double iconSide = logoBox.width() * 0.56;
    p.drawImage(QRectF(logoBox.center().x() - iconSide / 2, logoBox.center().y() - iconSide / 2, iconSide, iconSide), icon);
  }
  p.restore();
}

void ContributorCard::paintTitle(QPainter &p, QSizeF size, const QFont &font, const QColor &color) const {
  const QRectF box = cardRect(size);
  if (box.width() < 8 || box.height() < 8) return;
  const QRectF logoBox = logoRect(size);
  // The name, centred, two lines at most.
  p.setFont(font);
  p.setPen(color);
  const QRectF textBox(box.left() + kMargin, logoBox.bottom() + kMargin, box.width() - 2 * kMargin,
                       box.bottom() - logoBox.bottom() - 2 * kMargin);
  p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, shownTitle(size, font));
}
