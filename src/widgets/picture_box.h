#pragma once
// A picture from the network (through NetworkImage: http and https only) or
// from the application's assets, drawn into the box by a fit rule, with
// rounded or round clipping. When the picture cannot be had the box shows
// its fallback: an asset, a plain colour, a drawing of the caller's, or
// nothing.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class PictureBox final : public QWidget {
  Q_OBJECT
public:
  enum class Fit {
    Cover,    // fills the box, the overflow cut off evenly
    Contain,  // the whole picture inside the box, centred
    Fill,     // stretched to the box
  };
  enum class State { Empty, Loading, Shown, Failed };
  using Painter = std::function<void(class QPainter &, const QRectF &box)>;

  explicit PictureBox(QWidget *parent = nullptr);

  // A network address; an empty one fails at once.
  void setSource(const QString &address, Fit fit);
  // A picture of the assets (":/assets/...").
  void setAsset(const QString &path, Fit fit);

  void setFallbackAsset(const QString &path, Fit fit);
  void setFallbackColor(const QColor &color);
  void setFallbackPainter(Painter painter);

  // Corner radius of the top and of the bottom corners.
  void setRadius(double top, double bottom) { setCornerRadii(top, top, bottom, bottom); }
  void setRadius(double radius) { setRadius(radius, radius); }
  // Radii by the reading direction: the corners at the start and at the end
  // of the top edge, then of the bottom edge.
  void setCornerRadii(double topStart, double topEnd, double bottomStart, double bottomEnd);
  void setRound(bool round);
  // Drawn over the picture (a dark veil under white text).
  void setVeil(const QColor &color);
  // The height follows the width by the picture's proportions (0 while
  // there is none).
  void setFollowAspect(bool follow);

  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] bool showsFallback() const { return state_ == State::Failed; }
  [[nodiscard]] QString source() const { return address_; }
  [[nodiscard]] QImage image() const { return image_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return follow_; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
  // The picture arrived (true) or the fallback took its place (false).
  void settled(bool loaded);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QCoro::Task<void> fetch(QString address, quint64 generation);
  void fail();
  static void drawImage(class QPainter &p, const QImage &image, const QRectF &box, Fit fit);

  QString address_;
  QImage image_;
  Fit fit_ = Fit::Cover;
  State state_ = State::Empty;
  QImage fallbackImage_;
  Fit fallbackFit_ = Fit::Contain;
  QColor fallbackColor_;
  Painter fallbackPainter_;
  double radii_[4] = {0, 0, 0, 0};  // top start, top end, bottom start, bottom end
  bool round_ = false;
  QColor veil_;
  bool follow_ = false;
  quint64 generation_ = 0;
};
