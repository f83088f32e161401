/*
 * Reads search hits and supplies the small widgets both forms of the panel are built from. The
 * searchhits functions pull an id, rating, price, first author and publisher from a hit's JSON and
 * pick fonts by logical name. SearchTile is the focusable cell that emits activated on a left
 * click released inside it or on Enter, and shows a frame while focused; the panel connects that
 * signal to open a page. ElidedText wraps text to a few lines with an ellipsis, while RateStar,
 * HitPicture, SearchTabStrip and ForwardArrow paint a star, a loaded picture, the tab row and an
 * arrow, mirroring for right-to-left where direction matters.
 */
#include "screens/main_view/search_view_items.h"

#include "core/fonts.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/fitted_label.h"

#include <QEvent>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace searchhits {

QString kindName(Kind kind) {
  switch (kind) {
    case Kind::Book: return QStringLiteral("book");
    case Kind::Publisher: return QStringLiteral("publisher");
    case Kind::Producer: return QStringLiteral("producer");
    case Kind::Author: return QStringLiteral("author");
  }
  return {};
}

std::optional<QString> webId(const QJsonObject &hit) {
  const QJsonValue v = hit.value(QStringLiteral("web_id"));
  // Accepts a string or a number; blank ids and "." or "..", which as a path segment would name
  // the current or parent level, give nullopt.
  if (!v.isString() && !v.isDouble()) return std::nullopt;
  const QString id = json::text(v);
  if (id.trimmed().isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return std::nullopt;
  return id;
}

namespace {
// A finite number from a JSON number or a text that is one.
std::optional<double> finiteNumber(const QJsonValue &v) {
  // "  4.5 " gives 4.5, "abc" and non-number types give nullopt, and NaN or infinity is rejected
  // too.
  double d = 0;
  if (v.isDouble()) {
    d = v.toDouble();
  } else if (v.isString()) {
    bool ok = false;
    d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}
}  // namespace

std::optional<double> rate(const QJsonObject &hit) { return finiteNumber(hit.value(QStringLiteral("rate"))); }

QString rateText(const QJsonObject &hit) {
  // The text beside the star: a string rate trimmed as given, otherwise json::text of the value.
  const QJsonValue v = hit.value(QStringLiteral("rate"));
  return v.isString() ? v.toString().trimmed() : json::text(v);
}

std::optional<QString> priceText(const QJsonObject &hit) {
  // A price is returned only when price::of marks it sound.
  const price::Texts t = price::of(hit, price::Suffix::Toman);
  if (!t.sound) return std::nullopt;
  return t.price;
}

QString firstAuthor(const QJsonObject &hit) {
  // The title of authors.data[0]; empty when there are no authors.
  const QJsonArray authors = json::array(json::object(hit, QStringLiteral("authors")), QStringLiteral("data"));
  if (authors.isEmpty()) return {};
  return json::text(json::object(authors.first()), QStringLiteral("title"));
}

std::optional<QString> publisherTitle(const QJsonObject &hit) {
  const QJsonValue p = hit.value(QStringLiteral("publisher"));
  // A publisher that is not an object gives nullopt; an object yields whatever json::text reads
  // under "title".
  if (!p.isObject()) return std::nullopt;
  return json::text(p.toObject(), QStringLiteral("title"));
}

QFont font(const char *logical, int pixelSize, QFont::Weight weight) {
  QFont f(fonts::interfaceFamily(QString::fromLatin1(logical)));
  // Pixel size, so the text keeps its size whatever the screen's resolution.
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

QString fitTab(QFont &font, const QString &label, int width) {
  // The bracketed count is the tail fitText keeps: for "Authors(120)" the "(" is at 7, so the last
  // 12 - 7 = 5 characters stay. A label starting with "(" keeps no tail, since open must exceed 0.
  const qsizetype open = label.endsWith(QLatin1Char(')')) ? label.lastIndexOf(QLatin1Char('(')) : -1;
  return fitText(font, label, width, open > 0 ? label.size() - open : 0);
}
}  // namespace searchhits

// ---------------------------------------------------------------- tile

// Drawn above the tile's children while it has focus.
class SearchTile::Frame final : public QWidget {
public:
  explicit Frame(QWidget *parent) : QWidget(parent) {
    // Mouse events pass through to the tile beneath; the frame stays hidden until the tile gets
    // focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  int radius = 8;
  QColor color = QColor(0xFF009883);

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2 px pen stays within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  }
};

SearchTile::SearchTile(QWidget *parent) : QWidget(parent) {
  // Reachable by Tab and by setFocus, as the panel's arrow keys use, but not focused by a click.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  frame_ = new Frame(this);
}

void SearchTile::setFrame(int radius, const QColor &color) {
  frame_->radius = radius;
  frame_->color = color;
  frame_->update();
}

void SearchTile::setBackground(const QColor &color, int radius) {
  background_ = color;
  backgroundRadius_ = radius;
  update();
}

void SearchTile::paintEvent(QPaintEvent *) {
  // Nothing is painted while the background's alpha is 0.
  if (background_.alpha() == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(QRectF(rect()), backgroundRadius_, backgroundRadius_);
}

void SearchTile::mousePressEvent(QMouseEvent *event) {
  // Only a left press is remembered; release must also be left and inside the tile, so dragging
  // out before releasing cancels.
  if (event->button() == Qt::LeftButton) pressed_ = true;
  event->accept();
}

void SearchTile::mouseReleaseEvent(QMouseEvent *event) {
  const bool was = pressed_;
  pressed_ = false;
  event->accept();
  if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT activated();
}

void SearchTile::keyPressEvent(QKeyEvent *event) {
  // Return and Enter activate the tile; other keys fall through to QWidget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    Q_EMIT activated();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SearchTile::focusInEvent(QFocusEvent *event) {
  // The frame covers the whole tile and is raised above children added since construction.
  frame_->setGeometry(rect());
  frame_->raise();
  frame_->show();
  QWidget::focusInEvent(event);
}

void SearchTile::focusOutEvent(QFocusEvent *event) {
  frame_->hide();
  QWidget::focusOutEvent(event);
}

void SearchTile::resizeEvent(QResizeEvent *event) {
  // Keeps the frame matching the tile after layout changes its size.
  frame_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------- text

namespace {
struct LaidOut {
  // lines and rects are parallel: rects[i] places lines[i].
  QStringList lines;
  QList<QRectF> rects;  // x relative to the width given
  qreal height = 0;
};

// Wraps the text to the width; the last allowed line is elided when more follows.
LaidOut layoutLines(const QString &text, const QFont &font, int width, int maxLines, Qt::LayoutDirection dir,
                    Qt::Alignment alignment) {
  LaidOut out;
  // A zero or negative width gives no lines, so heightForWidth falls back to one line's height.
  if (width <= 0) return out;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(dir);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QPair<int, int>> spans;
  bool more = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The line after the last allowed one is created only to learn that more text follows, and is
    // not kept: two allowed lines for text needing three give two spans and more set.
    if (spans.size() == maxLines) {
      more = true;
      break;
    }
    spans.append({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  const QFontMetricsF fm(font);
  // visualAlignment turns a leading or trailing alignment into left or right for the direction.
  const Qt::Alignment h = QStyle::visualAlignment(dir, alignment & Qt::AlignHorizontal_Mask);
  for (int i = 0; i < spans.size(); ++i) {
    // The last line allowed takes the rest of the text, cut with an ellipsis.
    const bool last = i == spans.size() - 1 && more;
    QString line = (last ? text.mid(spans[i].first) : text.mid(spans[i].first, spans[i].second)).trimmed();
    // A line still wider than the width after wrapping, like the last line carrying the rest, is
    // cut with an ellipsis at its end.
    if (fm.horizontalAdvance(line) > width) line = fm.elidedText(line, Qt::ElideRight, width);
    const qreal w = qMin<qreal>(fm.horizontalAdvance(line), width);
    qreal x = 0;
    // x is relative to the width: right-aligned gives width - w, centred (width - w) / 2.
    if (h & Qt::AlignRight) x = width - w;
    else if (h & Qt::AlignHCenter) x = (width - w) / 2;
    out.rects << QRectF(x, out.height, w, fm.height());
    out.lines << line;
    out.height += fm.height();
  }
  return out;
}
}  // namespace

ElidedText::ElidedText(const QString &text, const QFont &font, const QColor &color, int maxLines,
                       Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(color), maxLines_(qMax(1, maxLines)), alignment_(alignment) {
  // One paragraph: line breaks of the service's text become blanks.
  text_.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  // Height-for-width lets layouts ask how tall the wrapped text is at the width they give.
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // Clicks go through to the tile holding the text.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedText::setUnderline(bool on) {
  font_.setUnderline(on);
  // An underline can change the font's metrics, so the size hint is refreshed.
  updateGeometry();
  update();
}

QStringList ElidedText::shownLines() const {
  return layoutLines(text_, font_, width(), maxLines_, layoutDirection(), alignment_).lines;
}

QSize ElidedText::sizeHint() const {
  const QFontMetricsF fm(font_);
  // One line of the whole text, rounded up plus 1 px; wrapped height comes from heightForWidth.
  return QSize(qCeil(fm.horizontalAdvance(text_)) + 1, qCeil(fm.height()));
}

QSize ElidedText::minimumSizeHint() const { return QSize(0, QFontMetrics(font_).height()); }

int ElidedText::heightForWidth(int width) const {
  const LaidOut l = layoutLines(text_, font_, width, maxLines_, layoutDirection(), alignment_);
  // Never less than one line, even for empty text or a zero width.
  return qMax(QFontMetrics(font_).height(), qCeil(l.height));
}

void ElidedText::paintEvent(QPaintEvent *) {
  const LaidOut l = layoutLines(text_, font_, width(), maxLines_, layoutDirection(), alignment_);
  QPainter p(this);
  p.setFont(font_);
  p.setPen(color_);
  qreal top = 0;
  // With AlignVCenter the block of lines is centred; otherwise it starts at the top.
  if (alignment_ & Qt::AlignVCenter) top = (height() - l.height) / 2;
  const Qt::LayoutDirection dir = layoutDirection();
  for (int i = 0; i < l.lines.size(); ++i) {
    // Each rect already holds the aligned x, so each line is drawn left in its own rect, widened
    // by 2 px on the right.
    QTextOption o(Qt::AlignAbsolute | Qt::AlignLeft);
    o.setTextDirection(dir);
    o.setWrapMode(QTextOption::NoWrap);
    p.drawText(l.rects[i].translated(0, top).adjusted(0, 0, 2, 0), l.lines[i], o);
  }
}

void ElidedText::changeEvent(QEvent *event) {
  if (event->type() == QEvent::LayoutDirectionChange) update();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- star

RateStar::RateStar(double rate, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), full_(rate > 2.5), color_(color) {
  // full_ is fixed in the initializer: a rate above 2.5 draws a full star, 2.5 or less a half one.
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RateStar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = width();
  // The centre sits 4 % of the size below the middle.
  const QPointF c(s / 2, s / 2 + s * 0.04);
  const qreal outer = s * 0.42, inner = outer * 0.45;
  QPainterPath star;
  // Ten points 36 degrees apart, alternating outer and inner radius, starting at the top; at size
  // 20 the outer radius is 8.4 and the inner 3.78.
  for (int i = 0; i < 10; ++i) {
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    const qreal r = i % 2 ? inner : outer;
    const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i ? star.lineTo(q) : star.moveTo(q);
  }
  star.closeSubpath();
  if (full_) {
    p.fillPath(star, color_);
    return;
  }
  // The outline pen is never thinner than 1.2 px.
  p.setPen(QPen(color_, qMax(1.2, s / 14.0)));
  p.drawPath(star);
  // The start side is filled: the left in a left-to-right layout.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The right half is filled in a right-to-left layout.
  const QRectF half = rtl ? QRectF(s / 2, 0, s / 2, s) : QRectF(0, 0, s / 2, s);
  QPainterPath clip;
  clip.addRect(half);
  p.fillPath(star.intersected(clip), color_);
}

// ---------------------------------------------------------------- picture

HitPicture::HitPicture(const QString &address, QSize box, int radius, bool followProportions,
                       const QString &fallbackAsset, QWidget *parent)
    : QWidget(parent), box_(box), radius_(radius), follow_(followProportions), fallbackAsset_(fallbackAsset) {
  setFixedSize(box);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The load completes after the constructor returns; until then paintEvent draws nothing.
  fetch(address);
}

QCoro::Task<> HitPicture::fetch(QString address) {
  QPointer<HitPicture> self(this);
  ImageResult result;
  // A blank address skips the load and goes on with a default ImageResult.
  if (!address.trimmed().isEmpty()) {
    auto task = NetworkImage::shared().load(address);
    result = co_await std::move(task);
    // The widget may be destroyed while the picture loads.
    if (!self) co_return;
  }
  done_ = true;
  if (result.ok()) {
    image_ = result.image;
  } else if (!fallbackAsset_.isEmpty()) {
    // If the asset cannot be read either, image_ stays null and the grey box is drawn.
    image_ = QImage(fallbackAsset_);
    fallback_ = true;
  } else {
    fallback_ = true;
  }
  update();
  Q_EMIT finished();
}

void HitPicture::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF target(QPointF(0, 0), QSizeF(box_));
  if (image_.isNull()) {
    // Still loading, or failed without an asset: a grey box.
    if (done_) {
      QPainterPath path;
      path.addRoundedRect(target, radius_, radius_);
      p.fillPath(path, QColor(0xFFBDBDBD));
    }
    return;
  }
  const QSizeF img = image_.size();
  // Full height, width scaled and capped to the box, centred: in a 100 x 150 box a 100 x 300 image
  // gives w = min(100, 50) = 50 at x = 25, and a 200 x 200 image fills the box.
  if (follow_ && img.height() > 0) {
    const qreal w = qMin<qreal>(box_.width(), img.width() * box_.height() / img.height());
    target = QRectF((box_.width() - w) / 2, 0, w, box_.height());
  } else if (img.width() > 0 && img.height() > 0) {
    // Otherwise the whole image fits inside the box with its aspect kept, centred both ways.
    const QSizeF fitted = img.scaled(QSizeF(box_), Qt::KeepAspectRatio);
    target = QRectF((box_.width() - fitted.width()) / 2, (box_.height() - fitted.height()) / 2, fitted.width(),
                    fitted.height());
  }
  QPainterPath clip;
  clip.addRoundedRect(target, radius_, radius_);
  p.setClipPath(clip);
  p.drawImage(target, image_);
}

// ---------------------------------------------------------------- tabs

SearchTabStrip::SearchTabStrip(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchTabs"));
  setCursor(Qt::PointingHandCursor);
}

void SearchTabStrip::setLabels(const QStringList &labels) {
  labels_ = labels;
  update();
}

void SearchTabStrip::setCurrent(int index) {
  current_ = index;
  update();
}

QRect SearchTabStrip::tabRect(int index) const {
  // n is at least 1 so the division holds without labels; the last tab takes the remainder, e.g.
  // 550 / 4 gives 137 each and 139 for the last.
  const int n = qMax(1, int(labels_.size()));
  const int w = width() / n;
  // In right-to-left the first tab is drawn at the right end.
  const int visual = layoutDirection() == Qt::RightToLeft ? n - 1 - index : index;
  const int x = visual * w;
  return QRect(x, 0, visual == n - 1 ? width() - x : w, height());
}

void SearchTabStrip::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor brand(0xFF009883);
  // Upper corners rounded, lower ones square.
  const qreal r = 24;
  QPainterPath bg;
  const QRectF all(rect());
  // Edges run to right + 1 and bottom + 1 so the fill reaches the last pixel row and column.
  bg.moveTo(all.left(), all.bottom() + 1);
  bg.lineTo(all.left(), all.top() + r);
  bg.quadTo(all.topLeft(), QPointF(all.left() + r, all.top()));
  bg.lineTo(all.right() + 1 - r, all.top());
  bg.quadTo(QPointF(all.right() + 1, all.top()), QPointF(all.right() + 1, all.top() + r));
  bg.lineTo(all.right() + 1, all.bottom() + 1);
  bg.closeSubpath();
  p.fillPath(bg, brand);
  const QFont f = searchhits::font("sans", 16);
  for (int i = 0; i < labels_.size(); ++i) {
    const QRect tab = tabRect(i);
    const bool chosen = i == current_;
    // The chosen tab gets thin brand side lines from half the corner radius down and a white line
    // along its bottom.
    if (chosen) {
      p.setPen(QPen(brand, 0.5));
      p.drawLine(QPointF(tab.left() + 0.25, tab.top() + r / 2), QPointF(tab.left() + 0.25, tab.bottom()));
      p.drawLine(QPointF(tab.right() + 0.75, tab.top() + r / 2), QPointF(tab.right() + 0.75, tab.bottom()));
      p.setPen(QPen(Qt::white, 1.5));
      p.drawLine(QPointF(tab.left(), tab.bottom() - 0.25), QPointF(tab.right() + 1, tab.bottom() - 0.25));
    }
    QColor ink(Qt::white);
    // Unchosen labels are white at 38 %.
    if (!chosen) ink.setAlphaF(0.38);
    p.setPen(ink);
    QFont tf = f;
    // Leaves 8 px of padding inside each tab.
    const QString label = searchhits::fitTab(tf, labels_.at(i), tab.width() - 8);
    p.setFont(tf);
    p.drawText(tab, Qt::AlignCenter, label);
  }
}

void SearchTabStrip::mouseReleaseEvent(QMouseEvent *event) {
  // A release alone selects; no press is tracked, so a press elsewhere released over a tab still
  // counts.
  for (int i = 0; i < labels_.size(); ++i) {
    if (tabRect(i).contains(event->position().toPoint())) {
      Q_EMIT tabClicked(i);
      return;
    }
  }
}

// ---------------------------------------------------------------- arrow

ForwardArrow::ForwardArrow(const QColor &color, int size, QWidget *parent) : QWidget(parent), color_(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ForwardArrow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = width();
  // Mirrored so the arrow points to the left in right-to-left layouts.
  if (layoutDirection() == Qt::RightToLeft) {
    p.translate(s, 0);
    p.scale(-1, 1);
  }
  p.setPen(QPen(color_, qMax(1.5, s / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.85, s * 0.5));
  p.drawPolyline(QPolygonF{QPointF(s * 0.55, s * 0.2), QPointF(s * 0.85, s * 0.5), QPointF(s * 0.55, s * 0.8)});
}
