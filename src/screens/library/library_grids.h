#pragma once
// The library's grids and their tiles: all bought books, the downloaded
// ones, the favourites, and the items of the study strip.
#include "screens/library/library_tiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace library {

// Cells laid out in rows: 7 columns above 1200 logical pixels of width, 5
// above 800, else 3; each cell 0.6 as wide as it is high, 15 between rows,
// 10 between columns, 7.5 above and below. It does not scroll by itself: it
// asks for the height its cells need at the width it gets.
// Cells are made when first needed: the rows near the view of the scroll
// area around the grid at once, the others a few at a time while the
// interface is idle. A cell once made stays (a tile may be downloading).
class BookGrid : public QWidget {
  Q_OBJECT
public:
  // Makes the widget of one item; the grid takes it as its child.
  using CellFactory = std::function<QWidget *(int index)>;

  explicit BookGrid(QWidget *parent = nullptr);

  static int columnsForWidth(int width);
  // The cells made so far, in the order of the items.
  [[nodiscard]] QList<QWidget *> cells() const;
  // The items the grid holds, made or not.
  [[nodiscard]] int count() const { return static_cast<int>(cells_.size()); }
  [[nodiscard]] bool allMade() const { return made_ == qsizetype(cells_.size()); }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
  void setItems(int count, CellFactory factory);

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

private:
  void place();
  void makeNear();
  void makeAhead();
  QWidget *make(int index);
  [[nodiscard]] QRect cellRect(int index) const;
  void followScrollArea();

  CellFactory factory_;
  std::vector<QPointer<QWidget>> cells_;
  qsizetype made_ = 0;
  QTimer *ahead_ = nullptr;
  QPointer<QAbstractScrollArea> area_;
};

// The bought books (each tile downloads or opens its book).
class LibraryBuilderWidget final : public BookGrid {
  Q_OBJECT
public:
  explicit LibraryBuilderWidget(const QJsonArray &records, QWidget *parent = nullptr);

private:
  QWidget *bookItem_(const QJsonObject &record);
};

// The bought books that have a local book row.
class ReadedBookBuilderWidget final : public BookGrid {
  Q_OBJECT
public:
  explicit ReadedBookBuilderWidget(const QJsonArray &records, QWidget *parent = nullptr);

private:
  QWidget *bookItem_(const QJsonObject &record);
};

// The favourites; a tap opens the document page, the bookmark toggles.
class FavoriteBuilderWidget final : public BookGrid {
  Q_OBJECT
public:
  explicit FavoriteBuilderWidget(const QJsonArray &records, QWidget *parent = nullptr);

private:
  QWidget *bookItem_(const QJsonObject &record);
};

// One item of the study strip, 200 x 280.
QWidget *studyItem(const QJsonObject &record, QWidget *parent = nullptr);

// The download-or-open wrapper around a tile of the user's books; `data`
// is handed to the reader (a library record or a study record).
QWidget *downloaderAround(BookTile *tile, const QJsonObject &data, QWidget *parent);

}  // namespace library
