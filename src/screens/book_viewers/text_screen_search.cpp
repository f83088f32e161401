// The text reader's contents sheet and in-book search.
#include "screens/book_viewers/text_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"

#include <QDebug>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>

// ---------------------------------------------------------------- contents

QCoro::Task<> TextViewerScreen::loadTree() {
  // A failed read is logged and leaves an empty contents list, so the tree is built from nothing
  // rather than kept from an earlier read.
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->getAllFehrest(bookId_);
  const DbResult<QList<TreeItem>> items = co_await std::move(task);
  if (!self) co_return;
  if (!items.ok()) qWarning() << "contents of" << bookId_ << ":" << items.error();
  treeItems_ = items.ok() ? items.value() : QList<TreeItem>();
  tree_ = buildTreeStructure(treeItems_);
}

QCoro::Task<> TextViewerScreen::showChaptersDialog() {
  QPointer self(this);
  // Read afresh each time.
  auto task = loadTree();
  co_await std::move(task);
  if (!self) co_return;
  // With no overlay to show it in, the freshly read tree is kept but no sheet opens.
  Overlay *overlay = Overlay::of(this);
  if (!overlay) co_return;
  auto *sheet = new ContentsSheet(tree_);
  connect(sheet, &ContentsSheet::leafClicked, this, [this](const QString &page) {
    bool ok = false;
    // A leaf's page is its text trimmed; text that is not a whole number is ignored.
    const int n = page.trimmed().toInt(&ok);
    if (ok) goToPage(n);  // the sheet stays open
  });
  SheetOptions o;
  o.maxHeightFraction = 0.8;
  chrome_->keepSheet(overlay->showBottomSheet(sheet, o));
}

// ---------------------------------------------------------------- search

void TextViewerScreen::openSearchDrawer() { chrome_->openSearchDrawer(); }

// The text is not used here: this only redraws the screen from its current state.
void TextViewerScreen::performSearch(const QString &) { rebuild(); }

void TextViewerScreen::handleSearch(const QString &text) {
  // An empty text starts no search and leaves any earlier results as they are.
  if (!text.isEmpty()) showSearchResults(text);
}

QCoro::Task<> TextViewerScreen::showSearchResults(QString text) {
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->searchInBook(bookId_, text);
  const DbResult<QList<SearchResult>> found = co_await std::move(task);
  if (!self) co_return;
  // A failed search is logged and shown as no results, but the keyword is still taken, so the page
  // marks it.
  if (!found.ok()) qWarning() << "search in" << bookId_ << ":" << found.error();
  searchResults_ = found.ok() ? found.value() : QList<SearchResult>();
  searchHitCount_ = static_cast<int>(searchResults_.size());
  QSet<int> pages;
  // Hits count rows and pages count distinct pages: results on pages 3, 3 and 7 give 3 hits on 2
  // pages.
  for (const SearchResult &r : searchResults_) pages.insert(r.page);
  searchPageCount_ = static_cast<int>(pages.size());
  keyword_ = text;
  // A new generation makes updateSearchDrawer build its rows again at the next rebuild.
  ++searchGeneration_;
  rebuild();
  openSearchDrawer();
}

void TextViewerScreen::clearSearch() {
  searchResults_.clear();
  searchHitCount_ = 0;
  searchPageCount_ = 0;
  keyword_.clear();
  // Bumping the generation here lets the drawer drop its old rows.
  ++searchGeneration_;
  rebuild();
}

void TextViewerScreen::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  // Snippets are marked with the drawer field's current text, which can differ from keyword_.
  const QString marks = drawer->field()->text();
  // Rows are made again only when the results or the marked text changed,
  // so a page turn keeps the list where it was.
  if (drawnSearch_ == searchGeneration_ && drawnMarks_ == marks) return;
  // drawnSearch_ starts at all ones, so the first call always builds rows.
  drawnSearch_ = searchGeneration_;
  drawnMarks_ = marks;
  QList<SearchRow> rows;
  rows.reserve(searchResults_.size());
  const QString page = loc::t("page") + QLatin1Char(' ');
  for (const SearchResult &r : searchResults_)
    rows.append(SearchRow{page + QString::number(r.page), searchHighlightText(r.snippet, marks)});
  drawer->setResults(std::move(rows), searchHitCount_, searchPageCount_);
}

QString TextViewerScreen::searchHighlightText(const QString &snippet, const QString &text) {
  if (text.isEmpty()) return snippet;
  // The text is escaped, so it matches literally; the group puts back the matched letters as they
  // were, so with "ab" the snippet "xAb" becomes "x" plus "Ab" inside the span.
  const QRegularExpression pattern(QStringLiteral("(") + QRegularExpression::escape(text) + QStringLiteral(")"),
                                   QRegularExpression::CaseInsensitiveOption);
  QString out = snippet;
  out.replace(pattern, QStringLiteral("<span style=\"background-color: #FED16A; font-weight: bold;\">\\1</span>"));
  return out;
}
