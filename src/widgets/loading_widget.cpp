/*
 * Builds the waiting view once, in its constructor: a column with equal stretch above and below
 * centres a 150-pixel application icon over a 100-pixel box that holds the dots animation.
 */
#include "widgets/loading_widget.h"

#include "core/assets.h"
#include "widgets/welcome_loading_animation.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

LoadingWidget::LoadingWidget(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadingWidget"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);

  auto *icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("loadingIcon"));
  icon->setFixedSize(150, 150);
  icon->setAlignment(Qt::AlignCenter);
  // The icon is scaled to 150 × 150 device pixels and tagged with the screen ratio, so at a ratio
  // of 2 a 300 × 300 image shows sharp in the 150-point label.
  const QPixmap pm = QPixmap::fromImage(assets::readImage(QString::fromLatin1(assets::mainIcon)));
  const qreal dpr = devicePixelRatioF();
  QPixmap scaled = pm.scaled(QSize(150, 150) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(dpr);
  icon->setPixmap(scaled);
  column->addWidget(icon, 0, Qt::AlignHCenter);

  auto *box = new QWidget(this);
  box->setFixedSize(100, 100);
  auto *boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->addWidget(new WelcomeLoadingAnimation(QColor(0xFF009883), 25, box));
  column->addWidget(box, 0, Qt::AlignHCenter);

  column->addStretch(1);
}
