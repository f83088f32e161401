#pragma once
// The rows of a book's highlights list and the view that draws them. A book
// may hold thousands of highlights, so the view paints only the rows in
// sight from one fixed row height; nothing is built per row.
#include "services/book_database.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <optional>

// The two full readers draw the list differently; everything that differs
// hangs on this.
enum class HighlightsListKind { TextReader, EpubReader };

// One highlight as the list shows it (a row of getAllHighlights).
struct HighlightRow {
  qint64 id = 0;
  std::optional<int> page;   // page number, or chapter index from 0
  QString text;              // null: none stored
  QString note;              // null or empty: no note
  QString color;             // null: none stored
  std::optional<int> start;
  std::optional<int> end;

  static HighlightRow fromDb(const DbRow &row);
};

// What a row shows: a first line in two parts (the lead with the colour dot
// after it, then the highlighted text at the right edge) and the note below.
struct HighlightRowTexts {
  QString lead;
  QColor dot;
  QString side;
  QString second;
};

namespace highlights_list {
// `_parseColor`: every "#" dropped, six digits made opaque, read as ARGB.
// Only palette colours reach it; anything unreadable gives the first one.
QColor parseColor_(const QString &colorText);
// The text reader's dot: a colour text is looked up among the palette's
// colours, a shorter value among its ids; no match gives the first colour.
QColor dotColor(const QString &stored);
HighlightRowTexts rowTexts(HighlightsListKind kind, const HighlightRow &row);
}  // namespace highlights_list

class HighlightsListView final : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit HighlightsListView(HighlightsListKind kind, QWidget *parent = nullptr);

  // Replaces the rows; the scroll position stays where it can.
  void setRows(QList<HighlightRow> rows);
  [[nodiscard]] const QList<HighlightRow> &rows() const { return rows_; }
  [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] HighlightRowTexts texts(int row) const;
  [[nodiscard]] int rowHeight() const { return rowHeight_; }

  // Geometry in viewport coordinates (tests click there).
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] QRect editButtonRect(int row) const;
  [[nodiscard]] QRect deleteButtonRect(int row) const;
  void scrollToRow(int row);
  // Scrolls there once the view has its size.
  void scrollToOffset(int offset);
  // The rows the last paint drew, first and last (-1 when none).
  [[nodiscard]] std::pair<int, int> paintedRows() const { return painted_; }
  // Ignores taps while a change is under way.
  void setBusy(bool busy);
  [[nodiscard]] bool isBusy() const { return busy_; }

Q_SIGNALS:
  void rowTapped(int row);
  void editClicked(int row);
  void deleteClicked(int row);

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  enum class Part { None, Row, Edit, Delete };
  struct Hit {
    int row = -1;
    Part part = Part::None;
    bool operator==(const Hit &) const = default;
  };
  [[nodiscard]] Hit hitAt(const QPoint &p) const;
  // A rectangle laid out left to right, turned for a right-to-left layout.
  [[nodiscard]] QRect visual(const QRect &r) const;
  void updateScrollBar();
  void paintRow(QPainter &p, int row, const QRect &r);

  HighlightsListKind kind_;
  QList<HighlightRow> rows_;
  int rowHeight_ = 72;
  QIcon editIcon_;
  QIcon deleteIcon_;
  Hit hover_;
  Hit pressed_;
  bool busy_ = false;
  int pendingOffset_ = -1;
  std::pair<int, int> painted_{-1, -1};
};
