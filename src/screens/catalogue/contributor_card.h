#pragma once
// The card of the contributor directories: the logo (or, without one, a
// grey circle with the application icon) over the name, on a white box with
// a soft shadow. A tap opens the contributor's page. What one cell of a
// ContributorGrid shows, painted in layers as the grid asks.
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QString>

class QPainter;

class ContributorCard {
public:
  // `routePrefix`: "/authors/", "/producers/" or "/publishers/".
  ContributorCard(const QJsonObject &item, const QString &routePrefix);

  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] QString route() const { return route_; }
  [[nodiscard]] QString logoAddress() const { return logo_; }

  // Geometry inside a cell of `size` (the card and the room for its shadow).
  [[nodiscard]] static QRectF cardRect(QSizeF size);
  [[nodiscard]] static QRectF logoRect(QSizeF size);
  // The name as drawn: at most two lines, the second cut with an ellipsis.
  [[nodiscard]] QString shownTitle(QSizeF size, const QFont &font) const;

  static void paintBox(QPainter &p, QSizeF size);
  // A null `logo` paints the grey circle with the application icon.
  static void paintLogo(QPainter &p, QSizeF size, const QImage &logo);
  void paintTitle(QPainter &p, QSizeF size, const QFont &font, const QColor &color) const;

  static constexpr int logoSide = 125;

private:
  QString title_;
  QString webId_;
  QString route_;
  QString logo_;
};
