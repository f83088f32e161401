#pragma once
// The home page's image slider and banner carousel: one slide in view at a
// time, centred, moving on by itself every 4 seconds when there are two or
// more. A tap on a slide follows its link (see SlideLink).
#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class Carousel;

// The pictures of one slider, each downloaded once while the slider lives
// (its pages are made anew at every turn).
class SlideImages final : public QObject {
  Q_OBJECT
public:
  SlideImages(const QStringList &addresses, QObject *parent);
  [[nodiscard]] QImage image(int index) const { return images_.value(index); }
  [[nodiscard]] bool failed(int index) const { return failed_.value(index); }

Q_SIGNALS:
  void ready(int index);

private:
  QCoro::Task<void> fetch(int index, QString address);
  QVector<QImage> images_;
  QVector<bool> failed_;
};

// What SliderWidget and BannerWidget share: the section's slides in a
// carousel inside a padded box of a height given by the window's.
class SlideShow : public QWidget {
  Q_OBJECT
public:
  enum class Kind { Slider, Banner };
  SlideShow(Kind kind, const QJsonObject &section, QWidget *parent);

  [[nodiscard]] Carousel *carousel() const { return carousel_; }
  [[nodiscard]] int slideCount() const { return static_cast<int>(links_.size()); }
  [[nodiscard]] QString linkOf(int index) const { return links_.value(index); }
  // The box the slides stand in and the height of a slide's picture.
  [[nodiscard]] int boxHeight() const;
  [[nodiscard]] int imageHeight() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void followWindow();
  void layoutChildren();
  [[nodiscard]] int padding() const;

  Kind kind_;
  QStringList links_;
  SlideImages *images_ = nullptr;
  Carousel *carousel_ = nullptr;
};

class SliderWidget final : public SlideShow {
  Q_OBJECT
public:
  explicit SliderWidget(const QJsonObject &section, QWidget *parent = nullptr)
      : SlideShow(Kind::Slider, section, parent) {
    setObjectName(QStringLiteral("sliderWidget"));
  }
};
