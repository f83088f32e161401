#pragma once
// The reader of downloaded text books ("/txtViewer"): one stored page at a
// time from the local book store, the position kept in the book's row and
// queued for upload at each turn, highlights drawn from a per-page cache and
// synchronised with the service when the book opens and when the reader
// leaves, a contents tree and an in-book search. The frame around the page
// is the shared ReaderChrome.
#include "data/models/tree_model.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"
#include "screens/book_viewers/text_pages.h"
#include "services/book_database.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

class CustomTextSelectionControls;
class HighlightsList;
class HtmlViewer;
class QStackedWidget;
class ReaderChrome;
class ReaderDrawer;

class TextViewerScreen final : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  // `db` is the store to read; null takes the process-wide one.
  TextViewerScreen(QString bookId, QVariantMap data, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~TextViewerScreen() override;

  // The state the reader keeps (read by tests and benchmarks).
  [[nodiscard]] const QVariantMap &document() const { return document_; }
  [[nodiscard]] QString documentId() const;
  [[nodiscard]] const TextPages &pages() const { return pages_; }
  [[nodiscard]] int firstPageNumber() const { return pages_.first; }
  [[nodiscard]] int lastPageNumber() const { return pages_.last; }
  [[nodiscard]] int currentPageNumber() const { return currentPageNumber_; }
  [[nodiscard]] int pageIndex() const { return pageIndex_; }
  [[nodiscard]] const QHash<int, QString> &pageCache() const { return pageCache_; }
  [[nodiscard]] const QHash<int, QList<HighlightRange>> &highlightCache() const { return highlightCache_; }
  [[nodiscard]] const QList<TreeItem> &treeItems() const { return treeItems_; }
  [[nodiscard]] const ContentsTree &tree() const { return tree_; }
  [[nodiscard]] const QList<SearchResult> &searchResults() const { return searchResults_; }
  [[nodiscard]] int searchHitCount() const { return searchHitCount_; }
  [[nodiscard]] int searchPageCount() const { return searchPageCount_; }
  [[nodiscard]] const QString &keyword() const { return keyword_; }
  [[nodiscard]] ReaderChrome *chrome() const { return chrome_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] HtmlViewer *viewer() const { return viewer_; }
  // The page item shows the page (else its loading view).
  [[nodiscard]] bool isPageShown() const;
  [[nodiscard]] BookDatabase *database() const { return db_; }
  [[nodiscard]] HighlightsList *highlightsList() const { return highlights_; }

  // Opening.
  QCoro::Task<> loadDatabaseAndContents();
  QCoro::Task<> loadContents();
  QCoro::Task<> loadAvailablePages();

  // Pages and their highlights.
  QCoro::Task<QString> loadPageData(int pageNumber);
  void cleanUpCache();
  QCoro::Task<> refreshPageHighlights(int pageNumber);

  // Navigation.
  QCoro::Task<> goToPage(int pageNumber);
  QCoro::Task<> goToNextPage();
  QCoro::Task<> goToPreviousPage();
  // The page view reports item `index` as shown.
  void onPageChange(int index);
  QCoro::Task<> saveLastPage(int pageNumber);
  // Progress up, highlights up and down, then this page's highlights again.
  void syncHighlights();

  // Contents and search.
  QCoro::Task<> loadTree();
  QCoro::Task<> showChaptersDialog();
  void openSearchDrawer();
  void performSearch(const QString &text);
  void handleSearch(const QString &text);
  QCoro::Task<> showSearchResults(QString text);
  // Each case-insensitive occurrence of `text` in `snippet`, taken
  // literally, inside a marking span; the occurrence keeps its letters.
  static QString searchHighlightText(const QString &snippet, const QString &text);

  // ReaderAdapter.
  [[nodiscard]] bool isLoading() const override { return isLoading_; }
  [[nodiscard]] QString title() const override;
  [[nodiscard]] int currentPosition() const override { return currentPageNumber_; }
  [[nodiscard]] int firstPosition() const override { return pages_.first; }
  [[nodiscard]] int lastPosition() const override { return pages_.last; }
  void goToNext() override { goToNextPage(); }
  void goToPrevious() override { goToPreviousPage(); }
  void goToSliderValue(int value) override { goToPage(value); }
  void goToTyped(int number) override { goToPage(number); }
  void goToBookmark(int position) override { goToPage(position); }
  void openContents() override { showChaptersDialog(); }
  void startSync() override { syncHighlights(); }
  void settingsChanged() override { rebuild(); }

Q_SIGNALS:
  // The page item drew a page (tests and benchmarks wait on it).
  void pageDrawn(int pageNumber);

private:
  QCoro::Task<> open();
  // Draws the screen from its state, as a rebuild does.
  void rebuild();
  void drawPageItem();
  void updateSearchDrawer();
  void clearSearch();
  void afterSync();
  void clearOpeningNotices();
  void jumpToItem(int index);
  CustomTextSelectionControls *makeToolbar(int pageNumber, const QString &html);

  QString bookId_;
  QVariantMap data_;
  QVariantMap document_;
  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  bool isLoading_ = true;

  TextPages pages_;
  int currentPageNumber_ = 1;
  int pageIndex_ = 0;
  QHash<int, QString> pageCache_;
  QHash<int, QList<HighlightRange>> highlightCache_;
  // Pages whose refresh found no stored HTML, and refreshes under way.
  QSet<int> missingPages_;
  QSet<int> refreshing_;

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
  HighlightsList *highlights_ = nullptr;
  ReaderDrawer *drawer_ = nullptr;
  QStackedWidget *pageItem_ = nullptr;
  HtmlViewer *viewer_ = nullptr;
  QPointer<CustomTextSelectionControls> controls_;
  int drawnPage_ = 0;
  bool hasDrawn_ = false;
  bool noticesCleared_ = false;
};
