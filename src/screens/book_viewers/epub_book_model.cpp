#include "screens/book_viewers/epub_book_model.h"

#include "core/background.h"
#include "screens/book_viewers/page_document.h"
#include "core/json.h"
#include "services/book_database.h"
#include "services/reading_positions.h"
#include "utils/viewer_arguments.h"

#include <QCoro/QCoroFuture>
#include <QCache>
#include <QDebug>
#include <QMutex>
#include <QPointer>
#include <algorithm>

namespace {

constexpr int kPreparedKept = 5;

// The book opened on a worker thread as far as the start chapter, already
// prepared: what the reader waits for before the first page shows.
struct FirstChapter {
  QString error;
  std::shared_ptr<EpubPackage> package;
  QStringList names;  // the chapters, in order
  int start = 0;
  QString text;
  epub_reader::PreparedChapter prepared;
};

FirstChapter openFirstChapter(const QString &path, std::optional<int> position) {
  FirstChapter out;
  QString error;
  out.package = EpubPackage::open(path, &error);
  if (!out.package) {
    out.error = error;
    return out;
  }
  out.names = epub_reader::chapterNames(out.package->htmlFiles());
  out.start = epub_reader::startChapter(position, static_cast<int>(out.names.size()));
  if (out.names.isEmpty()) return out;
  // A start chapter that cannot be read shows its error; the book goes on.
  const std::optional<EpubTextContentFile> file = out.package->readHtml(out.names.at(out.start), &error);
  out.text = file ? file->content : epub_reader::errorPage(error);
  out.prepared = epub_reader::prepareChapterPage(out.text);
  return out;
}

// Every chapter and the book's table of contents, read after the first.
struct WholeBook {
  epub_reader::Chapters chapters;
  QList<EpubNavigationPoint> navigation;
};

WholeBook readWholeBook(const std::shared_ptr<EpubPackage> &package) {
  EpubBook book = package->readBook();
  return {epub_reader::chapters(book.content), std::move(book.navigation)};
}

QCoro::Task<> reportFailure(QCoro::Task<DbResult<void>> task, QString what) {
  const DbResult<void> done = co_await std::move(task);
  if (!done.ok()) qWarning().noquote() << what << done.error();
}

}  // namespace

// The pictures of a book, read from its file on the worker threads through
// a package of their own (the book's is busy being read meanwhile), one at
// a time; the pictures read last are kept, so turning back and forth reads
// the file once.
class BookPictures {
public:
  explicit BookPictures(QString path) : path_(std::move(path)) {}

  QImage read(const QString &chapter, const QString &src) {
    if (chapter.isEmpty()) return {};
    QMutexLocker lock(&mutex_);
    const QString key = chapter + QLatin1Char('\n') + src;
    if (const QImage *kept = kept_.object(key)) return *kept;
    QString error;
    if (!package_) package_ = EpubPackage::open(path_, &error);
    std::optional<QByteArray> bytes;
    if (package_) bytes = package_->readResource(chapter, src, &error);
    if (!bytes) {
      qWarning().noquote() << "epub picture" << src << "of" << chapter << ":" << error;
      return {};
    }
    const QImage image = PageDocument::decodeImage(*bytes);
    if (image.isNull()) {
      qWarning().noquote() << "epub picture" << src << "of" << chapter << ": not a picture that can be drawn";
      return {};
    }
    kept_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
  }

private:
  QString path_;
  QMutex mutex_;
  std::unique_ptr<EpubPackage> package_;
  QCache<QString, QImage> kept_{64 * 1024};  // kilobytes of pixels
};

namespace {
QCoro::Task<QImage> readPicture(std::shared_ptr<BookPictures> pictures, QString chapter, QString src) {
  QFuture<QImage> work = background::run([pictures, chapter, src] { return pictures->read(chapter, src); });
  co_return co_await work;
}
}  // namespace

EpubBookModel::EpubBookModel(QString filePath, QString bookId, QVariantMap data, QObject *parent)
    : EpubBookModel(std::move(filePath), std::move(bookId), std::move(data), Options{}, parent) {}

EpubBookModel::EpubBookModel(QString filePath, QString bookId, QVariantMap data, Options options, QObject *parent)
    : QObject(parent),
      filePath_(std::move(filePath)),
      bookId_(std::move(bookId)),
      options_(options),
      document_(ViewerArguments::documentOf(data)),
      pictures_(std::make_shared<BookPictures>(filePath_)) {}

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
  // A sample opens where it was left here; a book may open where the service has it.
  ReadingPositions::Opening opening{ReadingPositions::stored(row.value())};
  if (options_.queuesProgress) opening = ReadingPositions::opening(opening.position, documentId());
  // Inflating and decoding a large book takes longer than a frame: the start
  // chapter is read first and shown while the others are read.
  QFuture<FirstChapter> first =
      background::run([path = filePath_, position = opening.position] { return openFirstChapter(path, position); });
  const FirstChapter opened = co_await first;
  if (!self) co_return;
  if (!opened.error.isEmpty()) {
    setErrorPage(opened.error);
    co_return;
  }

  ++bookGeneration_;
  const int count = static_cast<int>(opened.names.size());
  chapters_ = QStringList(count, QString());
  chapterNames_ = opened.names;
  complete_ = false;
  prepared_.clear();
  preparing_.clear();
  contentsList_.clear();
  contentsPageMap_.clear();
  if (count > 0) {
    chapters_[opened.start] = opened.text;
    prepared_.insert(opened.start, opened.prepared);
  }
  isLoading_ = false;
  isErrorPage_ = false;
  // The chapter view starts on the opening chapter at once. Opening saves
  // nothing the reader has not moved to, but for a book the service holds no
  // position for, once the whole book has been read (a book that fails saves
  // nothing).
  const int start = opened.start;
  currentChapterIndex_ = start;
  shownItem_ = start;
  Q_EMIT bookChanged();

  auto preload = preloadAllHighlights();
  QFuture<WholeBook> rest = background::run([package = opened.package] { return readWholeBook(package); });
  const WholeBook whole = co_await rest;
  if (!self) co_return;
  if (whole.chapters.names != chapterNames_) {
    setErrorPage(QStringLiteral("the book changed while it was read"));
  } else {
    chapters_ = whole.chapters.texts;
    for (const EpubNavigationPoint &point : whole.navigation) {
      const qsizetype chapter = chapterNames_.indexOf(point.fileName);
      if (chapter >= 0) contentsPageMap_.insert(static_cast<int>(contentsList_.size()), static_cast<int>(chapter) + 1);
      contentsList_ << ContentsEntry{point.title, point.depth};
    }
    complete_ = true;
    if (opening.recordsStart && currentChapterIndex_ == start)
      saveLastPage(db_, bookId_, documentId(), start, options_.queuesProgress);
    Q_EMIT chaptersComplete();
    prepareNeighbours();
    runPendingSearch();
  }
  co_await std::move(preload);
}

void EpubBookModel::setErrorPage(const QString &error) {
  qWarning().noquote() << "epub" << bookId_ << ":" << error;
  ++bookGeneration_;
  chapters_ = QStringList{epub_reader::errorPage(error)};
  chapterNames_.clear();
  prepared_.clear();
  preparing_.clear();
  highlightCache_.clear();
  contentsList_.clear();
  contentsPageMap_.clear();
  ++highlightGeneration_;
  isLoading_ = false;
  isErrorPage_ = true;
  complete_ = true;
  currentChapterIndex_ = 0;
  shownItem_ = 0;
  Q_EMIT bookChanged();
  Q_EMIT chaptersComplete();
  runPendingSearch();
}

void EpubBookModel::runPendingSearch() {
  if (!pendingSearch_) return;
  const QString text = *pendingSearch_;
  pendingSearch_.reset();
  showSearchResults(text);
}

epub_reader::PreparedChapter EpubBookModel::preparedChapter(int index) {
  if (index < 0 || index >= chapterCount()) return {};
  auto it = prepared_.constFind(index);
  if (it != prepared_.constEnd()) return *it;
  if (!complete_) return {};  // its text is still being read
  const epub_reader::PreparedChapter chapter = epub_reader::prepareChapterPage(chapters_.at(index));
  keepPrepared(index, chapter);
  return chapter;
}

std::function<QCoro::Task<QImage>(QString)> EpubBookModel::pictureReader(int chapter) {
  // The error page and a chapter outside the book have no pictures.
  const QString name = !isErrorPage_ && chapter >= 0 && chapter < chapterNames_.size() ? chapterNames_.at(chapter) : QString();
  return [pictures = pictures_, name](QString src) { return readPicture(pictures, name, std::move(src)); };
}

void EpubBookModel::keepPrepared(int index, const epub_reader::PreparedChapter &chapter) {
  if (prepared_.size() >= kPreparedKept) {
    // Keep the chapters nearest the one shown.
    QList<int> keys = prepared_.keys();
    std::sort(keys.begin(), keys.end(), [this](int a, int b) {
      return std::abs(a - currentChapterIndex_) > std::abs(b - currentChapterIndex_);
    });
    prepared_.remove(keys.first());
  }
  prepared_.insert(index, chapter);
}

void EpubBookModel::prepareNeighbours() {
  if (!complete_) return;
  for (const int index : {currentChapterIndex_ + 1, currentChapterIndex_ - 1})
    if (index >= 0 && index < chapterCount() && !prepared_.contains(index) && !preparing_.contains(index))
      prepareAhead(index);
}

QCoro::Task<> EpubBookModel::prepareAhead(int index) {
  // The next turn in either direction finds its chapter ready.
  QPointer self(this);
  const quint64 book = bookGeneration_;
  preparing_.insert(index);
  QFuture<epub_reader::PreparedChapter> work =
      background::run([text = chapters_.at(index)] { return epub_reader::prepareChapterPage(text); });
  const epub_reader::PreparedChapter chapter = co_await work;
  if (!self || book != bookGeneration_) co_return;
  preparing_.remove(index);
  if (!prepared_.contains(index) && std::abs(index - currentChapterIndex_) <= 1) keepPrepared(index, chapter);
}

void EpubBookModel::jumpTo(int index) {
  if (isLoading_ || chapters_.isEmpty()) return;
  index = std::clamp(index, 0, chapterCount() - 1);
  if (index == shownItem_) return;  // the view does not move, nothing is reported
  shownItem_ = index;
  currentChapterIndex_ = index;
  Q_EMIT chapterChanged(index);
  prepareNeighbours();
  // The error page is no place in the book.
  if (!isErrorPage_) saveLastPage(db_, bookId_, documentId(), index, options_.queuesProgress);
}

void EpubBookModel::next() {
  if (currentChapterIndex_ + 1 < chapterCount()) jumpTo(currentChapterIndex_ + 1);
}

void EpubBookModel::previous() {
  if (currentChapterIndex_ > 0) jumpTo(currentChapterIndex_ - 1);
}

void EpubBookModel::saveLastPage(BookDatabase *db, QString bookId, QString documentId, int index,
                                 bool queueProgress) {
  if (!db) return;
  // Both statements are queued now and run in this order; nothing here
  // touches the database again, so the save is safe after the screen is gone.
  reportFailure(db->insertOrUpdateBook(bookId, index), QStringLiteral("epub position %1 not saved:").arg(index));
  if (queueProgress)
    reportFailure(db->addToMizTable(bookId, documentId, index), QStringLiteral("epub progress %1 not queued:").arg(index));
}

QCoro::Task<> EpubBookModel::preloadAllHighlights() {
  QPointer self(this);
  const quint64 generation = ++highlightGeneration_;
  if (isErrorPage_ || !options_.readsHighlights) co_return;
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
  if (!db_ || !options_.readsHighlights || chapter < 0 || chapter >= chapterCount()) co_return;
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
  if (!complete_) {
    // Every chapter is searched, so the search runs once all are read.
    pendingSearch_ = text;
    co_return;
  }
  QList<epub_reader::SearchResult> results;
  const QStringList chapters = chapters_;
  if (!text.isEmpty() && !chapters.isEmpty()) {
    // Slices of the book searched side by side on the worker threads.
    const int n = static_cast<int>(chapters.size());
    const int slices = std::clamp(background::readerThreads(), 1, 8);
    const int per = std::max(1, (n + slices - 1) / slices);
    QList<QFuture<QList<epub_reader::SearchResult>>> parts;
    for (int first = 0; first < n; first += per) {
      const QStringList slice = chapters.mid(first, per);
      parts << background::run([slice, text, first] { return epub_reader::searchInBook(slice, text, first); });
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
  pendingSearch_.reset();
  searchResults_.clear();
  searchHitCount_ = 0;
  searchPageCount_ = 0;
  Q_EMIT searchResultsChanged();
}
