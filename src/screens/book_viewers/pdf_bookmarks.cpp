/*
 * Keeps a PDF book's bookmarked pages both on screen and in the database. PdfBookmarkList holds
 * the shown list and turns loads and toggles into insert or remove writes. The pdfbookmarks
 * functions do the reads and writes, and PdfBookmarkStore ties them to one book. open() must run
 * first to get the database and start the load; toggles made before the load returns are replayed
 * as writes once it does. Each coroutine checks a QPointer after its await so that a destroyed
 * store stops there, and overlapping position saves share a counter so that only the newest queues
 * progress.
 */
#include "screens/book_viewers/pdf_bookmarks.h"

#include "core/json.h"
#include "screens/book_viewers/reader_database.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

// Duplicate rows keep their first place: rows 5, 3, 5 give pages 5, 3. Each early intent is then
// reconciled: wanted and absent is appended as an insert, unwanted and present is removed as a
// remove, and an intent the rows already match gives no write.
PdfBookmarkList::Writes PdfBookmarkList::load(const QList<int> &rows) {
  QList<int> pages;
  for (int page : rows)
    if (!pages.contains(page)) pages.append(page);
  pages_ = pages;
  loaded_ = true;
  Writes writes;
  for (const auto &[page, wanted] : std::as_const(intents_)) {
    if (wanted && !pages_.contains(page)) {
      pages_.append(page);
      writes.append({page, Write::Insert});
    } else if (!wanted && pages_.contains(page)) {
      pages_.removeAll(page);
      writes.append({page, Write::Remove});
    }
  }
  // Once applied, the intents are dropped, and toggles from now on produce their writes directly.
  intents_.clear();
  return writes;
}

PdfBookmarkList::Writes PdfBookmarkList::toggle(int page) {
  const bool wanted = !pages_.contains(page);
  if (wanted)
    pages_.append(page);
  else
    pages_.removeAll(page);
  // Before the load only the last intent per page is kept: toggling page 7 twice leaves (7,
  // false), which becomes a remove only if the loaded rows hold 7.
  if (!loaded_) {
    intents_.removeIf([page](const QPair<int, bool> &i) { return i.first == page; });
    intents_.append({page, wanted});
    return {};
  }
  return {{page, wanted ? Write::Insert : Write::Remove}};
}

namespace pdfbookmarks {
QCoro::Task<QList<int>> read(BookDatabase *db, QString bookId) {
  auto task = db->getBookmarks(bookId);
  const DbResult<QList<DbRow>> rows = co_await task;
  QList<int> pages;
  if (!rows.ok()) {
    qWarning() << "pdf: reading the bookmarks failed:" << rows.error();
    co_return pages;
  }
  // A non-numeric page value reads as 0 through QVariant::toInt.
  for (const DbRow &r : rows.value()) pages.append(r.value(QStringLiteral("page")).toInt());
  co_return pages;
}

QCoro::Task<> write(BookDatabase *db, QString bookId, PdfBookmarkList::Writes writes) {
  // With no database the writes are dropped, though the shown list has already changed.
  if (!db) co_return;
  for (const auto &[page, kind] : writes) {
    auto task = kind == PdfBookmarkList::Write::Insert ? db->insertBookmark(bookId, page) : db->removeBookmark(bookId, page);
    const DbResult<void> r = co_await task;
    if (!r.ok()) qWarning() << "pdf: bookmark write failed:" << r.error();
  }
}

// With pageCount 10, pages 12, 0, 10 become 10, 1: 12 clamps to 10, 0 to 1, and the second 10 is
// already present.
QList<int> shownPages(const QList<int> &pages, int pageCount) {
  if (pageCount <= 0) return pages;
  QList<int> out;
  for (int page : pages) {
    page = std::clamp(page, 1, pageCount);
    if (!out.contains(page)) out.append(page);
  }
  return out;
}

ReadingPositions::Opening openingPage(const std::optional<DbRow> &row, const QVariantMap &document, bool sample) {
  const std::optional<int> local = ReadingPositions::stored(row);
  // A sample ignores the document's id and opens only at its locally stored page, with both flags
  // false.
  if (sample) return {local, false, false};
  return ReadingPositions::opening(local, json::documentId(QJsonValue::fromVariant(document.value(QStringLiteral("id")))));
}

}  // namespace pdfbookmarks

QCoro::Task<> PdfBookmarkStore::open() {
  QPointer self(this);
  auto opening = readerDatabase(db_);
  // After the await the store may be gone, hence the QPointer check before db_ is set.
  BookDatabase *db = co_await std::move(opening);
  if (!self) co_return;
  db_ = db;
  auto loading = load();
  // The load is not awaited, so open() ends once the database is set.
  Q_UNUSED(loading);
}

QCoro::Task<> PdfBookmarkStore::load() {
  QPointer self(this);
  auto read = pdfbookmarks::read(db_, bookId_);
  const QList<int> pages = co_await read;
  if (!self) co_return;
  const PdfBookmarkList::Writes writes = list_.load(pages);
  Q_EMIT changed();
  auto task = pdfbookmarks::write(db_, bookId_, writes);
  co_await task;
}

QCoro::Task<> PdfBookmarkStore::toggle(int page) {
  // The list and the changed() signal come before the write, so the screen follows at once; before
  // the load this yields no writes.
  const PdfBookmarkList::Writes writes = list_.toggle(page);
  Q_EMIT changed();
  auto task = pdfbookmarks::write(db_, bookId_, writes);
  co_await task;
}

QCoro::Task<ReadingPositions::Opening> PdfBookmarkStore::readOpening(QVariantMap document, bool sample) {
  std::optional<DbRow> row;
  // Without a database the opening is decided from the document alone, with no row.
  if (db_) {
    auto read = db_->getBook(bookId_);
    const DbResult<std::optional<DbRow>> r = co_await read;
    if (r.ok()) row = r.value();
    else qWarning() << "pdf: reading the book row failed:" << r.error();
  }
  co_return pdfbookmarks::openingPage(row, document, sample);
}

QCoro::Task<> PdfBookmarkStore::savePosition(int page, std::optional<QString> progressId) {
  BookDatabase *db = db_;
  if (!db) co_return;
  // What the save needs is copied: the store may be gone when it ends.
  const QString bookId = bookId_;
  const std::shared_ptr<int> latest = latestSave_;
  QPointer self(this);
  ++pendingWrites_;
  // Each save takes the next number. If another save starts while this one awaits, *latest moves
  // past mine and this save skips the progress write: of overlapping saves 1 and 2, only 2 queues
  // progress.
  const int mine = ++*latest;
  auto update = db->insertOrUpdateBook(bookId, page);
  const DbResult<void> r = co_await update;
  if (!r.ok()) qWarning() << "pdf: saving the position failed:" << r.error();
  if (progressId && *latest == mine) {
    auto progress = db->addToMizTable(bookId, *progressId, page);
    const DbResult<void> p = co_await progress;
    if (!p.ok()) qWarning() << "pdf: saving the progress failed:" << p.error();
  }
  // The counter belongs to the store, so it is decremented only while the store still exists.
  if (self) --self->pendingWrites_;
}
