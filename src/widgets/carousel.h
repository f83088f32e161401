#pragma once
// A horizontally paging view: pages a fraction of its width wide (or several
// widths, for one centred slide at a time), dragged with the mouse or by
// touch, settling on whole pages, wrapping around without end and playing by
// itself when asked and when there are at least two items. Only the pages in
// view exist as widgets; the builder makes them as they scroll in.
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>

class QVariantAnimation;

struct CarouselOptions {
  // A page's width as a part of the view's width; above 1 a page is wider
  // than the view and its item stands in its middle.
  double viewportFraction = 1.0;
  // Wraps around endlessly; only ever with two items or more.
  bool enableInfiniteScroll = true;
  // Moves one page every interval; only ever with two items or more.
  bool autoPlay = false;
  int autoPlayIntervalMs = 4000;
  int autoPlayAnimationMs = 800;
  // The current page stands in the middle of the view; otherwise at the
  // reading-direction start, with nothing before the first item or after the last.
  bool padEnds = true;
  // A drag settles on a whole page.
  bool pageSnapping = true;
  int snapAnimationMs = 300;
  int initialPage = 0;

  // Material's standard curve: quick start, gentle landing.
  static QEasingCurve fastOutSlowIn();
};

class Carousel final : public QWidget {
  Q_OBJECT
public:
  // Makes the widget of one item; the carousel takes it as its child.
  using Builder = std::function<QWidget *(int index)>;

  explicit Carousel(QWidget *parent = nullptr);
  ~Carousel() override;

  void setOptions(const CarouselOptions &options);
  [[nodiscard]] const CarouselOptions &options() const { return options_; }
  // Replaces the items and starts again at the initial page.
  void setItems(int count, Builder builder);
  // More items after the last: the position and the pages built stay.
  void appendItems(int more);
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] bool wraps() const { return options_.enableInfiniteScroll && count_ >= 2; }
  [[nodiscard]] bool playsByItself() const { return options_.autoPlay && count_ >= 2; }

  // Pages from the first item; it runs past the last item (and below 0)
  // only when the carousel wraps.
  [[nodiscard]] double position() const { return position_; }
  // The item of the page nearest to the position; -1 without items.
  [[nodiscard]] int currentIndex() const;
  [[nodiscard]] double pageExtent() const;
  // The furthest position a carousel that does not wrap can reach.
  [[nodiscard]] double maxPosition() const;

  void jumpToPage(double page);
  void animateToPage(double page, int durationMs, const QEasingCurve &curve);
  // One auto-play turn: moves on a page (from the last back to the first
  // when the carousel does not wrap) unless the reader holds the carousel
  // or its page is not the current route. True when it moved.
  bool autoPlayTick();

  [[nodiscard]] bool isPressed() const { return pressed_; }
  [[nodiscard]] bool isDragging() const { return dragging_; }
  [[nodiscard]] bool isAnimating() const;
  [[nodiscard]] const QTimer &autoPlayTimer() const { return autoPlayTimer_; }

  // The built pages in view, in page order, and the item each shows.
  [[nodiscard]] QList<QWidget *> pageWidgets() const;
  [[nodiscard]] QList<int> visibleItems() const;
  // The item a page shows; -1 for a page without one.
  [[nodiscard]] int itemForPage(int page) const;

  // True when w is shown and every router page host above it has the page
  // holding w as its current page.
  static bool isOnCurrentPage(const QWidget *w);

Q_SIGNALS:
  void pageChanged(int index);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void setPosition(double position);
  [[nodiscard]] double clamp(double position) const;
  void relayout();
  void stopAnimation();
  void settle(double velocityPagesPerSecond);
  void updateTimer();
  [[nodiscard]] bool owns(QObject *watched) const;

  CarouselOptions options_;
  int count_ = 0;
  Builder builder_;
  double position_ = 0;
  int lastReported_ = -1;
  std::map<int, QPointer<QWidget>> pages_;

  QPointer<QVariantAnimation> animation_;
  QTimer autoPlayTimer_;

  // The gesture under way.
  bool pressed_ = false;
  bool dragging_ = false;
  bool declined_ = false;  // moved along the other axis first: not ours
  QPointF pressGlobal_;
  double pressPosition_ = 0;
  QElapsedTimer clock_;
  std::deque<std::pair<qint64, double>> samples_;  // time, position
};
