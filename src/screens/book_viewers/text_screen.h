#pragma once
// The reader of downloaded text books ("/txtViewer"): one stored page at a
// time from the local book store, opened where ReadingPositions says, the
// position kept in the book's row and queued for upload at each turn, highlights drawn from a per-page cache and
// synchronised with the service when the book opens and when the reader
// leaves, a contents tree and an in-book search. The frame around the page
// is the shared ReaderChrome.
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/text_reader_base.h"

#include <QPointer>
#include <QSet>

class CustomTextSelectionControls;
class HighlightsList;
class HtmlViewer;

class TextViewerScreen final : public TextReaderBase {
  Q_OBJECT
public:
  // `db` is the store to read; null takes the process-wide one.
  TextViewerScreen(QString bookId, QVariantMap data, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~TextViewerScreen() override;

  [[nodiscard]] QString documentId() const;
  [[nodiscard]] const QHash<int, QList<HighlightRange>> &highlightCache() const { return highlightCache_; }
  [[nodiscard]] HtmlViewer *viewer() const { return viewer_; }
  [[nodiscard]] HighlightsList *highlightsList() const { return highlights_; }

  // The page's highlights, read again with the page.
  QCoro::Task<> refreshPageHighlights(int pageNumber);

  // The page view reports item `index` as shown.
  void onPageChange(int index);
  QCoro::Task<> saveLastPage(int pageNumber);
  // Progress up, highlights up and down, then this page's highlights again.
  void syncHighlights();

  // Each case-insensitive occurrence of `text` in `snippet`, taken
  // literally, inside a marking span; the occurrence keeps its letters.
  static QString searchHighlightText(const QString &snippet, const QString &text);

  // ReaderAdapter.
  void goToTyped(int number) override { goToPage(number); }
  void goToBookmark(int position) override { goToPage(position); }
  void startSync() override { syncHighlights(); }

protected:
  void drawPageItem() override;
  void turnTo(int pageNumber) override;
  void goToSearchResult(int pageNumber) override { goToPage(pageNumber); }
  [[nodiscard]] QString markSnippet(const QString &snippet, const QString &text) const override {
    return searchHighlightText(snippet, text);
  }
  std::optional<int> openingPosition(std::optional<int> stored) override;
  void databaseOpened() override { syncHighlights(); }
  void contentsOpened() override;

private:
  void afterSync();
  void jumpToItem(int index);
  CustomTextSelectionControls *makeToolbar(int pageNumber, const QString &html);

  QHash<int, QList<HighlightRange>> highlightCache_;
  // Pages whose refresh found no stored HTML, and refreshes under way.
  QSet<int> missingPages_;
  QSet<int> refreshing_;

  HighlightsList *highlights_ = nullptr;
  HtmlViewer *viewer_ = nullptr;
  QPointer<CustomTextSelectionControls> controls_;
  bool recordsStart_ = false;
};
