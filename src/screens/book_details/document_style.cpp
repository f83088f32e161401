/*
 * Gives the document page its drawing kit: fonts and alignments picked by reading direction, plain
 * scroll styling, tappable links and chips that push a catalogue route, a keyboard focus ring,
 * painted cards, a hand-placed row and its sideways strip, a spinner, vector icons and two kinds
 * of button. Every tappable piece uses the same rule: a left press on the widget, then a left
 * release still inside it. link() and chip() build their face without a parent and hand it to a
 * HoverText, which is what goes into the caller's layout. Row and sideways() need their children
 * added before the strip is measured.
 */
#include "screens/book_details/document_style.h"

#include "core/fonts.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/utils.h"
#include "widgets/drag_scroll.h"
#include "widgets/hover_text.h"
#include "widgets/key_activation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace docpage {
namespace {
// A widget that opens a catalogue path when tapped: pressed and released
// inside it with the left button.
template <class Base>
class OpensPath : public Base {
public:
  // The "path" property holds the same route that a tap pushes through open().
  OpensPath(QString prefix, QString webId, QWidget *parent)
      : Base(parent), prefix_(std::move(prefix)), webId_(std::move(webId)) {
    this->setCursor(Qt::PointingHandCursor);
    this->setProperty("path", home::routePath(prefix_, webId_));
  }

protected:
  void mousePressEvent(QMouseEvent *event) override {
    // The press is accepted so it is not passed on to the parent widget. Only a left press arms
    // the tap.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    // pressed_ is cleared first, so a release is used at most once. Dragging out of the widget
    // before letting go cancels the tap.
    const bool was = pressed_;
    pressed_ = false;
    if (was && event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint()))
      open(prefix_, webId_);
  }

private:
  QString prefix_;
  QString webId_;
  bool pressed_ = false;
};

// A label that opens a catalogue path when tapped.
class LinkLabel final : public OpensPath<QLabel> {
public:
  LinkLabel(const QString &text, QString prefix, QString webId, QWidget *parent)
      : OpensPath(std::move(prefix), std::move(webId), parent) {
    // Plain text, so a title is never read as rich-text markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setObjectName(QStringLiteral("docLink"));
  }
};

// A label that cuts its text with an ellipsis to the width it is given.
class ElidedLink final : public OpensPath<QWidget> {
public:
  ElidedLink(QString text, QString prefix, QString webId, const QFont &f, QWidget *parent)
      : OpensPath(std::move(prefix), std::move(webId), parent), text_(std::move(text)) {
    setFont(f);
    setObjectName(QStringLiteral("docLink"));
    // The "text" property keeps the whole text, while the widget paints a cut version.
    setProperty("text", text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    // Example: text 100 px wide in a font 17 px high asks for 102×21.
    return {fm.horizontalAdvance(text_) + 2, fm.height() + 4};
  }
  // A minimum width of 0 lets a layout narrow the link to any width; paintEvent then cuts the text
  // to fit.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(brand);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute makes Right mean the right edge even in a right-to-left layout, so the text
    // starts on the side where reading starts. The end is cut with an ellipsis at the widget's
    // width.
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               QFontMetrics(f).elidedText(text_, Qt::ElideRight, width()));
  }

private:
  QString text_;
};

class Chip final : public OpensPath<QWidget> {
public:
  Chip(QString title, QString prefix, QString webId, QColor border, QWidget *parent)
      : OpensPath(std::move(prefix), std::move(webId), parent), title_(std::move(title)), border_(border) {
    setObjectName(QStringLiteral("docChip"));
    setProperty("text", title_);
    setFont(docpage::font("yekan", 12));
    const QFontMetrics fm(font());
    // The width is the text plus 12 px on each side, and the height is at least 24. Example: a
    // title 60 px wide with a 17 px font gives 84×25.
    setFixedSize(fm.horizontalAdvance(title_) + 24, qMax(24, fm.height() + 8));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on whole pixels, so the edge does not clip it.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border_, 1));
    p.setBrush(Qt::white);
    // The radius is half the height, at most 25, which gives round ends. Example: a height of 25
    // gives a 24 high rectangle with 12 px corners.
    p.drawRoundedRect(r, qMin(25.0, r.height() / 2), qMin(25.0, r.height() / 2));
    p.setPen(brand);
    p.drawText(rect(), Qt::AlignCenter, title_);
  }

private:
  QString title_;
  QColor border_;
};
}  // namespace

QFont font(const char *logical, double pixelSize, bool bold) {
  // The bold flag becomes the font weight passed on to home::font.
  return home::font(logical, pixelSize, bold ? QFont::Bold : QFont::Normal);
}

const char *family(bool rtl) { return rtl ? "sans" : "yekan"; }

// The edge where reading starts, made absolute so a right-to-left layout does not flip it again.
Qt::Alignment start(bool rtl) { return Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft); }

QString scrollBarStyle(Qt::Orientation orientation) {
  if (orientation == Qt::Horizontal)
    return QStringLiteral(
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px; }"
        "QScrollBar::handle:horizontal { background: rgba(0,152,131,110); border-radius: 3px; min-width: 40px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }");
  return QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: #009883; border-radius: 3px; min-height: 40px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

// Takes off the frame and the viewport fill, and gives both bars the page's thin style.
void plainScrolling(QAbstractScrollArea *area) {
  area->setFrameShape(QFrame::NoFrame);
  area->viewport()->setAutoFillBackground(false);
  area->verticalScrollBar()->setStyleSheet(scrollBarStyle(Qt::Vertical));
  area->horizontalScrollBar()->setStyleSheet(scrollBarStyle(Qt::Horizontal));
  // A scroll area fills the background of the widget it is given.
  if (auto *scroll = qobject_cast<QScrollArea *>(area))
    if (QWidget *w = scroll->widget()) w->setAutoFillBackground(false);
}

namespace {
// Drawn over its widget while markKeyboardFocus() marks it as reached by the keys.
class KeyRing final : public QWidget {
public:
  // As a child of the target it sits on top of it and is deleted with it. Mouse events pass
  // through to the target, and the ring stays hidden until the property turns it on.
  KeyRing(QWidget *target, qreal radius) : QWidget(target), target_(target), radius_(radius) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    keys::markKeyboardFocus(target);
    target->installEventFilter(this);
  }

protected:
  // Follows the target's key-focus property. raise() keeps the ring above siblings added later,
  // and a resize of the target resizes the ring. Returning false lets the target handle every
  // event as before.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == keys::kKeyFocusProperty) {
      if (target_->property(keys::kKeyFocusProperty).toBool()) {
        setGeometry(target_->rect());
        raise();
        show();
      } else {
        hide();
      }
    } else if (event->type() == QEvent::Resize) {
      setGeometry(target_->rect());
    }
    return false;
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(brand, 2));
    p.setBrush(Qt::NoBrush);
    // The 1 px inset keeps the 2 px pen inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  }

private:
  QWidget *target_;
  qreal radius_;
};
}  // namespace

void keyRing(QWidget *target, qreal radius) {
  // A null target gets no ring. The ring is a child of its target, so nothing else needs to delete
  // it.
  if (target) new KeyRing(target, radius);
}

QLabel *label(const QString &text, const QFont &f, const QColor &color, QWidget *parent) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  // The app's direction is read once, when the label is made; a later change does not realign it.
  l->setAlignment(Qt::AlignVCenter | start(Utils::isAppDirectionRTL()));
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

void open(const QString &prefix, const QString &webId) {
  // The webId goes along as the route's "arguments".
  home::push(home::routePath(prefix, webId), {{QStringLiteral("arguments"), webId}});
}

QWidget *link(const QString &text, const QString &prefix, const QString &webId, const QFont &f, bool wrap, bool elide,
              QWidget *parent) {
  QWidget *face = nullptr;
  // With elide set, the face is a single line cut to its width and wrap is not used. Otherwise it
  // is an underlined label in the brand colour that wraps when asked.
  if (elide) {
    face = new ElidedLink(text, prefix, webId, f, nullptr);
  } else {
    auto *l = new LinkLabel(text, prefix, webId, nullptr);
    QFont u = f;
    u.setUnderline(true);
    l->setFont(u);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, brand);
    l->setPalette(pal);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignVCenter | start(Utils::isAppDirectionRTL()));
    face = l;
  }
  auto *hover = new HoverText(face, brandDark, parent);
  hover->setObjectName(QStringLiteral("docLinkHover"));
  // A fixed vertical policy keeps the cut link one line tall in a layout.
  if (elide) hover->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return hover;
}

QWidget *chip(const QString &title, const QString &prefix, const QString &webId, const QColor &border, QWidget *parent) {
  auto *c = new Chip(title, prefix, webId, border, nullptr);
  QColor tint(Qt::gray);
  // The chip's hover tint: gray at 35% opacity.
  tint.setAlphaF(0.35);
  auto *hover = new HoverText(c, tint, parent);
  // The chip's size is fixed, so the wrapper takes the same fixed size.
  hover->setFixedSize(c->size());
  return hover;
}

// ---------------------------------------------------------------- panel

Panel::Panel(int radius, int elevation, QColor border, QWidget *parent)
    : QWidget(parent), radius_(radius), elevation_(elevation), border_(border) {
  setAttribute(Qt::WA_TranslucentBackground, false);
  // These margins leave room for the shadow, and paintEvent insets the card by the same amounts.
  // Example: elevation 8 gives margins of 8 left, 4 top, 8 right and 12 bottom, so the content
  // lies inside the white card.
  if (elevation_ > 0) setContentsMargins(elevation_, elevation_ / 2, elevation_, elevation_ * 3 / 2);
}

void Panel::setCorners(bool top, bool bottom) {
  top_ = top;
  bottom_ = bottom;
  update();
}

void Panel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = QRectF(rect());
  if (elevation_ > 0) {
    r = r.adjusted(elevation_, elevation_ / 2.0, -elevation_, -elevation_ * 1.5);
    // A soft shadow: a few widening outlines, fainter outwards, a little lower.
    for (int i = elevation_; i > 0; --i) {
      QPainterPath shadow;
      // Each outline grows by i on every side and sits 2 px lower. The fills at alpha 5 overlap,
      // so the band next to the card is covered by all of them. Example: with elevation 8 it is
      // covered 8 times, and the outermost band only once.
      shadow.addRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius_ + i, radius_ + i);
      p.fillPath(shadow, QColor(0, 0, 0, 5));
    }
  }
  // setCorners(false, …) squares off that edge's corners. Both default to the fields' starting
  // values until setCorners is called.
  const double rt = top_ ? radius_ : 0;
  const double rb = bottom_ ? radius_ : 0;
  QPainterPath path;
  // The outline goes clockwise from the top edge, with each corner a quadratic curve through the
  // corner point.
  path.moveTo(r.left() + rt, r.top());
  path.lineTo(r.right() - rt, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + rt);
  path.lineTo(r.right(), r.bottom() - rb);
  path.quadTo(r.right(), r.bottom(), r.right() - rb, r.bottom());
  path.lineTo(r.left() + rb, r.bottom());
  path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - rb);
  path.lineTo(r.left(), r.top() + rt);
  path.quadTo(r.left(), r.top(), r.left() + rt, r.top());
  path.closeSubpath();
  p.fillPath(path, Qt::white);
  // A default, invalid QColor means the card has no border.
  if (border_.isValid()) {
    p.setPen(QPen(border_, 1));
    p.drawPath(path.translated(0, 0));
  }
}

// ---------------------------------------------------------------- row

Row::Row(int spacing, Qt::Alignment vertical, QWidget *parent) : QWidget(parent), spacing_(spacing), vertical_(vertical) {
  setObjectName(QStringLiteral("docRow"));
}

void Row::add(QWidget *child) {
  // Children are kept in the order they are added, and that is the order they are placed in.
  // updateGeometry makes the parent layout ask for the new size hint.
  if (child->parentWidget() != this) child->setParent(this);
  children_.append(child);
  child->show();
  place();
  updateGeometry();
}

int Row::contentWidth() const {
  int w = 0;
  for (QWidget *c : children_) w += c->sizeHint().width();
  // Example: children 50, 60 and 70 wide with a spacing of 8 give 196. A row with no children
  // gives 0.
  return w + qMax<qsizetype>(0, children_.size() - 1) * spacing_;
}

QSize Row::sizeHint() const {
  int h = 0;
  for (QWidget *c : children_) h = qMax(h, c->sizeHint().height());
  return {contentWidth(), h};
}

// The row can be squeezed to any width; its height follows the tallest child.
QSize Row::minimumSizeHint() const { return {0, sizeHint().height()}; }

bool Row::event(QEvent *event) {
  // A change of direction flips the order, and a LayoutRequest (a child asking for a new size)
  // moves the children again.
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void Row::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

// Each child gets its size hint. In right-to-left the first child sits at the right edge: with a
// width of 300, a 50 px first child goes to x 250. The vertical default is centred; AlignBottom
// drops it to the bottom, and AlignTop wins when both are set.
void Row::place() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = 0;
  for (QWidget *c : children_) {
    const QSize s = c->sizeHint();
    int y = (height() - s.height()) / 2;
    if (vertical_ & Qt::AlignBottom) y = height() - s.height();
    if (vertical_ & Qt::AlignTop) y = 0;
    c->setGeometry(rtl ? width() - x - s.width() : x, y, s.width(), s.height());
    x += s.width() + spacing_;
  }
}

QScrollArea *sideways(int height, const std::function<void(Row *)> &fill, QWidget *parent, int spacing,
                      Qt::Alignment vertical) {
  auto *area = new QScrollArea(parent);
  area->setObjectName(QStringLiteral("sidewaysRow"));
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(false);
  area->viewport()->setAutoFillBackground(false);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  // A line to look at, dragged sideways by the pointer: no stop for the keyboard.
  area->setFocusPolicy(Qt::NoFocus);
  auto *row = new Row(spacing, vertical, area->viewport());
  // The row is filled before it is measured, so a height of 0 or less takes the tallest child plus
  // 2.
  if (fill) fill(row);
  if (height <= 0) height = row->sizeHint().height() + 2;
  area->setFixedHeight(height);
  // With widgetResizable off, the row keeps its content width and the area scrolls instead of
  // squeezing it. The minimum width stops a later resize from narrowing it below its children.
  row->resize(row->sizeHint().width(), height);
  row->setFixedHeight(height);
  row->setMinimumWidth(row->contentWidth());
  area->setWidget(row);
  // A row shorter than the area sits at the edge where reading starts.
  area->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
  plainScrolling(area);
  new DragScroll(area, Qt::Horizontal);
  return area;
}

// ---------------------------------------------------------------- spinner

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("spinner"));
  setFixedSize(size, size);
}

void Spinner::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The timer runs only while the spinner is shown, and the guard stops a second one from
  // starting.
  if (!timer_) timer_ = startTimer(16);
}

void Spinner::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  if (timer_) killTimer(timer_);
  timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent *) {
  // 8 degrees a tick gives a full turn every 45 ticks, about 0.72 s at 16 ms.
  angle_ = (angle_ + 8) % 360;
  update();
}

void Spinner::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is a tenth of the width but at least 2: a 40 px spinner draws 4 px. The arc is inset
  // by the pen width so the round caps stay inside.
  const double w = qMax(2.0, width() / 10.0);
  p.setPen(QPen(brand, w, Qt::SolidLine, Qt::RoundCap));
  const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
  // Qt measures arc angles in sixteenths of a degree. The start goes negative as angle_ grows, so
  // the 270° arc turns clockwise and leaves a 90° gap.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

// ---------------------------------------------------------------- icons

void paintIcon(QPainter &p, Icon icon, const QRectF &box, const QColor &color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Every icon is drawn in a square as wide as the box's shorter side, centred in it. The line
  // width is s/12, at least 1.5.
  const double s = qMin(box.width(), box.height());
  const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  const double line = qMax(1.5, s / 12);
  QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (icon) {
    case Icon::Bookmark:
    case Icon::BookmarkFilled: {
      QPainterPath path;
      const QRectF r = b.adjusted(s * 0.22, s * 0.12, -s * 0.22, -s * 0.1);
      path.moveTo(r.left() + 2, r.top());
      path.lineTo(r.right() - 2, r.top());
      path.quadTo(r.right(), r.top(), r.right(), r.top() + 2);
      path.lineTo(r.right(), r.bottom());
      // The notch: the middle of the bottom edge is raised by 28% of the mark's height.
      path.lineTo(r.center().x(), r.bottom() - r.height() * 0.28);
      path.lineTo(r.left(), r.bottom());
      path.lineTo(r.left(), r.top() + 2);
      path.quadTo(r.left(), r.top(), r.left() + 2, r.top());
      path.closeSubpath();
      p.setPen(pen);
      // Both bookmark kinds use the same outline; the filled kind also fills it.
      p.setBrush(icon == Icon::BookmarkFilled ? QBrush(color) : Qt::NoBrush);
      p.drawPath(path);
      break;
    }
    case Icon::Share: {
      // A dot at the left middle, joined by lines to two dots near the right top and right bottom.
      const double r = s * 0.12;
      const QPointF a(b.left() + s * 0.28, b.center().y());
      const QPointF c1(b.right() - s * 0.26, b.top() + s * 0.24);
      const QPointF c2(b.right() - s * 0.26, b.bottom() - s * 0.24);
      p.setPen(pen);
      p.drawLine(a, c1);
      p.drawLine(a, c2);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (const QPointF &pt : {a, c1, c2}) p.drawEllipse(pt, r, r);
      break;
    }
    case Icon::Star: {
      QPainterPath path;
      const QPointF c = b.center();
      const double outer = s / 2;
      const double inner = outer * 0.45;
      // Ten points take turns between the outer radius and 45% of it, 36° apart, starting at the
      // top. The whole star is moved down by 8% of the outer radius.
      for (int i = 0; i < 10; ++i) {
        const double rad = i % 2 == 0 ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a) + outer * 0.08);
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
      }
      path.closeSubpath();
      p.setPen(Qt::NoPen);
      p.fillPath(path, color);
      break;
    }
    case Icon::Menu: {
      p.setPen(pen);
      for (int i = 0; i < 3; ++i) {
        // Three lines at 28%, 50% and 72% of the square's height.
        const double y = b.top() + s * (0.28 + 0.22 * i);
        p.drawLine(QPointF(b.left() + s * 0.18, y), QPointF(b.right() - s * 0.18, y));
      }
      break;
    }
    case Icon::Document: {
      p.setPen(pen);
      const QRectF r = b.adjusted(s * 0.2, s * 0.1, -s * 0.2, -s * 0.1);
      QPainterPath page;
      page.moveTo(r.left(), r.top());
      // The top-right corner of the page is cut by 0.18 of the square. Three text lines follow at
      // 40%, 58% and 76% of the page's height.
      page.lineTo(r.right() - s * 0.18, r.top());
      page.lineTo(r.right(), r.top() + s * 0.18);
      page.lineTo(r.right(), r.bottom());
      page.lineTo(r.left(), r.bottom());
      page.closeSubpath();
      p.drawPath(page);
      for (int i = 0; i < 3; ++i) {
        const double y = r.top() + r.height() * (0.4 + 0.18 * i);
        p.drawLine(QPointF(r.left() + s * 0.1, y), QPointF(r.right() - s * 0.1, y));
      }
      break;
    }
  }
  p.restore();
}

IconButton::IconButton(Icon icon, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), icon_(icon), color_(color) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  // The keyboard can fire clicked as well as the mouse.
  keys::makeActivatable(this, [this] { Q_EMIT clicked(); }, size / 2.0);
}

void IconButton::setIcon(Icon icon) {
  icon_ = icon;
  update();
}

void IconButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintIcon(p, icon_, QRectF(rect()).adjusted(2, 2, -2, -2), color_);
}

void IconButton::mousePressEvent(QMouseEvent *event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void IconButton::mouseReleaseEvent(QMouseEvent *event) {
  const bool was = pressed_;
  pressed_ = false;
  // The same press-then-release-inside rule as the tappable links.
  if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// ---------------------------------------------------------------- button

FilledButton::FilledButton(const QString &text, const QFont &f, QWidget *parent) : QAbstractButton(parent) {
  setText(text);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(text);
  // An expanding width lets the button fill the space its row gives it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void FilledButton::setColors(const QColor &background, const QColor &text) {
  background_ = background;
  textColor_ = text;
  update();
}

QSize FilledButton::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 32, qMax(32, fm.height() + 12)};
}

QSize FilledButton::minimumSizeHint() const { return {40, 28}; }

// The double click is swallowed, so its second press does not press the button again: a double
// click gives one click.
void FilledButton::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }

void FilledButton::keyPressEvent(QKeyEvent *event) {
  // The application's Enter rule is for Qt's own push and tool buttons.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // Holding Enter clicks once, because repeats are skipped but still accepted. Enter with Ctrl,
    // Alt or Meta goes on to QAbstractButton.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void FilledButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A button that cannot be tapped now does not look as if it could.
  if (!isEnabled()) p.setOpacity(0.45);
  p.setPen(Qt::NoPen);
  // While held down, the face is drawn 15% darker.
  p.setBrush(isDown() ? background_.darker(115) : background_);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.setPen(textColor_);
  p.setFont(font());
  p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 12));
  if (hasFocus()) {
    // White dots would not show on a light face (the sample's, the printed edition's).
    p.setPen(QPen(background_.lightnessF() > 0.8 ? brand : QColor(255, 255, 255, 160), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
  }
}
}  // namespace docpage
