#pragma once
// The desktop navigation rail: one cell per rail item inside a rounded card
// on the start side of the shell.
#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

// One entry of the rail; a spacer when isEmpty.
struct RailItem {
  QString title;          // already translated
  bool isSelected = false;
  QString icon;           // resource path
  QString iconSelected;
  QSize iconSelectedSize = QSize(28, 28);
  bool isEmpty = false;
  QString route;          // without the leading "/"
  QColor titleColor;      // of an unselected title
};

class NavigationRail final : public QWidget {
  Q_OBJECT
public:
  static constexpr int spacerHeight = 120;
  static constexpr int cellHeight = 70;
  static constexpr int maxHeight = 800;

  // onTap gets the tapped item's position in the list.
  NavigationRail(const QList<RailItem> &items, bool rtl, std::function<void(int)> onTap, QWidget *parent = nullptr);

  // Width of the rail: 110 in left-to-right locales, 100 in right-to-left ones.
  static int railWidth(bool rtl) { return rtl ? 100 : 110; }
  // The route of the item drawn selected; empty when none is.
  [[nodiscard]] QString selectedRoute() const { return selectedRoute_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QWidget *railItem_(const RailItem &item, int index);
  std::function<void(int)> onTap_;
  QString selectedRoute_;
  int cellWidth_ = 0;
};
