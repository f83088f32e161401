#pragma once
// The about page: the store's building, name, contact icons, description
// and features, every text a translation key. No state, no controls; the
// desktop layout alone follows the reading direction.
#include <QWidget>

class Responsive;

class AboutUsScreen final : public QWidget {
  Q_OBJECT
public:
  explicit AboutUsScreen(QWidget *parent = nullptr);

  [[nodiscard]] Responsive *responsive() const { return responsive_; }
  [[nodiscard]] bool isRTL() const { return isRTL_; }

  // The eight contact and network icons, in their order on the page.
  [[nodiscard]] static const QStringList &iconPaths();

private:
  QWidget *desktopWidget_();
  QWidget *tabletWidget_();
  QWidget *mobileWidget_();
  // The introduction card of desktop and tablet widths; `rtl` chooses the
  // title row's height, the subtitle's margin and the icons' corner.
  QWidget *wideIntroduction(bool rtl);
  QWidget *narrowIntroduction();
  QWidget *page(QWidget *introduction, bool mobile);

  bool isRTL_ = true;
  Responsive *responsive_;
};
