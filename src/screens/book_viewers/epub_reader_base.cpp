/*
 * Holds what the EPUB reader screens share: a chapter-view base that keeps the page settings,
 * catches double taps and redraws on model changes, and a screen base that sets the view inside
 * the reader chrome and drives the opening. A subclass sets book_, calls buildChrome, then calls
 * open with its view. open wires the search drawer and the model's signals, then starts the
 * coroutine that opens the store, loads settings, book and bookmarks, and then calls
 * databaseOpened and goToPage. Subclasses supply showChapter, shownHtml, markSnippet and,
 * optionally, databaseOpened.
 */
#include "screens/book_viewers/epub_reader_base.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/book_database.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kPageInset = 16;   // the page within its item
constexpr int kBottomRoom = 75;  // lets the chapter's end scroll above the bottom bar
}  // namespace

// ---------------------------------------------------------------- chapter view

EpubChapterViewBase::EpubChapterViewBase(EpubBookModel *model, QWidget *parent) : QWidget(parent), model_(model) {
  // Until the book's own settings are read.
  settings_.fontFamily = QStringLiteral("sans");
  settings_.fontSize = 16;
  settings_.lineHeight = 1.0;
  // Every settings change keeps this room too, since setSettings overwrites bottomSpace.
  settings_.bottomSpace = kBottomRoom;
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(kPageInset, kPageInset, kPageInset, kPageInset);

  // Each of these signals draws the current chapter, whichever chapter was drawn before.
  connect(model_, &EpubBookModel::bookChanged, this, &EpubChapterViewBase::showChapter);
  connect(model_, &EpubBookModel::chapterChanged, this, &EpubChapterViewBase::showChapter);
  // A chapter turned to before its text was read is drawn once it is in.
  connect(model_, &EpubBookModel::chaptersComplete, this, [this] {
    // Only a view that has drawn before redraws here. It redraws if the model moved to another
    // chapter or the current chapter's prepared HTML differs from what is shown.
    if (drawn_ >= 0 && (drawn_ != model_->currentChapterIndex() ||
                        shownHtml() != model_->preparedChapter(model_->currentChapterIndex()).html))
      showChapter();
  });
}

// Relies on the layout the constructor made. Double taps are caught on the viewport, which the
// renderer owns.
void EpubChapterViewBase::placeViewer(QWidget *viewer, QWidget *viewport) {
  layout()->addWidget(viewer);
  viewport_ = viewport;
  viewport_->installEventFilter(this);
}

void EpubChapterViewBase::setSettings(PageSettings settings) {
  // Set before the comparison so a caller's bottom space never counts as a change and never
  // replaces the view's room.
  settings.bottomSpace = kBottomRoom;
  if (settings == settings_) return;
  settings_ = settings;
  update();
  // Before the first draw there is nothing to redraw; the first showChapter uses these settings.
  if (drawn_ >= 0) showChapter();
}

bool EpubChapterViewBase::eventFilter(QObject *watched, QEvent *event) {
  if (watched == viewport_ && event->type() == QEvent::MouseButtonDblClick) {
    // A double tap switches full-screen reading; it selects no word.
    Q_EMIT doubleTapped();
    // Returning true keeps the event from the renderer, so no word gets selected.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void EpubChapterViewBase::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The fill shows through the inset margins, so they take the page's colour.
  p.fillRect(rect(), settings_.backgroundColor);
}

// ---------------------------------------------------------------- screen

EpubReaderBase::EpubReaderBase(BookDatabase *db, QWidget *parent) : QWidget(parent), givenDb_(db) {
  // The book faces join the interface's when the first reader opens.
  fonts::registerReaderFaces();
}

EpubReaderBase::~EpubReaderBase() = default;

ReaderChromeOptions EpubReaderBase::chromeOptions() {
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

void EpubReaderBase::buildChrome(ReaderChromeOptions options, const ReaderDrawerOptions &drawerOptions) {
  // book_ must already be set. The drawer comes first because its builder goes into the chrome's
  // options.
  drawer_ = new ReaderDrawer(this, book_->bookId(), drawerOptions);
  drawer_->setDocument(book_->document());
  options.buildStartDrawer = drawer_->builder();
  chrome_ = new ReaderChrome(this, book_->bookId(), options, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);
}

void EpubReaderBase::open(EpubChapterViewBase *view) {
  view_ = view;
  chrome_->setPage(view_);
  connect(view_, &EpubChapterViewBase::doubleTapped, chrome_, [this] {
    // Ignored while the book loads.
    if (!book_->isLoading()) chrome_->toggleFullscreen();
  });

  auto *search = new SearchDrawer(loc::t("search_value"));
  chrome_->setSearchDrawer(search);
  // The drawer's own search lists results and marks nothing on the page.
  connect(search, &SearchDrawer::submitted, this, &EpubReaderBase::handleSearch);
  connect(search, &SearchDrawer::searchClicked, this, &EpubReaderBase::handleSearch);
  connect(search, &SearchDrawer::fieldEmptied, book_, &EpubBookModel::clearSearchResults);
  // Closing clears the model's results, runs both search paths with empty text and refreshes the
  // chrome.
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    book_->clearSearchResults();
    handleSearch(QString());
    performSearch(QString());
    rebuild();
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    const QList<epub_reader::SearchResult> &results = book_->searchResults();
    // The results may have changed since the drawer listed its rows, so an out-of-range row does
    // nothing.
    if (row < 0 || row >= results.size()) return;
    book_->jumpTo(results.at(row).chapterIndex);
    chrome_->closeSearchDrawer();
  });

  connect(book_, &EpubBookModel::bookChanged, this, &EpubReaderBase::rebuild);
  connect(book_, &EpubBookModel::chapterChanged, this, &EpubReaderBase::rebuild);
  connect(book_, &EpubBookModel::searchResultsChanged, this, &EpubReaderBase::updateSearchDrawer);
  connect(book_, &EpubBookModel::searchFinished, search, [search] { search->setSearched(true); });
  connect(book_, &EpubBookModel::searchFinished, chrome_, &ReaderChrome::openSearchDrawer);

  startOpening();
  chrome_->applyTheme();
  // Notices of the download and the archive that opened the book go.
  QTimer::singleShot(0, this, [this] {
    if (Overlay *overlay = Overlay::of(this)) overlay->removeAllNotices();
  });
}

QString EpubReaderBase::title() const { return book_->document().value(QStringLiteral("title")).toString(); }

// ---------------------------------------------------------------- opening

QCoro::Task<> EpubReaderBase::startOpening() {
  // The screen may be destroyed while awaiting, so the guarded pointer is checked after each
  // await.
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  // When the store could not be opened, databaseOpened and goToPage are skipped.
  if (!self || !db_) co_return;
  databaseOpened();
  goToPage();
}

QCoro::Task<> EpubReaderBase::loadDatabaseAndContents() {
  QPointer self(this);
  auto task = chrome_->openDatabase(givenDb_);
  BookDatabase *db = co_await std::move(task);
  if (!self) co_return;
  db_ = db;
  chrome_->loadSettings();
  book_->loadEpubBook(db_);
  chrome_->loadBookmarks();
}

void EpubReaderBase::goToPage() {
  // The view opens on the start chapter already; this only follows a
  // position that changed meanwhile (it does nothing while loading).
  QTimer::singleShot(1000, this, [this] { book_->jumpTo(book_->currentChapterIndex()); });
}

// ---------------------------------------------------------------- drawing

void EpubReaderBase::rebuild() { chrome_->refresh(); }

// The view adds its own bottom room to whatever the chrome gives.
void EpubReaderBase::settingsChanged() { view_->setSettings(chrome_->pageSettings()); }

// ---------------------------------------------------------------- contents and search

void EpubReaderBase::showChaptersDialog() { chrome_->keepSheet(EpubContentsSheet::show(this, book_)); }

void EpubReaderBase::performSearch(const QString &text) { book_->performSearch(text); }

void EpubReaderBase::handleSearch(const QString &text) { book_->handleSearch(text); }

void EpubReaderBase::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  // Snippets are marked with the field's current text, which can differ from the text that was
  // searched.
  const QString marks = drawer->field()->text();
  const QString page = loc::t("page") + QLatin1Char(' ');
  QList<SearchRow> rows;
  rows.reserve(book_->searchResults().size());
  for (const epub_reader::SearchResult &r : book_->searchResults())
    rows.append(SearchRow{page + QString::number(r.chapterIndex + 1), markSnippet(r.snippet, marks)});
  drawer->setResults(std::move(rows), book_->searchHitCount(), book_->searchPageCount());
}
