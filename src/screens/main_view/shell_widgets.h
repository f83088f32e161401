#pragma once
// Small pieces the shell's layouts share: the look constants, pictures of
// the bundled icons at a size, the search field, a white tile with a light
// shadow, a spinner, a round avatar and a clickable row.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLineEdit;
class QTimer;

namespace shell {
inline const QColor brand = QColor(0xFF009883);
inline const QColor pageBackground = QColor(0xFFF9F9F9);
inline const QColor ink = QColor(0xFF222222);
inline const QColor unselectedTitle = QColor(0, 0, 0, 222);  // black at 87 %

// The family behind a logical name at a pixel size.
QFont font(const char *logical, int pixelSize, bool bold = false);
// A bundled picture (PNG or SVG, resource path) at a logical size, sharp on
// the given device pixel ratio. A missing file gives an empty pixmap.
QPixmap picture(const QString &path, QSize size, qreal dpr = 1.0);
// A small mark drawn in code (the prompt's check and close icons).
QPixmap checkMark(const QColor &color, int size, qreal dpr = 1.0);
QPixmap closeMark(const QColor &color, int size, qreal dpr = 1.0);
QPixmap downArrow(const QColor &color, int size, qreal dpr = 1.0);
QPixmap arrowIcon(const QColor &color, int size, bool pointsRight, qreal dpr = 1.0);
QPixmap syncIcon(const QColor &color, int size, qreal dpr = 1.0);
// The search field of the desktop header and the mobile top block:
// frameless on its rounded box, its text starting at the reading side.
QLineEdit *searchField(const QString &text, bool rtl, QWidget *parent);
}  // namespace shell

// A white rounded tile with a light shadow around one child.
class ShellTile final : public QWidget {
  Q_OBJECT
public:
  static constexpr int shadow = 4;  // room kept for the shadow on each side
  ShellTile(QWidget *child, QSize tileSize, int radius, QWidget *parent = nullptr);
  [[nodiscard]] QWidget *child() const { return child_; }

Q_SIGNALS:
  void clicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QWidget *child_;
  int radius_;
};

// A turning arc, shown while something loads.
class ShellSpinner final : public QWidget {
  Q_OBJECT
public:
  explicit ShellSpinner(int size, const QColor &color = shell::brand, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  QColor color_;
  QTimer *timer_;
  int angle_ = 0;
};

// A round picture.
class AvatarWidget final : public QWidget {
  Q_OBJECT
public:
  explicit AvatarWidget(int size, QWidget *parent = nullptr);
  void setImage(const QImage &image);
  [[nodiscard]] QImage image() const { return image_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage image_;
};

// A row that reports a click anywhere on it (menu rows, chips).
class ClickableRow final : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  bool hovered_ = false;
};
