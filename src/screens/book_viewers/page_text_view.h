#pragma once
// The selectable page: a read-only QTextEdit over a PageDocument. Positions
// it reports and takes are selection-text offsets (the document maps them). A click that selects nothing is a
// tap on the run under the pointer; a finished selection is announced so the
// viewer can show its toolbar.
#include "screens/book_viewers/page_document.h"

#include <QPoint>
#include <QPointer>
#include <QTextEdit>

class LayoutPacer;
class QLabel;

class PageTextView final : public QTextEdit {
  Q_OBJECT
public:
  explicit PageTextView(QWidget *parent = nullptr);

  // A page that is laid out (and its place kept) in slices rather than at once.
  static constexpr int kLongPage = 30000;  // characters

  // Draws a page into a new document. The reading place stays when asked
  // (the same page drawn again), else the page shows from its top.
  void showModel(PageModel model, const PageSettings &settings, bool keepScroll);
  // A page's document, unparented and not laid out (any thread may make it).
  static QTextDocument *makeDocument(PageModel model, const PageSettings &settings);
  // Shows a document that makeDocument() made; the view takes it.
  // `head`: the head of a long page, which the whole page follows.
  void showDocument(QTextDocument *doc, const PageSettings &settings, bool keepScroll, bool head = false);
  [[nodiscard]] PageDocument *page() const { return page_; }
  // Whether the whole page is laid out (the rest follows in slices).
  [[nodiscard]] bool isLaidOut() const;
  // Whether a kept place still waits for the layout to reach it.
  [[nodiscard]] bool isRestoringPlace() const { return place_.block >= 0; }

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
  // A kept reading place is shown again.
  void placeRestored();
  // The whole page is laid out.
  void laidOut();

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
  // A reading place: the block at the top of the view and how far into it,
  // as a share of its height (a block keeps its text when the font changes).
  struct Place {
    int block = -1;
    qreal share = 0;
  };
  [[nodiscard]] Place currentPlace() const;
  // Shows the kept place once the layout has reached a screen past it.
  void continueRestore();
  void endRestore();
  [[nodiscard]] QPoint scrollOffset() const;
  void updateCursorShape(QPoint viewportPoint);

  // Lets the editor draw the inks of the marks in view over the text.
  void showMarkInks(const QList<int> &runs);

  PageDocument *page_ = nullptr;
  // The marked runs in view whose text the editor draws in another ink.
  QList<int> inkRuns_;
  LayoutPacer *pacer_;
  Place place_;
  // The page as it stood, shown over the view until the kept place is back.
  QLabel *cover_ = nullptr;
  bool highlightsTappable_ = true;
  QPoint pressPos_;
  bool pressed_ = false;
};
