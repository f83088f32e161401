#pragma once
// The bars of the reader chrome: the app bar with its labelled actions, the
// bottom bar (slider, previous and next, the page box), the two side tabs
// that turn pages and the bookmark toggle over the page.
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

#include <QHash>
#include <QWidget>

class FittedLabel;
class QLabel;
class QPushButton;
class QToolButton;

class ReaderAppBar final : public QWidget {
  Q_OBJECT
public:
  ReaderAppBar(const ReaderChromeOptions &options, QWidget *parent = nullptr);
  // A plain bar while the book loads; the title and the actions once it has.
  void setLoaded(bool loaded, const QString &title);
  [[nodiscard]] QToolButton *actionButton(ReaderAction action) const { return buttons_.value(action); }
  [[nodiscard]] QString title() const;

  static constexpr int kHeight = 64;

Q_SIGNALS:
  void actionTriggered(ReaderAction action);
  void menuClicked();

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // On a narrow bar the labels under the icons take a smaller face, so each
  // stays a whole word rather than being cut in its middle.
  void fitLabels();

  QToolButton *menu_ = nullptr;
  FittedLabel *title_;
  QWidget *actions_;
  QHash<ReaderAction, QToolButton *> buttons_;
  QHash<ReaderAction, QString> labels_;
  QHash<ReaderAction, int> besides_;
};

// The position as the page box shows it: the whole part of
// (current - first + 1) / (last - first + 1) x 100.
int readerPercent(int current, int first, int last);
// "page", the current number, " از " and the last number. The Persian word
// sits in an isolate in a left-to-right interface: the last number after it
// would otherwise be read right to left with it and stand before it.
QString readerPosition(int current, int last, bool rightToLeft);

// A slider that never moves while dragged: the thumb stays on the current
// position with its value label shown, and the position under the pointer
// when the drag or tap ends is announced.
class PageSlider final : public QWidget {
  Q_OBJECT
public:
  explicit PageSlider(QWidget *parent = nullptr);
  void setRange(int minimum, int maximum);
  void setValue(int value);
  void setValueLabel(const QString &label) { label_ = label; }
  [[nodiscard]] int minimum() const { return min_; }
  [[nodiscard]] int maximum() const { return max_; }
  [[nodiscard]] int value() const { return value_; }
  [[nodiscard]] int divisions() const { return max_ - min_; }
  [[nodiscard]] bool isDragging() const { return dragging_; }
  // The whole position under an x coordinate of the widget.
  [[nodiscard]] int valueAt(int x) const;
  [[nodiscard]] int xOf(int value) const;
  [[nodiscard]] QSize sizeHint() const override { return {200, 44}; }

Q_SIGNALS:
  void released(int value);

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

private:
  [[nodiscard]] QRectF track() const;
  int min_ = 0;
  int max_ = 0;
  int value_ = 0;
  bool dragging_ = false;
  QString label_;
};

class ReaderBottomBar final : public QWidget {
  Q_OBJECT
public:
  explicit ReaderBottomBar(bool themedLabels, QWidget *parent = nullptr);
  // first..last is the slider's range; the page box reads the shown numbers.
  void update(int first, int last, int current, int shownCurrent, int shownLast, const QColor &background,
              const QColor &text);
  [[nodiscard]] PageSlider *slider() const { return slider_; }
  [[nodiscard]] QPushButton *previousButton() const { return previous_; }
  [[nodiscard]] QPushButton *nextButton() const { return next_; }
  [[nodiscard]] QPushButton *pageBox() const { return pageBox_; }

  static constexpr int kHeight = 100;

Q_SIGNALS:
  void previousClicked();
  void nextClicked();
  void sliderReleased(int value);
  // A tap on the page box or on the bar outside its controls.
  void goToToggled();

protected:
  void mousePressEvent(QMouseEvent *e) override;
  void paintEvent(QPaintEvent *) override;

private:
  bool themedLabels_;
  QColor background_ = Qt::white;
  PageSlider *slider_;
  QPushButton *previous_;
  QPushButton *next_;
  QPushButton *pageBox_;
};

// One of the two tabs on the page's edges: 30 x 60 in the brand colour at
// 30 % opacity, rounded towards the page.
class SideTab final : public QWidget {
  Q_OBJECT
public:
  enum class Edge { Left, Right };
  SideTab(Edge edge, QWidget *parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {30, 60}; }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent *) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

private:
  Edge edge_;
};

// The bookmark symbol over the page: filled yellow when the position shown
// is bookmarked, outlined in the brand colour otherwise.
class BookmarkToggle final : public QWidget {
  Q_OBJECT
public:
  explicit BookmarkToggle(QWidget *parent = nullptr);
  void setBookmarked(bool on);
  [[nodiscard]] bool isBookmarked() const { return on_; }
  [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent *) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

private:
  bool on_ = false;
};
