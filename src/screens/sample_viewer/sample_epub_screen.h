#pragma once
// The free sample of an EPUB book ("/epubViewer/sample"): the EPUB reader's
// chapter model and chrome with the plain sample renderer. A sample shares
// the bought book's document id, so it keeps to its own book key ("...000000")
// for every read and write, reads and writes no highlights, queues no
// progress for upload and synchronises nothing. Its search snippets are the
// chapters' text (tags dropped, entities decoded) with the matches marked.
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QWidget>

class BookDatabase;
class ReaderChrome;
class ReaderDrawer;
class SampleHtmlViewer;
class SearchDrawer;

// The chapter shown, drawn by the sample renderer in the page's colours,
// with room below its end for the bottom bar.
class SampleEpubChapterView final : public QWidget {
  Q_OBJECT
public:
  explicit SampleEpubChapterView(EpubBookModel *model, QWidget *parent = nullptr);

  void setSettings(PageSettings settings);
  [[nodiscard]] const PageSettings &settings() const { return settings_; }
  [[nodiscard]] SampleHtmlViewer *viewer() const { return viewer_; }
  // The chapter drawn last, -1 before any.
  [[nodiscard]] int drawnChapter() const { return drawn_; }
  [[nodiscard]] const QString &drawnHtml() const { return drawnHtml_; }
  void showChapter();

Q_SIGNALS:
  void doubleTapped();
  void chapterDrawn(int index);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  EpubBookModel *model_;
  SampleHtmlViewer *viewer_;
  PageSettings settings_;
  int drawn_ = -1;
  QString drawnHtml_;
};

class SampleEpubScreen final : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  using SearchResult = epub_reader::SearchResult;
  using ThemeMode = ::ThemeMode;

  // `db` is the store to use; null takes the process-wide one.
  SampleEpubScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db = nullptr,
                   QWidget *parent = nullptr);
  ~SampleEpubScreen() override;

  [[nodiscard]] EpubBookModel *book() const { return book_; }
  [[nodiscard]] ReaderChrome *chrome() const { return chrome_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] SampleEpubChapterView *chapterView() const { return view_; }
  [[nodiscard]] int currentChapterIndex() const { return book_->currentChapterIndex(); }

  // The store, then the settings, the book and the bookmarks started in
  // this order.
  QCoro::Task<> loadDatabaseAndContents();
  // The chapters and the start chapter, under the sample's own book key.
  QCoro::Task<> loadEpubBook();
  // The jump to the start chapter one second after the database opened.
  void goToPage();
  // Stores the chapter as the sample's position; nothing is queued for upload.
  static void saveLastPage(BookDatabase *db, const QString &bookId, int index);
  static QString removeAllPTags(const QString &html) { return epub_reader::removeAllPTags(html); }

  void showChaptersDialog();
  SearchDrawer *buildSearchDrawer();
  void handleSearch(const QString &text);
  void showSearchResults(const QString &text);
  // Empties the keyword list (nothing in a sample sets one) and redraws.
  void performSearch();
  // The first case-insensitive match in each chapter's text (tags dropped,
  // entities decoded), with up to 50 characters on each side. Pure.
  static QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex = 0);
  // The snippet as marked HTML: its text escaped, each case-insensitive
  // occurrence of `text` in a yellow, bold span.
  static QString searchHighlightText(const QString &snippet, const QString &text);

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
  void settingsChanged() override;

private:
  QCoro::Task<> open();
  void rebuild();
  void updateSearchDrawer();

  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  EpubBookModel *book_;
  ReaderDrawer *drawer_ = nullptr;
  ReaderChrome *chrome_;
  SampleEpubChapterView *view_;
};
