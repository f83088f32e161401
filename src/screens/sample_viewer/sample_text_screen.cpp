#include "screens/sample_viewer/sample_text_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/sample_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "services/message_service.h"
#include "widgets/loading_widget.h"

#include <QDebug>
#include <QLineEdit>
#include <QPointer>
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

void noNextPage() { qWarning().noquote() << QStringLiteral("هیچ صفحه بعدی موجود نیست."); }
void noPreviousPage() { qWarning().noquote() << QStringLiteral("هیچ صفحه قبلی موجود نیست."); }
void badPage(int page) {
  qWarning().noquote() << QStringLiteral("دادههای صفحه ") + QString::number(page) + QStringLiteral(" معتبر نیست.");
}
}  // namespace

SampleTextScreen::SampleTextScreen(QString bookId, QVariantMap data, BookDatabase *db, QWidget *parent)
    : QWidget(parent), bookId_(std::move(bookId)), givenDb_(db) {
  setObjectName(QStringLiteral("sampleTextScreen"));
  // A copy: the route's map stays as the opener gave it.
  const QVariant inner = data.value(QStringLiteral("document"));
  document_ = inner.canConvert<QVariantMap>() && !inner.toMap().isEmpty() ? inner.toMap() : data;

  // The text reader's own choices the sample changes: white night text, and
  // Enter in the go-to field does nothing.
  ReaderChromeOptions options;
  options.nightText = QColor(reader_theme::kNightTextWhite);
  options.enterSubmitsGoTo = false;
  options = sample_chrome::options(options);
  drawer_ = new ReaderDrawer(this, bookId_, ReaderDrawerOptions::sampleText());
  drawer_->setDocument(document_);
  options.buildStartDrawer = drawer_->builder();
  chrome_ = new ReaderChrome(this, bookId_, options, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);

  // The page item: the page inset 16 on every side, or the loading view
  // while the cache lacks it.
  pageItem_ = new QStackedWidget;
  pageItem_->setObjectName(QStringLiteral("sampleTextPageItem"));
  auto *frame = new QWidget;
  auto *inset = new QVBoxLayout(frame);
  inset->setContentsMargins(16, 16, 16, 16);
  viewer_ = new SampleHtmlViewer(frame);
  inset->addWidget(viewer_);
  pageItem_->addWidget(frame);
  pageItem_->addWidget(new LoadingWidget);
  pageItem_->setCurrentIndex(1);
  chrome_->setPage(pageItem_);
  chrome_->watchDoubleClicks(viewer_->textView()->viewport());
  buildSearchDrawer();

  QTimer::singleShot(0, this, [this] { open(); });
  chrome_->applyTheme();
  QTimer::singleShot(0, this, [this] { clearOpeningNotices(); });
}

SampleTextScreen::~SampleTextScreen() = default;

void SampleTextScreen::clearOpeningNotices() {
  if (noticesCleared_) return;
  noticesCleared_ = true;
  if (Overlay *overlay = Overlay::of(this))
    while (overlay->hasNotice()) overlay->removeCurrentNotice();
}

QString SampleTextScreen::title() const { return document_.value(QStringLiteral("title")).toString(); }

bool SampleTextScreen::isPageShown() const { return !isLoading_ && pageItem_->currentIndex() == 0; }

// ---------------------------------------------------------------- opening

QCoro::Task<> SampleTextScreen::open() {
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  if (!self || !db_) co_return;
  loadContents();
}

QCoro::Task<> SampleTextScreen::loadDatabaseAndContents() {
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

QCoro::Task<> SampleTextScreen::loadContents() {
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

  // The sample never writes a position; one found in its row is kept to
  // the stored pages, and without one the sample opens on its first page.
  auto bookTask = db->getBook(bookId_);
  const DbResult<std::optional<DbRow>> book = co_await std::move(bookTask);
  if (!self) co_return;
  std::optional<int> stored;
  if (book.ok() && book.value()) {
    const QVariant value = book.value()->value(QStringLiteral("lastPage"));
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!value.isNull() && ok) stored = n;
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
  rebuild();
}

QCoro::Task<> SampleTextScreen::loadAvailablePages() {
  QPointer self(this);
  auto task = db_->getAvailablePages(bookId_);
  QList<int> pages = co_await std::move(task);
  if (!self) co_return;
  std::sort(pages.begin(), pages.end());
  pages_.available = pages;
}

// ---------------------------------------------------------------- pages

QCoro::Task<QString> SampleTextScreen::loadPageData(int pageNumber) {
  QPointer self(this);
  const auto hit = pageCache_.constFind(pageNumber);
  if (hit != pageCache_.cend()) co_return *hit;
  if (!db_) co_return QString();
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

void SampleTextScreen::cleanUpCache() { cleanUpPageCache(pageCache_, currentPageNumber_); }

// ---------------------------------------------------------------- navigation

void SampleTextScreen::jumpToItem(int index) {
  if (isLoading_) return;
  pageIndex_ = std::clamp(index, 0, std::max(0, pages_.itemCount() - 1));
  drawPageItem();
  onPageChange(pageIndex_);
}

QCoro::Task<> SampleTextScreen::onPageChange(int index) {
  QPointer self(this);
  if (isLoading_) co_return;
  const quint64 mine = ++jump_;
  const int p = pages_.pageOfItem(index);
  auto task = loadPageData(p);
  co_await std::move(task);
  if (!self || mine != jump_) co_return;
  currentPageNumber_ = p;
  rebuild();
  // Read ahead by number, not by the stored list.
  if (p + 1 <= pages_.last) loadPageData(p + 1);
  if (p - 1 >= pages_.first) loadPageData(p - 1);
}

QCoro::Task<> SampleTextScreen::goToPage(int pageNumber) {
  QPointer self(this);
  if (isLoading_ || !pages_.isStored(pageNumber)) co_return;
  const quint64 mine = ++jump_;
  auto task = loadPageData(pageNumber);
  co_await std::move(task);
  if (!self || mine != jump_) co_return;
  currentPageNumber_ = pageNumber;
  rebuild();
  jumpToItem(pages_.itemOf(pageNumber));
}

QCoro::Task<> SampleTextScreen::goToNextPage() {
  QPointer self(this);
  if (isLoading_) co_return;
  // The last page of a sample is its end: nothing lies beyond it.
  const std::optional<int> next = pages_.next(currentPageNumber_);
  if (!next) {
    noNextPage();
    co_return;
  }
  const quint64 mine = ++jump_;
  auto task = loadPageData(*next);
  const QString html = co_await std::move(task);
  if (!self || mine != jump_) co_return;
  if (html.isEmpty()) {
    badPage(*next);
    co_return;
  }
  currentPageNumber_ = *next;
  rebuild();
  jumpToItem(pages_.itemOf(*next));
  if (const std::optional<int> beyond = pages_.next(*next)) loadPageData(*beyond);
}

QCoro::Task<> SampleTextScreen::goToPreviousPage() {
  QPointer self(this);
  if (isLoading_) co_return;
  const std::optional<int> previous = pages_.previous(currentPageNumber_);
  if (!previous) {
    noPreviousPage();
    co_return;
  }
  const quint64 mine = ++jump_;
  auto task = loadPageData(*previous);
  const QString html = co_await std::move(task);
  if (!self || mine != jump_) co_return;
  if (html.isEmpty()) {
    badPage(*previous);
    co_return;
  }
  currentPageNumber_ = *previous;
  rebuild();
  jumpToItem(pages_.itemOf(*previous));
  if (const std::optional<int> beyond = pages_.previous(*previous)) loadPageData(*beyond);
}

// ---------------------------------------------------------------- drawing

void SampleTextScreen::rebuild() {
  drawPageItem();
  chrome_->refresh();
  updateSearchDrawer();
}

void SampleTextScreen::drawPageItem() {
  if (isLoading_) return;
  const int p = pages_.pageOfItem(pageIndex_);
  const auto cached = pageCache_.constFind(p);
  if (cached == pageCache_.cend()) {
    // Nothing is fetched from here: the move that showed the item reads it.
    pageItem_->setCurrentIndex(1);
    return;
  }
  PageSettings settings = chrome_->pageSettings();
  settings.bottomSpace = kBottomSpace;
  pageItem_->setCurrentIndex(0);
  if (hasDrawn_ && drawnPage_ == p && drawnHtml_ == *cached && drawnSettings_ == settings) return;
  // Footnotes are looked up under the sample's key and the page drawn.
  viewer_->setPage(*cached, settings, bookId_, p, keyword_, db_);
  hasDrawn_ = true;
  drawnPage_ = p;
  drawnHtml_ = *cached;
  drawnSettings_ = settings;
  Q_EMIT pageDrawn(p);
}
