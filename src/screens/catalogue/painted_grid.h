#pragma once
// A grid of cards painted by one widget: no widget per card. Each cell near
// the view keeps a picture made once from its item (the card's layers, with
// its image loaded at the cell's size), so a frame of a steady scroll only
// copies the pictures it shows. Pictures of the rows just past the view are
// painted by a worker; rows far away are let go. A frame that reaches a
// card the worker has not painted yet shows its box and cover, and the card
// a moment later, rather than wait for it. Images are loaded a few at once,
// nearest the view first, so a quick scroll leaves no queue of downloads
// behind it for rows long gone. Taps, hover, the keyboard
// (Tab to the grid, arrows between cells, Enter or Space to open) and the
// accessible name of the current cell are handled here by cell; what a card
// draws and does is the subclass's.
#include "screens/catalogue/paged_grid.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <functional>
#include <map>
#include <set>

class PaintedGrid : public PagedGrid {
  Q_OBJECT
public:
  PaintedGrid(Layout layout, QWidget *parent = nullptr);

  // The item whose card is under `pos` (the grid's coordinates), or -1.
  [[nodiscard]] int indexAt(QPoint pos) const;
  // The whole cell of an item with the room for its shadow, as painted.
  [[nodiscard]] QRect outerRect(int index) const;
  // The cell the keyboard is on, -1 before the grid had focus.
  [[nodiscard]] int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // Every cell in view shows its image, or knows it has none.
  [[nodiscard]] bool imagesSettled() const;
  [[nodiscard]] bool imageShown(int index) const;
  // Items painted in the last frame, in painting order.
  [[nodiscard]] QList<int> paintedIndexes() const { return painted_; }

protected:
  // What a card draws, in its cell's coordinates (`size` holds the room for
  // the shadow around the card). Both run away from the interface thread
  // too, so they hold copies of what they read and touch no widget.
  struct CardPaint {
    // The whole card; `image` is null until the image has come (or when
    // there is none).
    std::function<void(QPainter &p, QSizeF size, const QImage &image)> card;
    // The image and what stands on it, over a card painted before it came.
    std::function<void(QPainter &p, QSizeF size, const QImage &image)> image;
    // The box alone: with `image`, what stands for a card in a frame that
    // comes before the worker has painted it.
    std::function<void(QPainter &p, QSizeF size)> box;
  };
  [[nodiscard]] virtual CardPaint cardPaint(int index) const = 0;
  // The image of a card and its box in the cell; an empty address for none.
  [[nodiscard]] virtual QString imageAddress(int index) const = 0;
  [[nodiscard]] virtual QRectF imageRect(QSizeF size) const = 0;
  // A tap at `at` in the cell's coordinates; the keyboard taps the centre.
  virtual void activate(int index, QPointF at) = 0;
  [[nodiscard]] virtual bool leadsSomewhere(int index) const = 0;
  [[nodiscard]] virtual QString accessibleText(int index) const = 0;

  // The card's look changed: its picture is made again.
  void repaintCell(int index);

  void place() override;
  void cellsReset() override;
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  struct Cell {
    QSize size;      // logical size the picture is for
    QImage image;    // at the image box's device size
    bool asked = false;
    bool loading = false;  // its image is under way
    bool settled = false;
    bool making = false;  // a worker paints the picture
    quint32 look = 0;     // counts the changes of the card's look
    QImage picture;       // the whole card
  };
  Cell &cellFor(int index);
  // The picture of a cell, made here when that is cheap (see the source),
  // else left to the worker (null until it is done).
  const QImage *pictureOf(int index, bool opening);
  // A picture of a cell's size, from those let go when there is one.
  QImage blank(QSize size);
  // One let go of, or null.
  QImage spare(QSize size);
  void letGo(Cell &cell);
  void makeAhead();
  QCoro::Task<void> makeAway(int index);
  QCoro::Task<void> loadImage(int index, QString address, QSize device);
  void askImage(int index, Cell &cell);
  // Starts the loads of the waiting images nearest the view, a few at once.
  void loadWaiting();
  void updateCursor(QPoint pos);
  void announce();

  std::map<int, Cell> cells_;
  // Pictures of cells let go, used again: a fresh one would fault in its
  // pages while the frame waits.
  QList<QImage> spare_;
  int away_ = 0;  // pictures a worker paints now
  // Cells whose image is asked for and not under way yet. A quick scroll
  // passes rows faster than their images come: those it has left are
  // dropped here, before anything is downloaded or decoded for them.
  std::set<int> waiting_;
  int loading_ = 0;  // images under way
  QTimer *idle_;
  quint64 generation_ = 0;
  qreal dpr_ = 1;
  int pressed_ = -1;
  int current_ = -1;
  QList<int> painted_;
};
