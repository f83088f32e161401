/*
 * Draws each publisher as a HoverImage tile: a round logo over an elided title. While the logo
 * loads the circle is grey; when the logo cannot be had, the application icon appears in a
 * brand-coloured ring. A memo hit sets the logo in the constructor. Otherwise an asynchronous load
 * sets either logo_ or failed_ and repaints. Under the mouse the tile is drawn through an
 * offscreen buffer and darkened. A left press followed by a release inside the tile pushes the
 * publisher's route. PublisherWidget fixes its own height and places a heading above a looping
 * carousel that builds these tiles by index.
 */
#include "screens/dashboard/widgets/publishers_widget.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/carousel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {
// Logos are stored reduced to at most 240 px on their longer side.
constexpr int kLogoMaxSide = 240;
constexpr int kFrameBorder = 6;
constexpr int kFallbackIcon = 50;
constexpr int kTitleSize = 12;
constexpr int kTitleMargin = 8;

// Loaded on first use and shared by every tile. paintTile checks for a null image before drawing
// it.
const QImage &appIcon() {
  static const QImage icon(QString::fromLatin1(assets::mainIcon));
  return icon;
}
}  // namespace

HoverImage::HoverImage(const QJsonObject &publisher, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hoverImage"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  title_ = json::text(publisher, QStringLiteral("title"));
  webId_ = json::text(publisher, QStringLiteral("web_id"));
  const QString address = json::text(publisher, QStringLiteral("logo"));
  // With no address there is nothing to fetch, so the fallback is drawn from the first paint.
  if (address.isEmpty()) {
    failed_ = true;
  } else if (const QImage *hit = home::memoImage(address)) {
    logo_ = *hit;
  } else {
    loadLogo(address);
  }
}

QCoro::Task<void> HoverImage::loadLogo(QString address) {
  // The tile can be destroyed while the download runs. The guard ends the coroutine before it
  // touches a deleted widget.
  QPointer<HoverImage> self(this);
  QCoro::Task<QImage> task = home::loadMemoImage(address, kLogoMaxSide);
  const QImage image = co_await task;
  if (!self) co_return;
  if (image.isNull())
    failed_ = true;
  else
    logo_ = image;
  update();
}

void HoverImage::paintTile(QPainter &p) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // 100 across, or less on a tile narrower than that (a narrow window).
  const double side = qMin<double>(logoSize, width() - 4);
  // Example: width 80 gives side 76 and a circle at x 2, y 12, centred in the 100-pixel logo band.
  const QRectF circle((width() - side) / 2.0, (logoSize - side) / 2.0, side, side);
  if (!logo_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip);
    p.fillRect(circle, Qt::white);
    // Fitted to cover the circle.
    const QSizeF scaled = QSizeF(logo_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                       scaled.width(), scaled.height()),
                logo_);
    p.restore();
  } else if (failed_) {
    // The round frame around the application icon.
    p.setPen(QPen(home::brand, kFrameBorder));
    p.setBrush(Qt::white);
    // The pen is centred on the outline, so insetting by half the border keeps the whole 6-pixel
    // ring inside the circle.
    p.drawEllipse(circle.adjusted(kFrameBorder / 2.0, kFrameBorder / 2.0, -kFrameBorder / 2.0, -kFrameBorder / 2.0));
    const QImage &icon = appIcon();
    if (!icon.isNull()) {
      // The icon scales with the circle: it fits in 50x50 at side 100 and in 38x38 at side 76.
      const double iconSide = kFallbackIcon * side / logoSize;
      const QSizeF fitted = QSizeF(icon.size()).scaled(QSizeF(iconSide, iconSide), Qt::KeepAspectRatio);
      p.drawImage(QRectF(circle.center().x() - fitted.width() / 2, circle.center().y() - fitted.height() / 2,
                         fitted.width(), fitted.height()),
                  icon);
    }
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(home::placeholderGrey);
    p.drawEllipse(circle);
  }
  const QFont f = home::font("yekan", kTitleSize);
  const QFontMetrics fm(f);
  // The title gets the band below the logo, less 8 on each side, and is elided to that width. A
  // tile narrower than 16 gets a width of 0.
  const int room = qMax(0, width() - 2 * kTitleMargin);
  p.setFont(f);
  p.setPen(QColor(0xFF757575));
  p.drawText(QRect(kTitleMargin, logoSize, room, height() - logoSize), Qt::AlignHCenter | Qt::AlignVCenter,
             fm.elidedText(title_, Qt::ElideRight, room));
}

void HoverImage::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!hovered_) {
    paintTile(p);
    return;
  }
  // Darkened by black at 25 % over the tile's own pixels only.
  const qreal dpr = devicePixelRatioF();
  // The buffer is sized in device pixels, so the darkened tile stays as sharp as the plain one.
  QImage buffer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  buffer.setDevicePixelRatio(dpr);
  buffer.fill(Qt::transparent);
  {
    QPainter bp(&buffer);
    paintTile(bp);
    bp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Alpha 64 of 255 gives the 25 %. SourceAtop darkens only the pixels already painted, so the
    // corners outside the circle and the text stay transparent.
    bp.fillRect(rect(), QColor(0, 0, 0, 64));
  }
  p.drawImage(0, 0, buffer);
}

void HoverImage::setHovered(bool on) {
  if (hovered_ == on) return;
  hovered_ = on;
  update();
}

void HoverImage::enterEvent(QEnterEvent *event) {
  QWidget::enterEvent(event);
  setHovered(true);
}

void HoverImage::leaveEvent(QEvent *event) {
  QWidget::leaveEvent(event);
  setHovered(false);
}

void HoverImage::mousePressEvent(QMouseEvent *event) {
  // Only a left press arms a click; any other button clears it.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void HoverImage::mouseReleaseEvent(QMouseEvent *event) {
  const bool was = pressed_;
  pressed_ = false;
  // A click counts only if the left button went down on the tile and came back up inside it, so
  // dragging out cancels it.
  if (!was || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (webId_.isEmpty()) return;
  // The id is escaped into one path segment and is also passed unescaped as the "id" argument.
  home::push(home::routePath(QStringLiteral("/publishers/"), webId_), {{QStringLiteral("id"), webId_}});
}

PublisherWidget::PublisherWidget(const QJsonArray &publishers, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("publisherWidget"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Entries that are not objects are dropped, so every carousel index maps to a publisher object.
  for (const QJsonValue &v : publishers)
    if (v.isObject()) publishers_.append(v);
  // The fixed height is 160 + 2 × 7.5 = 175.
  setFixedHeight(sizeHint().height());
  carousel_ = new Carousel(this);
  CarouselOptions o;
  o.viewportFraction = 0.11;  // nine tiles and a part of a tenth
  o.enableInfiniteScroll = true;
  o.autoPlay = false;
  o.padEnds = true;
  o.pageSnapping = true;
  carousel_->setOptions(o);
  // The carousel calls the factory with an index into publishers_, and each call builds a new
  // tile.
  carousel_->setItems(static_cast<int>(publishers_.size()),
                      [this](int index) -> QWidget * { return new HoverImage(publishers_.at(index).toObject()); });
}

QSize PublisherWidget::sizeHint() const { return {400, viewHeight + static_cast<int>(2 * verticalMargin)}; }

QSize PublisherWidget::minimumSizeHint() const { return {0, sizeHint().height()}; }

void PublisherWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // ceil(7.5) is 8, so the carousel starts at y 48 and is 120 high, ending at 168 inside the 175.
  const int top = static_cast<int>(std::ceil(verticalMargin));
  carousel_->setGeometry(0, top + headingHeight, width(), stripHeight);
}

void PublisherWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(home::font("yekan", 22));
  p.setPen(QColor(0xFF212121));
  const int top = static_cast<int>(std::ceil(verticalMargin));
  // Centred across the width, less 100 on the left.
  p.drawText(QRect(100, top, qMax(0, width() - 100), headingHeight), Qt::AlignCenter, loc::t("publishers"));
}
