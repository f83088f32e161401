#pragma once
// One PDF page at a time, laid out right to left: position 0 (page 1) at the
// right, the next page comes in from the left. Pages turn by a short bounce
// animation, a jump, or a drag (rightwards for the next page); a page zooms
// from 1 to 4 and pans while zoomed. Pages are rendered by the shared PDF
// engine at the size they are drawn, fitted into the view (sharper when
// zoomed), into the shared image cache: the current page first, then the
// next and the previous; requests for pages passed over are dropped.
#include "core/pdf_engine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

class PdfImageCache;

class PdfPageView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTurnMs = 100;
  static constexpr double kMaxZoom = 4.0;
  static constexpr double kMaxDpi = 600.0;
  static constexpr qint64 kMaxRenderPixels = 16LL * 1024 * 1024;

  explicit PdfPageView(QWidget *parent = nullptr, PdfImageCache *cache = nullptr);
  ~PdfPageView() override;

  // Shows `doc` at `position` (clamped), asking for that page first.
  void setDocument(std::shared_ptr<PdfDocument> doc, int position = 0);
  [[nodiscard]] bool hasDocument() const { return doc_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<PdfDocument> &document() const { return doc_; }
  [[nodiscard]] int pageCount() const { return doc_ ? doc_->pageCount() : 0; }
  // The 0-based position shown (the page is position + 1).
  [[nodiscard]] int position() const { return position_; }
  // Where the view is going: the end of a turn under way, else the position.
  [[nodiscard]] int targetPosition() const { return isAnimating() ? turnTarget_ : position_; }
  [[nodiscard]] bool isAnimating() const { return turn_.state() == QAbstractAnimation::Running; }
  // The fractional position drawn last (between two pages while turning).
  [[nodiscard]] double shownPosition() const { return shown_; }
  [[nodiscard]] double zoom() const { return zoom_; }
  void setZoom(double zoom);

  // Moves at once; out-of-range positions are clamped.
  void jumpTo(int position);
  // Turns to a neighbouring position in kTurnMs with a bounce at the end.
  void animateTo(int position);

  // Width in device pixels at which a page is rendered now: as drawn.
  [[nodiscard]] int renderWidthPx(int page) const;
  // Whether the image of a page (0-based) at its current size is ready.
  [[nodiscard]] bool hasImage(int page) const;
  // The pages asked of the engine by the last round that asked any, in order.
  [[nodiscard]] const QList<int> &lastRequests() const { return lastRequests_; }

Q_SIGNALS:
  void positionChanged(int position);
  void doubleTapped();
  // An image arrived (for tests and the screen grabber).
  void imageReady(int page);

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void wheelEvent(QWheelEvent *e) override;

private:
  void setPosition(int position);
  void requestImages();
  void cancelAll();
  QRectF pageRect(int page, double x) const;
  void clampPan();

  std::shared_ptr<PdfDocument> doc_;
  PdfImageCache *cache_;
  int position_ = 0;
  double shown_ = 0;  // fractional position while turning or dragging
  double zoom_ = 1.0;
  QPointF pan_;
  QVariantAnimation turn_;
  QElapsedTimer turnClock_;  // the turn is drawn where the clock says, not where the last tick left it
  int turnTarget_ = 0;
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressPos_;
  double pressShown_ = 0;
  QPointF pressPan_;
  struct Pending {
    int widthPx = 0;
    PdfJob<QImage> job;
  };
  QHash<int, Pending> inflight_;
  QList<int> lastRequests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
