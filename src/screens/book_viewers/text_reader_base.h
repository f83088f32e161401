#pragma once
// What the text reader and the text sample share: one stored page at a time
// from the local book store under the screen's book key, the page range and
// the stored pages, the page cache, the moves between pages, the contents
// tree and the in-book search drawn in the shared ReaderChrome. The screens
// keep their own renderer, what a turn leaves behind (a saved position or
// nothing) and how a search snippet is marked.
#include "data/models/tree_model.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"
#include "screens/book_viewers/text_pages.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QVariantMap>
#include <QWidget>

class QStackedWidget;
class ReaderChrome;
class ReaderDrawer;
struct ReaderDrawerOptions;
struct SheetOptions;

class TextReaderBase : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  ~TextReaderBase() override;

  // The state the screen keeps (read by tests and benchmarks).
  [[nodiscard]] const QString &bookId() const { return bookId_; }
  [[nodiscard]] const QVariantMap &document() const { return document_; }
  [[nodiscard]] const TextPages &pages() const { return pages_; }
  [[nodiscard]] int firstPageNumber() const { return pages_.first; }
  [[nodiscard]] int lastPageNumber() const { return pages_.last; }
  [[nodiscard]] int currentPageNumber() const { return currentPageNumber_; }
  [[nodiscard]] int pageIndex() const { return pageIndex_; }
  [[nodiscard]] const QHash<int, QString> &pageCache() const { return pageCache_; }
  [[nodiscard]] const QList<TreeItem> &treeItems() const { return treeItems_; }
  [[nodiscard]] const ContentsTree &tree() const { return tree_; }
  [[nodiscard]] const QList<SearchResult> &searchResults() const { return searchResults_; }
  [[nodiscard]] int searchHitCount() const { return searchHitCount_; }
  [[nodiscard]] int searchPageCount() const { return searchPageCount_; }
  [[nodiscard]] const QString &keyword() const { return keyword_; }
  [[nodiscard]] ReaderChrome *chrome() const { return chrome_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] BookDatabase *database() const { return db_; }
  // The page item shows a page (else its loading view).
  [[nodiscard]] bool isPageShown() const;
  // The page the page item shows, when it shows one.
  [[nodiscard]] int drawnPage() const { return drawnPage_; }

  // Opening.
  QCoro::Task<> loadDatabaseAndContents();
  QCoro::Task<> loadContents();
  QCoro::Task<> loadAvailablePages();

  // Pages.
  QCoro::Task<QString> loadPageData(int pageNumber);
  void cleanUpCache();

  // Navigation: each move reads its page first, then turns to it.
  QCoro::Task<> goToPage(int pageNumber);
  QCoro::Task<> goToNextPage();
  QCoro::Task<> goToPreviousPage();

  // Contents and search.
  QCoro::Task<> loadTree();
  QCoro::Task<> showChaptersDialog();
  void openSearchDrawer();
  void performSearch(const QString &text);
  void handleSearch(const QString &text);
  QCoro::Task<> showSearchResults(QString text);

  // ReaderAdapter.
  [[nodiscard]] bool isLoading() const override { return isLoading_; }
  [[nodiscard]] QString title() const override;
  [[nodiscard]] int currentPosition() const override { return currentPageNumber_; }
  [[nodiscard]] int firstPosition() const override { return pages_.first; }
  [[nodiscard]] int lastPosition() const override { return pages_.last; }
  void goToNext() override { goToNextPage(); }
  void goToPrevious() override { goToPreviousPage(); }
  void goToSliderValue(int value) override { goToPage(value); }
  void openContents() override { showChaptersDialog(); }
  void settingsChanged() override { rebuild(); }

Q_SIGNALS:
  // The page item drew a page (tests and benchmarks wait on it).
  void pageDrawn(int pageNumber);

protected:
  // `newestJumpWins`: a move is made only when no later move was asked for
  // while its page loaded.
  TextReaderBase(QString bookId, QVariantMap data, BookDatabase *db, bool newestJumpWins, QWidget *parent);

  // The drawer and the chrome around the page, in the screen's layout.
  void buildChrome(ReaderChromeOptions options, const ReaderDrawerOptions &drawerOptions);
  // The page item: the viewer inset 16 on every side, or the loading view.
  template <class Viewer> Viewer *buildPageItem(const QString &objectName) {
    QWidget *frame = makePageFrame(objectName);
    auto *viewer = new Viewer(frame);
    placeViewer(frame, viewer, viewer->textView()->viewport());
    return viewer;
  }
  void buildSearchDrawer();
  // Opens from the event loop: reads that are done at once must not end
  // (or close the screen) before whoever made it has placed it.
  void startOpening();
  void clearOpeningNotices();
  // Draws the screen from its state.
  void rebuild();
  void clearSearch();
  void updateSearchDrawer();
  [[nodiscard]] bool isStale(quint64 jump) const { return newestJumpWins_ && jump != jump_; }

  // Lets the page's end scroll above the bottom bar.
  static constexpr int kBottomSpace = 75;

  // The page item from the caches.
  virtual void drawPageItem() = 0;
  // A move read page `pageNumber`: make it current and show it.
  virtual void turnTo(int pageNumber) = 0;
  // A row of the search drawer.
  virtual void goToSearchResult(int pageNumber) = 0;
  // A search snippet as the drawer's marked HTML.
  [[nodiscard]] virtual QString markSnippet(const QString &snippet, const QString &text) const = 0;
  // The widget the contents sheet is shown in.
  virtual QWidget *contentsSheetFrame(ContentsSheet *sheet, SheetOptions &options);
  // Where the book opens, given the position stored on this machine.
  virtual std::optional<int> openingPosition(std::optional<int> stored) { return stored; }
  // The store is open and the contents are loading.
  virtual void databaseOpened() {}
  // The first page is shown and settings and bookmarks are loading.
  virtual void contentsOpened() {}

  QString bookId_;
  QVariantMap document_;
  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  bool isLoading_ = true;

  TextPages pages_;
  int currentPageNumber_ = 1;
  int pageIndex_ = 0;
  QHash<int, QString> pageCache_;
  // Counts the moves asked for.
  quint64 jump_ = 0;

  QList<TreeItem> treeItems_;
  ContentsTree tree_;
  QList<SearchResult> searchResults_;
  int searchHitCount_ = 0;
  int searchPageCount_ = 0;
  QString keyword_;
  quint64 searchGeneration_ = 0;
  quint64 drawnSearch_ = ~quint64(0);
  QString drawnMarks_;

  ReaderChrome *chrome_ = nullptr;
  ReaderDrawer *drawer_ = nullptr;
  QStackedWidget *pageItem_ = nullptr;
  int drawnPage_ = 0;
  bool hasDrawn_ = false;

private:
  QCoro::Task<> open();
  // One stored page on, or back.
  QCoro::Task<> step(bool forward);
  QWidget *makePageFrame(const QString &objectName);
  void placeViewer(QWidget *frame, QWidget *viewer, QWidget *viewport);

  bool newestJumpWins_;
  bool noticesCleared_ = false;
};
