#pragma once
// The parts of the library page: the search field, the study strip, the tab
// bar with its three grids, and the vertical scroll view they sit in.
#include "screens/library/library_grids.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <array>
#include <functional>

namespace library {

// The single-line search field: 400 wide at most, a search icon at its start,
// a round outline.
class LibrarySearchBar final : public QWidget {
  Q_OBJECT
public:
  explicit LibrarySearchBar(const QString &text, QWidget *parent = nullptr);
  [[nodiscard]] QLineEdit *field() const { return field_; }

Q_SIGNALS:
  void textChanged(const QString &text);

private:
  QLineEdit *field_;
};

// The brand-coloured strip of the books being read: its title and up to five
// records in a horizontal list.
class StudyStrip final : public QWidget {
  Q_OBJECT
public:
  explicit StudyStrip(const QJsonArray &study, QWidget *parent = nullptr);
  [[nodiscard]] int itemCount() const { return itemCount_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QScrollArea *list_ = nullptr;
  int itemCount_ = 0;
};

// Three tabs in a round box; the selected one white on the brand colour.
class LibraryTabBar final : public QWidget {
  Q_OBJECT
public:
  explicit LibraryTabBar(QWidget *parent = nullptr);
  void setLabels(const std::array<QString, 3> &labels);
  [[nodiscard]] QString label(int index) const { return labels_.at(size_t(index)); }
  void setCurrentIndex(int index);
  [[nodiscard]] int currentIndex() const { return current_; }
  [[nodiscard]] QRect tabRect(int index) const;
  [[nodiscard]] QSize sizeHint() const override { return {750, 54}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {120, 54}; }

Q_SIGNALS:
  void currentChanged(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  std::array<QString, 3> labels_;
  int current_ = 0;
};

// The tab bar over the page of the selected tab. The pages are not swiped;
// the area takes the height of the selected grid at its real column count.
class LibraryTabs final : public QWidget {
  Q_OBJECT
public:
  LibraryTabs(int current, QWidget *parent = nullptr);

  // Replaces the lists and the counts in the labels.
  void setLists(const QJsonArray &filtered, const QJsonArray &downloaded, const QJsonArray &favorites);
  // Replaces only the first tab's list (a new search).
  void setFiltered(const QJsonArray &filtered);
  // Replaces only the favourites' list (one removed).
  void setFavorites(const QJsonArray &favorites);
  [[nodiscard]] LibraryTabBar *tabBar() const { return bar_; }
  [[nodiscard]] BookGrid *grid(int index) const { return grids_.at(size_t(index)); }
  [[nodiscard]] BookGrid *currentGrid() const { return grids_.at(size_t(bar_->currentIndex())); }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
  void currentChanged(int index);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void updateLabels();
  void place();
  void setGrid(int index, BookGrid *grid);
  void replaceGrid(int index, BookGrid *grid);

  LibraryTabBar *bar_;
  std::array<QPointer<BookGrid>, 3> grids_;
  std::array<qsizetype, 3> counts_{};
};

// A vertical scroll view whose content always has the view's width and the
// height it asks for at that width.
class FitWidthScroll final : public QScrollArea {
  Q_OBJECT
public:
  explicit FitWidthScroll(QWidget *content, QWidget *parent = nullptr);

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void fit();
};

}  // namespace library
