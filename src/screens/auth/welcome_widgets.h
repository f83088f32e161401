#pragma once
// Pieces of the start and welcome screens: a picture that keeps its aspect
// within a bounded box, a line of text that scales down to fit, and the
// brand-coloured card.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

class FittedPicture final : public QWidget {
  Q_OBJECT
public:
  FittedPicture(const QString &path, QSizeF maxSize, QWidget *parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {24, 24}; }

  // Starts decoding the picture at `path` on a worker thread, so that the
  // first FittedPicture drawing it finds it (or waits for it) there. Pictures
  // are decoded once per run and shared.
  static void prefetch(const QString &path);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString path_;
  QImage image_;  // taken at the first paint: a picture never drawn is never decoded
  bool read_ = false;
  QSizeF max_;
};

// One line at the given size, or smaller when the width asks for it.
class FittedText final : public QWidget {
  Q_OBJECT
public:
  FittedText(const QString &text, QFont font, const QColor &color, QWidget *parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }
  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString text_;
  QFont font_;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

class BrandCard final : public QWidget {
  Q_OBJECT
public:
  explicit BrandCard(int radius = 24, QWidget *parent = nullptr);
  // The size the card asks for; a smaller room gets a smaller card.
  void setPreferredSize(QSize size) {
    preferred_ = size;
    updateGeometry();
  }
  [[nodiscard]] QSize sizeHint() const override { return preferred_.isValid() ? preferred_ : QWidget::sizeHint(); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int radius_;
  QSize preferred_;
};
