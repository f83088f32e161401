#include "screens/book_viewers/epub_book_model.h"

#include "core/json.h"
#include "services/book_database.h"
#include "utils/viewer_arguments.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

constexpr int kPreparedKept = 5;

// The EPUB as the reader holds it, read on a worker thread.
struct OpenedBook {
  QString error;
  epub_reader::Chapters chapters;
  QList<EpubNavigationPoint> navigation;
};

OpenedBook openBook(const QString &path) {
  OpenedBook out;
  QString error;
  std::optional<EpubBook> book = EpubBook::open(path, &error);
  if (!book) {
    out.error = error.isEmpty() ? QStringLiteral("the book cannot be read") : error;
    return out;
  }
  out.chapters = epub_reader::chapters(book->content);
  out.navigation = std::move(book->navigation);
  return out;
}

}  // namespace

EpubBookModel::EpubBookModel(QString filePath, QString bookId, QVariantMap data, QObject *parent)
    : QObject(parent),
      filePath_(std::move(filePath)),
      bookId_(std::move(bookId)),
      document_(ViewerArguments::documentOf(data)) {}

EpubBookModel::~EpubBookModel() = default;

QString EpubBookModel::documentId() const {
  return json::text(QJsonValue::fromVariant(document_.value(QStringLiteral("id"))));
}

QCoro::Task<> EpubBookModel::loadEpubBook(BookDatabase *db) {
  QPointer self(this);
  db_ = db;
  if (!db) {
    setErrorPage(QStringLiteral("the book database is not open"));
    co_return;
  }
  auto rowTask = db->getBook(bookId_);
  const DbResult<std::optional<DbRow>> row = co_await std::move(rowTask);
  if (!self) co_return;
  if (!row.ok()) {
    setErrorPage(row.error());
    co_return;
  }
  // Inflating and decoding a large book takes longer than a frame.
  QFuture<OpenedBook> work = QtConcurrent::run(openBook, filePath_);
  const OpenedBook opened = co_await work;
  if (!self) co_return;
  if (!opened.error.isEmpty()) {
    setErrorPage(opened.error);
    co_return;
  }

  chapters_ = opened.chapters.texts;
  chapterNames_ = opened.chapters.names;
  prepared_.clear();
  contentsList_.clear();
  contentsPageMap_.clear();
  for (const EpubNavigationPoint &point : opened.navigation) {
    const qsizetype chapter = chapterNames_.indexOf(point.fileName);
    if (chapter >= 0) contentsPageMap_.insert(static_cast<int>(contentsList_.size()), static_cast<int>(chapter) + 1);
    contentsList_ << ContentsEntry{point.title, point.depth};
  }
  isLoading_ = false;
  isErrorPage_ = false;
  // The chapter view starts on the stored chapter at once; a start away from
  // the first item is a move of the view and saves the position like any.
  const int start = epub_reader::startChapter(row.value(), chapterCount());
  currentChapterIndex_ = start;
  shownItem_ = start;
  Q_EMIT bookChanged();
  if (start != 0) saveLastPage(db_, bookId_, documentId(), start);

  auto preload = preloadAllHighlights();
  co_await std::move(preload);
}

void EpubBookModel::setErrorPage(const QString &error) {
  qWarning().noquote() << "epub" << bookId_ << ":" << error;
  chapters_ = QStringList{QStringLiteral("Failed to load content: ") + error};
  chapterNames_.clear();
  prepared_.clear();
  highlightCache_.clear();
  contentsList_.clear();
  contentsPageMap_.clear();
  ++highlightGeneration_;
  isLoading_ = false;
  isErrorPage_ = true;
  currentChapterIndex_ = 0;
  shownItem_ = 0;
  Q_EMIT bookChanged();
}

QString EpubBookModel::preparedChapter(int index) {
  if (index < 0 || index >= chapterCount()) return {};
  auto it = prepared_.constFind(index);
  if (it != prepared_.constEnd()) return *it;
  if (prepared_.size() >= kPreparedKept) {
    // Keep the chapters nearest the one shown.
    QList<int> keys = prepared_.keys();
    std::sort(keys.begin(), keys.end(), [this](int a, int b) {
      return std::abs(a - currentChapterIndex_) > std::abs(b - currentChapterIndex_);
    });
    prepared_.remove(keys.first());
  }
  const QString html = epub_reader::prepareChapter(chapters_.at(index));
  prepared_.insert(index, html);
  return html;
}

void EpubBookModel::jumpTo(int index) {
  if (isLoading_ || chapters_.isEmpty()) return;
  index = std::clamp(index, 0, chapterCount() - 1);
  if (index == shownItem_) return;  // the view does not move, nothing is reported
  shownItem_ = index;
  currentChapterIndex_ = index;
  Q_EMIT chapterChanged(index);
  // The error page is no place in the book.
  if (!isErrorPage_) saveLastPage(db_, bookId_, documentId(), index);
}

void EpubBookModel::next() {
  if (currentChapterIndex_ + 1 < chapterCount()) jumpTo(currentChapterIndex_ + 1);
}

void EpubBookModel::previous() {
  if (currentChapterIndex_ > 0) jumpTo(currentChapterIndex_ - 1);
}

QCoro::Task<> EpubBookModel::saveLastPage(BookDatabase *db, QString bookId, QString documentId, int index) {
  if (!db) co_return;
  auto task = db->insertOrUpdateBook(bookId, index);
  const DbResult<void> saved = co_await std::move(task);
  if (!saved.ok()) {
    qWarning().noquote() << "epub position" << index << "not saved:" << saved.error();
    co_return;
  }
  db->addToMizTable(bookId, documentId, index);
}

QCoro::Task<> EpubBookModel::preloadAllHighlights() {
  QPointer self(this);
  const quint64 generation = ++highlightGeneration_;
  if (isErrorPage_) co_return;
  // The chapter on screen first, so it is drawn with its highlights soon.
  QList<int> order{currentChapterIndex_};
  for (int i = 0; i < chapterCount(); ++i)
    if (i != currentChapterIndex_) order << i;
  for (const int chapter : order) {
    auto task = loadHighlights(chapter, generation);
    co_await std::move(task);
    if (!self || generation != highlightGeneration_) co_return;
  }
}

QCoro::Task<> EpubBookModel::loadHighlights(int chapter, quint64 generation) {
  QPointer self(this);
  if (!db_ || chapter < 0 || chapter >= chapterCount()) co_return;
  auto task = db_->getHighlightsForPage(documentId(), chapter);
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  if (!self || generation != highlightGeneration_) co_return;
  if (!rows.ok()) {
    // The chapter shows without highlights; the book stays open.
    qWarning().noquote() << "epub highlights of chapter" << chapter << ":" << rows.error();
    co_return;
  }
  QList<HighlightRange> ranges;
  ranges.reserve(rows.value().size());
  for (const DbRow &r : rows.value()) ranges << HighlightRange::fromRow(r);
  highlightCache_.insert(chapter, ranges);
  Q_EMIT highlightsChanged(chapter);
}

QCoro::Task<> EpubBookModel::refreshPageHighlights(int chapter) {
  auto task = loadHighlights(chapter, highlightGeneration_);
  co_await std::move(task);
}

QCoro::Task<> EpubBookModel::reloadHighlights() {
  highlightCache_.clear();
  auto task = preloadAllHighlights();
  co_await std::move(task);
}

void EpubBookModel::dropHighlight(qint64 id) {
  for (auto it = highlightCache_.begin(); it != highlightCache_.end(); ++it) {
    if (it->removeIf([id](const HighlightRange &h) { return h.id == id; }) > 0)
      Q_EMIT highlightsChanged(it.key());
  }
}

QCoro::Task<> EpubBookModel::showSearchResults(QString text) {
  QPointer self(this);
  const quint64 generation = ++searchGeneration_;
  QList<epub_reader::SearchResult> results;
  const QStringList chapters = chapters_;
  if (!text.isEmpty() && !chapters.isEmpty()) {
    // Slices of the book searched side by side on the worker threads.
    const int n = static_cast<int>(chapters.size());
    const int slices = std::clamp(QThread::idealThreadCount(), 1, 8);
    const int per = std::max(1, (n + slices - 1) / slices);
    QList<QFuture<QList<epub_reader::SearchResult>>> parts;
    for (int first = 0; first < n; first += per) {
      const QStringList slice = chapters.mid(first, per);
      parts << QtConcurrent::run(
          [slice, text, first] { return epub_reader::searchInBook(slice, text, first); });
    }
    for (QFuture<QList<epub_reader::SearchResult>> &part : parts) {
      const QList<epub_reader::SearchResult> found = co_await part;
      if (!self) co_return;
      results += found;
    }
  }
  if (generation != searchGeneration_) co_return;  // a newer search or a clear came meanwhile
  searchResults_ = results;
  searchHitCount_ = static_cast<int>(results.size());
  searchPageCount_ = epub_reader::distinctChapters(results);
  Q_EMIT searchResultsChanged();
  Q_EMIT searchFinished();
}

void EpubBookModel::handleSearch(const QString &text) {
  if (!text.isEmpty()) showSearchResults(text);
}

void EpubBookModel::performSearch(const QString &text) {
  keyword_ = text;
  Q_EMIT keywordChanged();
}

void EpubBookModel::clearSearchResults() {
  ++searchGeneration_;
  searchResults_.clear();
  searchHitCount_ = 0;
  searchPageCount_ = 0;
  Q_EMIT searchResultsChanged();
}
