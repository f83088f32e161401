#pragma once
// A row of stars filled up to a rating. Tappable stars set the rating to
// their position; a change of rating fills or empties the stars gradually.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

class StarRating final : public QWidget {
  Q_OBJECT
public:
  struct Options {
    int count = 5;
    int starSize = 20;
    int spacing = 2;
    QColor filled = QColor(0xFF009883);
    QColor empty = QColor(0xFFE7E8EA);
    bool interactive = true;
    int animationMs = 1000;  // 0: no animation
  };

  explicit StarRating(double rating, Options options, QWidget *parent = nullptr);
  ~StarRating() override;

  [[nodiscard]] double rating() const { return rating_; }
  // The fill drawn now (follows the rating while the animation runs).
  [[nodiscard]] double shownRating() const { return shown_; }
  void setRating(double rating);
  // The star under a point, 1-based; 0 when there is none.
  [[nodiscard]] int starAt(const QPoint &pos) const;
  [[nodiscard]] QRect starRect(int star) const;  // 1-based

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
  // A tap on a star changed the rating.
  void ratingChanged(double rating);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  Options options_;
  double rating_ = 0;
  double shown_ = 0;
  int pressed_ = 0;
  QVariantAnimation *animation_ = nullptr;
};
