#pragma once
// Pull-to-refresh around a scroll area: dragging the content down past its
// top (with the mouse, or a finger) shows a round indicator that follows the
// pull; letting go far enough runs the refresh action, and the indicator
// spins until that action has finished. One refresh at a time.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class DragScroll;
class RefreshIndicator;

class PullToRefresh final : public QWidget {
  Q_OBJECT
public:
  // Returns the task of the refresh. Let it start a coroutine of its own (a
  // member function, say) rather than be one: a coroutine lambda keeps its
  // captures in the lambda, which goes when this widget does.
  using Action = std::function<QCoro::Task<void>()>;

  // Distance the content must be pulled for a refresh, and where the
  // spinning indicator rests while it runs.
  static constexpr int triggerDistance = 90;
  static constexpr int restingOffset = 40;
  static constexpr double strokeWidth = 2.5;

  // Takes `content` as its child, filling the whole area.
  PullToRefresh(QAbstractScrollArea *content, Action onRefresh, QWidget *parent = nullptr);

  [[nodiscard]] QAbstractScrollArea *content() const { return content_; }
  [[nodiscard]] DragScroll *dragScroll() const { return drag_; }
  [[nodiscard]] bool isRefreshing() const { return refreshing_; }
  // The indicator, for tests: visible while pulled or refreshing.
  [[nodiscard]] QWidget *indicator() const;

  // Runs the action with the spinner, as a pull would; a call while one
  // runs waits for nothing and does nothing.
  QCoro::Task<void> refresh();

Q_SIGNALS:
  void refreshStarted();
  void refreshFinished();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void onPulled(double distance);
  void onReleased(double distance);
  void placeIndicator(double offset);

  QAbstractScrollArea *content_;
  Action onRefresh_;
  DragScroll *drag_;
  RefreshIndicator *indicator_;
  bool refreshing_ = false;
};
