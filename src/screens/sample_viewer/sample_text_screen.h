#pragma once
// The free sample of a text book ("/txtViewer/sample"): the text reader's
// page model, cache, navigation, contents tree and search over the pages
// stored under the sample's key (the book key followed by "000000"), drawn
// without highlights or look-ups. A sample keeps no position and queues no
// progress; every read and write goes by the route's key, so it never
// passes for the bought book. The frame is the shared ReaderChrome with the
// sample's options.
#include "data/models/tree_model.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/page_document.h"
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
class SampleHtmlViewer;

class SampleTextScreen final : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  // `db` is the store to read; null takes the process-wide one.
  SampleTextScreen(QString bookId, QVariantMap data, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~SampleTextScreen() override;

  // The state the viewer keeps (read by tests).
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
  [[nodiscard]] SampleHtmlViewer *viewer() const { return viewer_; }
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

  // Navigation. Every move asks for its page and is made only when no later
  // move was asked for while it loaded: the newest jump wins.
  QCoro::Task<> goToPage(int pageNumber);
  QCoro::Task<> goToNextPage();
  QCoro::Task<> goToPreviousPage();
  // The page view reports item `index`: its page becomes current once read,
  // and both numeric neighbours are read ahead.
  QCoro::Task<> onPageChange(int index);
  // The page view jumps to item `index`, kept inside the page range.
  void jumpToItem(int index);

  // Contents and search.
  QCoro::Task<> loadTree();
  QCoro::Task<> showChaptersDialog();
  void performSearch(const QString &text);
  void handleSearch(const QString &text);
  QCoro::Task<> showSearchResults(QString text);
  // The snippet as text (tags dropped, entities decoded, escaped again)
  // with each case-insensitive, literal occurrence of `text` in a yellow
  // bold span: page markup never reaches the result list.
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
  void goToTyped(int number) override { jumpToItem(pages_.itemOf(number)); }
  void goToBookmark(int position) override { jumpToItem(pages_.itemOf(position)); }
  void openContents() override { showChaptersDialog(); }
  void settingsChanged() override { rebuild(); }

Q_SIGNALS:
  // The page item drew a page (tests wait on it).
  void pageDrawn(int pageNumber);

private:
  QCoro::Task<> open();
  void buildSearchDrawer();
  void rebuild();
  void drawPageItem();
  void updateSearchDrawer();
  void clearSearch();
  void clearOpeningNotices();

  QString bookId_;
  QVariantMap document_;
  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  bool isLoading_ = true;

  TextPages pages_;
  int currentPageNumber_ = 1;
  int pageIndex_ = 0;
  QHash<int, QString> pageCache_;
  // Counts the moves asked for; a move whose number is no longer the last
  // one leaves the page as it is.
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
  SampleHtmlViewer *viewer_ = nullptr;
  int drawnPage_ = 0;
  QString drawnHtml_;
  PageSettings drawnSettings_;
  bool hasDrawn_ = false;
  bool noticesCleared_ = false;
};
