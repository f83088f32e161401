#pragma once
// The continuous PDF reader ("/pdfViewer"): the book's pages as one zoomable
// column, a title bar with the mode switch, side pane and zoom buttons, a
// side pane with text search, page thumbnails and bookmarks, a bookmark
// toggle and scroll thumbs over the view, confirmed web links, and the
// reading position saved at every page change once the stored one has been
// restored.
#include "core/pdf_engine.h"
#include "core/pdf_text_search.h"
#include "screens/book_viewers/pdf_bookmarks.h"
#include "utils/viewer_arguments.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class BookDatabase;
class OverlayHandle;
class PdfContinuousView;
class PdfSidePane;
class QLabel;
class QStackedWidget;
class QToolButton;

class PDFViewer2Page final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSidePaneWidth = 300;
  static constexpr int kSidePaneMs = 300;
  static constexpr int kRecentreMs = 500;

  // `db` null: the process-wide book database.
  explicit PDFViewer2Page(const ReaderArgs &args, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~PDFViewer2Page() override;

  // What the screen shows and holds (for tests and the screen grabber).
  [[nodiscard]] PdfContinuousView *view() const { return view_; }
  [[nodiscard]] PdfSidePane *sidePane() const { return sidePane_; }
  [[nodiscard]] PdfTextSearcher *textSearcher() const { return searcher_; }
  [[nodiscard]] bool sidePaneVisible() const { return sidePaneVisible_; }
  [[nodiscard]] int currentPageNumber() const { return currentPageNumber_; }
  [[nodiscard]] const QList<int> &bookmarkedPages() const { return bookmarks_.list().pages(); }
  [[nodiscard]] bool bookmarksLoaded() const { return bookmarks_.list().isLoaded(); }
  [[nodiscard]] bool positionRestored() const { return restored_; }
  [[nodiscard]] QVariantMap documentMap() const { return document_; }
  [[nodiscard]] bool isMobileLayout() const;
  [[nodiscard]] bool isViewerReady() const;
  [[nodiscard]] std::optional<PdfOpenError> openError() const { return openError_; }
  // Opened by a sample's mode switch: position and bookmarks under the
  // sample key, and no progress queued.
  [[nodiscard]] bool isSampleMarked() const { return sampleMarked_; }
  [[nodiscard]] QTimer *recentreTimer() { return &recentre_; }
  // Saves and progress writes started and not yet finished.
  [[nodiscard]] int pendingWrites() const { return bookmarks_.pendingWrites(); }

  // Toolbar and title-bar actions.
  void toggleSidePane();
  void switchMode();
  void zoomIn();
  void zoomOut();
  void close();
  QCoro::Task<> toggleBookmark();
  void goToPage(int pageNumber, bool anchorLastAtBottom = true);
  void showTab(int index);
  // A link tap: web addresses after the confirmation, internal targets at once.
  QCoro::Task<> onLinkTapped(PdfLink link);
  QCoro::Task<> navigateToUrl(QString url);

  // The shortest side of a window below 600 logical pixels.
  static bool determineWhetherMobileDeviceOrNot(QSize windowSize);

Q_SIGNALS:
  void bookmarksChanged();
  // The screen changed what it shows (page, bookmarks, side pane, layout).
  void updated();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void buildUi();
  void openDefaultAsset();
  QCoro::Task<> openDocument(QString path);
  QCoro::Task<> loadDatabaseAndContents();
  // Stores the position and, unless `queue` is false, queues it as progress.
  QCoro::Task<> saveLastPage(int page, bool queue = true);
  void onViewerReady();
  void onPageChanged(int page);
  void onViewSizeChanged(QSizeF size, QSizeF previous);
  void restoreIfReady();
  void refresh();
  // Ends a running slide of the side pane at once, so the view has its final size.
  void settleSidePane();
  void placeBookmarkToggle();
  void setViewArea(int index);
  // The view takes the keyboard unless a shown control of the screen has it.
  void takeKeyboard();

  ReaderArgs args_;
  QVariantMap document_;
  std::shared_ptr<PdfDocument> documentSource_;
  bool hasSource_ = false;
  std::optional<PdfOpenError> openError_;
  QPointer<PdfTextSearcher> searcher_;
  bool sidePaneVisible_ = false;
  int currentPageNumber_ = 1;
  PdfBookmarkStore bookmarks_;
  ReadingPositions::Opening opening_;
  std::optional<int> handedOver_;
  bool sampleMarked_ = false;
  bool rowRead_ = false;
  bool restored_ = false;

  QTimer recentre_;
  QPointF recentreCentre_;
  bool recentreCaptured_ = false;
  QVariantAnimation paneAnimation_;
  QPointer<OverlayHandle> linkDialog_;
  QPointer<QWidget> window_;

  QWidget *titleBar_ = nullptr;
  QToolButton *menuButton_ = nullptr;
  QLabel *title_ = nullptr;
  QList<QToolButton *> toolButtons_;
  QToolButton *closeButton_ = nullptr;
  PdfSidePane *sidePane_ = nullptr;
  QStackedWidget *viewArea_ = nullptr;
  QLabel *noDocument_ = nullptr;
  QWidget *loading_ = nullptr;
  QLabel *error_ = nullptr;
  QWidget *viewPage_ = nullptr;
  PdfContinuousView *view_ = nullptr;
  QToolButton *bookmarkToggle_ = nullptr;
};
