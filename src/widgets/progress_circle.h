#pragma once
// An indeterminate progress circle: an arc that turns while it is shown.
#include <QColor>
#include <QWidget>

class QTimer;

class ProgressCircle final : public QWidget {
  Q_OBJECT
public:
  explicit ProgressCircle(QColor color, int diameter, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  QColor color_;
  QTimer *timer_;
  int angle_ = 0;
};
