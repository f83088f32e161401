#include "screens/book_viewers/epub_screen.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"
#include "services/book_database.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
ReaderChromeOptions epubOptions() {
  ReaderChromeOptions o;
  o.actions = {ReaderAction::Search,    ReaderAction::Highlights, ReaderAction::Settings,
               ReaderAction::Bookmarks, ReaderAction::Contents,   ReaderAction::Back};
  o.bookmarksLabelKey = QStringLiteral("pages");
  o.nightText = QColor(reader_theme::kNightTextWhite);
  o.initial = ReaderSettings{ThemeMode::day, QStringLiteral("sans"), 16, 1.0};
  o.themedControls = false;
  o.screenBackground = QColor(reader_theme::kBrand);
  o.enterSubmitsGoTo = false;
  o.backSynchronises = true;
  return o;
}
}  // namespace

EpubViewerScreen::EpubViewerScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db,
                                   QWidget *parent)
    : QWidget(parent), givenDb_(db) {
  setObjectName(QStringLiteral("epubViewerScreen"));
  book_ = new EpubBookModel(std::move(filePath), bookId, std::move(data), this);
  drawer_ = new ReaderDrawer(this, bookId, ReaderDrawerOptions::epubReader());
  drawer_->setDocument(book_->document());
  ReaderChromeOptions options = epubOptions();
  options.buildStartDrawer = drawer_->builder();
  options.showAllHighlights = [this] { highlights_->showAllHighlights_(); };
  chrome_ = new ReaderChrome(this, bookId, options, this);
  HighlightsList::Options highlights;
  highlights.kind = HighlightsListKind::EpubReader;
  highlights.database = [this] { return db_; };
  highlights.documentId = [this] { return book_->documentId(); };
  highlights.changed = [this](const HighlightRow &row) {
    // The row leaves every chapter's cache; its chapter and the one on
    // screen read their rows again.
    book_->dropHighlight(row.id);
    if (row.page && *row.page != book_->currentChapterIndex()) book_->refreshPageHighlights(*row.page);
    book_->refreshPageHighlights(book_->currentChapterIndex());
    rebuild();
  };
  highlights_ = new HighlightsList(this, chrome_, std::move(highlights));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);

  view_ = new EpubChapterView(book_);
  chrome_->setPage(view_);
  connect(view_, &EpubChapterView::doubleTapped, chrome_, [this] {
    if (!book_->isLoading()) chrome_->toggleFullscreen();
  });
  QPointer self(this);
  view_->setLookUps({[self](const QString &text) {
                       if (self) self->openSearchFromToolbar(text);
                     },
                     [](const QString &text) { word_lookups::searchOnline(text); },
                     [self](const QString &text) {
                       if (self) word_lookups::showDictionaryBottomSheet(self, text);
                     },
                     [self](const QString &text) {
                       if (self) word_lookups::showEstelahBottomSheet(self, text);
                     }});

  auto *search = new SearchDrawer(loc::t("search_value"));
  chrome_->setSearchDrawer(search);
  // The drawer's own search lists results and marks nothing on the page.
  connect(search, &SearchDrawer::submitted, this, &EpubViewerScreen::handleSearch);
  connect(search, &SearchDrawer::searchClicked, this, &EpubViewerScreen::handleSearch);
  connect(search, &SearchDrawer::fieldEmptied, book_, &EpubBookModel::clearSearchResults);
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    book_->clearSearchResults();
    handleSearch(QString());
    performSearch(QString());
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    const QList<epub_reader::SearchResult> &results = book_->searchResults();
    if (row < 0 || row >= results.size()) return;
    book_->jumpTo(results.at(row).chapterIndex);
    chrome_->closeSearchDrawer();
  });

  connect(book_, &EpubBookModel::bookChanged, this, &EpubViewerScreen::rebuild);
  connect(book_, &EpubBookModel::chapterChanged, this, &EpubViewerScreen::rebuild);
  connect(book_, &EpubBookModel::searchResultsChanged, this, &EpubViewerScreen::updateSearchDrawer);
  connect(book_, &EpubBookModel::searchFinished, chrome_, &ReaderChrome::openSearchDrawer);

  open();
  chrome_->applyTheme();
  // Notices of the download and the archive that opened the book go.
  QTimer::singleShot(0, this, [this] {
    if (Overlay *overlay = Overlay::of(this))
      while (overlay->hasNotice()) overlay->removeCurrentNotice();
  });
}

EpubViewerScreen::~EpubViewerScreen() = default;

QString EpubViewerScreen::title() const { return book_->document().value(QStringLiteral("title")).toString(); }

// ---------------------------------------------------------------- opening

QCoro::Task<> EpubViewerScreen::open() {
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  if (!self || !db_) co_return;
  syncHighlights();
  goToPage();
}

QCoro::Task<> EpubViewerScreen::loadDatabaseAndContents() {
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
  chrome_->loadSettings();
  book_->loadEpubBook(db_);
  chrome_->loadBookmarks();
}

void EpubViewerScreen::goToPage() {
  // The view opens on the start chapter already; this only follows a
  // position that changed meanwhile (it does nothing while loading).
  QTimer::singleShot(1000, this, [this] { book_->jumpTo(book_->currentChapterIndex()); });
}

void EpubViewerScreen::syncHighlights() {
  reader_sync::start(db_, this, [self = QPointer(this)] {
    // The synchronisation replaced rows and their ids: every chapter's
    // highlights are read again, the one on screen first.
    if (!self) return;
    self->book_->reloadHighlights();
    self->highlights_->readAgainIfOpen();
  });
}

// ---------------------------------------------------------------- drawing

void EpubViewerScreen::rebuild() { chrome_->refresh(); }

void EpubViewerScreen::settingsChanged() { view_->setSettings(chrome_->pageSettings()); }

// ---------------------------------------------------------------- contents and search

void EpubViewerScreen::showChaptersDialog() { chrome_->keepSheet(EpubContentsSheet::show(this, book_)); }

void EpubViewerScreen::performSearch(const QString &text) { book_->performSearch(text); }

void EpubViewerScreen::handleSearch(const QString &text) { book_->handleSearch(text); }

void EpubViewerScreen::openSearchFromToolbar(const QString &text) {
  performSearch(text);
  chrome_->openSearchDrawer();
  if (SearchDrawer *drawer = chrome_->searchDrawer()) drawer->field()->setText(text);
  handleSearch(text);
}

void EpubViewerScreen::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  const QString marks = drawer->field()->text();
  const QString page = loc::t("page") + QLatin1Char(' ');
  QList<SearchRow> rows;
  rows.reserve(book_->searchResults().size());
  for (const epub_reader::SearchResult &r : book_->searchResults())
    rows.append(SearchRow{page + QString::number(r.chapterIndex + 1), epub_reader::searchHighlightText(r.snippet, marks)});
  drawer->setResults(std::move(rows), book_->searchHitCount(), book_->searchPageCount());
}
