/*
 * Builds the reader's side pane: an optional title row, a strip of three checkable tabs for
 * search, pages and bookmarks, and a stack holding what they switch between. One tab index drives
 * both the checked button and the stack page, kept in step by showTab. The search page holds a
 * TextSearchView only while its tab is current and a searcher is set; rebuildSearch deletes and
 * recreates it on each tab switch or searcher change. Thumbnail taps and bookmark rows both leave
 * through pageRequested, with false and true as the second argument.
 */
#include "screens/book_viewers/pdf_side_pane.h"

#include "core/localization.h"
#include "screens/book_viewers/line_icons.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/pdf_search_panel.h"
#include "screens/book_viewers/pdf_thumbnails.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "widgets/key_activation.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

PdfSidePane::PdfSidePane(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfSidePane"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto *column = new QVBoxLayout(this);
  // An inset of 1 on the left and 4 on the right.
  column->setContentsMargins(1, 0, 4, 0);
  column->setSpacing(0);

  titleRow_ = new QWidget(this);
  auto *titleLayout = new QHBoxLayout(titleRow_);
  titleLayout->setContentsMargins(8, 6, 8, 6);
  title_ = new QLabel(titleRow_);
  title_->setObjectName(QStringLiteral("sidePaneTitle"));
  title_->setWordWrap(false);
  title_->setFont(reader_style::sans(14, true));
  // The ignored horizontal policy lets a long title be cut instead of widening the pane.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleLayout->addWidget(title_);
  column->addWidget(titleRow_);
  titleRow_->hide();

  auto *strip = new QHBoxLayout;
  strip->setSpacing(0);
  // Order here is the tab index and must match the order pages are added to the stack below.
  const struct {
    lineicons::Kind icon;
    const char *name;
  } kTabs[] = {{lineicons::Kind::Search, "sidePaneTabSearch"},
               {lineicons::Kind::Picture, "sidePaneTabPages"},
               {lineicons::Kind::Bookmark, "sidePaneTabBookmarks"}};
  const QString texts[] = {loc::t("search"), loc::t("pages"), loc::t("bookmarks")};
  for (int i = 0; i < 3; ++i) {
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(kTabs[i].name));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(lineicons::icon(kTabs[i].icon, reader_style::kBrand, 18));
    b->setText(texts[i]);
    b->setFont(reader_style::sans(13));
    b->setAutoRaise(true);
    b->setCheckable(true);
    // Ignored width lets the strip size the buttons regardless of their text.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-bottom: 2px solid transparent; }"
                                    "QToolButton:checked { border-bottom: 2px solid #009883; color: #009883; }"
                                    "QToolButton[keyFocus=\"true\"] { border: 2px solid #009883; border-radius: 4px; }"));
    // Reached by Tab: a ring.
    keys::markKeyboardFocus(b);
    // The index is captured by value; a click goes through showTab like any other switch.
    connect(b, &QToolButton::clicked, this, [this, i] { showTab(i); });
    tabs_.append(b);
    strip->addWidget(b);
  }
  column->addLayout(strip);

  stack_ = new QStackedWidget(this);
  searchHost_ = new QWidget(stack_);
  searchHost_->setObjectName(QStringLiteral("searchTab"));
  auto *searchLayout = new QVBoxLayout(searchHost_);
  searchLayout->setContentsMargins(0, 6, 0, 0);
  stack_->addWidget(searchHost_);
  thumbnails_ = new ThumbnailsView(stack_);
  connect(thumbnails_, &ThumbnailsView::pageTapped, this,
          [this](int page) { Q_EMIT pageRequested(page, false); });
  stack_->addWidget(thumbnails_);

  auto *scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  // The bookmarks page resizes with the scroll area and scrolls when taller.
  scroll->setWidgetResizable(true);
  bookmarksPage_ = new QWidget;
  bookmarksPage_->setObjectName(QStringLiteral("bookmarksTab"));
  bookmarkColumn_ = new QVBoxLayout(bookmarksPage_);
  bookmarkColumn_->setContentsMargins(16, 16, 16, 16);
  bookmarkColumn_->setSpacing(0);
  scroll->setWidget(bookmarksPage_);
  stack_->addWidget(scroll);
  column->addWidget(stack_, 1);
  rebuildBookmarks();
  // showTab also runs rebuildSearch, so the search page is filled once a searcher is set.
  showTab(SearchTab);
}

void PdfSidePane::setTitle(const QString &title, bool shown) {
  title_->setText(title);
  titleRow_->setVisible(shown);
}

void PdfSidePane::setDocument(std::shared_ptr<PdfDocument> document) { thumbnails_->setDocument(std::move(document)); }

void PdfSidePane::setSearcher(PdfTextSearcher *searcher) {
  // The same searcher again is a no-op, keeping the present panel and its state.
  if (searcher_ == searcher) return;
  searcher_ = searcher;
  rebuildSearch();
}

void PdfSidePane::showTab(int tab) {
  // Out-of-range values are clamped: 5 gives the bookmarks tab, -1 the search tab.
  tab_ = std::clamp(tab, 0, 2);
  for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(i == tab_);
  stack_->setCurrentIndex(tab_);
  rebuildSearch();
}

void PdfSidePane::rebuildSearch() {
  // The panel lives only while its tab shows; a new one reads the searcher's
  // current query and results.
  delete searchView_.data();
  // Left empty off the search tab or without a searcher.
  if (tab_ != SearchTab || !searcher_) return;
  searchView_ = new TextSearchView(searcher_, searchHost_);
  searchHost_->layout()->addWidget(searchView_);
  // Shown with the pane, also with one that is closed (hidden) for now.
  searchView_->show();
}

void PdfSidePane::setBookmarks(const QList<int> &pages) {
  // Skipped only when unchanged and rows exist, so an empty list rebuilds each time and keeps its
  // heading.
  if (pages == bookmarks_ && !bookmarkRows_.isEmpty()) return;
  bookmarks_ = pages;
  rebuildBookmarks();
}

namespace {
// A bookmarked page's row: its text at the start side, as the heading above
// it (a tool button would centre it).
class BookmarkRow final : public QToolButton {
public:
  explicit BookmarkRow(QWidget *parent) : QToolButton(parent) { setAttribute(Qt::WA_Hover); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    // Hover shows a light brand tint behind the text.
    if (underMouse()) p.fillRect(rect(), QColor(0, 152, 131, 20));
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.setLayoutDirection(layoutDirection());
    // Leading alignment with the widget's direction puts the text at the start side in
    // right-to-left layouts too.
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeading | Qt::AlignVCenter, text());
    // Reached by Tab: a ring.
    if (property(keys::kKeyFocusProperty).toBool()) list_keys::paintRing(&p, QRectF(rect()));
  }
};
}  // namespace

void PdfSidePane::rebuildBookmarks() {
  // Takes items until none remain, widgets, spacing and the old stretch alike; spacer items have
  // no widget.
  while (QLayoutItem *item = bookmarkColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  bookmarkRows_.clear();
  auto *heading = new QLabel(loc::t("favorites"), bookmarksPage_);
  heading->setObjectName(QStringLiteral("bookmarksHeading"));
  heading->setFont(reader_style::sans(20, true));
  bookmarkColumn_->addWidget(heading);
  // A fixed 35-pixel gap below the heading.
  bookmarkColumn_->addSpacing(35);
  for (int page : std::as_const(bookmarks_)) {
    auto *row = new BookmarkRow(bookmarksPage_);
    row->setObjectName(QStringLiteral("bookmarkRow"));
    row->setText(loc::t("page") + QLatin1Char(' ') + QString::number(page));
    row->setFont(reader_style::sans(15));
    row->setAutoRaise(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setMinimumHeight(40);
    keys::markKeyboardFocus(row);
    // Each row captures its own page and asks for it with true as the second argument.
    connect(row, &QToolButton::clicked, this, [this, page] { Q_EMIT pageRequested(page, true); });
    bookmarkColumn_->addWidget(row);
    bookmarkRows_.append(row);
  }
  // The stretch keeps the rows packed at the top.
  bookmarkColumn_->addStretch(1);
}
