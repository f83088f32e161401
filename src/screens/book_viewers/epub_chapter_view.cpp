/*
 * Draws the book model's current chapter in an HtmlViewer, building a new page description and a
 * new selection toolbar on each draw. showChapter gathers the prepared HTML, highlights and
 * keyword from the model, wires the toolbar's callbacks through guarded pointers, gives both to
 * the viewer and then retires the previous toolbar. A keyword change always redraws. A highlight
 * change redraws only through redrawIfChanged, which compares the viewer's highlights with the
 * model's.
 */
#include "screens/book_viewers/epub_chapter_view.h"

#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/html_viewer.h"

EpubChapterView::EpubChapterView(EpubBookModel *model, QWidget *parent)
    : EpubChapterViewBase(model, parent), viewer_(new HtmlViewer(this)) {
  setObjectName(QStringLiteral("epubChapterView"));
  placeViewer(viewer_, viewer_->textView()->viewport());
  connect(model_, &EpubBookModel::keywordChanged, this, &EpubChapterView::showChapter);
  connect(model_, &EpubBookModel::highlightsChanged, this, &EpubChapterView::redrawIfChanged);
  // A deletion in the viewer goes to the model, whose highlightsChanged comes back through
  // redrawIfChanged.
  connect(viewer_, &HtmlViewer::highlightDeleted, model_, &EpubBookModel::dropHighlight);
}

QString EpubChapterView::shownHtml() const { return viewer_->page().html; }

void EpubChapterView::showChapter() {
  // Nothing is drawn while loading or for a book without chapters, and drawn_ keeps its last
  // value.
  if (model_->isLoading() || model_->chapterCount() == 0) return;
  const int index = model_->currentChapterIndex();
  HtmlPage page;
  const epub_reader::PreparedChapter prepared = model_->preparedChapter(index);
  page.html = prepared.html;
  page.display = prepared.display;
  page.bookId = model_->bookId();
  page.pageNumber = index;
  page.documentId = model_->documentId();
  page.highlights = model_->highlightsOf(index);
  page.keyword = model_->keyword();

  CustomTextSelectionControls::Inputs in;
  in.document = model_->document();
  in.pageNumber = index;
  in.countsChapters = true;
  in.pageHtml = page.html;
  in.bookId = page.bookId;
  in.documentId = page.documentId;
  in.db = model_->db();
  // The toolbar can outlive this call, so each callback checks that its target still exists.
  QPointer<EpubBookModel> model(model_);
  in.onHighlightSaved = [model, index] {
    if (model) model->refreshPageHighlights(index);
  };
  // Turns a LookUps member into a callback that reads lookUps_ only when called, so functions
  // given later through setLookUps still reach this toolbar. An empty function or a deleted view
  // makes the call do nothing.
  const auto forward = [this](std::function<void(const QString &)> EpubChapterView::LookUps::*member) {
    return [self = QPointer(this), member](const QString &text) {
      if (self && self->lookUps_.*member) (self->lookUps_.*member)(text);
    };
  };
  in.onSearchInBook = forward(&LookUps::onSearchInBook);
  in.onSearchOnline = forward(&LookUps::onSearchOnline);
  in.onDictionary = forward(&LookUps::onDictionary);
  in.onThesaurus = forward(&LookUps::onThesaurus);

  // A new toolbar for each page built; the old one goes once it is hidden.
  QPointer<CustomTextSelectionControls> old = toolbar_;
  toolbar_ = new CustomTextSelectionControls(std::move(in), this);
  viewer_->setBookImageReader(model_->pictureReader(index));
  viewer_->setPage(page, settings_, model_->db(), toolbar_);
  // The old toolbar goes only after the viewer holds the new one, and deleteLater lets any event
  // it is handling finish first.
  if (old) {
    old->hideToolbar();
    old->deleteLater();
  }
  drawn_ = index;
  Q_EMIT chapterDrawn(index);
}

void EpubChapterView::redrawIfChanged(int chapter) {
  // Only the chapter on screen, and only when what it draws would change:
  // drawing a page again lays all of it out.
  if (chapter != drawn_ || chapter != model_->currentChapterIndex()) return;
  // Equal highlights would draw the same page, so the full layout is skipped.
  if (viewer_->page().highlights == model_->highlightsOf(chapter)) return;
  showChapter();
}
