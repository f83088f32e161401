#pragma once
// The free sample of an EPUB book ("/epubViewer/sample"): the EPUB reader's
// chapter model and chrome with the plain sample renderer. A sample shares
// the bought book's document id, so it keeps to its own book key ("...000000")
// for every read and write, reads and writes no highlights, queues no
// progress for upload and synchronises nothing. Its search is the EPUB
// reader's.
#include "screens/book_viewers/epub_reader_base.h"

#include <QVariantMap>

class SampleHtmlViewer;

// The chapter shown, drawn by the sample renderer.
class SampleEpubChapterView final : public EpubChapterViewBase {
  Q_OBJECT
public:
  explicit SampleEpubChapterView(EpubBookModel *model, QWidget *parent = nullptr);

  [[nodiscard]] SampleHtmlViewer *viewer() const { return viewer_; }
  [[nodiscard]] const QString &drawnHtml() const { return drawnHtml_; }
  void showChapter() override;

protected:
  [[nodiscard]] QString shownHtml() const override { return drawnHtml_; }

private:
  SampleHtmlViewer *viewer_;
  QString drawnHtml_;
};

class SampleEpubScreen final : public EpubReaderBase {
  Q_OBJECT
public:
  using SearchResult = epub_reader::SearchResult;
  using ThemeMode = ::ThemeMode;

  // `db` is the store to use; null takes the process-wide one.
  SampleEpubScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db = nullptr,
                   QWidget *parent = nullptr);
  ~SampleEpubScreen() override;

  [[nodiscard]] SampleEpubChapterView *chapterView() const { return view_; }

  // Stores the chapter as the sample's position; nothing is queued for upload.
  static void saveLastPage(BookDatabase *db, const QString &bookId, int index);
  static QString removeAllPTags(const QString &html) { return epub_reader::removeAllPTags(html); }

  // The EPUB reader's search (epub_reader::searchInBook) and its marks.
  static QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex = 0);
  static QString searchHighlightText(const QString &snippet, const QString &text);

protected:
  [[nodiscard]] QString markSnippet(const QString &snippet, const QString &text) const override {
    return searchHighlightText(snippet, text);
  }

private:
  SampleEpubChapterView *view_;
};
