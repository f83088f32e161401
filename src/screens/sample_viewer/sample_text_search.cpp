// The text sample's contents sheet and in-book search.
#include "screens/sample_viewer/sample_text_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>

namespace {
// The contents sheet at 80 % of the window's width, centred; a press beside
// it closes it as a press on the dimmed window does.
class NarrowSheet final : public QWidget {
public:
  explicit NarrowSheet(ContentsSheet *sheet) : sheet_(sheet) {
    setObjectName(QStringLiteral("sampleContentsSheet"));
    sheet->setParent(this);
  }
  [[nodiscard]] ContentsSheet *sheet() const { return sheet_; }
  [[nodiscard]] QSize sizeHint() const override { return sheet_->sizeHint(); }

protected:
  void resizeEvent(QResizeEvent *) override {
    const int w = width() * 4 / 5;
    sheet_->setGeometry((width() - w) / 2, 0, w, height());
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QRectF r = QRectF(sheet_->geometry()).adjusted(0, 0, 0, 12);
    p.drawRoundedRect(r, 12, 12);
  }
  void mousePressEvent(QMouseEvent *e) override {
    if (!sheet_->geometry().contains(e->position().toPoint()))
      if (OverlayHandle *h = OverlayHandle::containing(this)) h->close();
  }

private:
  ContentsSheet *sheet_;
};

// Drops the tags the cut left in two at the snippet's ends ("ss=\"x\">text",
// "text</").
QString withoutCutTags(QString snippet) {
  const qsizetype close = snippet.indexOf(QLatin1Char('>'));
  const qsizetype open = snippet.indexOf(QLatin1Char('<'));
  if (close >= 0 && (open < 0 || close < open)) snippet.remove(0, close + 1);
  const qsizetype lastOpen = snippet.lastIndexOf(QLatin1Char('<'));
  if (lastOpen >= 0 && snippet.indexOf(QLatin1Char('>'), lastOpen) < 0) snippet.truncate(lastOpen);
  return snippet;
}
}  // namespace

// ---------------------------------------------------------------- contents

QCoro::Task<> SampleTextScreen::loadTree() {
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->getAllFehrest(bookId_);
  const DbResult<QList<TreeItem>> items = co_await std::move(task);
  if (!self) co_return;
  if (!items.ok()) qWarning() << "contents of" << bookId_ << ":" << items.error();
  treeItems_ = items.ok() ? items.value() : QList<TreeItem>();
  tree_ = buildTreeStructure(treeItems_);
}

QCoro::Task<> SampleTextScreen::showChaptersDialog() {
  QPointer self(this);
  auto task = loadTree();
  co_await std::move(task);
  if (!self) co_return;
  Overlay *overlay = Overlay::of(this);
  if (!overlay) co_return;
  auto *sheet = new ContentsSheet(tree_);
  connect(sheet, &ContentsSheet::leafClicked, this, [this](const QString &page) {
    bool ok = false;
    const int n = page.trimmed().toInt(&ok);
    if (ok) goToPage(n);  // the sheet stays open
  });
  SheetOptions o;
  o.maxHeightFraction = 0.8;
  o.transparentBackground = true;
  chrome_->keepSheet(overlay->showBottomSheet(new NarrowSheet(sheet), o));
}

// ---------------------------------------------------------------- search

void SampleTextScreen::buildSearchDrawer() {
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
  connect(search, &SearchDrawer::fieldEmptied, this, &SampleTextScreen::clearSearch);
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    clearSearch();
    handleSearch(QString());
    performSearch(QString());
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    if (row < 0 || row >= searchResults_.size()) return;
    jumpToItem(pages_.itemOf(searchResults_.at(row).page));
    chrome_->closeSearchDrawer();
  });
}

void SampleTextScreen::performSearch(const QString &) { rebuild(); }

void SampleTextScreen::handleSearch(const QString &text) {
  if (!text.isEmpty()) showSearchResults(text);
}

QCoro::Task<> SampleTextScreen::showSearchResults(QString text) {
  QPointer self(this);
  if (!db_) co_return;
  auto task = db_->searchInBook(bookId_, text);
  const DbResult<QList<SearchResult>> found = co_await std::move(task);
  if (!self) co_return;
  if (!found.ok()) qWarning() << "search in" << bookId_ << ":" << found.error();
  searchResults_ = found.ok() ? found.value() : QList<SearchResult>();
  searchHitCount_ = static_cast<int>(searchResults_.size());
  QSet<int> pages;
  for (const SearchResult &r : searchResults_) pages.insert(r.page);
  searchPageCount_ = static_cast<int>(pages.size());
  keyword_ = text;
  ++searchGeneration_;
  rebuild();
  chrome_->openSearchDrawer();
}

void SampleTextScreen::clearSearch() {
  searchResults_.clear();
  searchHitCount_ = 0;
  searchPageCount_ = 0;
  keyword_.clear();
  ++searchGeneration_;
  rebuild();
}

void SampleTextScreen::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  const QString marks = drawer->field()->text();
  if (drawnSearch_ == searchGeneration_ && drawnMarks_ == marks) return;
  drawnSearch_ = searchGeneration_;
  drawnMarks_ = marks;
  QList<SearchRow> rows;
  rows.reserve(searchResults_.size());
  const QString page = loc::t("page") + QLatin1Char(' ');
  for (const SearchResult &r : searchResults_)
    rows.append(SearchRow{page + QString::number(r.page), searchHighlightText(r.snippet, marks)});
  drawer->setResults(std::move(rows), searchHitCount_, searchPageCount_);
}

QString SampleTextScreen::searchHighlightText(const QString &snippet, const QString &text) {
  const QString plain = markedSnippet(withoutCutTags(snippet)).text;
  if (text.isEmpty()) return plain.toHtmlEscaped();
  QString out;
  qsizetype from = 0;
  while (from <= plain.size()) {
    const qsizetype at = plain.indexOf(text, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += plain.mid(from, at - from).toHtmlEscaped();
    out += QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">") +
           plain.mid(at, text.size()).toHtmlEscaped() + QStringLiteral("</span>");
    from = at + text.size();
  }
  out += plain.mid(from).toHtmlEscaped();
  return out;
}
