#pragma once
// The reader of downloaded EPUB books ("/epubViewer"): one chapter at a time
// from the extracted EPUB file, the chapter index kept as the book's
// position and queued for upload at each change, highlights from a cache
// filled for every chapter, progress and highlights synchronised with the
// service when the book opens and when the reader leaves, an in-memory
// search over all chapters and the book's table of contents. The book's
// state lives in EpubBookModel; the frame around the chapter is the shared
// ReaderChrome.
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class BookDatabase;
class EpubChapterView;
class HighlightsList;
class ReaderChrome;
class ReaderDrawer;

class EpubViewerScreen final : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  // `db` is the store to use; null takes the process-wide one.
  EpubViewerScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db = nullptr,
                   QWidget *parent = nullptr);
  ~EpubViewerScreen() override;

  [[nodiscard]] EpubBookModel *book() const { return book_; }
  [[nodiscard]] ReaderChrome *chrome() const { return chrome_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] EpubChapterView *chapterView() const { return view_; }
  [[nodiscard]] BookDatabase *database() const { return db_; }
  [[nodiscard]] HighlightsList *highlightsList() const { return highlights_; }
  [[nodiscard]] int currentChapterIndex() const { return book_->currentChapterIndex(); }

  // The opening sequence's database step: the store, then the settings, the
  // book and the bookmarks started in this order.
  QCoro::Task<> loadDatabaseAndContents();
  // The jump to the start chapter one second after the database opened.
  void goToPage();
  // Progress up, highlights up and down; every chapter's highlights are read
  // again afterwards if the screen is still open. Needs nothing of the
  // screen while it runs.
  void syncHighlights();

  // The contents sheet.
  void showChaptersDialog();
  // The search drawer and the toolbar's search in the book.
  void performSearch(const QString &text);
  void handleSearch(const QString &text);

  // ReaderAdapter.
  [[nodiscard]] bool isLoading() const override { return book_->isLoading(); }
  [[nodiscard]] QString title() const override;
  [[nodiscard]] int currentPosition() const override { return book_->currentChapterIndex(); }
  [[nodiscard]] int firstPosition() const override { return 0; }
  [[nodiscard]] int lastPosition() const override { return std::max(0, book_->chapterCount() - 1); }
  [[nodiscard]] int shownPosition(int position) const override { return position + 1; }
  [[nodiscard]] bool hasPositions() const override { return book_->chapterCount() > 0; }
  void goToNext() override { book_->next(); }
  void goToPrevious() override { book_->previous(); }
  void goToSliderValue(int value) override { book_->jumpTo(value); }
  void goToTyped(int number) override { book_->jumpTo(number - 1); }
  void goToBookmark(int position) override { book_->jumpTo(position); }
  void openContents() override { showChaptersDialog(); }
  void startSync() override { syncHighlights(); }
  void settingsChanged() override;

private:
  QCoro::Task<> open();
  void rebuild();
  void updateSearchDrawer();
  void openSearchFromToolbar(const QString &text);

  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  EpubBookModel *book_;
  ReaderChrome *chrome_;
  ReaderDrawer *drawer_ = nullptr;
  EpubChapterView *view_;
  HighlightsList *highlights_ = nullptr;
};
