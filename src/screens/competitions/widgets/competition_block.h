#pragma once
// What the three blocks of a competition page share: an optional heading
// strip over a horizontal carousel of the block's items, the block and the
// carousel as high as given parts of the window's height, and as many items
// across as the block's width allows.
#include "widgets/carousel.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QLabel;

class CompetitionBlock : public QWidget {
  Q_OBJECT
public:
  // Heights by the window's height H: the block 0.76 H, its carousel
  // 0.72 x 0.76 H, with 7.5 of margin above and below the block.
  [[nodiscard]] static int blockHeight(int windowHeight);
  [[nodiscard]] static int carouselHeight(int windowHeight);
  static constexpr double verticalMargin = 7.5;
  static constexpr int headingHeight = 45;
  static constexpr int headingGap = 10;
  static constexpr int itemMargin = 5;

  // The entries of an object's "data" list; none when it is missing or no list.
  [[nodiscard]] static QJsonArray entriesOf(const QJsonValue &object);
  // A block is drawn only for an object whose "data" holds an entry.
  [[nodiscard]] static bool hasEntries(const QJsonValue &object) { return !entriesOf(object).isEmpty(); }

  [[nodiscard]] Carousel *carousel() const { return carousel_; }
  [[nodiscard]] int itemCount() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] QLabel *heading() const { return heading_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  struct Look {
    QString heading;          // empty: none
    QColor headingColor;
    QColor background;        // invalid: none
  };
  CompetitionBlock(const QJsonValue &object, Look look, QWidget *parent);

  // Builds the carousel; the subclass calls it once it can answer the
  // calls below.
  void build();
  // A page's width as a part of the carousel's width.
  [[nodiscard]] virtual double viewportFraction(double blockWidth) const = 0;
  [[nodiscard]] virtual CarouselOptions carouselOptions() const;
  // The widget of one entry, taken over by the carousel.
  virtual QWidget *itemWidget(const QJsonObject &entry) = 0;

  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

  QJsonArray items_;

private:
  void followWindow();
  void layoutChildren();

  Look look_;
  QLabel *heading_ = nullptr;
  Carousel *carousel_ = nullptr;
};
