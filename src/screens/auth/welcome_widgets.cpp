/*
 * Implements the welcome screens' drawing pieces. Decoded pictures live in one shared table keyed
 * by path. prefetch starts a worker decode early, and each FittedPicture takes its image from that
 * table at its first paint, decoding on the spot if no prefetch ran. FittedText paints one line
 * and shrinks a pixel-sized font when its width is short. BrandCard fills its rounded rect with
 * the brand colour.
 */
#include "screens/auth/welcome_widgets.h"

#include "core/assets.h"

#include <QFuture>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Decoded pictures by path, some perhaps still decoding; interface thread only.
QHash<QString, QFuture<QImage>> &pictures() {
  // A function-local static, so the table is built at first use and lives for the whole run.
  // Entries are never removed, so each path is decoded at most once.
  static QHash<QString, QFuture<QImage>> map;
  return map;
}
}  // namespace

void FittedPicture::prefetch(const QString &path) {
  // A path already in the table, finished or not, is left alone, so repeated calls never start a
  // second decode.
  if (!pictures().contains(path)) pictures().insert(path, QtConcurrent::run([path] { return assets::readImage(path); }));
}

FittedPicture::FittedPicture(const QString &path, QSizeF maxSize, QWidget *parent)
    : QWidget(parent), path_(path), max_(maxSize) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Rounded up, so a fractional maximum such as 120.5 still allows the whole 121 pixels.
  setMaximumSize(qCeil(maxSize.width()), qCeil(maxSize.height()));
}

QSize FittedPicture::sizeHint() const { return max_.toSize(); }

void FittedPicture::paintEvent(QPaintEvent *) {
  // read_ makes the table lookup happen once per widget. Later paints reuse image_, even when it
  // came back null.
  if (!read_) {
    read_ = true;
    auto it = pictures().constFind(path_);
    // No prefetch ran, so the picture is decoded here on the interface thread. It is stored as a
    // ready future, so later widgets with the same path share this result.
    if (it == pictures().constEnd()) it = pictures().insert(path_, QtFuture::makeReadyFuture(assets::readImage(path_)));
    // Blocks until a prefetched decode has finished.
    image_ = it->result();
  }
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QSizeF s = image_.size();
  // Fits the picture inside the widget and keeps its aspect. A 400x200 picture in a 100x100 widget
  // becomes 100x50, and the next line centres it at y 25.
  s.scale(QSizeF(size()), Qt::KeepAspectRatio);
  const QRectF target((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
  p.drawImage(target, image_);
}

FittedText::FittedText(const QString &text, QFont font, const QColor &color, QWidget *parent)
    : QWidget(parent), text_(text), font_(std::move(font)), color_(color) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FittedText::sizeHint() const {
  const QFontMetrics fm(font_);
  // Adds four pixels of room to the text's advance and to the line height.
  return {fm.horizontalAdvance(text_) + 4, fm.height() + 4};
}

// A minimum width of only 10 lets layouts squeeze the line; paintEvent then shrinks the font to
// fit.
QSize FittedText::minimumSizeHint() const { return {10, sizeHint().height()}; }

void FittedText::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = font_;
  const int natural = QFontMetrics(f).horizontalAdvance(text_);
  // Only fonts set in pixels are shrunk, since pixelSize() is -1 for point sizes. Text 200 px wide
  // in a 100 px widget at 20 px drops to 10 px, and the size never goes below 6.
  if (natural > width() && natural > 0 && f.pixelSize() > 0)
    f.setPixelSize(qMax(6, int(f.pixelSize() * qreal(width()) / natural)));
  p.setFont(f);
  p.setPen(color_);
  p.drawText(rect(), int(alignment_) | Qt::TextSingleLine, text_);
}

BrandCard::BrandCard(int radius, QWidget *parent) : QWidget(parent), radius_(radius) {}

void BrandCard::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF009883));
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}
