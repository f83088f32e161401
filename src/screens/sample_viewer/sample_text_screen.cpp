#include "screens/sample_viewer/sample_text_screen.h"

#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/sample_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_html_viewer.h"

#include <QPointer>
#include <QStackedWidget>
#include <algorithm>

SampleTextScreen::SampleTextScreen(QString bookId, QVariantMap data, BookDatabase *db, QWidget *parent)
    : TextReaderBase(std::move(bookId), std::move(data), db, true, parent) {
  setObjectName(QStringLiteral("sampleTextScreen"));
  // The text reader's own choices the sample changes: white night text, and
  // Enter in the go-to field does nothing.
  ReaderChromeOptions options;
  options.nightText = QColor(reader_theme::kNightTextWhite);
  options.enterSubmitsGoTo = false;
  buildChrome(sample_chrome::options(options), ReaderDrawerOptions::sampleText());
  // The page item shows the loading view while the cache lacks the page.
  viewer_ = buildPageItem<SampleHtmlViewer>(QStringLiteral("sampleTextPageItem"));
  buildSearchDrawer();
  startOpening();
}

SampleTextScreen::~SampleTextScreen() = default;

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

void SampleTextScreen::turnTo(int pageNumber) {
  currentPageNumber_ = pageNumber;
  rebuild();
  jumpToItem(pages_.itemOf(pageNumber));
}

// ---------------------------------------------------------------- drawing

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
