/*
 * Lays the text out at a given width with QTextLayout, stopping one line past the limit, and when
 * painting draws each kept line as laid, except an elided last line, which shows the rest of the
 * text cut with an ellipsis. heightForWidth, shownLines, isElided and paintEvent all go through
 * lay(), so the measured height and the drawn lines always agree. Only paintEvent passes a
 * painter. The setters that can change the line count call updateGeometry so the enclosing layout
 * asks for a new height.
 */
#include "widgets/clamped_text.h"

#include "core/justify.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

ClampedText::ClampedText(const QString &text, const QFont &font, const QColor &color, int maxLines,
                         Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(color), maxLines_(qMax(0, maxLines)), alignment_(alignment) {
  setFont(font_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // With height-for-width on, layouts call heightForWidth to size the widget for the width they
  // give it.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void ClampedText::setText(const QString &text) {
  // An unchanged text skips the relayout and repaint.
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ClampedText::setMaxLines(int maxLines) {
  maxLines = qMax(0, maxLines);
  if (maxLines == maxLines_) return;
  maxLines_ = maxLines;
  updateGeometry();
  update();
}

void ClampedText::setColor(const QColor &color) {
  color_ = color;
  update();
}

ClampedText::Laid ClampedText::lay(int width, QPainter *painter) const {
  Laid out;
  if (text_.isEmpty() || width <= 0) return out;
  QString text = text_;
  // Line breaks of the service's text stay line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));

  // Leading and trailing follow the interface, not the text; a justified
  // text ends its paragraph at the start of its own direction.
  Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  if (horizontal & Qt::AlignJustify) horizontal = justify::alignmentFor(text);
  // Any other alignment is made visual and absolute, so in a right-to-left interface AlignLeading
  // draws on the right.
  if (!(horizontal & Qt::AlignJustify))
    horizontal = QStyle::visualAlignment(layoutDirection(), horizontal) & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
  QTextOption option(horizontal);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The direction comes from the text's own characters, not from the widget.
  option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

  const QFontMetricsF metrics(font_);
  const double lineHeight = metrics.lineSpacing();
  QTextLayout layout(text, font_);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QTextLine> lines;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, lines.size() * lineHeight));
    lines << line;
    // One line past the limit is laid only to learn that the text goes on: with maxLines 2, a
    // five-line text stops at three lines, giving elided true and 2 lines shown.
    if (maxLines_ > 0 && lines.size() > maxLines_) break;
  }
  layout.endLayout();
  out.elided = maxLines_ > 0 && lines.size() > maxLines_;
  out.lines = out.elided ? maxLines_ : int(lines.size());
  // Without a painter, lay() only measures.
  if (!painter) return out;

  painter->setFont(font_);
  painter->setPen(color_);
  for (int i = 0; i < out.lines; ++i) {
    const QTextLine &line = lines.at(i);
    if (i < out.lines - 1 || !out.elided) {
      line.draw(painter, QPointF(0, 0));
      continue;
    }
    // The rest of the text on one line, cut at its end.
    QString rest = text.mid(line.textStart());
    rest.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    QTextOption one(option);
    one.setWrapMode(QTextOption::NoWrap);
    // A single line cannot be justified, so it is placed at the start of the text's own direction.
    if (horizontal & Qt::AlignJustify)
      one.setAlignment(Qt::AlignAbsolute | (option.textDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    painter->drawText(QRectF(0, line.y(), width, lineHeight), metrics.elidedText(rest, Qt::ElideRight, width), one);
  }
  return out;
}

int ClampedText::heightForWidth(int width) const {
  const Laid laid = lay(width, nullptr);
  // The lines times the line spacing, rounded up: three lines at 17.5 give 53.
  return int(std::ceil(laid.lines * QFontMetricsF(font_).lineSpacing()));
}

int ClampedText::shownLines() const { return lay(width(), nullptr).lines; }

bool ClampedText::isElided() const { return lay(width(), nullptr).elided; }

QSize ClampedText::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // The preferred width is the text's natural width, capped at 400.
  const int w = int(std::ceil(qMin<double>(metrics.horizontalAdvance(text_), 400)));
  return {w, heightForWidth(qMax(1, w))};
}

// Layouts may shrink it to nothing.
QSize ClampedText::minimumSizeHint() const { return {0, 0}; }

void ClampedText::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  (void)lay(width(), &p);
}

void ClampedText::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // The visual alignment depends on the layout direction, so a change needs a repaint.
  if (event->type() == QEvent::LayoutDirectionChange) update();
}
