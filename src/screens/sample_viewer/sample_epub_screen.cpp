#include "screens/sample_viewer/sample_epub_screen.h"

#include "core/html_tree.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_contents_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/sample_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/sample_viewer/sample_html_viewer.h"
#include "services/book_database.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kPageInset = 16;   // the page within its item
constexpr int kBottomRoom = 75;  // lets the chapter's end scroll above the bottom bar
constexpr int kSnippetContext = 50;

ReaderChromeOptions sampleEpubOptions() {
  ReaderChromeOptions o;
  o.actions = {ReaderAction::Search, ReaderAction::Settings, ReaderAction::Bookmarks, ReaderAction::Contents,
               ReaderAction::Back};
  o.bookmarksLabelKey = QStringLiteral("pages");
  o.nightText = QColor(reader_theme::kNightTextWhite);
  o.initial = ReaderSettings{ThemeMode::day, QStringLiteral("sans"), 16, 1.0};
  o.themedControls = false;
  o.screenBackground = QColor(reader_theme::kBrand);
  o.enterSubmitsGoTo = false;
  return sample_chrome::options(o);
}

EpubBookModel::Options sampleModelOptions() {
  EpubBookModel::Options o;
  o.readsHighlights = false;
  o.queuesProgress = false;
  o.search = &SampleEpubScreen::searchInBook;
  return o;
}

// Entities read as the characters they stand for. Every "<" is escaped
// first, so the parse can make text only, never an element.
QString decodeEntities(const QString &text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString source = text;
  source.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  // The leading mark keeps white space at the start, which a parse drops.
  const html::Document doc = html::Document::parse(QStringLiteral("<!DOCTYPE html><body>.") + source);
  const html::Node *body = doc.body();
  return body ? body->textContent().mid(1) : text;
}
}  // namespace

// ---------------------------------------------------------------- chapter view

SampleEpubChapterView::SampleEpubChapterView(EpubBookModel *model, QWidget *parent)
    : QWidget(parent), model_(model), viewer_(new SampleHtmlViewer(this)) {
  setObjectName(QStringLiteral("sampleEpubChapterView"));
  settings_.fontFamily = QStringLiteral("sans");
  settings_.fontSize = 16;
  settings_.lineHeight = 1.0;
  settings_.bottomSpace = kBottomRoom;
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(kPageInset, kPageInset, kPageInset, kPageInset);
  box->addWidget(viewer_);
  viewer_->textView()->viewport()->installEventFilter(this);

  connect(model_, &EpubBookModel::bookChanged, this, &SampleEpubChapterView::showChapter);
  connect(model_, &EpubBookModel::chapterChanged, this, &SampleEpubChapterView::showChapter);
  // A chapter turned to before its text was read is drawn once it is in.
  connect(model_, &EpubBookModel::chaptersComplete, this, [this] {
    if (drawn_ >= 0 && (drawn_ != model_->currentChapterIndex() ||
                        drawnHtml_ != model_->preparedChapter(model_->currentChapterIndex())))
      showChapter();
  });
}

void SampleEpubChapterView::setSettings(PageSettings settings) {
  settings.bottomSpace = kBottomRoom;
  if (settings == settings_) return;
  settings_ = settings;
  update();
  if (drawn_ >= 0) showChapter();
}

void SampleEpubChapterView::showChapter() {
  if (model_->isLoading() || model_->chapterCount() == 0) return;
  const int index = model_->currentChapterIndex();
  drawnHtml_ = model_->preparedChapter(index);
  // No highlights and no keyword: the renderer gets the text, the sample's
  // key for its footnotes, and the chapter.
  viewer_->setPage(drawnHtml_, settings_, model_->bookId(), index, QString(), model_->db());
  drawn_ = index;
  Q_EMIT chapterDrawn(index);
}

bool SampleEpubChapterView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == viewer_->textView()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // A double tap switches full-screen reading; it selects no word.
    Q_EMIT doubleTapped();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SampleEpubChapterView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), settings_.backgroundColor);
}

// ---------------------------------------------------------------- screen

SampleEpubScreen::SampleEpubScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db,
                                   QWidget *parent)
    : QWidget(parent), givenDb_(db) {
  setObjectName(QStringLiteral("sampleEpubScreen"));
  book_ = new EpubBookModel(std::move(filePath), bookId, std::move(data), sampleModelOptions(), this);
  drawer_ = new ReaderDrawer(this, bookId, ReaderDrawerOptions::sampleEpub());
  drawer_->setDocument(book_->document());
  ReaderChromeOptions options = sampleEpubOptions();
  options.buildStartDrawer = drawer_->builder();
  chrome_ = new ReaderChrome(this, bookId, options, this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(chrome_);

  view_ = new SampleEpubChapterView(book_);
  chrome_->setPage(view_);
  connect(view_, &SampleEpubChapterView::doubleTapped, chrome_, [this] {
    if (!book_->isLoading()) chrome_->toggleFullscreen();
  });
  chrome_->setSearchDrawer(buildSearchDrawer());

  connect(book_, &EpubBookModel::bookChanged, this, &SampleEpubScreen::rebuild);
  connect(book_, &EpubBookModel::chapterChanged, this, &SampleEpubScreen::rebuild);
  connect(book_, &EpubBookModel::searchResultsChanged, this, &SampleEpubScreen::updateSearchDrawer);
  connect(book_, &EpubBookModel::searchFinished, chrome_, &ReaderChrome::openSearchDrawer);

  open();
  chrome_->applyTheme();
  // Notices of the download and the archive that opened the sample go.
  QTimer::singleShot(0, this, [this] {
    if (Overlay *overlay = Overlay::of(this))
      while (overlay->hasNotice()) overlay->removeCurrentNotice();
  });
}

SampleEpubScreen::~SampleEpubScreen() = default;

QString SampleEpubScreen::title() const { return book_->document().value(QStringLiteral("title")).toString(); }

// ---------------------------------------------------------------- opening

QCoro::Task<> SampleEpubScreen::open() {
  QPointer self(this);
  auto loading = loadDatabaseAndContents();
  co_await std::move(loading);
  if (!self || !db_) co_return;
  goToPage();
}

QCoro::Task<> SampleEpubScreen::loadDatabaseAndContents() {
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
  loadEpubBook();
  chrome_->loadBookmarks();
}

QCoro::Task<> SampleEpubScreen::loadEpubBook() {
  auto task = book_->loadEpubBook(db_);
  co_await std::move(task);
}

void SampleEpubScreen::goToPage() {
  // The view opens on the start chapter already; this only follows a
  // position that changed meanwhile (it does nothing while loading).
  QTimer::singleShot(1000, this, [this] { book_->jumpTo(book_->currentChapterIndex()); });
}

void SampleEpubScreen::saveLastPage(BookDatabase *db, const QString &bookId, int index) {
  EpubBookModel::saveLastPage(db, bookId, QString(), index, false);
}

// ---------------------------------------------------------------- drawing

void SampleEpubScreen::rebuild() { chrome_->refresh(); }

void SampleEpubScreen::settingsChanged() { view_->setSettings(chrome_->pageSettings()); }

// ---------------------------------------------------------------- contents and search

void SampleEpubScreen::showChaptersDialog() { chrome_->keepSheet(EpubContentsSheet::show(this, book_)); }

SearchDrawer *SampleEpubScreen::buildSearchDrawer() {
  auto *search = new SearchDrawer(loc::t("search_value"));
  connect(search, &SearchDrawer::submitted, this, &SampleEpubScreen::handleSearch);
  connect(search, &SearchDrawer::searchClicked, this, &SampleEpubScreen::handleSearch);
  connect(search, &SearchDrawer::fieldEmptied, book_, &EpubBookModel::clearSearchResults);
  connect(search, &SearchDrawer::closeClicked, this, [this] {
    book_->clearSearchResults();
    handleSearch(QString());
    performSearch();
  });
  connect(search, &SearchDrawer::resultClicked, this, [this](int row) {
    const QList<SearchResult> &results = book_->searchResults();
    if (row < 0 || row >= results.size()) return;
    book_->jumpTo(results.at(row).chapterIndex);
    chrome_->closeSearchDrawer();
  });
  return search;
}

void SampleEpubScreen::handleSearch(const QString &text) {
  if (!text.isEmpty()) showSearchResults(text);
}

void SampleEpubScreen::showSearchResults(const QString &text) { book_->showSearchResults(text); }

void SampleEpubScreen::performSearch() {
  book_->performSearch(QString());
  rebuild();
}

QList<SampleEpubScreen::SearchResult> SampleEpubScreen::searchInBook(const QStringList &chapters, const QString &text,
                                                                     int firstIndex) {
  QList<SearchResult> results;
  if (text.isEmpty()) return results;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    const QString plain = decodeEntities(epub_reader::stripTags(chapters.at(i)));
    const qsizetype at = plain.indexOf(text, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
    const qsizetype to = std::min<qsizetype>(plain.size(), at + text.size() + kSnippetContext);
    results << SearchResult{firstIndex + static_cast<int>(i), plain.mid(from, to - from)};
  }
  return results;
}

QString SampleEpubScreen::searchHighlightText(const QString &snippet, const QString &text) {
  static const QString open = QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">");
  static const QString close = QStringLiteral("</span>");
  if (text.isEmpty()) return html::escape(snippet, false);
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = snippet.indexOf(text, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += html::escape(QStringView(snippet).mid(from, at - from), false);
    out += open;
    out += html::escape(QStringView(snippet).mid(at, text.size()), false);
    out += close;
    from = at + text.size();
  }
  out += html::escape(QStringView(snippet).mid(from), false);
  return out;
}

void SampleEpubScreen::updateSearchDrawer() {
  SearchDrawer *drawer = chrome_->searchDrawer();
  if (!drawer) return;
  const QString marks = drawer->field()->text();
  const QString page = loc::t("page") + QLatin1Char(' ');
  QList<SearchRow> rows;
  rows.reserve(book_->searchResults().size());
  for (const SearchResult &r : book_->searchResults())
    rows.append(SearchRow{page + QString::number(r.chapterIndex + 1), searchHighlightText(r.snippet, marks)});
  drawer->setResults(std::move(rows), book_->searchHitCount(), book_->searchPageCount());
}
