#pragma once
// Tints any child while the mouse pointer is over it: the hover colour is laid
// over the child's own pixels (source-atop), so its shape keeps its outline.
#include <QColor>
#include <QWidget>

class HoverTintEffect;

class HoverText final : public QWidget {
  Q_OBJECT
public:
  HoverText(QWidget *child, const QColor &hoverColor, QWidget *parent = nullptr);

  [[nodiscard]] bool isHovered() const { return hovered_; }
  [[nodiscard]] QColor hoverColor() const { return hoverColor_; }
  [[nodiscard]] QWidget *child() const { return child_; }

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  void setHovered(bool hovered);

  QWidget *child_ = nullptr;
  QColor hoverColor_;
  bool hovered_ = false;
  HoverTintEffect *effect_ = nullptr;
};
