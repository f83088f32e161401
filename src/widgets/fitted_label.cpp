/*
 * Keeps the whole text in full_ and shows a fitted copy through QLabel. Each resize, font change
 * or new text calls refit, which can shrink the font with fitText and then elides whatever is
 * still too wide. The size hints measure the unfitted font, and shrinking_ keeps the label's own
 * font changes from being taken as a new base font.
 */
#include "widgets/fitted_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

QString fitText(QFont &font, const QString &text, int width, qsizetype kept) {
  const auto tooWide = [&] { return QFontMetrics(font).horizontalAdvance(text) > width; };
  const double wide = QFontMetricsF(font).horizontalAdvance(text);
  // Only fonts set in pixels shrink. The first guess scales by the width ratio: 30-pixel text 240
  // wide in a 200 box gives 30 * 200 / 240 = 25 pixels, never below 20, two thirds of 30.
  if (wide > width && font.pixelSize() > 0) {
    const int smallest = font.pixelSize() * 2 / 3;
    font.setPixelSize(std::max(smallest, static_cast<int>(font.pixelSize() * width / wide)));
    // Advances do not shrink exactly in step with the size.
    while (font.pixelSize() > smallest && tooWide()) font.setPixelSize(font.pixelSize() - 1);
  }
  if (!tooWide()) return text;
  kept = std::clamp<qsizetype>(kept, 0, text.size());
  const QString tail = text.right(kept);
  const QFontMetrics fm(font);
  // The last kept characters stay whole, and the rest is elided into the width they leave.
  return fm.elidedText(text.left(text.size() - kept), Qt::ElideRight, width - fm.horizontalAdvance(tail)) + tail;
}

FittedLabel::FittedLabel(const QString &text, QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
  setText(text);
}

void FittedLabel::setText(const QString &text) {
  full_ = text;
  updateGeometry();
  refit();
}

void FittedLabel::setShrinkable(bool shrinkable) {
  if (shrinkable_ == shrinkable) return;
  shrinkable_ = shrinkable;
  base_ = font();
  refit();
}

// The size hints ask for the whole text at the font set from outside, not
// at whatever size it was fitted to.
QFontMetrics FittedLabel::wholeMetrics() const { return shrinkable_ ? QFontMetrics(base_) : fontMetrics(); }

QSize FittedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  const int w = wholeMetrics().horizontalAdvance(full_) + m.left() + m.right() + 2 * margin() + 1;
  return {w, QLabel::sizeHint().height()};
}

QSize FittedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  const QFontMetrics fm = wholeMetrics();
  const int w = std::min(fm.horizontalAdvance(full_), fm.horizontalAdvance(QStringLiteral("W…")));
  return {w + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void FittedLabel::resizeEvent(QResizeEvent *event) {
  QLabel::resizeEvent(event);
  refit();
}

void FittedLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && !shrinking_) {
    if (shrinkable_) base_ = font();
    updateGeometry();
    refit();
  }
}

void FittedLabel::refit() {
  const int room = contentsRect().width() - 2 * margin();
  if (shrinkable_) {
    QFont fitted = base_;
    // Fitting starts again from the base font each time, so a label that grows can get back to its
    // full size.
    if (room > 0) fitText(fitted, full_, room);
    if (fitted != font()) {
      shrinking_ = true;
      setFont(fitted);
      shrinking_ = false;
    }
  }
  const QFontMetrics fm = fontMetrics();
  const bool fits = fm.horizontalAdvance(full_) <= room;
  const QString shown = fits ? full_ : fm.elidedText(full_, Qt::ElideRight, std::max(0, room));
  elided_ = !fits;
  const QString tip = elided_ ? full_ : QString();
  // The tool tip and text are set only when they change, which avoids needless updates.
  if (toolTip() != tip) setToolTip(tip);
  if (QLabel::text() != shown) QLabel::setText(shown);
}
