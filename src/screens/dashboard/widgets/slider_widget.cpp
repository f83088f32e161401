/*
 * SlideImages downloads every slide picture once, at construction, and emits ready with each
 * picture's index. SlideTile is built anew by the carousel for each page. It reads its picture
 * from SlideImages, repaints when ready names its own index, and hands its link to SlideLink on a
 * tap. SlideShow reads the section's "data" entries, creates the images and the carousel, and
 * sizes itself from the window height. It lays out again whenever its window watcher reports a
 * change and on each of its own resizes.
 */
#include "screens/dashboard/widgets/slider_widget.h"

#include "core/json.h"
#include "core/network_image.h"
#include "screens/dashboard/widgets/home_style.h"
#include "screens/dashboard/widgets/slide_link.h"
#include "widgets/carousel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr double kMargin = 7.5;      // above and below the box
constexpr int kSideMargin = 10;      // left and right of a slide
constexpr double kRadius = 15;

// One slide: its picture at the slide height, as wide as its proportions
// give, in the middle of its (very wide) page.
class SlideTile final : public QWidget {
public:
  // The height is a function, so each paint and hit test reads the show's current imageHeight.
  SlideTile(SlideImages *images, int index, QString link, std::function<int()> imageHeight, QWidget *parent = nullptr)
      : QWidget(parent), images_(images), index_(index), link_(std::move(link)), imageHeight_(std::move(imageHeight)) {
    setObjectName(QStringLiteral("slideTile"));
    setCursor(Qt::PointingHandCursor);
    connect(images_, &SlideImages::ready, this, [this](int i) {
      if (i == index_) update();
    });
  }

  // Where the picture (or its grey stand-in) is drawn.
  [[nodiscard]] QRectF pictureRect() const {
    const double h = imageHeight_();
    const QImage img = images_->image(index_);
    double w;
    if (!img.isNull() && img.height() > 0) {
      // Example: height 250 and a 1600x500 picture give a width of 800.
      w = h * img.width() / img.height();
    } else {
      // The carousel's width less the slide's margins.
      const int view = parentWidget() ? parentWidget()->width() : width();
      // Until the picture arrives, the placeholder is as wide as the carousel less 10 on each
      // side.
      w = qMax(0, view - 2 * kSideMargin);
    }
    // The rectangle is centred on both axes inside the tile.
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = pictureRect();
    QPainterPath clip;
    // The clip rounds the corners by 15 for both the picture and the grey placeholder.
    clip.addRoundedRect(r, kRadius, kRadius);
    p.setClipPath(clip);
    const QImage img = images_->image(index_);
    if (img.isNull())
      p.fillRect(r, home::placeholderGrey);
    else
      p.drawImage(r, img);
  }
  void mousePressEvent(QMouseEvent *event) override {
    // A press arms the click only on the picture itself; the margins around it do not count.
    pressed_ = event->button() == Qt::LeftButton && pictureRect().contains(event->position());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    const bool was = pressed_;
    pressed_ = false;
    if (!was || event->button() != Qt::LeftButton || !pictureRect().contains(event->position())) return;
    // A new SlideLink is made for each tap, so the site host is read from the settings at that
    // moment.
    SlideLink().open(link_);
  }

private:
  QPointer<SlideImages> images_;
  int index_;
  QString link_;
  std::function<int()> imageHeight_;
  bool pressed_ = false;
};
}  // namespace

SlideImages::SlideImages(const QStringList &addresses, QObject *parent) : QObject(parent) {
  // Both vectors are sized before any fetch starts, so each result is written at its own index
  // whatever order the pictures arrive in.
  images_.resize(addresses.size());
  failed_.resize(addresses.size());
  for (int i = 0; i < addresses.size(); ++i) fetch(i, addresses.at(i));
}

QCoro::Task<void> SlideImages::fetch(int index, QString address) {
  QPointer<SlideImages> self(this);
  QCoro::Task<ImageResult> task = NetworkImage::shared().load(address);
  const ImageResult result = co_await task;
  // The slider may be destroyed during the download; the guard stops the coroutine before it
  // writes to freed vectors.
  if (!self) co_return;
  if (result.ok())
    images_[index] = result.image;
  else
    failed_[index] = true;
  // Emitted on failure too. The tile then repaints and keeps its placeholder.
  Q_EMIT ready(index);
}

SlideShow::SlideShow(Kind kind, const QJsonObject &section, QWidget *parent) : QWidget(parent), kind_(kind) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QStringList addresses;
  for (const QJsonValue &v : json::array(section, QStringLiteral("data"))) {
    // Entries that are not objects are skipped. The address and the link are appended together, so
    // their indexes stay matched.
    if (!v.isObject()) continue;
    const QJsonObject slide = v.toObject();
    addresses << json::text(slide, QStringLiteral("path"));
    links_ << json::text(slide, QStringLiteral("link"));
  }
  images_ = new SlideImages(addresses, this);
  carousel_ = new Carousel(this);
  CarouselOptions o;
  // Each page is six widths wide with its slide in the middle: exactly the
  // current slide shows, centred, with no neighbour in view.
  o.viewportFraction = 6.0;
  o.enableInfiniteScroll = true;  // both only with two slides or more
  o.autoPlay = true;
  o.autoPlayIntervalMs = 4000;
  o.autoPlayAnimationMs = 800;
  o.padEnds = true;
  o.pageSnapping = true;
  carousel_->setOptions(o);
  carousel_->setItems(static_cast<int>(links_.size()), [this](int index) -> QWidget * {
    // links_.value gives an empty link for an index out of range.
    return new SlideTile(images_, index, links_.value(index), [this] { return imageHeight(); });
  });
  // The watcher's parent is this widget, so it is deleted along with it.
  new home::WindowSizeWatcher(this, [this] { followWindow(); });
  followWindow();
}

// 7.5 around the slider and 8 around the banner: one whole pixel for both.
int SlideShow::padding() const { return 8; }

int SlideShow::boxHeight() const {
  const double factor = kind_ == Kind::Slider ? 0.6 : 0.38;
  // Example: for a window 800 high, the slider's box is 480 and the banner's is 304.
  return static_cast<int>(std::lround(factor * home::windowHeight(this)));
}

int SlideShow::imageHeight() const {
  const int room = qMax(0, boxHeight() - 2 * padding());
  // With those boxes, the slider's picture is min(250, 464) = 250 and the banner's is min(350,
  // 288) = 288.
  return qMin(kind_ == Kind::Slider ? 250 : 350, room);
}

QSize SlideShow::sizeHint() const { return {400, boxHeight() + static_cast<int>(2 * kMargin)}; }

QSize SlideShow::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SlideShow::followWindow() {
  const int total = sizeHint().height();
  // setFixedHeight is called only when the height or minimum differs from the hint.
  if (height() != total || minimumHeight() != total) setFixedHeight(total);
  layoutChildren();
}

void SlideShow::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void SlideShow::layoutChildren() {
  const int top = static_cast<int>(std::ceil(kMargin));
  const int pad = padding();
  // The carousel is inset by the padding on every side, starting at y 8 + 8 = 16.
  carousel_->setGeometry(pad, top + pad, qMax(0, width() - 2 * pad), qMax(0, boxHeight() - 2 * pad));
}
