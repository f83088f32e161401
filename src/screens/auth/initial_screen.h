#pragma once
// The first route: a branded splash that sends a signed-in reader to the
// home page and anyone else to the welcome screen. The preferences are in
// before the root starts, so it decides as it is made: the screen it chose
// is the first one drawn.
#include <QWidget>

class InitialScreen final : public QWidget {
  Q_OBJECT
public:
  explicit InitialScreen(QWidget *parent = nullptr);
  [[nodiscard]] bool decided() const { return decided_; }

private:
  QWidget *mainWidget_();
  void decide_();
  bool decided_ = false;
  bool left_ = false;  // the router was sent to the chosen screen
};
