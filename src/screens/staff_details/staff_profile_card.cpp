/*
 * Draws a contributor's profile card. On top is a painted banner in the contributor's colour, with
 * an optional cover image and, when the data has no header, the name over it. Under the banner the
 * layout holds a title block, an "about" heading and the description in an inert HTML view. A
 * round logo, or the application icon, is painted over the banner's lower edge. The banner and
 * logo load asynchronously and repaint the card when they arrive; a failed load leaves the colour
 * or the icon. The card's height is fixed, taller only when a description is present.
 */
#include "screens/staff_details/staff_profile_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/utils.h"
#include "widgets/inert_html_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kRadius = 16;
// The logo's largest radius; logoRect shrinks it on narrow cards.
constexpr int kLogoRadius = 100;
const QColor kText = QColor::fromRgba(0xDE000000);

QLabel *label(const QString &text, const QFont &font, const QColor &color) {
  auto *l = new QLabel(text);
  // Names and counts from the service are shown as plain text, never as markup.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

}  // namespace

StaffProfileCard::StaffProfileCard(const QJsonObject &staff, const QString &role, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("staffProfileCard"));
  title_ = json::text(staff, QStringLiteral("title"));
  description_ = json::text(staff, QStringLiteral("description"));
  setFixedHeight(description_.isEmpty() ? shortHeight : tallHeight);

  // A colour that is no colour leaves the banner clear.
  const QColor parsed = Utils::hexToColor(json::text(staff, QStringLiteral("color")).trimmed());
  color_ = parsed.isValid() ? parsed : QColor(Qt::transparent);
  const QJsonValue header = staff.value(QStringLiteral("header"));
  // The name goes into the banner only when "header" is absent or null; a header that is present
  // but empty gives a plain coloured banner with no name.
  nameInBanner_ = header.isUndefined() || header.isNull();
  bannerAddress_ = json::text(header).trimmed();
  // The load is started and not awaited; the card is built at once, and the image arrives later.
  if (!bannerAddress_.isEmpty()) loadBanner();
  const QString logo = json::text(staff, QStringLiteral("logo")).trimmed();
  if (!logo.isEmpty()) loadLogo(logo);

  auto *column = new QVBoxLayout(this);
  // The layout starts below the banner's height, because the banner is painted in paintEvent, not
  // placed in the layout.
  column->setContentsMargins(0, bannerHeight, 0, 0);
  column->setSpacing(0);

  auto *titleBlock = new QWidget;
  auto *titleBox = new QVBoxLayout(titleBlock);
  titleBox->setContentsMargins(25, 20, 25, 20);
  titleBox->setSpacing(6);
  auto *name = label(title_, home::font("sans", 24, QFont::Bold), kText);
  name->setObjectName(QStringLiteral("staffName"));
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  titleBox->addWidget(name);
  auto *line = label(role + QStringLiteral(" | ") + loc::t("document_counts") + QStringLiteral(": ") +
                         json::text(staff, QStringLiteral("document_counts")),
                     home::font("sans", 16), QColor(0xFF9E9E9E));
  line->setObjectName(QStringLiteral("staffCounts"));
  line->setAlignment(Qt::AlignCenter);
  titleBox->addWidget(line);
  column->addWidget(titleBlock);

  auto *heading = label(loc::t("about") + QLatin1Char(' ') + role, home::font("yekan", 18, QFont::Bold), kText);
  heading->setObjectName(QStringLiteral("staffAbout"));
  heading->setFixedHeight(80);
  heading->setContentsMargins(24, 0, 24, 0);
  column->addWidget(heading);

  // The service's HTML, drawn by the inert view: nothing of it runs, no
  // local file is read, and a link only goes where the catalogue allows.
  auto *text = new InertHtmlView;
  text->setObjectName(QStringLiteral("staffDescription"));
  InertHtmlView::Style style;
  style.font = home::font("yekan", 14, QFont::DemiBold);
  style.color = kText;
  text->setContent(description_, style);
  text->setFrameShape(QFrame::NoFrame);
  text->viewport()->setAutoFillBackground(false);
  text->setStyleSheet(QStringLiteral("background: transparent;"));
  auto *wrap = new QWidget;
  auto *wrapBox = new QVBoxLayout(wrap);
  wrapBox->setContentsMargins(24, 0, 24, 16);
  wrapBox->addWidget(text);
  descriptionView_ = text;
  // The description wrapper takes all the height left in the fixed card.
  column->addWidget(wrap, 1);
}

QCoro::Task<void> StaffProfileCard::loadBanner() {
  QPointer<StaffProfileCard> self(this);
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(bannerAddress_);
  const ImageResult r = co_await task;
  // The guard drops a result that arrives after the card is gone, and a failed load keeps the
  // previous image, which is null at first.
  if (!self || !r.ok()) co_return;
  banner_ = r.image;
  update();
}

QCoro::Task<void> StaffProfileCard::loadLogo(QString address) {
  QPointer<StaffProfileCard> self(this);
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(address);
  const ImageResult r = co_await task;
  // As with the banner, the logo is kept only if the card still exists and the load succeeded.
  if (!self || !r.ok()) co_return;
  logo_ = r.image;
  update();
}

QRect StaffProfileCard::logoRect() const {
  // 200 across, its top 220 from the card's, its right edge 50 in from the
  // card's right in both directions; smaller on a narrow card so it leaves
  // the name room.
  const int radius = qMin(kLogoRadius, static_cast<int>(width() * 0.16));
  const int right = width() - 50;
  // Pushing the top down by the radius lost keeps the circle's centre at 320 for every size: 220 +
  // (100 − r) + r.
  return {right - 2 * radius, 220 + (kLogoRadius - radius), 2 * radius, 2 * radius};
}

void StaffProfileCard::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF card(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 16));
  // A faint shadow, inset 1 on each side, dropped 2 and reaching the bottom edge; the white card
  // above stops 1 short, so the shadow shows only as a thin line at the bottom.
  p.drawRoundedRect(card.adjusted(1, 2, -1, 0), kRadius, kRadius);
  p.setBrush(Qt::white);
  p.drawRoundedRect(card.adjusted(0, 0, 0, -1), kRadius, kRadius);

  // The banner, its top corners rounded.
  const QRectF banner(0, 0, width(), bannerHeight);
  QPainterPath top;
  // The rounded path reaches kRadius below the banner and is then clipped back to the banner, so
  // only the banner's top corners are rounded.
  top.addRoundedRect(banner.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
  p.save();
  p.setClipPath(top);
  p.setClipRect(banner, Qt::IntersectClip);
  p.fillRect(banner, color_);
  if (!banner_.isNull()) {
    // Covers the banner: scaled to fill, the middle kept.
    const QSizeF scaled = QSizeF(banner_.size()).scaled(banner.size(), Qt::KeepAspectRatioByExpanding);
    // The image is centred on the banner, so whatever it has beyond the banner's shape is cut
    // evenly from both sides.
    p.drawImage(QRectF(banner.center().x() - scaled.width() / 2, banner.center().y() - scaled.height() / 2,
                       scaled.width(), scaled.height()),
                banner_);
  }
  p.restore();
  if (nameInBanner_) {
    p.setFont(home::font("sans", 24, QFont::Bold));
    // Light on a dark colour, dark on a light or clear one.
    const bool dark = color_.alpha() > 128 && color_.lightness() < 170;
    p.setPen(dark ? QColor(Qt::white) : kText);
    p.drawText(banner.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, title_);
  }

  // The logo over the banner's lower edge, or the application's icon on grey.
  const QRectF logo = logoRect();
  // A white ring 4 wide around a grey disc; the image is clipped to a circle 2 inside, so the
  // ring's inner half covers its edge.
  p.setPen(QPen(Qt::white, 4));
  p.setBrush(QColor(0xFFEEEEEE));
  p.drawEllipse(logo);
  QPainterPath circle;
  circle.addEllipse(logo.adjusted(2, 2, -2, -2));
  p.save();
  p.setClipPath(circle);
  if (!logo_.isNull()) {
    const QSizeF scaled = QSizeF(logo_.size()).scaled(logo.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(logo.center().x() - scaled.width() / 2, logo.center().y() - scaled.height() / 2, scaled.width(),
                       scaled.height()),
                logo_);
  } else {
    const QImage icon(QString::fromLatin1(assets::mainIcon));
    // The fallback icon is drawn at half the logo's width, centred in the circle.
    const double side = logo.width() * 0.5;
    p.drawImage(QRectF(logo.center().x() - side / 2, logo.center().y() - side / 2, side, side), icon);
  }
  p.restore();
}
