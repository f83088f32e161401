#pragma once
// The continuous PDF view: one zoomable, scrollable column of pages drawn
// from the shared image cache, rendered by the engine (whole pages up to a
// scale, tiles beyond it), pre-drawn one view ahead in every direction. It
// reports its current page, takes wheel, keys and drags, selects and copies
// text, reports taps on links and paints search matches. It owns no
// scrollbars: two thumbs are drawn over it.
#include "core/pdf_engine.h"
#include "core/pdf_image_cache.h"
#include "core/pdf_view_math.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>

class PdfTextSearcher;
class QPainter;

class PdfContinuousView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kAnimationMs = 200;
  static constexpr double kWheelFactor = 0.2;
  static constexpr int kArrowStep = 25;
  static constexpr int kKeyRepeatDelayMs = 500;
  static constexpr int kKeyRepeatMs = 100;
  static constexpr int kTilePx = 512;
  static constexpr qint64 kMaxRenderPixels = 16LL * 1024 * 1024;

  explicit PdfContinuousView(QWidget *parent = nullptr, PdfImageCache *cache = nullptr);
  ~PdfContinuousView() override;

  // Shows a document (nullptr: none), from page 1.
  void setDocument(std::shared_ptr<PdfDocument> document);
  [[nodiscard]] const std::shared_ptr<PdfDocument> &document() const { return doc_; }
  void setSearcher(PdfTextSearcher *searcher);

  // Laid out with a document and a size.
  [[nodiscard]] bool isReady() const { return ready_; }
  [[nodiscard]] int currentPageNumber() const { return current_ + 1; }
  [[nodiscard]] int pageCount() const { return layout_.count(); }
  [[nodiscard]] const pdfview::Layout &pageLayout() const { return layout_; }
  [[nodiscard]] double zoom() const { return zoom_; }
  [[nodiscard]] QPointF offset() const { return offset_; }
  [[nodiscard]] QSizeF viewSize() const { return QSizeF(size()); }
  [[nodiscard]] double minimumZoom() const;
  [[nodiscard]] bool isAnimating() const;
  // Page rectangle (0-based) in view pixels.
  [[nodiscard]] QRectF pageRectInView(int page) const;

  // Goes to a 1-based page (clamped): its top at the top of the view, the
  // last page with its bottom at the bottom unless `anchorLastAtBottom` is off.
  void goToPage(int pageNumber, bool animated = true, bool anchorLastAtBottom = true);
  // An internal link target: a 0-based page and a top in page points (-1: the page top).
  void goToDestination(int page, qreal top);
  void zoomStep(bool in);
  [[nodiscard]] QList<double> zoomStops() const;
  // Moves to a zoom and offset, animated over 200 ms when asked.
  void goTo(QPointF offset, double zoom, bool animated);
  // Scrolls the least so that a rectangle (page points) of a 0-based page shows.
  void ensureVisible(int page, const QRectF &rect, bool animated = true);

  [[nodiscard]] QString selectedText() const { return selection_.text; }
  void copySelection() const;
  void clearSelection();

  // Images this view waits for (for tests and benchmarks).
  [[nodiscard]] int pendingRenders() const { return static_cast<int>(inflight_.size()); }
  // True when every visible page is drawn at its wanted sharpness.
  [[nodiscard]] bool visiblePagesDrawn() const;

Q_SIGNALS:
  void documentChanged(bool hasDocument);
  // Once per document, after the initial page was reported.
  void ready();
  void pageChanged(int pageNumber);
  void viewSizeChanged(QSizeF size, QSizeF previous);
  void linkTapped(const PdfLink &link);
  // The view was moved on purpose (by the user or a navigation).
  void moved();
  // Each time a visible page image arrives (benchmarks watch it).
  void pageDrawn(int page);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  enum class Drag { None, Pan, Select, VThumb, HThumb, Link };
  struct Selection {
    int page = -1;
    QPointF from;
    QPointF to;
    QList<QPolygonF> bounds;
    QString text;
  };

  void setView(QPointF offset, double zoom);
  void viewChanged();
  void updateCurrentPage();
  void becomeReadyIfLaidOut();
  void takePageSizes(const QList<int> &pages);
  void scheduleRequests();
  void updateRequests();
  void request(const PdfImageKey &key, QSize pageSizePx, PdfPriority priority, QSet<PdfImageKey> &wanted);
  [[nodiscard]] int wholePageWidthPx(int page) const;
  [[nodiscard]] QRectF visibleDocRect() const;
  [[nodiscard]] std::optional<std::pair<int, QPointF>> pageAt(QPointF viewPos) const;
  [[nodiscard]] const PdfLink *linkAt(QPointF viewPos) const;
  void ensureLinks(int page);
  void requestSelection();
  void repeatKey();
  bool moveForKey(int key);
  [[nodiscard]] QRectF vThumbRect() const;
  [[nodiscard]] QRectF hThumbRect() const;
  void paintPage(QPainter &p, int page, const QRectF &target, double scale);
  void paintThumbs(QPainter &p);

  PdfImageCache *cache_;
  std::shared_ptr<PdfDocument> doc_;
  QPointer<PdfTextSearcher> searcher_;
  pdfview::Layout layout_;
  double zoom_ = 1.0;
  QPointF offset_;
  QSizeF lastSize_;
  bool ready_ = false;
  bool zoomChosen_ = false;
  int current_ = 0;
  std::optional<int> navTarget_;
  QVariantAnimation animation_;
  QPointF animFromOffset_, animToOffset_;
  double animFromZoom_ = 1, animToZoom_ = 1;

  QHash<PdfImageKey, PdfJob<QImage>> inflight_;
  QTimer requestTimer_;
  QHash<int, QList<PdfLink>> links_;
  QHash<int, PdfJob<QList<PdfLink>>> linkJobs_;  // asked for, answered or not

  Drag drag_ = Drag::None;
  QPointF pressPos_;
  QPointF pressOffset_;
  bool moved_ = false;
  PdfLink pressedLink_;
  Selection selection_;
  bool selectionBusy_ = false;
  bool selectionDirty_ = false;
  int selectionSerial_ = 0;

  QTimer keyRepeat_;
  int heldKey_ = 0;
};
