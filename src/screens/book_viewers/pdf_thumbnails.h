#pragma once
// The page list of the side pane: one entry per page, drawn only as it
// scrolls into view, each page image rendered (at most 300 dpi) into a box
// 220 high with its number under it. A tap on an image goes to that page.
#include "core/pdf_engine.h"
#include "core/pdf_image_cache.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <memory>

class ThumbnailsView final : public QAbstractScrollArea {
  Q_OBJECT
public:
  static constexpr int kEntryHeight = 240;
  static constexpr int kMargin = 8;
  static constexpr int kImageHeight = 220;
  static constexpr double kMaxDpi = 300.0;

  explicit ThumbnailsView(QWidget *parent = nullptr, PdfImageCache *cache = nullptr);
  ~ThumbnailsView() override;

  // Empty until a document is given.
  void setDocument(std::shared_ptr<PdfDocument> document);
  // The image box of a 0-based page in viewport coordinates.
  [[nodiscard]] QRect imageRect(int page) const;
  [[nodiscard]] int pendingRenders() const { return static_cast<int>(inflight_.size()); }
  void scrollToPage(int page);

Q_SIGNALS:
  // A 1-based page number.
  void pageTapped(int pageNumber);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  [[nodiscard]] QSize imageSizePx(int page) const;
  void updateRange();
  void updateRequests();

  PdfImageCache *cache_;
  std::shared_ptr<PdfDocument> doc_;
  QHash<int, PdfJob<QImage>> inflight_;
};
