#include "screens/book_viewers/text_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/html_viewer.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"
#include "services/message_service.h"
#include "widgets/loading_widget.h"

#include <QDebug>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kNoPages = QStringLiteral("مشکل در بارگذاری صفحات کتاب.");
constexpr int kBottomSpace = 75;

std::optional<int> pageNumberOf(const DbResult<std::optional<QString>> &r) {
  if (!r.ok() || !r.value()) return std::nullopt;
  bool ok = false;
  const int n = r.value()->trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}
}  // namespace

TextViewerScreen::TextViewerScreen(QString bookId, QVariantMap data, BookDatabase *db, QWidget *parent)
    : QWidget(parent), bookId_(std::move(bookId)), data_(std::move(data)), givenDb_(db) {
  setObjectName(QStringLiteral("textViewerScreen"));
  // The document map: the data's "document" where it holds one.
  const QVariant inner = data_.value(QStringLiteral("document"));
  document_ = inner.canConvert<QVariantMap>() && !inner.toMap().isEmpty() ? inner.toMap() : data_;

  drawer_ = new ReaderDrawer(this, bookId_, ReaderDrawerOptions::textReader());
  drawer_->setDocument(document_);
  ReaderChromeOptions options;
  options.showAllHighlights = [this] { highlights_->showAllHighlights_(); };
  options.buildStartDrawer = drawer_->builder();
  chrome_ = new ReaderChrome(this, bookId_, options, this);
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
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);

  // The page item: the page inset 16 on every side, or the loading view
  // until both caches hold the page.
  pageItem_ = new QStackedWidget;
  pageItem_->setObjectName(QStringLiteral("textPageItem"));
  auto *frame = new QWidget;
  auto *inset = new QVBoxLayout(frame);
  inset->setContentsMargins(16, 16, 16, 16);
  viewer_ = new HtmlViewer(frame);
  inset->addWidget(viewer_);
  pageItem_->addWidget(frame);
  pageItem_->addWidget(new LoadingWidget);
  pageItem_->setCurrentIndex(1);
  chrome_->setPage(pageItem_);
  chrome_->watchDoubleClicks(viewer_->textView()->viewport());
  connect(viewer_, &HtmlViewer::highlightDeleted, this, [this](qint64 id) {
    // The renderer dropped the row; the page's cached copy follows.
    auto it = highlightCache_.find(viewer_->pageNumber());
    if (it != highlightCache_.end()) it->removeIf([id](const HighlightRange &h) { return h.id == id; });
  });

  auto *search = new SearchDrawer(loc::t("search_value"));
  chrome_->setSearchDrawer(search);
  connect(search, &SearchDrawer::searchClicked, this, [this, search](const QString &text) {
    handleSearch(text);
    performSearch(search->field()->text());
  });
  connect(search, &SearchDrawer::submitted, this, [this, search](const QString &text) {
    handleSearch(text);
    performSearch(search->field()->text());
  });
  connect(search, &SearchDrawer::fieldEmptied, this, &TextViewerScreen::clearSearch);
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    clearSearch();
    handleSearch(QString());
    performSearch(QString());
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    if (row < 0 || row >= searchResults_.size()) return;
    goToPage(searchResults_.at(row).page);
    chrome_->closeSearchDrawer();
  });

  // Opened from the event loop: reads that are done at once must not end
  // (or close the screen) before whoever made it has placed it.
  QTimer::singleShot(0, this, [this] { open(); });
  chrome_->applyTheme();
  // Notices of the download and the import that opened the book go.
  QTimer::singleShot(0, this, [this] { clearOpeningNotices(); });
}

void TextViewerScreen::clearOpeningNotices() {
  // Once: the reader's own notice shown after it must stay.
  if (noticesCleared_) return;
  noticesCleared_ = true;
  if (Overlay *overlay = Overlay::of(this))
    while (overlay->hasNotice()) overlay->removeCurrentNotice();
}

TextViewerScreen::~TextViewerScreen() = default;

QString TextViewerScreen::documentId() const {
  const QVariant id = document_.value(QStringLiteral("id"));
  return id.typeId() == QMetaType::Double ? QString::number(id.toLongLong()) : id.toString();
}

QString TextViewerScreen::title() const { return document_.value(QStringLiteral("title")).toString(); }

bool TextViewerScreen::isPageShown() const { return !isLoading_ && pageItem_->currentIndex() == 0; }

// ---------------------------------------------------------------- opening

QCoro::Task<> TextViewerScreen::open() {
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  if (!self || !db_) co_return;
  loadContents();
  syncHighlights();
}

QCoro::Task<> TextViewerScreen::loadDatabaseAndContents() {
  QPointer self(this);
  if (givenDb_) {
    db_ = givenDb_;
  } else {
    auto task = BookDatabase::getInstance();
    BookDatabase *db = co_await std::move(task);
    if (!self) co_return;
    db_ = db;
  }
  chrome_->setDatabase(db_);
}

QCoro::Task<> TextViewerScreen::loadContents() {
  QPointer self(this);
  BookDatabase *db = db_;
  auto lastTask = db->getLastPageNumber(bookId_);
  const DbResult<std::optional<QString>> last = co_await std::move(lastTask);
  if (!self) co_return;
  auto firstTask = db->getFirstPageNumber(bookId_);
  const DbResult<std::optional<QString>> first = co_await std::move(firstTask);
  if (!self) co_return;
  const std::optional<int> lastPage = pageNumberOf(last);
  const std::optional<int> firstPage = pageNumberOf(first);
  if (!lastPage || !firstPage) {
    qWarning().noquote() << kNoPages;
    clearOpeningNotices();
    MessageService::errorMsg(this, kNoPages);
    chrome_->closeScreen();
    co_return;
  }
  pages_.first = *firstPage;
  pages_.last = std::max(*lastPage, *firstPage);

  auto available = loadAvailablePages();
  co_await std::move(available);
  if (!self) co_return;

  auto bookTask = db->getBook(bookId_);
  const DbResult<std::optional<DbRow>> book = co_await std::move(bookTask);
  if (!self) co_return;
  std::optional<int> stored;
  if (book.ok() && book.value()) {
    const QVariant lastPageValue = book.value()->value(QStringLiteral("lastPage"));
    bool ok = false;
    const int n = lastPageValue.toInt(&ok);
    if (!lastPageValue.isNull() && ok) stored = n;
  }
  currentPageNumber_ = pages_.startPage(stored);
  pageIndex_ = pages_.itemOf(currentPageNumber_);

  auto pageTask = loadPageData(currentPageNumber_);
  const QString html = co_await std::move(pageTask);
  if (!self) co_return;
  pageCache_.insert(currentPageNumber_, html);
  isLoading_ = false;
  rebuild();

  loadTree();
  chrome_->loadBookmarks();
  chrome_->loadSettings();
  // The record queued at opening carries the page the reader opened at.
  db->addToMizTable(bookId_, documentId(), currentPageNumber_);
  rebuild();
}

QCoro::Task<> TextViewerScreen::loadAvailablePages() {
  QPointer self(this);
  auto task = db_->getAvailablePages(bookId_);
  QList<int> pages = co_await std::move(task);
  if (!self) co_return;
  std::sort(pages.begin(), pages.end());
  pages_.available = pages;
}

// ---------------------------------------------------------------- pages

QCoro::Task<QString> TextViewerScreen::loadPageData(int pageNumber) {
  QPointer self(this);
  const auto hit = pageCache_.constFind(pageNumber);
  if (hit != pageCache_.cend()) co_return *hit;
  auto task = db_->getPage(bookId_, QString::number(pageNumber));
  const DbResult<std::optional<QString>> page = co_await std::move(task);
  if (!self) co_return QString();
  if (!page.ok() || !page.value()) {
    if (!page.ok()) qWarning() << "page" << pageNumber << ":" << page.error();
    co_return QString();
  }
  pageCache_.insert(pageNumber, *page.value());
  cleanUpCache();
  co_return *page.value();
}

void TextViewerScreen::cleanUpCache() { cleanUpPageCache(pageCache_, currentPageNumber_); }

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

QCoro::Task<> TextViewerScreen::goToPage(int pageNumber) {
  QPointer self(this);
  if (isLoading_ || !pages_.isStored(pageNumber)) co_return;
  auto task = loadPageData(pageNumber);
  co_await std::move(task);
  if (!self) co_return;
  currentPageNumber_ = pageNumber;
  jumpToItem(pages_.itemOf(pageNumber));
  rebuild();
  saveLastPage(pageNumber);
}

QCoro::Task<> TextViewerScreen::goToNextPage() {
  QPointer self(this);
  if (isLoading_) co_return;
  const std::optional<int> next = pages_.next(currentPageNumber_);
  if (!next) {
    qWarning().noquote() << QStringLiteral("هیچ صفحه بعدی موجود نیست.");
    co_return;
  }
  auto task = loadPageData(*next);
  const QString html = co_await std::move(task);
  if (!self) co_return;
  if (html.isEmpty()) {
    qWarning().noquote() << QStringLiteral("دادههای صفحه ") + QString::number(*next) + QStringLiteral(" معتبر نیست.");
    co_return;
  }
  currentPageNumber_ = *next;
  jumpToItem(pages_.itemOf(*next));
  rebuild();
  saveLastPage(*next);
  if (const std::optional<int> beyond = pages_.next(*next)) loadPageData(*beyond);
}

QCoro::Task<> TextViewerScreen::goToPreviousPage() {
  QPointer self(this);
  if (isLoading_) co_return;
  const std::optional<int> previous = pages_.previous(currentPageNumber_);
  if (!previous) {
    qWarning().noquote() << QStringLiteral("هیچ صفحه قبلی موجود نیست.");
    co_return;
  }
  auto task = loadPageData(*previous);
  const QString html = co_await std::move(task);
  if (!self) co_return;
  if (html.isEmpty()) {
    qWarning().noquote() << QStringLiteral("دادههای صفحه ") + QString::number(*previous) +
                                QStringLiteral(" معتبر نیست.");
    co_return;
  }
  currentPageNumber_ = *previous;
  jumpToItem(pages_.itemOf(*previous));
  rebuild();
  saveLastPage(*previous);
  if (const std::optional<int> beyond = pages_.previous(*previous)) loadPageData(*beyond);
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

void TextViewerScreen::rebuild() {
  drawPageItem();
  chrome_->refresh();
  updateSearchDrawer();
}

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
