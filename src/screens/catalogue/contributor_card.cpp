#include "screens/catalogue/contributor_card.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/network_image.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/dashboard/widgets/home_style.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int kMargin = 8;
constexpr int kRadius = 16;
}  // namespace

ContributorCard::ContributorCard(const QJsonObject &item, const QString &routePrefix, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("contributorCard"));
  title_ = json::text(item, QStringLiteral("title"));
  webId_ = json::text(item, QStringLiteral("web_id"));
  route_ = cataloguelinks::path(routePrefix, webId_);
  if (!route_.isEmpty()) setCursor(Qt::PointingHandCursor);
  const QString logo = json::text(item, QStringLiteral("logo")).trimmed();
  if (!logo.isEmpty()) loadLogo(logo);
}

QCoro::Task<void> ContributorCard::loadLogo(QString address) {
  QPointer<ContributorCard> self(this);
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(address);
  const ImageResult result = co_await task;
  if (!self || !result.ok()) co_return;
  logo_ = result.image;
  picture_ = QPixmap();
  update();
}

QRectF ContributorCard::cardRect() const {
  const int o = GridCardStyle::overhang;
  return QRectF(rect()).adjusted(o, o, -o, -o);
}

QString ContributorCard::shownTitle() const {
  return cataloguelinks::elideLines(title_, QApplication::font(this), qMax(0.0, cardRect().width() - 2 * kMargin), 2);
}

void ContributorCard::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  picture_ = QPixmap();
}

void ContributorCard::paintEvent(QPaintEvent *) {
  const qreal dpr = devicePixelRatioF();
  if (picture_.isNull() || picture_.size() != size() * dpr) render();
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

void ContributorCard::render() {
  const qreal dpr = devicePixelRatioF();
  picture_ = QPixmap(size() * dpr);
  picture_.setDevicePixelRatio(dpr);
  picture_.fill(Qt::transparent);
  const QRectF box = cardRect();
  if (box.width() < 8 || box.height() < 8) return;
  QPainter p(&picture_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);

  // The shadow, then the white box clipped at the cell's corners.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) {
    const double grow = 4 - i;
    p.setBrush(QColor(0, 0, 0, 10 + 5 * i));
    p.drawRoundedRect(box.translated(2, 2).adjusted(-grow + 1, -grow + 1, grow - 1, grow - 1), kRadius + grow, kRadius + grow);
  }
  p.setBrush(Qt::white);
  p.drawRoundedRect(box, kRadius, kRadius);

  // The logo: 125 square with 8 around it, as large as the cell allows.
  const double side = qMin<double>(logoSide, qMin(box.width(), box.height()) - 2 * kMargin - 24);
  const QRectF logoBox(box.center().x() - side / 2, box.top() + kMargin, side, side);
  if (!logo_.isNull()) {
    QPainterPath round;
    round.addRoundedRect(logoBox, kRadius, kRadius);
    p.save();
    p.setClipPath(round);
    p.drawImage(logoBox, logo_);  // stretched to fill
    p.restore();
  } else {
    p.setBrush(QColor(158, 158, 158, 102));
    p.drawEllipse(logoBox);
    const QImage icon(QString::fromLatin1(assets::mainIcon));
    const double iconSide = side * 0.56;
    p.drawImage(QRectF(logoBox.center().x() - iconSide / 2, logoBox.center().y() - iconSide / 2, iconSide, iconSide), icon);
  }

  // The name, centred, two lines at most.
  const QFont font = QApplication::font(this);
  p.setFont(font);
  p.setPen(palette().color(QPalette::WindowText));
  const QRectF textBox(box.left() + kMargin, logoBox.bottom() + kMargin, box.width() - 2 * kMargin,
                       box.bottom() - logoBox.bottom() - 2 * kMargin);
  p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, shownTitle());
}

void ContributorCard::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  event->accept();
}

void ContributorCard::mouseReleaseEvent(QMouseEvent *event) {
  const bool was = pressed_;
  pressed_ = false;
  if (event->button() != Qt::LeftButton || !was || !cardRect().contains(event->position())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  cataloguelinks::open(route_, {{QStringLiteral("web_id"), webId_}});
}
