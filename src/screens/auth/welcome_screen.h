#pragma once
// Greets a reader who is not signed in and leads on to the login screen.
#include <QWidget>

class Responsive;

class WelcomeScreen final : public QWidget {
  Q_OBJECT
public:
  explicit WelcomeScreen(QWidget *parent = nullptr);
  [[nodiscard]] Responsive *responsive() const { return responsive_; }

private:
  QWidget *desktop_();
  QWidget *tablet_();
  QWidget *mainWidget_();
  QWidget *mobileMainWidget_();
  Responsive *responsive_ = nullptr;
};

// The wide layout's area: the brand card with the start button overlapping
// its lower edge, scaled down as one when the width is short of 992.
class WelcomeArea final : public QWidget {
  Q_OBJECT
public:
  static constexpr int areaWidth = 992;
  static constexpr int areaHeight = 644;
  static constexpr int cardHeight = 544;
  static constexpr int buttonSize = 190;
  static constexpr int buttonLeft = 404;
  static constexpr int shadowRoom = 16;  // below the button, for its shadow

  explicit WelcomeArea(QWidget *parent = nullptr);
  [[nodiscard]] QWidget *startButton() const { return start_; }
  [[nodiscard]] QSize sizeHint() const override { return {areaWidth, areaHeight + shadowRoom}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *card_;
  QWidget *start_;
};
