/*
 * Wraps a scroll area. A DragScroll reports how far the content is pulled past its top and when
 * the drag ends. onPulled moves a RefreshIndicator down with the pull and fills its arc.
 * onReleased starts refresh() once the pull reached triggerDistance. While refreshing_ is set,
 * pull signals are ignored and the indicator spins at restingOffset until the action's task
 * finishes.
 */
#include "widgets/pull_to_refresh.h"

#include "widgets/drag_scroll.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
const QColor kBrand(0xFF009883);
constexpr int kDiameter = 40;
constexpr int kShadow = 4;
}  // namespace

// The round indicator: an arc that grows with the pull and turns while the
// refresh runs.
class RefreshIndicator final : public QWidget {
public:
  explicit RefreshIndicator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("refreshIndicator"));
    // The disc plus kShadow on each side, so the shadow rings drawn outside the disc still fit.
    setFixedSize(kDiameter + 2 * kShadow, kDiameter + 2 * kShadow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_.setInterval(16);
    connect(&spin_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 8) % 360;
      update();
    });
  }
  void setProgress(double progress) {
    progress_ = qBound(0.0, progress, 1.0);
    update();
  }
  void setSpinning(bool on) {
    if (on) {
      // Spinning always shows the full 270-degree arc, however far the pull got.
      progress_ = 1.0;
      spin_.start();
    } else {
      spin_.stop();
    }
    update();
  }
  [[nodiscard]] bool spinning() const { return spin_.isActive(); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(kShadow, kShadow, kDiameter, kDiameter);
    p.setPen(Qt::NoPen);
    // Four widening translucent ellipses, each shifted 1.5 pixels down, build a soft shadow below
    // the disc.
    for (int i = kShadow; i > 0; --i) {
      p.setBrush(QColor(0, 0, 0, 10));
      p.drawEllipse(disc.adjusted(-i, -i + 1.5, i, i + 1.5));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    QPen pen(kBrand, PullToRefresh::strokeWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF arc = disc.adjusted(11, 11, -11, -11);
    // At progress 0.5 the arc sweeps 135 degrees, 2160 sixteenths; the negative sweep draws
    // clockwise from the turning start angle.
    const int sweep = static_cast<int>(progress_ * 270.0 * 16);
    p.drawArc(arc, (90 - angle_) * 16, -sweep);
  }

private:
  QTimer spin_;
  double progress_ = 0;
  int angle_ = 0;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea *content, Action onRefresh, QWidget *parent)
    : QWidget(parent), content_(content), onRefresh_(std::move(onRefresh)) {
  setObjectName(QStringLiteral("pullToRefresh"));
  // Reparenting puts the content under this widget; resizeEvent then stretches it over the whole
  // area.
  content_->setParent(this);
  drag_ = new DragScroll(content_, Qt::Vertical);
  indicator_ = new RefreshIndicator(this);
  indicator_->hide();
  connect(drag_, &DragScroll::overscrollChanged, this, &PullToRefresh::onPulled);
  connect(drag_, &DragScroll::dragFinished, this, &PullToRefresh::onReleased);
}

QWidget *PullToRefresh::indicator() const { return indicator_; }

void PullToRefresh::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  content_->setGeometry(rect());
  // The last offset is stored as a property on the indicator, so a resize can recentre it
  // horizontally at the same height.
  placeIndicator(indicator_->property("offset").toDouble());
}

void PullToRefresh::placeIndicator(double top) {
  indicator_->setProperty("offset", top);
  // The offset is the disc's top; subtracting kShadow puts the disc there rather than its shadow
  // margin.
  indicator_->move((width() - indicator_->width()) / 2, static_cast<int>(top) - kShadow);
  indicator_->raise();
}

void PullToRefresh::onPulled(double distance) {
  if (refreshing_) return;
  if (distance <= 0) {
    indicator_->hide();
    return;
  }
  // The indicator comes down with the pull and stops a little past its rest.
  const double pulled = qMin(distance, triggerDistance * 1.5);
  // Example: the offset runs from -40 (hidden above) with no pull to 40 at a 90-pixel pull, 80
  // pixels of travel per 90 pulled; the cap at 135 pixels stops it at 80.
  placeIndicator(-kDiameter + pulled * (restingOffset + kDiameter) / triggerDistance);
  indicator_->setProgress(distance / triggerDistance);
  indicator_->show();
}

void PullToRefresh::onReleased(double distance) {
  if (refreshing_) return;
  if (distance >= triggerDistance) {
    refresh();
    return;
  }
  indicator_->hide();
}

QCoro::Task<void> PullToRefresh::refresh() {
  // refreshing_ is set before the first suspension, so a second call or a pull arriving meanwhile
  // returns at once.
  if (refreshing_) co_return;
  QPointer<PullToRefresh> self(this);
  refreshing_ = true;
  placeIndicator(restingOffset);
  indicator_->setSpinning(true);
  indicator_->show();
  Q_EMIT refreshStarted();
  if (onRefresh_) {
    QCoro::Task<void> task = onRefresh_();
    co_await task;
  }
  // If the widget was destroyed while the action ran, no member may be touched, so the coroutine
  // ends here.
  if (!self) co_return;
  refreshing_ = false;
  indicator_->setSpinning(false);
  indicator_->hide();
  Q_EMIT refreshFinished();
}
