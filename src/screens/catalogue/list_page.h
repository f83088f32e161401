#pragma once
// What the catalogue's list screens share: a scroll area that says when its
// view comes within half a view of the end (also when the content does not
// fill it), a frame that shows one view of a state at a time, the header
// row with its back button, and the body of a list (a header, the grid, and
// the loading mark while a further page comes).
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>

class DragScroll;
class PagedGrid;
class PullToRefresh;
class QStackedLayout;
class QVBoxLayout;

class PagingScrollArea final : public QScrollArea {
  Q_OBJECT
public:
  // Takes `content` as its widget; the content is as wide as the view.
  explicit PagingScrollArea(QWidget *content, QWidget *parent = nullptr);

  // Within half a view of the end, or nothing to scroll.
  [[nodiscard]] bool isNearEnd() const;
  // Looks again once the layout has settled: with nothing moved by the
  // reader, only a view the content does not fill (or one left at the very
  // end) asks for more, so a page just shown is not followed unasked.
  void checkSoon();
  // Dragging the content scrolls it (a pull-to-refresh around the area
  // brings its own).
  void enableDragScroll();
  [[nodiscard]] DragScroll *dragScroll() const { return drag_; }

Q_SIGNALS:
  void nearEnd();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void check();
  void checkUnmoved();
  DragScroll *drag_ = nullptr;
  bool queued_ = false;
};

// One view at a time, named by the state it shows ("loading", "error",
// "success", ...); the view before is let go.
class StateFrame final : public QWidget {
  Q_OBJECT
public:
  explicit StateFrame(QWidget *parent = nullptr);
  void show(QWidget *view, const QString &state);
  [[nodiscard]] QWidget *view() const { return view_; }
  [[nodiscard]] QString state() const { return state_; }

private:
  QStackedLayout *stack_;
  QPointer<QWidget> view_;
  QString state_;
};

namespace listpage {
// The loading view, centred in what it is given.
QWidget *loading();
// A row 80 high: `title` at the reading start (font "yekan", 20) and, when
// asked, the back button at the end, which pops the shell's outlet.
QWidget *header(const QString &title, bool backButton);
// The header row's back button alone.
QWidget *backButton();
// Runs `action` when `w` is pressed and released inside with the left button.
void onTap(QWidget *w, std::function<void()> action);
}  // namespace listpage

// The success view of a list: inside an inset, `header` over the grid and,
// while a further page loads, the loading mark under it. The grid follows
// the scroll area's view.
struct ListBodyOptions {
  int inset = 16;
  // When set, the scroll area sits in a pull-to-refresh running it.
  std::function<QCoro::Task<void>()> refresh;
};

class ListBody final : public QWidget {
  Q_OBJECT
public:
  using Options = ListBodyOptions;
  ListBody(QWidget *header, PagedGrid *grid, Options options = {}, QWidget *parent = nullptr);
  [[nodiscard]] PagingScrollArea *scroll() const { return scroll_; }
  [[nodiscard]] PagedGrid *grid() const { return grid_; }
  [[nodiscard]] PullToRefresh *pullToRefresh() const { return pull_; }
  [[nodiscard]] QWidget *content() const;
  void setLoadingMore(bool on);
  [[nodiscard]] bool isLoadingMore() const;
  // Replaces what stands above the grid.
  void setHeader(QWidget *header);

private:
  PagingScrollArea *scroll_;
  PagedGrid *grid_;
  PullToRefresh *pull_ = nullptr;
  int inset_ = 16;
  QVBoxLayout *column_;
  QPointer<QWidget> header_;
  QWidget *footer_;
};
