#pragma once
// Three dots that rise and fall one after the other, as the loading sign.
#include <QColor>
#include <QWidget>
#include <array>

class QVariantAnimation;

class WelcomeLoadingAnimation final : public QWidget {
  Q_OBJECT
public:
  static constexpr int dotCount = 3;
  static constexpr int runMs = 1000;       // one way, up or down
  static constexpr int staggerMs = 250;    // between the starts of two dots
  static constexpr double rise = 25.0;     // logical pixels

  WelcomeLoadingAnimation(const QColor &color, double size, QWidget *parent = nullptr);
  ~WelcomeLoadingAnimation() override;

  [[nodiscard]] QColor color() const { return color_; }
  [[nodiscard]] double dotSize() const { return size_; }
  // Vertical offset of a dot now: 0 at rest, down to -rise at the top.
  [[nodiscard]] double dotOffset(int dot) const;
  // Where a dot is drawn now, offset included.
  [[nodiscard]] QRectF dotRect(int dot) const;

  [[nodiscard]] QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void startAnimation();

  QColor color_;
  double size_;
  std::array<QVariantAnimation *, dotCount> controllers_{};
};
