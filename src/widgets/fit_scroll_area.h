#pragma once
// A scroll area as tall as its content would like to be: a dialog holding
// one is cut to the window by its layer, and then the content scrolls.
#include <QScrollArea>

class FitScrollArea final : public QScrollArea {
  Q_OBJECT
public:
  explicit FitScrollArea(QWidget *content, QWidget *parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
};
