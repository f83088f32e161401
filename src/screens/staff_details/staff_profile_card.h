#pragma once
// The contributor page's profile card: a banner (the "header" picture over
// the "color", or the colour alone with the name in its middle), the name
// with the role and the number of documents, an "about" heading, the
// description in an area that scrolls by itself, and the round logo over
// the banner's lower edge. 800 high with a description, 600 without.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QWidget>

class StaffProfileCard final : public QWidget {
  Q_OBJECT
public:
  StaffProfileCard(const QJsonObject &staff, const QString &role, QWidget *parent = nullptr);

  [[nodiscard]] bool hasDescription() const { return !description_.isEmpty(); }
  [[nodiscard]] QColor bannerColor() const { return color_; }
  // The name shows in the banner's middle: only without a "header".
  [[nodiscard]] bool nameInBanner() const { return nameInBanner_; }
  [[nodiscard]] QString bannerAddress() const { return bannerAddress_; }
  [[nodiscard]] bool bannerImageShown() const { return !banner_.isNull(); }
  [[nodiscard]] QWidget *descriptionView() const { return descriptionView_; }
  [[nodiscard]] QRect logoRect() const;

  static constexpr int bannerHeight = 300;
  static constexpr int tallHeight = 800;
  static constexpr int shortHeight = 600;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QCoro::Task<void> loadBanner();
  QCoro::Task<void> loadLogo(QString address);

  QString title_;
  QString description_;
  QString bannerAddress_;
  QColor color_;
  bool nameInBanner_ = false;
  QImage banner_;
  QImage logo_;
  QWidget *descriptionView_ = nullptr;
};
