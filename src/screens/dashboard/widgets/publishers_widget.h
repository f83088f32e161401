/*
 * Declares two widgets. HoverImage is one tile that holds its logo, its load state and its hover
 * and press flags. PublisherWidget owns the publisher list and the carousel that makes the tiles
 * from it.
 */
#pragma once
// The publisher strip of the home page: a heading over a carousel of round
// publisher logos, each darkening under the mouse and opening the
// publisher's page when tapped.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

class Carousel;

class HoverImage final : public QWidget {
  Q_OBJECT
public:
  explicit HoverImage(const QJsonObject &publisher, QWidget *parent = nullptr);

  [[nodiscard]] bool hovered() const { return hovered_; }
  [[nodiscard]] bool logoShown() const { return !logo_.isNull(); }
  [[nodiscard]] bool showsFallback() const { return failed_; }
  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString webId() const { return webId_; }

  // Height of the logo band at the top of a tile, and the circle's diameter when the tile is at
  // least 104 wide. The title fills the space below.
  static constexpr int logoSize = 100;

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QCoro::Task<void> loadLogo(QString address);
  void paintTile(QPainter &p) const;
  void setHovered(bool on);

  QString title_;
  QString webId_;
  QImage logo_;
  // Set when there is no logo address or the download failed. It selects the framed icon instead
  // of the grey circle.
  bool failed_ = false;
  bool hovered_ = false;
  // Armed by a left press and cleared by every release.
  bool pressed_ = false;
};

class PublisherWidget final : public QWidget {
  Q_OBJECT
public:
  explicit PublisherWidget(const QJsonArray &publishers, QWidget *parent = nullptr);

  [[nodiscard]] Carousel *carousel() const { return carousel_; }
  [[nodiscard]] int publisherCount() const { return static_cast<int>(publishers_.size()); }

  // The fixed height is viewHeight plus twice verticalMargin, 175 in all. The heading and the
  // strip, 40 + 120, fit inside the 160.
  static constexpr int viewHeight = 160;
  static constexpr double verticalMargin = 7.5;
  static constexpr int headingHeight = 40;
  static constexpr int stripHeight = 120;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QJsonArray publishers_;
  Carousel *carousel_ = nullptr;
};
