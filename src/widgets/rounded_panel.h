#pragma once
// A panel filled in one colour with rounded corners and no outline; what it
// holds is laid out on it as on any widget.
#include <QColor>
#include <QWidget>

class RoundedPanel : public QWidget {
public:
  RoundedPanel(const QColor &fill, qreal radius, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor fill_;
  qreal radius_;
};
