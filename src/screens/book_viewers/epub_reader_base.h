#pragma once
// What the EPUB reader and the EPUB sample share: the chapter view's frame
// (its settings, inset, double tap and the redraw once the chapters are
// in) and the screen around it (the book model, the chrome, the opening,
// the contents sheet and the search drawer). The screens keep their
// renderer, whether highlights are read and synchronised, and how a search
// snippet is marked.
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class BookDatabase;
class ReaderChrome;
class ReaderDrawer;
struct ReaderDrawerOptions;

// The chapter shown, in the page's colours, with room below its end for
// the bottom bar. It shows whatever chapter the book model makes current;
// a double tap on the page asks for full-screen reading.
class EpubChapterViewBase : public QWidget {
  Q_OBJECT
public:
  // The page's font and colours (the room below the chapter's end is the view's own).
  void setSettings(PageSettings settings);
  [[nodiscard]] const PageSettings &settings() const { return settings_; }
  // The chapter drawn last, -1 before any.
  [[nodiscard]] int drawnChapter() const { return drawn_; }

  // Draws the current chapter (again).
  virtual void showChapter() = 0;

Q_SIGNALS:
  void doubleTapped();
  void chapterDrawn(int index);

protected:
  EpubChapterViewBase(EpubBookModel *model, QWidget *parent);
  // Sets the renderer in the view; `viewport` is where double taps land.
  void placeViewer(QWidget *viewer, QWidget *viewport);
  // The HTML drawn last.
  [[nodiscard]] virtual QString shownHtml() const = 0;

  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

  EpubBookModel *model_;
  PageSettings settings_;
  int drawn_ = -1;

private:
  QWidget *viewport_ = nullptr;
};

class EpubReaderBase : public QWidget, public ReaderAdapter {
  Q_OBJECT
public:
  ~EpubReaderBase() override;

  [[nodiscard]] EpubBookModel *book() const { return book_; }
  [[nodiscard]] ReaderChrome *chrome() const { return chrome_; }
  [[nodiscard]] ReaderDrawer *readerDrawer() const { return drawer_; }
  [[nodiscard]] BookDatabase *database() const { return db_; }
  [[nodiscard]] int currentChapterIndex() const { return book_->currentChapterIndex(); }

  // The opening sequence's database step: the store, then the settings, the
  // book and the bookmarks started in this order.
  QCoro::Task<> loadDatabaseAndContents();
  // The jump to the start chapter one second after the database opened.
  void goToPage();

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
  void settingsChanged() override;

protected:
  // `db` is the store to use; null takes the process-wide one.
  EpubReaderBase(BookDatabase *db, QWidget *parent);
  // The EPUB readers' chrome: chapters read as pages, fixed controls.
  static ReaderChromeOptions chromeOptions();
  // The drawer and the chrome around the page, in the screen's layout.
  void buildChrome(ReaderChromeOptions options, const ReaderDrawerOptions &drawerOptions);
  // The chapter view as the page, the search drawer, and the redraws the
  // book asks for; then the opening starts.
  void open(EpubChapterViewBase *view);
  void rebuild();
  void updateSearchDrawer();

  // A search snippet as the drawer's marked HTML.
  [[nodiscard]] virtual QString markSnippet(const QString &snippet, const QString &text) const = 0;
  // The store is open and the book is loading.
  virtual void databaseOpened() {}

  BookDatabase *givenDb_;
  BookDatabase *db_ = nullptr;
  EpubBookModel *book_ = nullptr;
  ReaderChrome *chrome_ = nullptr;
  ReaderDrawer *drawer_ = nullptr;

private:
  QCoro::Task<> startOpening();

  EpubChapterViewBase *view_ = nullptr;
};
