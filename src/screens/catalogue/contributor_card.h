#pragma once
// The card of the contributor directories: the logo (or, without one, a
// grey circle with the application icon) over the name, on a white box with
// a soft shadow. A tap opens the contributor's page.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QWidget>

class ContributorCard final : public QWidget {
  Q_OBJECT
public:
  // `routePrefix`: "/authors/", "/producers/" or "/publishers/".
  ContributorCard(const QJsonObject &item, const QString &routePrefix, QWidget *parent = nullptr);

  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString route() const { return route_; }
  [[nodiscard]] bool logoShown() const { return !logo_.isNull(); }
  // The logo could not be had: the grey circle shows.
  [[nodiscard]] bool showsFallback() const { return logo_.isNull(); }
  [[nodiscard]] QRectF cardRect() const;
  // The name as drawn: at most two lines, the second cut with an ellipsis.
  [[nodiscard]] QString shownTitle() const;

  static constexpr int logoSide = 125;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QCoro::Task<void> loadLogo(QString address);
  void render();

  QString title_;
  QString webId_;
  QString route_;
  QImage logo_;
  QPixmap picture_;
  bool pressed_ = false;
};
