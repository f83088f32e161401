#pragma once
// The reader of downloaded EPUB books ("/epubViewer"): one chapter at a time
// from the extracted EPUB file, the chapter index kept as the book's
// position and queued for upload at each change, highlights from a cache
// filled for every chapter, progress and highlights synchronised with the
// service when the book opens and when the reader leaves, an in-memory
// search over all chapters and the book's table of contents. The book's
// state lives in EpubBookModel; the frame around the chapter is the shared
// ReaderChrome.
#include "screens/book_viewers/epub_reader_base.h"

#include <QVariantMap>

class EpubChapterView;
class HighlightsList;

class EpubViewerScreen final : public EpubReaderBase {
  Q_OBJECT
public:
  // `db` is the store to use; null takes the process-wide one.
  EpubViewerScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db = nullptr,
                   QWidget *parent = nullptr);
  ~EpubViewerScreen() override;

  [[nodiscard]] EpubChapterView *chapterView() const { return view_; }
  [[nodiscard]] HighlightsList *highlightsList() const { return highlights_; }

  // Progress up, highlights up and down; every chapter's highlights are read
  // again afterwards if the screen is still open. Needs nothing of the
  // screen while it runs.
  void syncHighlights();

  // ReaderAdapter.
  void startSync() override { syncHighlights(); }

protected:
  [[nodiscard]] QString markSnippet(const QString &snippet, const QString &text) const override;
  void databaseOpened() override { syncHighlights(); }

private:
  void openSearchFromToolbar(const QString &text);

  EpubChapterView *view_;
  HighlightsList *highlights_ = nullptr;
};
