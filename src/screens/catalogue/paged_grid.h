#pragma once
// A grid of cells laid out whole (its height holds every row) but built only
// near the view of the scroll area around it: the rows next to the view are
// made at once, the rows a little further a few cells at a time while the
// interface is idle (so a steady scroll finds them made), and rows far away
// are let go. Items added at the end leave
// the cells shown alone. Columns follow the grid's width, cells keep a width
// to height ratio, and in a right-to-left interface the first column is the
// rightmost.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

class QAbstractScrollArea;

class PagedGrid : public QWidget {
  Q_OBJECT
public:
  struct Layout {
    std::function<int(double width)> columns;  // by the grid's width
    double ratio = 0.55;                       // cell width / cell height
    int spacing = 12;
    double verticalMargin = 7.5;
    // A cell's widget reaches this far beyond its cell (a shadow); the grid
    // keeps that much free at its sides, and lays out the width inside.
    int overhang = 0;
  };
  // Makes the widget of one item; the grid takes it as its child.
  using CellFactory = std::function<QWidget *(int index)>;

  PagedGrid(Layout layout, CellFactory factory, QWidget *parent = nullptr);

  // Columns 6, 4, 2 for widths above 1200, above 800, else; and 7, 5, 3.
  static int sixFourTwo(double width);
  static int sevenFiveThree(double width);

  // A new list: every cell is let go.
  void reset(int count);
  // More items at the end; cells already made stay as they are.
  void append(int count);
  [[nodiscard]] int count() const { return count_; }

  // The scroll area whose view decides which rows are made; without one
  // every row is.
  void followScrollArea(QAbstractScrollArea *area);

  [[nodiscard]] int columns() const;
  // The width the columns share: the grid's less the overhang at each side.
  [[nodiscard]] int contentWidth(int width) const;
  [[nodiscard]] QSizeF cellSize() const;
  [[nodiscard]] int heightFor(int width) const;
  // The cell of an item, in the grid's coordinates.
  [[nodiscard]] QRect cellRect(int index) const;
  // The widgets made, by item.
  [[nodiscard]] QList<QWidget *> cells() const;
  [[nodiscard]] QWidget *cell(int index) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
  // Cells were made or let go.
  void cellsChanged();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

  // Makes and lets go of cells for the view where it stands now.
  virtual void place();
  // Every cell was let go (a new list).
  virtual void cellsReset() {}
  // Rows [first, last] the view reaches, with `extraRows` more each way;
  // all when there is no view.
  [[nodiscard]] std::pair<int, int> reach(int extraRows) const;
  [[nodiscard]] QAbstractScrollArea *scrollArea() const;
  [[nodiscard]] int overhang() const { return layout_.overhang; }
  [[nodiscard]] const Layout &layout() const { return layout_; }

private:
  void updateHeight();
  void makeAhead();
  QWidget *make(int index);

  Layout layout_;
  CellFactory factory_;
  int count_ = 0;
  std::map<int, QPointer<QWidget>> cells_;
  QPointer<QAbstractScrollArea> area_;
  bool placing_ = false;
  QTimer *ahead_ = nullptr;
};
