/*
 * Shared drawing helpers and small widgets for the shell header: font lookup, pixmaps loaded from
 * files or drawn with QPainter, the search field, and the tile, spinner, avatar and hoverable row
 * widgets. Every pixmap is rendered at size × dpr device pixels and then tagged with dpr, so it
 * shows at its logical size and stays sharp on dense screens. The widgets emit clicked only for a
 * left-button release inside their own rect; ShellTile also takes keys through
 * keys::makeActivatable.
 */
#include "screens/main_view/shell_widgets.h"

#include "core/assets.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "widgets/key_activation.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {
// The logical name is mapped to a family by fonts::interfaceFamily; the size is in pixels, not
// points.
QFont font(const char *logical, int pixelSize, bool bold) {
  QFont f(fonts::interfaceFamily(QString::fromLatin1(logical)));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

// For example, 24x24 at dpr 1.5 needs 36x36 device pixels. An SVG is rendered to fill that whole
// size, while a raster image is scaled to fit it with its aspect ratio kept, so one side can come
// out shorter. An unreadable file gives a null pixmap.
QPixmap picture(const QString &path, QSize size, qreal dpr) {
  const QSize device = size * dpr;
  QPixmap out;
  if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage img(device, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    p.end();
    out = QPixmap::fromImage(img);
  } else {
    const QImage src = assets::readImage(path);
    if (src.isNull()) return {};
    out = QPixmap::fromImage(src.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

namespace {
// Sets the ratio before painting, so draw works in logical coordinates and receives the logical
// edge length s.
template <typename Draw>
QPixmap drawn(int size, qreal dpr, Draw draw) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.fill(Qt::transparent);
  pm.setDevicePixelRatio(dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, qreal(size));
  return pm;
}

// One ninth of the icon size, but never thinner than 1.5: 24 gives about 2.67, and 12 gives 1.5.
QPen strokePen(const QColor &color, qreal s) {
  return QPen(color, qMax(1.5, s / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
}  // namespace

QPixmap checkMark(const QColor &color, int size, qreal dpr) {
  return drawn(size, dpr, [&](QPainter &p, qreal s) {
    p.setPen(strokePen(color, s));
    p.drawPolyline(QPolygonF{QPointF(s * 0.18, s * 0.52), QPointF(s * 0.42, s * 0.75), QPointF(s * 0.84, s * 0.28)});
  });
}

QPixmap closeMark(const QColor &color, int size, qreal dpr) {
  return drawn(size, dpr, [&](QPainter &p, qreal s) {
    p.setPen(strokePen(color, s));
    p.drawLine(QPointF(s * 0.24, s * 0.24), QPointF(s * 0.76, s * 0.76));
    p.drawLine(QPointF(s * 0.76, s * 0.24), QPointF(s * 0.24, s * 0.76));
  });
}

// A filled triangle, with no outline.
QPixmap downArrow(const QColor &color, int size, qreal dpr) {
  return drawn(size, dpr, [&](QPainter &p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF{QPointF(s * 0.28, s * 0.40), QPointF(s * 0.72, s * 0.40), QPointF(s * 0.5, s * 0.64)});
  });
}

// For s = 24 pointing right, the shaft runs from 4.8 to 19.2 and the head's open ends sit at x =
// 12.48; pointing left mirrors this.
QPixmap arrowIcon(const QColor &color, int size, bool pointsRight, qreal dpr) {
  return drawn(size, dpr, [&](QPainter &p, qreal s) {
    p.setPen(strokePen(color, s));
    const qreal tip = pointsRight ? s * 0.8 : s * 0.2;
    const qreal tail = pointsRight ? s * 0.2 : s * 0.8;
    const qreal back = pointsRight ? s * 0.52 : s * 0.48;
    p.drawLine(QPointF(tail, s * 0.5), QPointF(tip, s * 0.5));
    p.drawPolyline(QPolygonF{QPointF(back, s * 0.22), QPointF(tip, s * 0.5), QPointF(back, s * 0.78)});
  });
}

QPixmap syncIcon(const QColor &color, int size, qreal dpr) {
  return drawn(size, dpr, [&](QPainter &p, qreal s) {
    p.setPen(strokePen(color, s));
    const QRectF r(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
    // Angles are in sixteenths of a degree: two 140° arcs starting at 20° and 200° leave a 40° gap
    // at each side.
    p.drawArc(r, 20 * 16, 140 * 16);
    p.drawArc(r, 200 * 16, 140 * 16);
    // Arrow heads at the ends of the two arcs.
    p.drawPolyline(QPolygonF{QPointF(s * 0.12, s * 0.36), QPointF(s * 0.22, s * 0.46), QPointF(s * 0.32, s * 0.36)});
    p.drawPolyline(QPolygonF{QPointF(s * 0.68, s * 0.64), QPointF(s * 0.78, s * 0.54), QPointF(s * 0.88, s * 0.64)});
  });
}

QLineEdit *searchField(const QString &text, bool rtl, QWidget *parent) {
  auto *field = new QLineEdit(text, parent);
  field->setObjectName(QStringLiteral("searchField"));
  field->setPlaceholderText(loc::t("search_dots"));
  field->setFrame(false);
  field->setFont(font("sans", 14));
  // AlignAbsolute makes left and right literal, whatever the widget's layout direction.
  field->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  return field;
}
}  // namespace shell

ShellTile::ShellTile(QWidget *child, QSize tileSize, int radius, QWidget *parent)
    : QWidget(parent), child_(child), radius_(radius) {
  // The widget grows by shadow on every side, beyond the tile itself, to leave room for the
  // shadow.
  setFixedSize(tileSize + QSize(2 * shadow, 2 * shadow));
  setCursor(Qt::PointingHandCursor);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(shadow, shadow, shadow, shadow);
  box->setSpacing(0);
  if (child_) box->addWidget(child_, 0, Qt::AlignCenter);
  keys::makeActivatable(this, [this] { Q_EMIT clicked(); }, radius + shadow);
}

void ShellTile::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF tile = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
  // A soft shadow: a few widening rounded rectangles, fainter outwards.
  for (int i = shadow; i >= 1; --i) {
    // Painted outermost first: the ring at i = shadow has alpha 6, and each ring further in adds
    // 3. Each ring is shifted 1px down, so the shadow falls below the tile.
    p.setBrush(QColor(0, 0, 0, 6 + (shadow - i) * 3));
    p.drawRoundedRect(tile.adjusted(-i, -i + 1, i, i + 1), radius_ + i, radius_ + i);
  }
  p.setBrush(Qt::white);
  p.drawRoundedRect(tile, radius_, radius_);
}

void ShellTile::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

ShellSpinner::ShellSpinner(int size, const QColor &color, QWidget *parent)
    : QWidget(parent), color_(color), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("shellSpinner"));
  setFixedSize(size, size);
  // 24° every 40ms: 15 steps, or 600ms, per turn.
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 24) % 360;
    update();
  });
}

void ShellSpinner::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The timer runs only while the spinner is shown.
  timer_->start();
}

void ShellSpinner::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  timer_->stop();
}

void ShellSpinner::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is a tenth of the width, at least 2px, and the rect is inset by it so the stroke stays
  // inside the widget.
  const qreal w = qMax(2.0, width() / 10.0);
  p.setPen(QPen(color_, w, Qt::SolidLine, Qt::RoundCap));
  const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
  // A 270° arc; the start angle goes negative as angle_ grows, so the arc turns clockwise.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

AvatarWidget::AvatarWidget(int size, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("avatar"));
  setFixedSize(size, size);
}

void AvatarWidget::setImage(const QImage &image) {
  image_ = image;
  update();
}

void AvatarWidget::paintEvent(QPaintEvent *) {
  // Nothing is drawn until an image is set.
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addEllipse(QRectF(rect()));
  p.setClipPath(clip);
  // Cover the circle, cropping the longer side.
  const QSizeF src = image_.size();
  // The larger scale makes the image cover the circle: a 72x48 image in a 36px avatar uses 0.75,
  // is drawn at 54x36 and is shifted 9px left, so the sides are cropped.
  const qreal scale = qMax(width() / src.width(), height() / src.height());
  const QSizeF drawn = src * scale;
  const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
  p.drawImage(target, image_);
}

void ClickableRow::mouseReleaseEvent(QMouseEvent *event) {
  QWidget::mouseReleaseEvent(event);
  // Emits only when the left button is released inside the row.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void ClickableRow::enterEvent(QEnterEvent *event) {
  QWidget::enterEvent(event);
  // Hover state only drives the faint tint in paintEvent.
  hovered_ = true;
  update();
}

void ClickableRow::leaveEvent(QEvent *event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  update();
}

void ClickableRow::paintEvent(QPaintEvent *) {
  if (!hovered_) return;
  QPainter p(this);
  // A black tint at alpha 12 over the whole row.
  p.fillRect(rect(), QColor(0, 0, 0, 12));
}
