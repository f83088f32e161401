#pragma once
// The first route: a branded splash that, once drawn, sends a signed-in
// reader to the home page and anyone else to the welcome screen.
#include <QWidget>

class InitialScreen final : public QWidget {
  Q_OBJECT
public:
  explicit InitialScreen(QWidget *parent = nullptr);
  [[nodiscard]] bool decided() const { return decided_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *mainWidget_();
  void decide_();
  bool scheduled_ = false;
  bool decided_ = false;
};
