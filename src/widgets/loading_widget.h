#pragma once
// The waiting view: the application icon over the bouncing dots, centred.
#include <QWidget>

class LoadingWidget final : public QWidget {
  Q_OBJECT
public:
  explicit LoadingWidget(QWidget *parent = nullptr);
};
