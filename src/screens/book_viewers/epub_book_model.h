#pragma once
// The state of an open EPUB book, apart from its widgets: the chapters, the
// chapter shown, the highlights of every chapter, the in-book search and the
// contents list. The screen draws it and forwards the reader's actions; every
// change is announced so the screen can redraw what it shows.
//
// The chapter view of the screen has a position of its own (the item shown);
// a jump moves it, and only a move to another item makes that chapter the
// current one and saves it as the book's position.
#include "screens/book_viewers/epub_chapters.h"
#include "screens/book_viewers/page_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class BookDatabase;
class BookPictures;

class EpubBookModel final : public QObject {
  Q_OBJECT
public:
  // An entry of the contents sheet.
  struct ContentsEntry {
    QString title;
    int depth = 0;
  };

  // What differs for a free sample: it shares the bought book's document id,
  // so it reads no highlights and queues no progress for upload.
  struct Options {
    bool readsHighlights = true;
    bool queuesProgress = true;
  };

  EpubBookModel(QString filePath, QString bookId, QVariantMap data, QObject *parent = nullptr);
  EpubBookModel(QString filePath, QString bookId, QVariantMap data, Options options, QObject *parent = nullptr);
  ~EpubBookModel() override;

  [[nodiscard]] const QString &filePath() const { return filePath_; }
  [[nodiscard]] const QString &bookId() const { return bookId_; }
  // The document map: the data's "document" where it holds one, else the data.
  [[nodiscard]] const QVariantMap &document() const { return document_; }
  [[nodiscard]] QString documentId() const;
  [[nodiscard]] BookDatabase *db() const { return db_; }

  // `_loadEpubBook`: the book's row, the EPUB read off the interface thread
  // (the start chapter first, shown while the rest is read), then every
  // chapter's highlights.
  QCoro::Task<> loadEpubBook(BookDatabase *db);

  [[nodiscard]] bool isLoading() const { return isLoading_; }
  [[nodiscard]] bool isErrorPage() const { return isErrorPage_; }
  [[nodiscard]] const QStringList &chapters() const { return chapters_; }
  // Whether every chapter's text is in; until then only the start chapter's is.
  [[nodiscard]] bool isComplete() const { return complete_; }
  [[nodiscard]] int chapterCount() const { return static_cast<int>(chapters_.size()); }
  [[nodiscard]] int currentChapterIndex() const { return currentChapterIndex_; }
  // A chapter ready for the renderer (prepared once, then kept for a while).
  epub_reader::PreparedChapter preparedChapter(int index);
  // The pictures a chapter refers to, read from the book's file off the
  // interface thread (a null image when one cannot be had): what the
  // chapter's renderer is given to read them with.
  std::function<QCoro::Task<QImage>(QString src)> pictureReader(int chapter);

  // Moves the chapter view to an item (clamped to the book); a move to
  // another item makes it current and saves the position. Nothing happens
  // while the book loads.
  void jumpTo(int index);
  void next();
  void previous();

  // Highlights of a chapter as the renderer takes them.
  [[nodiscard]] QList<HighlightRange> highlightsOf(int chapter) const { return highlightCache_.value(chapter); }
  [[nodiscard]] bool hasHighlightsOf(int chapter) const { return highlightCache_.contains(chapter); }
  // `_preloadAllHighlights`: the chapter shown first, then every chapter in
  // order. A chapter whose rows cannot be read stays without highlights.
  QCoro::Task<> preloadAllHighlights();
  // Reads one chapter's rows again (after a highlight was stored on it).
  QCoro::Task<> refreshPageHighlights(int chapter);
  // A highlight the renderer deleted leaves the cache at once.
  void dropHighlight(qint64 id);
  // Forgets every chapter's highlights and reads them again (after a
  // synchronisation replaced the rows).
  QCoro::Task<> reloadHighlights();

  // The in-book search. `showSearchResults` runs the search off the interface
  // thread (once every chapter is read); a newer search makes an older one's
  // results go unused.
  QCoro::Task<> showSearchResults(QString text);
  void handleSearch(const QString &text);
  void performSearch(const QString &text);
  void clearSearchResults();
  [[nodiscard]] const QList<epub_reader::SearchResult> &searchResults() const { return searchResults_; }
  [[nodiscard]] int searchHitCount() const { return searchHitCount_; }
  [[nodiscard]] int searchPageCount() const { return searchPageCount_; }
  // The keyword the renderer marks: empty, or the text of the last search
  // started from the selection toolbar.
  [[nodiscard]] const QString &keyword() const { return keyword_; }

  // The contents sheet: the book's own table of contents, and for each entry
  // the chapter number (from 1) it opens, where it points at a chapter.
  [[nodiscard]] const QList<ContentsEntry> &contentsList() const { return contentsList_; }
  [[nodiscard]] const QHash<int, int> &contentsPageMap() const { return contentsPageMap_; }

  // `_saveLastPage`: stores the position and queues it for upload (unless
  // `queueProgress` is false). It goes on after the model is gone.
  static void saveLastPage(BookDatabase *db, QString bookId, QString documentId, int index, bool queueProgress = true);

Q_SIGNALS:
  // The chapters, the error page or the loading state changed.
  void bookChanged();
  // Every chapter's text is in (the start chapter comes first, alone).
  void chaptersComplete();
  // Another chapter is current.
  void chapterChanged(int index);
  // A chapter's highlights changed.
  void highlightsChanged(int chapter);
  void keywordChanged();
  // New results (or none) are in.
  void searchResultsChanged();
  // A search finished; the screen opens its drawer.
  void searchFinished();

private:
  void setErrorPage(const QString &error);
  void keepPrepared(int index, const epub_reader::PreparedChapter &chapter);
  void prepareNeighbours();
  QCoro::Task<> prepareAhead(int index);
  void runPendingSearch();
  QCoro::Task<> loadHighlights(int chapter, quint64 generation);

  QString filePath_;
  QString bookId_;
  Options options_;
  QVariantMap document_;
  BookDatabase *db_ = nullptr;

  bool isLoading_ = true;
  bool isErrorPage_ = false;
  bool complete_ = false;
  QStringList chapters_;
  QStringList chapterNames_;
  int currentChapterIndex_ = 0;
  int shownItem_ = 0;  // the chapter view's position
  QHash<int, epub_reader::PreparedChapter> prepared_;
  QSet<int> preparing_;
  quint64 bookGeneration_ = 0;

  QHash<int, QList<HighlightRange>> highlightCache_;
  quint64 highlightGeneration_ = 0;

  QList<epub_reader::SearchResult> searchResults_;
  int searchHitCount_ = 0;
  int searchPageCount_ = 0;
  quint64 searchGeneration_ = 0;
  std::optional<QString> pendingSearch_;  // asked for while the chapters were read
  QString keyword_;

  QList<ContentsEntry> contentsList_;
  QHash<int, int> contentsPageMap_;
  std::shared_ptr<BookPictures> pictures_;
};
