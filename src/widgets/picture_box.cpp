/*
 * Draws one picture, taken from the network or from the assets. It is clipped to an ellipse, a
 * rectangle with rounded corners or the plain box, shows a fallback when the picture is missing,
 * and can have a veil over it. setSource and setAsset clear the picture and bump generation_. A
 * network load runs in the fetch coroutine, which drops its result if the widget is gone or a
 * newer source was set meanwhile. Success and failure both end in settled(), and state_ decides
 * what paintEvent draws.
 */
#include "widgets/picture_box.h"

#include "core/network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pictureBox"));
  // Clipped corners and Contain-fitted or missing pictures leave parts of the rectangle unpainted,
  // so Qt must paint what lies behind first.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setSource(const QString &address, Fit fit) {
  address_ = address.trimmed();
  fit_ = fit;
  image_ = QImage();
  // Each new source takes a fresh generation number; a fetch still running for an earlier source
  // compares it on return and drops its image.
  const quint64 generation = ++generation_;
  // The address is checked after trimming, so one of only spaces also fails at once.
  if (address_.isEmpty()) {
    fail();
    return;
  }
  state_ = State::Loading;
  update();
  fetch(address_, generation);
}

void PictureBox::setAsset(const QString &path, Fit fit) {
  address_ = path;
  fit_ = fit;
  // Bumping the generation also makes any pending network fetch discard its result, so a late
  // download cannot replace the asset.
  ++generation_;
  // Loaded synchronously; an unreadable path gives a null image and so the fallback.
  image_ = QImage(path);
  if (image_.isNull()) {
    fail();
    return;
  }
  state_ = State::Shown;
  updateGeometry();
  update();
}

QCoro::Task<void> PictureBox::fetch(QString address, quint64 generation) {
  QPointer<PictureBox> self(this);
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(address);
  const ImageResult result = co_await task;
  // self becomes null if the widget was destroyed while waiting. A changed generation means
  // setSource or setAsset ran since then. In either case the result is dropped without a signal.
  if (!self || generation != generation_) co_return;
  if (!result.ok()) {
    fail();
    co_return;
  }
  image_ = result.image;
  state_ = State::Shown;
  // updateGeometry lets a height-for-width layout take the new picture's proportions.
  updateGeometry();
  update();
  Q_EMIT settled(true);
}

void PictureBox::fail() {
  image_ = QImage();
  state_ = State::Failed;
  updateGeometry();
  update();
  Q_EMIT settled(false);
}

// The fallback setters only repaint; what they set is drawn while the state is Failed, at once if
// it already is.
void PictureBox::setFallbackAsset(const QString &path, Fit fit) {
  fallbackImage_ = QImage(path);
  fallbackFit_ = fit;
  update();
}

void PictureBox::setFallbackColor(const QColor &color) {
  fallbackColor_ = color;
  update();
}

void PictureBox::setFallbackPainter(Painter painter) {
  fallbackPainter_ = std::move(painter);
  update();
}

void PictureBox::setCornerRadii(double topStart, double topEnd, double bottomStart, double bottomEnd) {
  radii_[0] = topStart;
  radii_[1] = topEnd;
  radii_[2] = bottomStart;
  radii_[3] = bottomEnd;
  update();
}

void PictureBox::setRound(bool round) {
  round_ = round;
  update();
}

void PictureBox::setVeil(const QColor &color) {
  veil_ = color;
  update();
}

void PictureBox::setFollowAspect(bool follow) {
  follow_ = follow;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(follow);
  setSizePolicy(policy);
  updateGeometry();
}

int PictureBox::heightForWidth(int width) const {
  if (image_.isNull() || image_.width() <= 0) return 0;
  // Example: a 400 × 300 picture at width 200 gives lround(200 × 300 / 400) = 150.
  return int(std::lround(double(width) * image_.height() / image_.width()));
}

QSize PictureBox::sizeHint() const {
  // With follow on, the hint is 200 wide and as tall as the picture's proportions make it; the
  // height is 0 while there is no picture.
  if (follow_) return {200, heightForWidth(200)};
  return QWidget::sizeHint();
}

void PictureBox::drawImage(QPainter &p, const QImage &image, const QRectF &box, Fit fit) {
  if (image.isNull() || box.isEmpty()) return;
  const QSizeF size = image.size();
  switch (fit) {
  case Fit::Fill:
    p.drawImage(box, image);
    return;
  case Fit::Contain: {
    const QSizeF s = size.scaled(box.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s), image);
    return;
  }
  case Fit::Cover: {
    // The part of the picture the box shows, cut evenly from both sides.
    const QSizeF part = box.size().scaled(size, Qt::KeepAspectRatio);
    // Example: a 100 × 50 box on a 400 × 400 image. The box shape scaled to fit inside the image
    // is 400 × 200, taken from y = 100, so 100 rows are cut from the top and 100 from the bottom.
    const QRectF source(QPointF((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part);
    p.drawImage(box, image, source);
    return;
  }
  }
}

void PictureBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = rect();
  if (box.isEmpty()) return;
  QPainterPath clip;
  if (round_) {
    clip.addEllipse(box);
  } else if (radii_[0] > 0 || radii_[1] > 0 || radii_[2] > 0 || radii_[3] > 0) {
    // In left-to-right the left corners take the start radii, and in right-to-left the end radii.
    // Each radius is capped at half the shorter side, so a 40 × 20 box keeps at most 10.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double most = qMin(box.width(), box.height()) / 2;
    auto radius = [&](int start, int end, bool left) { return qMin(most, radii_[left != rtl ? start : end]); };
    const double tl = radius(0, 1, true), tr = radius(0, 1, false);
    const double bl = radius(2, 3, true), br = radius(2, 3, false);
    const double l = box.left(), r = box.right(), tp = box.top(), bt = box.bottom();
    // The path runs clockwise from the left edge just below the top-left arc. arcTo counts degrees
    // counter-clockwise from three o'clock, so -90 sweeps a quarter turn clockwise.
    clip.moveTo(l, tp + tl);
    clip.arcTo(QRectF(l, tp, 2 * tl, 2 * tl), 180, -90);
    clip.lineTo(r - tr, tp);
    clip.arcTo(QRectF(r - 2 * tr, tp, 2 * tr, 2 * tr), 90, -90);
    clip.lineTo(r, bt - br);
    clip.arcTo(QRectF(r - 2 * br, bt - 2 * br, 2 * br, 2 * br), 0, -90);
    clip.lineTo(l + bl, bt);
    clip.arcTo(QRectF(l, bt - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    clip.closeSubpath();
  } else {
    clip.addRect(box);
  }
  p.setClipPath(clip);
  if (state_ == State::Shown) {
    drawImage(p, image_, box, fit_);
  } else if (state_ == State::Failed) {
    if (fallbackColor_.isValid()) p.fillRect(box, fallbackColor_);
    if (!fallbackImage_.isNull()) drawImage(p, fallbackImage_, box, fallbackFit_);
    if (fallbackPainter_) {
      // Clipping is turned off for the caller's drawing, so it is not held to the rounded shape;
      // that is why the veil below sets the clip again.
      p.setClipping(false);
      fallbackPainter_(p, box);
    }
  }
  // The veil covers the Loading, Shown and Failed states, but not an Empty box that has never had
  // a source.
  if (veil_.isValid() && state_ != State::Empty) {
    p.setClipPath(clip);
    p.fillRect(box, veil_);
  }
}
