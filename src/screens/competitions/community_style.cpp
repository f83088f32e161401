/*
 * Builds the pieces the community pages share: fonts taken from the home style, route paths from
 * service ids, scroll areas set up one way for every page, plain-text labels, a painted close
 * icon, and two painted widgets. Card paints a rounded fill with an optional shadow and border,
 * and OutlineBox paints a bordered, elided text. Card keeps room for its shadow in its contents
 * margins, so cardRect and the painted shape both come from contentsRect.
 */
#include "screens/competitions/community_style.h"

#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/clear_scroll.h"
#include "widgets/drag_scroll.h"
#include "widgets/state_body.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace community {

QFont font(const char *logical, double pixelSize, int weight) { return home::font(logical, pixelSize, weight); }

// The test runs on the trimmed id, but home::routePath gets the id as given, so " 5 " passes and
// goes on with its spaces.
std::optional<QString> idPath(const QString &prefix, const QString &id) {
  const QString trimmed = id.trimmed();
  if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) return std::nullopt;
  return home::routePath(prefix, id);
}

// The route argument "web_id" carries the same untrimmed id; the result is whatever home::push
// returns.
bool openId(const QString &prefix, const QString &id) {
  const std::optional<QString> path = idPath(prefix, id);
  if (!path) return false;
  return home::push(*path, {{QStringLiteral("web_id"), id}});
}

// Resizable content follows the area's width, and with the horizontal bar off the page scrolls
// only up and down. The DragScroll is created against the area and not kept here.
QScrollArea *scrolling(QWidget *content) {
  auto *area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->verticalScrollBar()->setStyleSheet(DashboardWidgetSelector::scrollBarStyle());
  clear_scroll::setContent(area, content);
  new DragScroll(area, Qt::Vertical);
  return area;
}

// Plain text keeps markup in service text from being read as HTML. The colour goes through the
// palette's WindowText role, which QLabel draws its text with.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  return label;
}

namespace {
class CloseIcon final : public QWidget {
public:
  // In the fixed 24 by 24 box, the cross runs from 6 to 18 on both axes, leaving 6 pixels clear on
  // every side.
  CloseIcon() {
    setObjectName(QStringLiteral("closeIcon"));
    setFixedSize(24, 24);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFF424242), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
  }
};
}  // namespace

QWidget *closeIconView() { return statebody::centred(new CloseIcon); }

// With elevation 6 the margins are 6 left, 3 top, 6 right and 9 below. With elevation 0 there are
// none, and the card fills the widget.
Card::Card(double radius, int elevation, QWidget *parent) : QWidget(parent), radius_(radius), elevation_(elevation) {
  // Room for the shadow, most of it below the card.
  if (elevation_ > 0) setContentsMargins(elevation_, elevation_ / 2, elevation_, elevation_ * 3 / 2);
}

QRectF Card::cardRect() const { return QRectF(contentsRect()); }

void Card::setFill(const QColor &color) {
  fill_ = color;
  update();
}

void Card::setBorder(const QColor &color, double width) {
  border_ = color;
  borderWidth_ = width;
  update();
}

void Card::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF card = cardRect();
  // Below 2 pixels in either direction nothing is painted, shadow included.
  if (card.width() < 2 || card.height() < 2) return;
  if (elevation_ > 0) cardpaint::shadow(p, card, radius_);
  // The shadow is drawn from the full rect first. The rect then shrinks by half the border width,
  // so the stroke, centred on the edge, stays inside the card.
  if (borderWidth_ > 0) card.adjust(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
  p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
  p.setBrush(fill_);
  p.drawRoundedRect(card, radius_, radius_);
}

OutlineBox::OutlineBox(const QString &text, const QFont &font, QSize size, QWidget *parent)
    : QWidget(parent), text_(text), font_(font) {
  setObjectName(QStringLiteral("outlineBox"));
  setFixedSize(size);
}

void OutlineBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(brand, 1.2));
  p.setBrush(Qt::NoBrush);
  // The inset of 0.6 is half the 1.2 pen, so the stroke is not cut at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
  p.setFont(font_);
  p.setPen(brand);
  const QFontMetricsF metrics(font_);
  // Text is elided to the width less the 6-pixel inset on each side; for example, a 130-wide box
  // leaves 118 for the text.
  p.drawText(QRectF(rect()).adjusted(6, 0, -6, 0), Qt::AlignCenter,
             metrics.elidedText(text_, Qt::ElideRight, width() - 12));
}

}  // namespace community
