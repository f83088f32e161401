#pragma once
// Stands in for a screen whose part of the application is not built yet:
// names the screen and shows what the route handed it.
#include <QVariantMap>
#include <QWidget>

class PlaceholderScreen final : public QWidget {
  Q_OBJECT
public:
  PlaceholderScreen(const QString &screenName, const QVariantMap &arguments, QWidget *parent = nullptr);
  [[nodiscard]] QString screenName() const { return screenName_; }
  [[nodiscard]] QVariantMap arguments() const { return arguments_; }

private:
  QString screenName_;
  QVariantMap arguments_;
};
