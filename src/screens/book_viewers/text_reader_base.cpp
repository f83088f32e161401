/*
 * Shared base of the text readers: it builds the chrome and the page stack, opens a book from its
 * database, turns pages, and runs the in-book search and the contents sheet. A subclass calls
 * buildChrome, then makePageFrame and placeViewer, then startOpening; placeViewer needs both the
 * chrome and the page item made by the calls before it. Opening runs open, loadDatabaseAndContents
 * and loadContents in turn, and each coroutine checks a QPointer to itself after every wait,
 * stopping if the reader went away meanwhile. Page jumps take a token from jump_ and hand it to
 * isStale after the load. Searches bump searchGeneration_ so the results drawer knows to redraw.
 */
#include "screens/book_viewers/text_reader_base.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/message_service.h"
#include "services/reading_positions.h"
#include "widgets/loading_widget.h"

#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Logged and shown to the user when the page bounds cannot be read; the screen then closes.
const QString kNoPages = QStringLiteral("مشکل در بارگذاری صفحات کتاب.");

// None when the query failed, returned no value, or returned text that is not an integer; " 12 "
// gives 12.
std::optional<int> pageNumberOf(const DbResult<std::optional<QString>> &r) {
  if (!r.ok() || !r.value()) return std::nullopt;
  bool ok = false;
  const int n = r.value()->trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}
}  // namespace

TextReaderBase::TextReaderBase(QString bookId, QVariantMap data, BookDatabase *db, bool newestJumpWins,
                               QWidget *parent)
    : QWidget(parent), bookId_(std::move(bookId)), givenDb_(db), newestJumpWins_(newestJumpWins) {
  // The book faces join the interface's when the first reader opens.
  fonts::registerReaderFaces();
  // The document map: the data's "document" where it holds one. A copy:
  // the route's map stays as the opener gave it.
  const QVariant inner = data.value(QStringLiteral("document"));
  // A non-empty map under "document" wins; an empty one, or none, falls back to the whole data, so
  // {"document": {}} uses data itself.
  document_ = inner.canConvert<QVariantMap>() && !inner.toMap().isEmpty() ? inner.toMap() : data;
}

TextReaderBase::~TextReaderBase() = default;

// The drawer is made first because its builder goes into the options the chrome is created with.
void TextReaderBase::buildChrome(ReaderChromeOptions options, const ReaderDrawerOptions &drawerOptions) {
  drawer_ = new ReaderDrawer(this, bookId_, drawerOptions);
  drawer_->setDocument(document_);
  options.buildStartDrawer = drawer_->builder();
  chrome_ = new ReaderChrome(this, bookId_, options, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);
}

// Only creates the page item and an empty inset frame; placeViewer later fills the frame and puts
// it into the page item.
QWidget *TextReaderBase::makePageFrame(const QString &objectName) {
  pageItem_ = new QStackedWidget;
  pageItem_->setObjectName(objectName);
  auto *frame = new QWidget;
  auto *inset = new QVBoxLayout(frame);
  inset->setContentsMargins(16, 16, 16, 16);
  return frame;
}

void TextReaderBase::placeViewer(QWidget *frame, QWidget *viewer, QWidget *viewport) {
  frame->layout()->addWidget(viewer);
  // Index 0 is the page frame and index 1 the loading widget, which is shown first; isPageShown
  // counts only index 0.
  pageItem_->addWidget(frame);
  pageItem_->addWidget(new LoadingWidget);
  pageItem_->setCurrentIndex(1);
  chrome_->setPage(pageItem_);
  chrome_->watchDoubleClicks(viewport);
}

void TextReaderBase::startOpening() {
  // open waits for the event loop, so the caller's setup after startOpening finishes first; the
  // theme is applied right away.
  QTimer::singleShot(0, this, [this] { open(); });
  chrome_->applyTheme();
  // Notices of the download and the import that opened the book go.
  QTimer::singleShot(0, this, [this] { clearOpeningNotices(); });
}

void TextReaderBase::clearOpeningNotices() {
  // Once: the screen's own notice shown after it must stay.
  if (noticesCleared_) return;
  noticesCleared_ = true;
  if (Overlay *overlay = Overlay::of(this)) overlay->removeAllNotices();
}

QString TextReaderBase::title() const { return document_.value(QStringLiteral("title")).toString(); }

// False both while the book is still opening and while the loading widget is up.
bool TextReaderBase::isPageShown() const { return !isLoading_ && pageItem_->currentIndex() == 0; }

// ---------------------------------------------------------------- opening

QCoro::Task<> TextReaderBase::open() {
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  // Without a database nothing more is read and the reader stays on its loading view.
  if (!self || !db_) co_return;
  // loadContents is started, not awaited, so databaseOpened runs as soon as loadContents first
  // waits on the database.
  loadContents();
  databaseOpened();
}

QCoro::Task<> TextReaderBase::loadDatabaseAndContents() {
  QPointer self(this);
  auto task = chrome_->openDatabase(givenDb_);
  BookDatabase *db = co_await std::move(task);
  if (!self) co_return;
  db_ = db;
}

QCoro::Task<> TextReaderBase::loadContents() {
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
  // A missing bound ends the opening: the opening notices go, the error is shown, and the screen
  // closes.
  if (!lastPage || !firstPage) {
    qWarning().noquote() << kNoPages;
    clearOpeningNotices();
    MessageService::errorMsg(this, kNoPages);
    chrome_->closeScreen();
    co_return;
  }
  pages_.first = *firstPage;
  // last is raised to at least first, so itemCount is never below 1; bounds first 5 and last 3
  // give one item.
  pages_.last = std::max(*lastPage, *firstPage);

  auto available = loadAvailablePages();
  co_await std::move(available);
  if (!self) co_return;

  // The opening position is kept to the stored pages; without one the book
  // opens on its first page.
  auto bookTask = db->getBook(bookId_);
  const DbResult<std::optional<DbRow>> book = co_await std::move(bookTask);
  if (!self) co_return;
  const std::optional<int> stored = ReadingPositions::stored(book.ok() ? book.value() : std::nullopt);
  // The stored position passes through openingPosition and then startPage, so when stored pages
  // exist, a position in a gap or outside them is moved onto one.
  currentPageNumber_ = pages_.startPage(openingPosition(stored));
  pageIndex_ = pages_.itemOf(currentPageNumber_);

  auto pageTask = loadPageData(currentPageNumber_);
  const QString html = co_await std::move(pageTask);
  if (!self) co_return;
  // The opening page goes straight into the cache. isLoading_ is cleared only now, so jumps and
  // steps are ignored until that page is in.
  pageCache_.insert(currentPageNumber_, html);
  isLoading_ = false;
  rebuild();

  // The tree load is started without waiting. rebuild runs again once bookmarks, settings and
  // contentsOpened have been started.
  loadTree();
  chrome_->loadBookmarks();
  chrome_->loadSettings();
  contentsOpened();
  rebuild();
}

QCoro::Task<> TextReaderBase::loadAvailablePages() {
  QPointer self(this);
  auto task = db_->getAvailablePages(bookId_);
  QList<int> pages = co_await std::move(task);
  if (!self) co_return;
  // Sorted here because TextPages looks pages up by binary search.
  std::sort(pages.begin(), pages.end());
  pages_.available = pages;
}

// ---------------------------------------------------------------- pages

QCoro::Task<QString> TextReaderBase::loadPageData(int pageNumber) {
  QPointer self(this);
  // A cache hit returns without waiting on the database.
  const auto hit = pageCache_.constFind(pageNumber);
  if (hit != pageCache_.cend()) co_return *hit;
  if (!db_) co_return QString();
  auto task = db_->getPage(bookId_, QString::number(pageNumber));
  const DbResult<std::optional<QString>> page = co_await std::move(task);
  if (!self) co_return QString();
  // A missing page comes back empty without a warning, and a failed query logs one. An empty
  // result is not cached, so a later call asks again.
  if (!page.ok() || !page.value()) {
    if (!page.ok()) qWarning() << "page" << pageNumber << ":" << page.error();
    co_return QString();
  }
  pageCache_.insert(pageNumber, *page.value());
  // Trimming centres on currentPageNumber_, not on the page just loaded.
  cleanUpCache();
  co_return *page.value();
}

void TextReaderBase::cleanUpCache() { cleanUpPageCache(pageCache_, currentPageNumber_); }

// ---------------------------------------------------------------- navigation

QCoro::Task<> TextReaderBase::goToPage(int pageNumber) {
  QPointer self(this);
  // Ignored while the book is opening, and for numbers that are not stored pages, such as a gap in
  // the numbering.
  if (isLoading_ || !pages_.isStored(pageNumber)) co_return;
  // The token taken before the wait is handed to isStale after it; a load whose token isStale
  // rejects turns no page.
  const quint64 mine = ++jump_;
  auto task = loadPageData(pageNumber);
  co_await std::move(task);
  if (!self || isStale(mine)) co_return;
  turnTo(pageNumber);
}

QCoro::Task<> TextReaderBase::goToNextPage() { return step(true); }

QCoro::Task<> TextReaderBase::goToPreviousPage() { return step(false); }

QCoro::Task<> TextReaderBase::step(bool forward) {
  QPointer self(this);
  if (isLoading_) co_return;
  // beside picks next or previous by direction, so one body serves both steps.
  const auto beside = [this, forward](int page) { return forward ? pages_.next(page) : pages_.previous(page); };
  // The first and the last stored pages are the ends: nothing lies beyond them.
  const std::optional<int> target = beside(currentPageNumber_);
  if (!target) {
    qWarning().noquote() << (forward ? QStringLiteral("هیچ صفحه بعدی موجود نیست.")
                                     : QStringLiteral("هیچ صفحه قبلی موجود نیست."));
    co_return;
  }
  const quint64 mine = ++jump_;
  auto task = loadPageData(*target);
  const QString html = co_await std::move(task);
  if (!self || isStale(mine)) co_return;
  // An empty page, whether missing or failed to load, leaves the reader where it was.
  if (html.isEmpty()) {
    qWarning().noquote() << QStringLiteral("دادههای صفحه ") + QString::number(*target) +
                                QStringLiteral(" معتبر نیست.");
    co_return;
  }
  turnTo(*target);
  // The page beyond is loaded ahead into the cache without waiting, so a following step in the
  // same direction can find it there.
  if (const std::optional<int> beyond = beside(*target)) loadPageData(*beyond);
}

// ---------------------------------------------------------------- drawing

void TextReaderBase::rebuild() {
  // Draws the page, then refreshes the chrome, then updates the search drawer, whose rows are
  // remade only when the search changed.
  drawPageItem();
  chrome_->refresh();
  updateSearchDrawer();
}

// ---------------------------------------------------------------- contents

QCoro::Task<> TextReaderBase::loadTree() {
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->getAllFehrest(bookId_);
  const DbResult<QList<TreeItem>> items = co_await std::move(task);
  if (!self) co_return;
  if (!items.ok()) qWarning() << "contents of" << bookId_ << ":" << items.error();
  // A failed read leaves an empty tree, not the previous one.
  treeItems_ = items.ok() ? items.value() : QList<TreeItem>();
  tree_ = buildTreeStructure(treeItems_);
}

QCoro::Task<> TextReaderBase::showChaptersDialog() {
  QPointer self(this);
  // Read afresh each time.
  auto task = loadTree();
  co_await std::move(task);
  if (!self) co_return;
  Overlay *overlay = Overlay::of(this);
  if (!overlay) co_return;
  auto *sheet = new ContentsSheet(tree_);
  // Contents leaves carry page numbers as text; one that does not parse is ignored.
  connect(sheet, &ContentsSheet::leafClicked, this, [this](const QString &page) {
    bool ok = false;
    const int n = page.trimmed().toInt(&ok);
    if (ok) goToPage(n);  // the sheet stays open
  });
  SheetOptions o;
  o.maxHeightFraction = 0.8;
  QWidget *shown = contentsSheetFrame(sheet, o);
  chrome_->keepSheet(overlay->showBottomSheet(shown, o));
}

// Shows the sheet as given, unwrapped, with the options left as they are.
QWidget *TextReaderBase::contentsSheetFrame(ContentsSheet *sheet, SheetOptions &) { return sheet; }

// ---------------------------------------------------------------- search

void TextReaderBase::buildSearchDrawer() {
  auto *search = new SearchDrawer(loc::t("search_value"));
  chrome_->setSearchDrawer(search);
  // A click and a submit do the same thing: a non-empty text starts the database search, and
  // performSearch gets the field's current text.
  connect(search, &SearchDrawer::searchClicked, this, [this, search](const QString &text) {
    handleSearch(text);
    performSearch(search->field()->text());
  });
  connect(search, &SearchDrawer::submitted, this, [this, search](const QString &text) {
    handleSearch(text);
    performSearch(search->field()->text());
  });
  // Emptying the field clears the results; closing the drawer clears them too and also passes
  // empty text on.
  connect(search, &SearchDrawer::fieldEmptied, this, &TextReaderBase::clearSearch);
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    clearSearch();
    handleSearch(QString());
    performSearch(QString());
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    // A row index outside the current results is ignored.
    if (row < 0 || row >= searchResults_.size()) return;
    goToSearchResult(searchResults_.at(row).page);
    chrome_->closeSearchDrawer();
  });
}

void TextReaderBase::openSearchDrawer() { chrome_->openSearchDrawer(); }

void TextReaderBase::performSearch(const QString &) { rebuild(); }

void TextReaderBase::handleSearch(const QString &text) {
  // Empty text starts no search, so earlier results stay until they are cleared.
  if (!text.isEmpty()) showSearchResults(text);
}

QCoro::Task<> TextReaderBase::showSearchResults(QString text) {
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->searchInBook(bookId_, text);
  const DbResult<QList<SearchResult>> found = co_await std::move(task);
  if (!self) co_return;
  if (!found.ok()) qWarning() << "search in" << bookId_ << ":" << found.error();
  searchResults_ = found.ok() ? found.value() : QList<SearchResult>();
  // Hits on pages 3, 3 and 7 give a hit count of 3 and a page count of 2.
  searchHitCount_ = static_cast<int>(searchResults_.size());
  QSet<int> pages;
  for (const SearchResult &r : searchResults_) pages.insert(r.page);
  searchPageCount_ = static_cast<int>(pages.size());
  keyword_ = text;
  // Bumping the generation makes updateSearchDrawer remake its rows on this rebuild.
  ++searchGeneration_;
  if (SearchDrawer *drawer = chrome_->searchDrawer()) drawer->setSearched(true);
  rebuild();
  openSearchDrawer();
}

void TextReaderBase::clearSearch() {
  searchResults_.clear();
  searchHitCount_ = 0;
  searchPageCount_ = 0;
  keyword_.clear();
  // Clearing bumps the generation too, so the drawer empties its list.
  ++searchGeneration_;
  rebuild();
}

void TextReaderBase::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  // The snippets are marked with the field's text, so editing the field also remakes the rows.
  const QString marks = drawer->field()->text();
  // Rows are made again only when the results or the marked text changed,
  // so a page turn keeps the list where it was.
  if (drawnSearch_ == searchGeneration_ && drawnMarks_ == marks) return;
  drawnSearch_ = searchGeneration_;
  drawnMarks_ = marks;
  QList<SearchRow> rows;
  rows.reserve(searchResults_.size());
  const QString page = loc::t("page") + QLatin1Char(' ');
  for (const SearchResult &r : searchResults_)
    rows.append(SearchRow{page + QString::number(r.page), markSnippet(r.snippet, marks)});
  drawer->setResults(std::move(rows), searchHitCount_, searchPageCount_);
}
