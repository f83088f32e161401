/*
 * Assembles the EPUB sample reader from the EPUB reader's parts: the book model is made with
 * highlight reading and progress queueing off, the sample chrome and drawer are built, and a
 * chapter view that draws through the sample renderer is opened. The chapter view draws the
 * model's prepared chapter and records its html and index; search and the last-page save hand off
 * to the EPUB reader's helpers.
 */
#include "screens/sample_viewer/sample_epub_screen.h"

#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/sample_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "services/book_database.h"

namespace {
EpubBookModel::Options sampleModelOptions() {
  EpubBookModel::Options o;
  o.readsHighlights = false;
  o.queuesProgress = false;
  return o;
}

}  // namespace

// ---------------------------------------------------------------- chapter view

SampleEpubChapterView::SampleEpubChapterView(EpubBookModel *model, QWidget *parent)
    : EpubChapterViewBase(model, parent), viewer_(new SampleHtmlViewer(this)) {
  setObjectName(QStringLiteral("sampleEpubChapterView"));
  placeViewer(viewer_, viewer_->textView()->viewport());
}

void SampleEpubChapterView::showChapter() {
  // Returns without drawing while the model loads or when it has no chapters.
  if (model_->isLoading() || model_->chapterCount() == 0) return;
  const int index = model_->currentChapterIndex();
  const epub_reader::PreparedChapter prepared = model_->preparedChapter(index);
  // Kept as drawn, so shownHtml gives the html that is on screen.
  drawnHtml_ = prepared.html;
  // No highlights and no keyword: the renderer gets the text, the sample's
  // key for its footnotes, and the chapter.
  viewer_->setBookImageReader(model_->pictureReader(index));
  viewer_->setPage(drawnHtml_, settings_, model_->bookId(), index, QString(), model_->db(), prepared.display);
  drawn_ = index;
  Q_EMIT chapterDrawn(index);
}

// ---------------------------------------------------------------- screen

SampleEpubScreen::SampleEpubScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db,
                                   QWidget *parent)
    : EpubReaderBase(db, parent) {
  setObjectName(QStringLiteral("sampleEpubScreen"));
  // Made first, since the chapter view below is built on it; the screen owns it as its child.
  book_ = new EpubBookModel(std::move(filePath), std::move(bookId), std::move(data), sampleModelOptions(), this);
  buildChrome(sample_chrome::options(chromeOptions()), ReaderDrawerOptions::sampleEpub());
  view_ = new SampleEpubChapterView(book_);
  open(view_);
}

SampleEpubScreen::~SampleEpubScreen() = default;

void SampleEpubScreen::saveLastPage(BookDatabase *db, const QString &bookId, int index) {
  EpubBookModel::saveLastPage(db, bookId, QString(), index, false);
}

// ---------------------------------------------------------------- search

QList<SampleEpubScreen::SearchResult> SampleEpubScreen::searchInBook(const QStringList &chapters, const QString &text,
                                                                     int firstIndex) {
  return epub_reader::searchInBook(chapters, text, firstIndex);
}

QString SampleEpubScreen::searchHighlightText(const QString &snippet, const QString &text) {
  return epub_reader::searchHighlightText(snippet, text);
}
