#pragma once
// The selectable page: a read-only QTextEdit over a PageDocument. Positions
// it reports and takes are selection-text offsets (the document maps them). A click that selects nothing is a
// tap on the run under the pointer; a finished selection is announced so the
// viewer can show its toolbar.
#include "screens/book_viewers/page_document.h"

#include <QPoint>
#include <QPointer>
#include <QTextEdit>

class PageTextView final : public QTextEdit {
  Q_OBJECT
public:
  explicit PageTextView(QWidget *parent = nullptr);

  // Draws a page into a new document. The scroll position stays when asked
  // (the same page drawn again), else the page shows from its top.
  void showModel(PageModel model, const PageSettings &settings, bool keepScroll);
  [[nodiscard]] PageDocument *page() const { return page_; }

  // Whether taps on highlighted text count (the sample pages have none).
  void setHighlightsTappable(bool on) { highlightsTappable_ = on; }
  [[nodiscard]] bool isTappable(int run) const;

  [[nodiscard]] bool hasSelection() const;
  [[nodiscard]] int selectionStart() const;
  [[nodiscard]] int selectionEnd() const;
  void select(int start, int end);
  void clearSelection();
  // The selection as drawn: the spaces and line ends that are drawn only, in
  // their places (what copying and sharing may carry).
  [[nodiscard]] QString selectedShownText() const;

  // The page's visible region in window coordinates, and the selection's
  // midpoint relative to it: the middle between its two ends across, the top
  // of its first line down.
  [[nodiscard]] QRect textRegion() const;
  [[nodiscard]] QPoint selectionMidpoint() const;
  // Where a run is drawn, one rectangle per line, in viewport coordinates.
  [[nodiscard]] QList<QRect> runRects(int run) const;
  // The run under a viewport point, or -1.
  [[nodiscard]] int runAt(QPoint viewportPoint) const;

Q_SIGNALS:
  void runTapped(int run);
  // A non-empty selection was made with the mouse or the keys, or the
  // context menu was asked for over one.
  void selectionFinished();
  void selectionCleared();
  // Scrolled or resized: anything placed over the text is out of place.
  void viewMoved();

protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent *e) override;

private:
  [[nodiscard]] QPoint scrollOffset() const;
  void updateCursorShape(QPoint viewportPoint);

  PageDocument *page_ = nullptr;
  bool highlightsTappable_ = true;
  QPoint pressPos_;
  bool pressed_ = false;
};
