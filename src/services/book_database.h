#pragma once
// The local store of the reader's books: book rows, the pages, contents and
// footnotes of text books, bookmarks, highlights and the reading-progress
// queue. One SQLite connection lives on one worker thread; every call queues
// exactly one job when it is made and the jobs run one at a time in call
// order, so a write started without awaiting is seen by any later call.
#include "data/models/document_model.h"
#include "data/models/highlight_item.h"
#include "data/models/tree_model.h"
#include "services/db_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>

class DbWorker;

// A row as column name to value (qint64, double, QString, QByteArray or null).
using DbRow = QVariantMap;

// One hit of the in-book search.
struct SearchResult {
  int page = 0;      // page number (contents.t3)
  QString snippet;   // the page HTML around the first match
};

// Named arguments of insertHighlightRange.
struct HighlightRangeArgs {
  QString bookID;  // document id
  QString color;   // colour id
  int endIndex = 0;
  QString highlightText;
  QString note;
  int pageNumber = 0;
  int startIndex = 0;
};

// The `books` row written together with the pages of an imported book.
struct StagedBookRow {
  std::optional<DocumentModel> document;  // a bought book: the row insertBook2 writes
  QString name;                           // a sample: the three columns insertBook writes
  QString realId;
};

class BookDatabase final {
public:
  // The process-wide store at "lorvenda.db" in the data folder, opened on the
  // first call.
  static QCoro::Task<BookDatabase *> getInstance();
  // The process-wide store when getInstance has made it, else nullptr.
  static BookDatabase *existingInstance();

  // A store at another file; nothing is opened until database() runs.
  explicit BookDatabase(QString filePath);
  // Runs every queued job, then closes the connection.
  ~BookDatabase();
  BookDatabase(const BookDatabase &) = delete;
  BookDatabase &operator=(const BookDatabase &) = delete;

  // The open store, opening it first when it is not open.
  QCoro::Task<BookDatabase *> database();
  [[nodiscard]] bool isOpen() const { return open_.load(); }
  [[nodiscard]] QString filePath() const { return filePath_; }
  // Blocks until every job queued so far has run (the exit path waits on it).
  void drain();
  // Expires when the store is destroyed.
  [[nodiscard]] std::weak_ptr<const void> lifetime() const { return lifetime_; }

  // Books.
  QCoro::Task<DbResult<bool>> bookExist(const QString &bookKey);
  QCoro::Task<DbResult<std::optional<DbRow>>> getBook(const QString &bookKey);
  // nullopt when the table is empty.
  QCoro::Task<DbResult<std::optional<QList<DbRow>>>> getBooks();
  QCoro::Task<DbResult<QStringList>> getDownloadedBooks();
  // Writes the book's row from a document record; false on any failure.
  QCoro::Task<bool> insertBook2(const DocumentModel &record);
  // true after an insert, false after an update of an existing row.
  QCoro::Task<DbResult<bool>> insertBook(const QString &bookKey, const QString &name, const QString &realId);
  QCoro::Task<DbResult<void>> insertOrUpdateBook(const QString &bookKey, int position);
  QCoro::Task<DbResult<void>> flushDatabase();
  // Hands the store to the account that signs in. Rows of another account
  // (a sign-out cut short, preferences that were lost) or of no known account
  // are emptied first, so they are never shown to it or sent as its own; the
  // same account keeps its rows.
  QCoro::Task<DbResult<void>> claimFor(const QString &userId);

  // Pages, table of contents and footnotes of text books.
  QCoro::Task<DbResult<std::optional<QString>>> getPage(const QString &bookKey, const QString &pageNumber);
  QCoro::Task<DbResult<std::optional<QString>>> getFirstPageNumber(const QString &bookKey);
  QCoro::Task<DbResult<std::optional<QString>>> getLastPageNumber(const QString &bookKey);
  // Ascending, duplicates kept; empty (and a console line) on any failure.
  QCoro::Task<QList<int>> getAvailablePages(const QString &bookKey);
  QCoro::Task<DbResult<QList<TreeItem>>> getAllFehrest(const QString &bookKey);
  QCoro::Task<DbResult<QList<SearchResult>>> searchInBook(const QString &bookKey, const QString &keyword);
  QCoro::Task<DbResult<std::optional<QString>>> getExtraText(const QString &bookKey, const QString &footnoteNumber,
                                                             int page);
  QCoro::Task<DbResult<QList<DbRow>>> getExtraTextRows(const QString &bookKey, int page);

  // Position, progress and bookmarks.
  QCoro::Task<DbResult<void>> addToMizTable(const QString &bookKey, const QString &documentId, int position);
  // The progress rows not yet sent, in table order.
  QCoro::Task<DbResult<QList<DbRow>>> getUnsentProgress();
  // Marks sent the rows an upload read, unless a newer position was saved since.
  QCoro::Task<DbResult<void>> markProgressSent(const QList<DbRow> &rows);
  QCoro::Task<DbResult<QList<DbRow>>> getBookmarks(const QString &bookKey);
  QCoro::Task<DbResult<void>> insertBookmark(const QString &bookKey, int position);
  QCoro::Task<DbResult<void>> removeBookmark(const QString &bookKey, int position);

  // Highlights.
  QCoro::Task<DbResult<void>> insertHighlightRange(const HighlightRangeArgs &args);
  QCoro::Task<DbResult<QList<DbRow>>> getHighlightsForPage(const QString &documentId, int position);
  QCoro::Task<DbResult<QList<DbRow>>> getAllHighlights(const QString &documentId);
  QCoro::Task<DbResult<void>> deleteHighlight(qint64 id);
  // Marks the old row deleted and adds an edited copy, both or neither; false
  // (nothing written) when the row is gone or already marked deleted.
  QCoro::Task<DbResult<bool>> updateHighlight(qint64 id, const QString &note, const QString &color);
  // Every row, its local id included.
  QCoro::Task<DbResult<QList<HighlightItem>>> fetchHighlights();
  QCoro::Task<DbResult<void>> insertHighlight2(const HighlightItem &item);
  // Deletes the rows in step with the service and the new ones it confirmed.
  QCoro::Task<DbResult<void>> deleteUploadedHighlights();
  // The service confirmed a row's upload: in step, with the id its reply gave.
  QCoro::Task<DbResult<void>> markHighlightSent(qint64 localId, const QString &serverId);
  // A row's upload ended with no reply saying what the service did: it is not
  // sent again until the service's list has told.
  QCoro::Task<DbResult<void>> markHighlightUnclear(qint64 localId);
  // deleteUploadedHighlights and insertHighlight2 of every item, in one go; an
  // item whose server id has a local delete still to send is not written back.
  // A row whose upload was unclear and that the list holds is the list's copy
  // (deleted meanwhile: the copy's delete is sent next); one it does not hold
  // is sent again.
  QCoro::Task<DbResult<void>> replaceUploadedHighlights(const QList<HighlightItem> &items);
  QCoro::Task<DbResult<void>> deleteHighlightByServerID(const QString &serverId);

  // Import of a text book's script.
  QCoro::Task<DbResult<void>> createTable();
  // Runs every statement of a book script chunk in turn; only writes to the
  // book's own tables are allowed.
  QCoro::Task<DbResult<void>> insertToDB(const QString &sql);
  QCoro::Task<DbResult<void>> beginTransaction();
  QCoro::Task<DbResult<void>> endTransaction();
  // Moves a book staged by the import (a database file that holds only the
  // book tables) into the store together with its `books` row, all or
  // nothing. Only rows of this book key of the kinds the readers read are
  // taken; any other row fails the move.
  // With `session`, nothing moves once that account has signed out.
  QCoro::Task<DbResult<void>> moveStagedBook(const QString &stagingPath, const QString &bookKey,
                                             const StagedBookRow &row, std::optional<quint64> session = std::nullopt);

  // Statements of the synchronisation service on the same connection, with
  // their arguments bound in order.
  QCoro::Task<DbResult<QList<DbRow>>> rawQuery(const QString &sql, const QVariantList &args = {});
  // The number of rows changed.
  QCoro::Task<DbResult<int>> rawUpdate(const QString &sql, const QVariantList &args = {});

private:
  QCoro::Task<DbResult<void>> initDatabase_();
  static QString getSavePath_();

  // Queues a job on the worker. `run` gets the open connection (a missing one
  // fails the call); `runNullable` gets the connection slot as it is.
  template <typename T, typename Fn>
  QCoro::Task<DbResult<T>> run(Fn fn);
  template <typename T, typename Fn>
  QCoro::Task<DbResult<T>> runNullable(Fn fn);

  static std::unique_ptr<BookDatabase> instance_;

  QString filePath_;
  std::atomic<bool> open_{false};
  std::unique_ptr<DbWorker> worker_;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

// A store that may be closed while work that uses it waits on something else
// (a reply of the service): get() is null once it is gone. Made, read and
// outlived on the interface thread, where stores are made and destroyed.
class BookDatabaseRef {
public:
  BookDatabaseRef() = default;
  explicit BookDatabaseRef(BookDatabase *db) : db_(db), alive_(db ? db->lifetime() : std::weak_ptr<const void>()) {}
  [[nodiscard]] BookDatabase *get() const { return alive_.expired() ? nullptr : db_; }

private:
  BookDatabase *db_ = nullptr;
  std::weak_ptr<const void> alive_;
};
