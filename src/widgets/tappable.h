#pragma once
// Makes a widget (and everything in it that does not take the mouse itself)
// react to a tap: a left press and a release inside it. The widget shows the
// pointing hand; a drag that another view took (a carousel, a scrolling
// page) is no tap.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class Tappable final : public QObject {
  Q_OBJECT
public:
  // Owned by the widget.
  static Tappable *attach(QWidget *widget, std::function<void()> onTap);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  Tappable(QWidget *widget, std::function<void()> onTap);
  QPointer<QWidget> widget_;
  std::function<void()> onTap_;
  bool pressed_ = false;
};
