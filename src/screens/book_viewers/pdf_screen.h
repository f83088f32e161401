#pragma once
// The paged PDF reader ("/pdfViewer2"): one page at a time, right to left,
// with side arrows, a bottom bar (slider, previous and next, the page box
// with the share read), a go-to box, a bookmark toggle and sheet, full
// screen on double tap and the switch back to the continuous reader. The
// position is saved at every page change once the stored one is restored.
// The sample viewer is this screen with its sample option: no database work,
// no bookmark action, an empty "pages" sheet.
#include "core/overlay.h"
#include "core/pdf_engine.h"
#include "screens/book_viewers/pdf_bookmarks.h"
#include "utils/viewer_arguments.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class BookDatabase;
class PdfPageView;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class ReaderDrawer;
class SideDrawer;

class PDFViewerPage : public QWidget {
  Q_OBJECT
public:
  struct Options {
    // A free sample on its own route: always page 1, nothing read or
    // written, no bookmark action, back only closes.
    bool sample = false;
  };

  // `db` null: the process-wide book database.
  explicit PDFViewerPage(const ReaderArgs &args, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~PDFViewerPage() override;

  [[nodiscard]] PdfPageView *pageView() const { return view_; }
  [[nodiscard]] int currentPageNumber() const { return currentPageNumber_; }
  [[nodiscard]] int pageCount() const { return pageCount_; }
  [[nodiscard]] const QList<int> &bookmarkedPages() const { return bookmarks_.list().pages(); }
  [[nodiscard]] bool isFullscreen() const { return isFullscreen_; }
  [[nodiscard]] bool positionRestored() const { return restored_; }
  [[nodiscard]] bool hasDocument() const { return documentSource_ != nullptr; }
  [[nodiscard]] std::optional<PdfOpenError> openError() const { return openError_; }
  [[nodiscard]] QVariantMap documentMap() const { return document_; }
  [[nodiscard]] int pendingWrites() const { return bookmarks_.pendingWrites(); }
  [[nodiscard]] bool isSample() const { return options_.sample; }
  // Opened by a sample's mode switch: position and bookmarks under the
  // sample key, no progress queued and nothing uploaded on back.
  [[nodiscard]] bool isSampleMarked() const { return sampleMarked_; }
  // The key the about-the-book sheet asks for.
  [[nodiscard]] QString detailsKey() const;
  [[nodiscard]] bool isTextFieldShown() const;
  [[nodiscard]] QLineEdit *goToField() const { return goToField_; }
  [[nodiscard]] QSlider *slider() const { return slider_; }
  [[nodiscard]] QLabel *pageBox() const { return pageBoxText_; }
  [[nodiscard]] OverlayHandle *bookmarksSheet() const { return sheet_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] SideDrawer *startDrawer() const { return startDrawer_; }
  [[nodiscard]] QToolButton *menuButton() const { return menuButton_; }
  // Percent read, rounded toward zero.
  [[nodiscard]] static int percentRead(int page, int count);

  void goNextPage();
  void goPrevious();
  void jumpToPage(int page);
  QCoro::Task<> toggleBookmark();
  void showBookmarksDialog();
  void toggleTextField();
  void showTextField();
  void hideTextField();
  // Runs the go-to box's button with the field's text.
  void submitGoTo();
  void toggleFullscreen();
  void switchMode();
  // The menu icon: the reader drawer, empty until the document map is read.
  void openDrawer();
  void back();

Q_SIGNALS:
  void updated();

protected:
  PDFViewerPage(const ReaderArgs &args, Options options, BookDatabase *db, QWidget *parent);
  // The sample's opening: the document map at once, nothing from the database.
  void load();

  void keyPressEvent(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildUi();
  QCoro::Task<> openDocument(QString path);
  QCoro::Task<> loadDatabaseAndContents();
  // Stores the position and, unless `queue` is false, queues it as progress.
  QCoro::Task<> saveLastPage(int page, bool queue = true);
  void onPositionChanged(int position);
  void restoreIfReady();
  void refresh();
  void placeOverlays();
  // Turns a page for Left, Right, Page Up or Page Down; whether it did.
  bool turnForKey(const QKeyEvent *e);
  static QCoro::Task<> syncLibData(BookDatabase *db);

  ReaderArgs args_;
  Options options_;
  bool sampleMarked_ = false;
  QVariantMap document_;
  bool documentRead_ = false;
  std::shared_ptr<PdfDocument> documentSource_;
  std::optional<PdfOpenError> openError_;
  int currentPageNumber_ = 1;
  int pageCount_ = 1;
  PdfBookmarkStore bookmarks_;
  bool isFullscreen_ = false;
  ReadingPositions::Opening opening_;
  std::optional<int> handedOver_;
  bool rowRead_ = false;
  bool restored_ = false;
  QPointer<OverlayHandle> sheet_;

  QWidget *appBar_ = nullptr;
  QToolButton *menuButton_ = nullptr;
  ReaderDrawer *drawer_ = nullptr;
  SideDrawer *startDrawer_ = nullptr;
  QLabel *title_ = nullptr;
  QList<QToolButton *> actions_;
  QToolButton *bookmarkAction_ = nullptr;
  QWidget *body_ = nullptr;
  PdfPageView *view_ = nullptr;
  QWidget *loading_ = nullptr;
  QLabel *error_ = nullptr;
  QToolButton *prevArrow_ = nullptr;
  QToolButton *nextArrow_ = nullptr;
  QWidget *bottomBar_ = nullptr;
  QSlider *slider_ = nullptr;
  QPushButton *prevButton_ = nullptr;
  QPushButton *nextButton_ = nullptr;
  QWidget *pageBoxWidget_ = nullptr;
  QLabel *pageBoxText_ = nullptr;
  QLabel *percent_ = nullptr;
  QFrame *goToBox_ = nullptr;
  QLineEdit *goToField_ = nullptr;
  // The bars' buttons, on which the page keys turn pages.
  QList<QObject *> pageKeyWidgets_;
};
