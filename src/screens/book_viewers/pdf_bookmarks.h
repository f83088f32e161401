#pragma once
// The bookmarked pages of a PDF book as the reader keeps them: loaded once
// from the database (duplicate rows shown once), toggled on screen before
// the database is written. A toggle made before the load has finished is
// kept as an intent and applied to the loaded list.
#include "services/book_database.h"
#include "services/reading_positions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class PdfBookmarkList {
public:
  enum class Write { Insert, Remove };
  using Writes = QList<QPair<int, Write>>;

  [[nodiscard]] bool isLoaded() const { return loaded_; }
  [[nodiscard]] const QList<int> &pages() const { return pages_; }
  [[nodiscard]] bool contains(int page) const { return pages_.contains(page); }

  // The rows' pages in row order; returns the writes the early toggles need.
  Writes load(const QList<int> &rows);
  // Flips a page; returns the write to make now (none before the load).
  Writes toggle(int page);

private:
  QList<int> pages_;
  QList<QPair<int, bool>> intents_;  // page, wanted
  bool loaded_ = false;
};

// The database side both PDF readers share.
namespace pdfbookmarks {
// The bookmarked pages of a book in row order; none (and a console line) when
// the read fails.
QCoro::Task<QList<int>> read(BookDatabase *db, QString bookId);
// Makes the writes in order; a failed one is a console line.
QCoro::Task<> write(BookDatabase *db, QString bookId, PdfBookmarkList::Writes writes);
// The pages as the lists show them: a row past the book's end (or before
// its start) names its last (or first) page, each page once. Unchanged
// while the page count is unknown (0).
QList<int> shownPages(const QList<int> &pages, int pageCount);
// Where a PDF book opens (ReadingPositions), from its book row and its
// document map; a sample opens only where it was left here.
ReadingPositions::Opening openingPage(const std::optional<DbRow> &row, const QVariantMap &document, bool sample);
}  // namespace pdfbookmarks

// One book's bookmarks and reading position with the database they live
// in, as both PDF readers keep them: the database given, else the
// process-wide one once open() ran.
class PdfBookmarkStore : public QObject {
  Q_OBJECT
public:
  PdfBookmarkStore(BookDatabase *db, QString bookId) : db_(db), bookId_(std::move(bookId)) {}

  [[nodiscard]] BookDatabase *database() const { return db_; }
  [[nodiscard]] const PdfBookmarkList &list() const { return list_; }
  // Position saves started and not yet written.
  [[nodiscard]] int pendingWrites() const { return pendingWrites_; }

  // Opens the database and starts loading the bookmarks (without waiting).
  QCoro::Task<> open();
  // Flips a page on screen at once, then writes it.
  QCoro::Task<> toggle(int page);
  // Where the book opens, from its row (after open()); a failed read is a
  // console line and counts as no row.
  QCoro::Task<ReadingPositions::Opening> readOpening(QVariantMap document, bool sample);
  // Stores `page` as the book's position and, given a document id, queues it
  // as reading progress unless a newer save came after it: saves overlap on
  // quick turns. Failures are console lines. Nothing before open().
  QCoro::Task<> savePosition(int page, std::optional<QString> progressId);

Q_SIGNALS:
  // The bookmarks were loaded or a page flipped.
  void changed();

private:
  QCoro::Task<> load();

  BookDatabase *db_;
  QString bookId_;
  PdfBookmarkList list_;
  int pendingWrites_ = 0;
  // Counts the saves, so that only the newest queues progress; shared with
  // the saves, which may end after the store.
  std::shared_ptr<int> latestSave_ = std::make_shared<int>(0);
};
