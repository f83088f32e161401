/*
 * Builds the profile page's small pieces: plain-text labels aligned to the interface's side,
 * tinted pictures, rules, a round avatar that shows the sample picture until a network one
 * arrives, a card whose shadow is stacked translucent rounds, and a row that reports a tap. The
 * avatar's load holds the widget through a QPointer, so a widget destroyed before the reply is
 * left alone.
 */
#include "screens/profile/profile_widgets.h"

#include "core/network_image.h"
#include "screens/main_view/shell_widgets.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace profile {

QLabel *text(const QString &content, const QFont &font, const QColor &color) {
  auto *l = new QLabel;
  l->setTextFormat(Qt::PlainText);  // before the text: a service's text is never markup
  l->setText(content);
  return styleText(l, font, color);
}

QLabel *styleText(QLabel *l, const QFont &font, const QColor &color) {
  // Set again here for labels made elsewhere, which may not be plain text yet.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  // Absolute: a line in the other script keeps the interface's side.
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  l->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

QPixmap tinted(const QString &path, int size, const QColor &color, qreal dpr) {
  QPixmap pm = shell::picture(path, QSize(size, size), dpr);
  if (pm.isNull()) return pm;
  QPainter p(&pm);
  // SourceIn keeps each pixel's opacity and takes the fill's colour, so the shape stays and the
  // clear parts stay clear.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRect(QPoint(0, 0), pm.size()), color);
  return pm;
}

QPixmap forward(const QColor &color, int size, bool rtl, qreal dpr) {
  return shell::arrowIcon(color, size, !rtl, dpr);
}

QWidget *divider(const QColor &color, qreal thickness, int above, int below, int sides) {
  auto *box = new QWidget;
  auto *l = new QVBoxLayout(box);
  l->setContentsMargins(sides, above, sides, below);
  auto *line = new QFrame;
  // At least one pixel: a thickness of 0.4 rounds to 0 and would hide the rule.
  line->setFixedHeight(qMax(1, qRound(thickness)));
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, color);
  line->setPalette(p);
  l->addWidget(line);
  return box;
}

namespace {
QCoro::Task<void> loadAvatar(QPointer<AvatarWidget> target, QString address) {
  QCoro::Task<ImageResult> loading = NetworkImage::shared().loadOr(address, sampleAvatar);
  const ImageResult result = co_await std::move(loading);
  // A failed load gives a null image and leaves the sample picture in place.
  if (target && !result.image.isNull()) target->setImage(result.image);
}
}  // namespace

QWidget *avatar(const QString &address, int size) {
  auto *a = new AvatarWidget(size);
  a->setObjectName(QStringLiteral("avatar"));
  a->setImage(QImage(sampleAvatar));
  const QUrl url(address);
  if (!address.isEmpty() && NetworkImage::isAllowed(url)) loadAvatar(a, address);
  return a;
}

}  // namespace profile

ProfileCard::ProfileCard(int radius, bool shadow, QMargins outer, QWidget *parent)
    : QWidget(parent), radius_(radius), shadow_(shadow), outer_(outer) {
  setAttribute(Qt::WA_StyledBackground, false);
}

void ProfileCard::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = rect().marginsRemoved(outer_);
  if (shadow_) {
    // Without outer margins the shadow's room comes from the widget: adjust(4, 3, -4, -5) leaves 4
    // px at the sides, 3 above and 5 below for the downward offset.
    if (outer_.isNull()) r.adjust(shadowRoom, shadowRoom - 1, -shadowRoom, -shadowRoom - 1);
    for (int i = shadowRoom; i > 0; --i) {
      QPainterPath path;
      // Layer i grows the card by i on each side and drops it 2 px; the four layers at alpha 6
      // overlap most near the card.
      path.addRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius_ + i, radius_ + i);
      p.fillPath(path, QColor(0, 0, 0, 6));
    }
  }
  QPainterPath card;
  card.addRoundedRect(r, radius_, radius_);
  p.fillPath(card, Qt::white);
}

TapRow::TapRow(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void TapRow::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  QWidget::mouseReleaseEvent(event);
}
