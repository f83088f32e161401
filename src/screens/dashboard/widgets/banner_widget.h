#pragma once
// The banner carousel of the home page: a lower box than the slider's, its
// slides taller; otherwise the same slide show.
#include "screens/dashboard/widgets/slider_widget.h"

class BannerWidget final : public SlideShow {
  Q_OBJECT
public:
  explicit BannerWidget(const QJsonObject &section, QWidget *parent = nullptr)
      : SlideShow(Kind::Banner, section, parent) {
    setObjectName(QStringLiteral("bannerWidget"));
  }
};
