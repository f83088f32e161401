#pragma once
// The page's dialogs: the footnote popup, the highlight dialog and the image
// zoom view, all on the window's overlay (no nested event loop).
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class OverlayHandle;
class QLabel;
class QPushButton;
class QToolButton;

namespace page_dialogs {

inline constexpr unsigned int kBrand = 0xFF009883;
inline constexpr unsigned int kDialogText = 0xDD000000;

// Footnote n of the page; an empty text shows that no footnote was found.
OverlayHandle *showFootnote(QWidget *context, const QString &number, const QString &text);

// The picture in a pan-and-zoom view, 16 pixels inside the window's edges.
OverlayHandle *showImageZoom(QWidget *context, const QImage &image, QSizeF box);

// A plain notice bar in the toolkit's default look and duration.
void plainNotice(QWidget *context, const QString &text);

}  // namespace page_dialogs

// The dialog of a tapped highlight: its note as the title, the tapped piece
// as the content, and delete, copy and close.
class HighlightDialog final : public QWidget {
  Q_OBJECT
public:
  HighlightDialog(const QString &segment, const QString &note, QWidget *parent = nullptr);
  [[nodiscard]] QToolButton *deleteButton() const { return delete_; }
  [[nodiscard]] QPushButton *copyButton() const { return copy_; }
  [[nodiscard]] QPushButton *closeButton() const { return close_; }
  [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
  void deleteClicked();
  void copyClicked();
  void closeClicked();

private:
  QToolButton *delete_;
  QPushButton *copy_;
  QPushButton *close_;
};

// Pans with the mouse, zooms with the wheel between 0.1 and 5 times the
// fitted size, keeping 20 pixels of margin around the picture.
class ImageZoomView final : public QWidget {
  Q_OBJECT
public:
  ImageZoomView(const QImage &image, QSizeF box, QWidget *parent = nullptr);
  [[nodiscard]] double scale() const { return scale_; }
  void zoomBy(double factor, QPointF around);
  [[nodiscard]] QSize sizeHint() const override { return {10000, 10000}; }
  [[nodiscard]] const QImage &image() const { return image_; }

  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 5.0;
  static constexpr int kMargin = 20;

protected:
  void paintEvent(QPaintEvent *) override;
  void wheelEvent(QWheelEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void resizeEvent(QResizeEvent *) override;

private:
  [[nodiscard]] QRectF fitted() const;
  void clampPan();

  QImage image_;
  QSizeF box_;
  double scale_ = 1.0;
  QPointF pan_;
  QPointF dragFrom_;
};
