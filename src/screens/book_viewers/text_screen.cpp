#include "screens/book_viewers/text_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/search_fold.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"
#include "services/reading_positions.h"

#include <QDebug>
#include <QLineEdit>
#include <QStackedWidget>

TextViewerScreen::TextViewerScreen(QString bookId, QVariantMap data, BookDatabase *db, QWidget *parent)
    : TextReaderBase(std::move(bookId), std::move(data), db, false, parent) {
  setObjectName(QStringLiteral("textViewerScreen"));
  ReaderChromeOptions options;
  options.showAllHighlights = [this] { highlights_->showAllHighlights_(); };
  buildChrome(options, ReaderDrawerOptions::textReader());
  HighlightsList::Options highlights;
  highlights.kind = HighlightsListKind::TextReader;
  highlights.database = [this] { return db_; };
  highlights.documentId = [this] { return documentId(); };
  highlights.goToPage = [this](int page) { goToPage(page); };
  highlights.changed = [this](const HighlightRow &row) {
    highlights_list::forget(highlightCache_, row, currentPageNumber_);
    refreshPageHighlights(currentPageNumber_);
  };
  highlights_ = new HighlightsList(this, chrome_, std::move(highlights));

  // The page item shows the loading view until both caches hold the page.
  viewer_ = buildPageItem<HtmlViewer>(QStringLiteral("textPageItem"));
  connect(viewer_, &HtmlViewer::highlightDeleted, this, [this](qint64 id) {
    // The renderer dropped the row; the page's cached copy follows.
    auto it = highlightCache_.find(viewer_->pageNumber());
    if (it != highlightCache_.end()) it->removeIf([id](const HighlightRange &h) { return h.id == id; });
  });
  buildSearchDrawer();
  startOpening();
}

TextViewerScreen::~TextViewerScreen() = default;

QString TextViewerScreen::documentId() const {
  const QVariant id = document_.value(QStringLiteral("id"));
  return id.typeId() == QMetaType::Double ? QString::number(id.toLongLong()) : id.toString();
}

// ---------------------------------------------------------------- opening

std::optional<int> TextViewerScreen::openingPosition(std::optional<int> stored) {
  const ReadingPositions::Opening opening = ReadingPositions::opening(stored, documentId());
  recordsStart_ = opening.recordsStart;
  return opening.position;
}

void TextViewerScreen::contentsOpened() {
  // Opening queues nothing the reader has not turned to, unless the service
  // holds no position for the book at all.
  if (recordsStart_) saveLastPage(currentPageNumber_);
}

// ---------------------------------------------------------------- pages

QCoro::Task<> TextViewerScreen::refreshPageHighlights(int pageNumber) {
  QPointer self(this);
  if (pageNumber < pages_.first || pageNumber > pages_.last || !db_) co_return;
  BookDatabase *db = db_;
  refreshing_.insert(pageNumber);
  auto pageTask = db->getPage(bookId_, QString::number(pageNumber));
  const DbResult<std::optional<QString>> page = co_await std::move(pageTask);
  if (!self) co_return;
  if (!page.ok() || !page.value()) {
    // Asked for once: the page item does not ask again at every rebuild.
    refreshing_.remove(pageNumber);
    missingPages_.insert(pageNumber);
    if (page.ok())
      qWarning() << "page" << pageNumber << "is not stored";
    else
      qWarning() << "page" << pageNumber << ":" << page.error();
    co_return;
  }
  auto rowsTask = db->getHighlightsForPage(documentId(), pageNumber);
  const DbResult<QList<DbRow>> rows = co_await std::move(rowsTask);
  if (!self) co_return;
  refreshing_.remove(pageNumber);
  QList<HighlightRange> ranges;
  if (rows.ok()) {
    for (const DbRow &row : rows.value()) ranges << HighlightRange::fromRow(row);
  } else {
    // The page is drawn without its highlights rather than not at all.
    qWarning() << "highlights of page" << pageNumber << ":" << rows.error();
  }
  pageCache_.insert(pageNumber, *page.value());
  highlightCache_.insert(pageNumber, ranges);
  rebuild();
}

// ---------------------------------------------------------------- navigation

void TextViewerScreen::jumpToItem(int index) {
  pageIndex_ = index;
  onPageChange(index);
}

void TextViewerScreen::onPageChange(int index) {
  const int target = pages_.pageOfItem(index);
  if (isLoading_ || target == currentPageNumber_) return;
  // One step towards it; the page changes when that step has loaded.
  if (target > currentPageNumber_)
    goToNextPage();
  else
    goToPreviousPage();
}

void TextViewerScreen::turnTo(int pageNumber) {
  currentPageNumber_ = pageNumber;
  jumpToItem(pages_.itemOf(pageNumber));
  rebuild();
  saveLastPage(pageNumber);
}

QCoro::Task<> TextViewerScreen::saveLastPage(int pageNumber) {
  // Copies only: the writes finish even when the screen has gone.
  BookDatabase *db = db_;
  const QString bookId = bookId_;
  const QString documentId = this->documentId();
  if (!db) co_return;
  auto task = db->insertOrUpdateBook(bookId, pageNumber);
  const DbResult<void> saved = co_await std::move(task);
  if (!saved.ok()) qWarning() << "position" << pageNumber << "of" << bookId << "not saved:" << saved.error();
  db->addToMizTable(bookId, documentId, pageNumber);
}

void TextViewerScreen::syncHighlights() {
  reader_sync::start(db_, this, [self = QPointer(this)] {
    if (self) self->afterSync();
  });
}

void TextViewerScreen::afterSync() {
  // The synchronisation replaced rows and their ids: the other pages read
  // theirs again when next drawn, the page shown at once. A book still
  // opening reads its first page's when it draws it.
  if (isLoading_) {
    highlightCache_.clear();
    return;
  }
  const int page = currentPageNumber_;
  const auto kept = highlightCache_.constFind(page);
  QHash<int, QList<HighlightRange>> fresh;
  if (kept != highlightCache_.cend()) fresh.insert(page, *kept);
  highlightCache_ = fresh;
  refreshPageHighlights(page);
  highlights_->readAgainIfOpen();
}

// ---------------------------------------------------------------- drawing

void TextViewerScreen::drawPageItem() {
  if (isLoading_) return;
  const int p = pages_.pageOfItem(pageIndex_);
  if (!pageCache_.contains(p) || !highlightCache_.contains(p)) {
    // The loading view first: a refresh whose reads are already done ends
    // (and draws the page) before the call returns.
    pageItem_->setCurrentIndex(1);
    if (!missingPages_.contains(p) && !refreshing_.contains(p)) refreshPageHighlights(p);
    return;
  }
  HtmlPage page;
  page.html = pageCache_.value(p);
  page.bookId = bookId_;
  page.pageNumber = p;
  page.documentId = documentId();
  page.highlights = highlightCache_.value(p);
  page.keyword = keyword_;
  PageSettings settings = chrome_->pageSettings();
  settings.bottomSpace = kBottomSpace;
  const HtmlPage &shown = viewer_->page();
  const bool samePage = hasDrawn_ && drawnPage_ == p && shown.html == page.html;
  const bool same = samePage && shown.highlights == page.highlights && shown.keyword == page.keyword &&
                    viewer_->settings() == settings;
  pageItem_->setCurrentIndex(0);
  if (same) return;
  if (!samePage || !controls_) {
    if (controls_) controls_->deleteLater();
    controls_ = makeToolbar(p, page.html);
  }
  viewer_->setPage(page, settings, db_, controls_);
  hasDrawn_ = true;
  drawnPage_ = p;
  Q_EMIT pageDrawn(p);
}

CustomTextSelectionControls *TextViewerScreen::makeToolbar(int pageNumber, const QString &html) {
  CustomTextSelectionControls::Inputs in;
  in.document = document_;
  in.pageNumber = pageNumber;
  in.pageHtml = html;
  in.bookId = bookId_;
  in.documentId = documentId();
  in.db = db_;
  QPointer self(this);
  in.onHighlightSaved = [self] {
    if (self) self->refreshPageHighlights(self->currentPageNumber_);
  };
  in.onSearchInBook = [self](const QString &text) {
    if (!self) return;
    self->performSearch(text);
    self->openSearchDrawer();
    if (SearchDrawer *drawer = self->chrome_->searchDrawer()) drawer->field()->setText(text);
    self->handleSearch(text);
  };
  in.onSearchOnline = [](const QString &text) { word_lookups::searchOnline(text); };
  in.onDictionary = [self](const QString &text) {
    if (self) word_lookups::showDictionaryBottomSheet(self, text);
  };
  in.onThesaurus = [self](const QString &text) {
    if (self) word_lookups::showEstelahBottomSheet(self, text);
  };
  return new CustomTextSelectionControls(in, this);
}

// ---------------------------------------------------------------- search

QString TextViewerScreen::searchHighlightText(const QString &snippet, const QString &text) {
  // Marked where the search found it, a non-joiner or an Arabic letter form apart.
  return searchfold::markHits(snippet, text, u"background-color: #FED16A; font-weight: bold;");
}
