// Reading progress, bookmarks, highlights, the import support and the raw
// statements of the synchronisation service.
#include "services/book_database.h"
#include "services/book_database_p.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {
const QString kDeleted = QStringLiteral("deleted");
const QString kNew = QStringLiteral("new");
const QString kUpdated = QStringLiteral("updated");
const QString kDefaultColor = QStringLiteral("1");

// The first 30 characters, without splitting a surrogate pair.
QString simpleText(const QString &text) {
  qsizetype n = std::min<qsizetype>(30, text.size());
  if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

void insertRange(sqlite::Database &db, const HighlightRangeArgs &a) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO highlite (BookID, PageNumber, HighliteText, SimpleHighliteText, "
                            "Note, StartIndex, EndIndex, Length, HighliteColor, Uploaded, Action, ServerID) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {a.bookID, a.pageNumber, a.highlightText, simpleText(a.highlightText), a.note, a.startIndex, a.endIndex,
              static_cast<qint64>(a.endIndex) - a.startIndex, a.color, 0, QStringLiteral("new"),
              QStringLiteral("-1")});
}

// A row without a colour or an action reads as the palette's first colour
// and as a new highlight, so one such row does not hide or fail the others.
QList<DbRow> withDefaults(QList<DbRow> rows) {
  for (DbRow &row : rows) {
    for (const auto &[column, fallback] : {std::pair{QStringLiteral("HighliteColor"), kDefaultColor},
                                           std::pair{QStringLiteral("Action"), kNew}}) {
      auto it = row.find(column);
      if (it != row.end() && it->isNull()) *it = fallback;
    }
  }
  return rows;
}

// A row whose upload was unclear stays so when deleted: the service's list
// says whether there is a copy there to delete.
const QString kUploadedOnDelete =
    QStringLiteral("CASE Uploaded WHEN %1 THEN %1 ELSE 0 END").arg(HighlightItem::kUploadUnclear);

void markDeleted(sqlite::Database &db, qint64 id) {
  db.execute(QStringLiteral("UPDATE highlite SET Action = ?, Uploaded = %1 WHERE id = ?").arg(kUploadedOnDelete),
             {kDeleted, id});
}

void insertItem(sqlite::Database &db, const HighlightItem &item) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO highlite (BookID, PageNumber, HighliteText, StartIndex, "
                            "EndIndex, HighliteColor, Note, Length, Uploaded, Action, ServerID) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {item.bookId, item.page, item.text, item.start, item.end, item.color,
              item.note ? QVariant(*item.note) : QVariant(), static_cast<qint64>(item.end) - item.start,
              item.uploaded, item.action, item.serverId});
}

// Rows the service's list replaces: those in step with it and the new ones
// whose upload it confirmed. A new row whose upload failed, or that was
// made while a synchronisation ran, stays until it has been sent.
void deleteInStep(sqlite::Database &db) {
  const QString sql = QStringLiteral("DELETE FROM highlite WHERE action = ? AND uploaded = ?");
  db.execute(sql, {kUpdated, 1});
  db.execute(sql, {kNew, 1});
}

// A book script brings pages, contents and footnotes. It may not touch the
// reader's own rows (books, highlights, bookmarks, progress) or the schema
// tables, attach files, change pragmas, drop or alter tables, or leave
// triggers and views behind.
int bookScriptAuthorizer(void *, int action, const char *arg1, const char *, const char *, const char *) {
  static const QSet<QString> readerTables = {QStringLiteral("books"), QStringLiteral("highlite"),
                                             QStringLiteral("mizTable"), QStringLiteral("bookmarks")};
  switch (action) {
  case SQLITE_SELECT:
  case SQLITE_READ:
  case SQLITE_FUNCTION:
  case SQLITE_RECURSIVE:
  case SQLITE_TRANSACTION:
  case SQLITE_SAVEPOINT:
  case SQLITE_CREATE_TABLE:
  case SQLITE_CREATE_INDEX:
  case SQLITE_REINDEX:  // part of making an index
    return SQLITE_OK;
  case SQLITE_INSERT:
  case SQLITE_UPDATE:
  case SQLITE_DELETE: {
    const QString table = QString::fromUtf8(arg1 ? arg1 : "");
    // Creating a table or an index records it in the schema table; SQLite
    // itself refuses any other write there while writable_schema is off.
    if (action != SQLITE_DELETE && table == QLatin1String("sqlite_master")) return SQLITE_OK;
    if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) return SQLITE_DENY;
    for (const QString &t : readerTables)
      if (table.compare(t, Qt::CaseInsensitive) == 0) return SQLITE_DENY;
    return SQLITE_OK;
  }
  default:
    return SQLITE_DENY;
  }
}

class ScriptGuard {
public:
  explicit ScriptGuard(sqlite::Database &db) : db_(db) {
    sqlite3_set_authorizer(db_.handle(), bookScriptAuthorizer, nullptr);
  }
  ~ScriptGuard() { sqlite3_set_authorizer(db_.handle(), nullptr, nullptr); }
  ScriptGuard(const ScriptGuard &) = delete;
  ScriptGuard &operator=(const ScriptGuard &) = delete;

private:
  sqlite::Database &db_;
};
}  // namespace

// ---------------------------------------------------- progress and bookmarks

QCoro::Task<DbResult<void>> BookDatabase::addToMizTable(const QString &bookKey, const QString &documentId,
                                                        int position) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  return run<void>([bookKey, documentId, position, now](sqlite::Database &db) {
    sqlite::Transaction t(db);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS mizTable (bookID TEXT PRIMARY KEY, real_id TEXT, "
                              "time INTEGER, state INTEGER, uploaded INTEGER, page INTEGER)"));
    qint64 count = 0;
    {
      sqlite::Statement s = db.prepare(QStringLiteral("SELECT COUNT(*) as count FROM mizTable WHERE bookID = ?"));
      s.bind(1, bookKey);
      if (s.step()) count = s.integer(0);
    }
    const QVariantList values{bookKey, documentId, now, 1, 0, position};
    if (count < 1) {
      db.execute(QStringLiteral("INSERT INTO mizTable (bookID, real_id, time, state, uploaded, page) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 values);
    } else {
      db.execute(QStringLiteral("UPDATE mizTable SET bookID = ?, real_id = ?, time = ?, state = ?, uploaded = ?, "
                                "page = ? WHERE bookID = ?"),
                 values + QVariantList{bookKey});
    }
    t.commit();
  });
}

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::getUnsentProgress() {
  return run<QList<DbRow>>([](sqlite::Database &db) {
    return db.query(QStringLiteral("SELECT * FROM mizTable WHERE uploaded = ? ORDER BY rowid"), {0});
  });
}

QCoro::Task<DbResult<void>> BookDatabase::markProgressSent(const QList<DbRow> &rows) {
  return run<void>([rows](sqlite::Database &db) {
    sqlite::Transaction t(db);
    // A position saved while the upload ran has another time and stays unsent.
    for (const DbRow &row : rows)
      db.execute(QStringLiteral("UPDATE mizTable SET uploaded = 1 WHERE bookID = ? AND time IS ? AND page IS ?"),
                 {row.value(QStringLiteral("bookID")), row.value(QStringLiteral("time")),
                  row.value(QStringLiteral("page"))});
    t.commit();
  });
}

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::getBookmarks(const QString &bookKey) {
  return run<QList<DbRow>>([bookKey](sqlite::Database &db) {
    return db.query(QStringLiteral("SELECT * FROM bookmarks WHERE bookId = ? ORDER BY rowid"), {bookKey});
  });
}

QCoro::Task<DbResult<void>> BookDatabase::insertBookmark(const QString &bookKey, int position) {
  return run<void>([bookKey, position](sqlite::Database &db) {
    db.execute(QStringLiteral("INSERT OR REPLACE INTO bookmarks (bookId, page) VALUES (?, ?)"), {bookKey, position});
  });
}

QCoro::Task<DbResult<void>> BookDatabase::removeBookmark(const QString &bookKey, int position) {
  return run<void>([bookKey, position](sqlite::Database &db) {
    db.execute(QStringLiteral("DELETE FROM bookmarks WHERE bookId = ? AND page = ?"), {bookKey, position});
  });
}

// ----------------------------------------------------------------- highlights

QCoro::Task<DbResult<void>> BookDatabase::insertHighlightRange(const HighlightRangeArgs &args) {
  return run<void>([args](sqlite::Database &db) { insertRange(db, args); });
}

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::getHighlightsForPage(const QString &documentId, int position) {
  return run<QList<DbRow>>([documentId, position](sqlite::Database &db) {
    return withDefaults(db.query(QStringLiteral("SELECT * FROM highlite WHERE BookID = ? AND PageNumber = ? AND "
                                                "(Action IS NULL OR Action != ?) ORDER BY StartIndex ASC, id ASC"),
                                 {documentId, position, kDeleted}));
  });
}

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::getAllHighlights(const QString &documentId) {
  return run<QList<DbRow>>([documentId](sqlite::Database &db) {
    return withDefaults(db.query(QStringLiteral("SELECT * FROM highlite WHERE BookId = ? AND "
                                                "(Action IS NULL OR Action != ?) "
                                                "ORDER BY PageNumber ASC, StartIndex ASC, id ASC"),
                                 {documentId, kDeleted}));
  });
}

QCoro::Task<DbResult<void>> BookDatabase::deleteHighlight(qint64 id) {
  // A row already marked keeps its state: marking it again changes nothing.
  return run<void>([id](sqlite::Database &db) {
    db.execute(QStringLiteral("UPDATE highlite SET Action = ?, Uploaded = %1 WHERE id = ? AND "
                              "(Action IS NULL OR Action != ?)")
                   .arg(kUploadedOnDelete),
               {kDeleted, id, kDeleted});
  });
}

QCoro::Task<DbResult<bool>> BookDatabase::updateHighlight(qint64 id, const QString &note, const QString &color) {
  return run<bool>([id, note, color](sqlite::Database &db) {
    HighlightRangeArgs copy;
    {
      // A row that is gone or already marked (an edit sent twice, a list read
      // before a synchronisation replaced the rows) gets no second copy.
      sqlite::Statement s = db.prepare(
          QStringLiteral("SELECT * FROM highlite WHERE id = ? AND (Action IS NULL OR Action != 'deleted')"));
      s.bind(1, id);
      if (!s.step()) return false;
      copy.bookID = s.text(s.columnIndex(QStringLiteral("BookID")));
      copy.highlightText = s.text(s.columnIndex(QStringLiteral("HighliteText")));
      copy.pageNumber = bookdb::toInt(s.integer(s.columnIndex(QStringLiteral("PageNumber"))), "PageNumber");
      copy.startIndex = bookdb::toInt(s.integer(s.columnIndex(QStringLiteral("StartIndex"))), "StartIndex");
      copy.endIndex = bookdb::toInt(s.integer(s.columnIndex(QStringLiteral("EndIndex"))), "EndIndex");
    }
    copy.note = note;
    copy.color = color;
    // The old row keeps its server id so the synchronisation deletes it there;
    // the edit is a new row. Both land or neither does.
    sqlite::Transaction t(db);
    markDeleted(db, id);
    insertRange(db, copy);
    t.commit();
    return true;
  });
}

namespace {
// Highlight rows as the synchronisation handles them, in table order; all of
// them, or those with the given upload state.
QList<HighlightItem> readItems(sqlite::Database &db, std::optional<int> uploaded = std::nullopt) {
  QList<HighlightItem> items;
  sqlite::Statement s = db.prepare(uploaded ? QStringLiteral("SELECT * FROM highlite WHERE Uploaded = ? ORDER BY rowid")
                                            : QStringLiteral("SELECT * FROM highlite ORDER BY rowid"));
  if (uploaded) s.bindAll({*uploaded});
  while (s.step()) {
    auto col = [&s](const char *name) { return s.columnIndex(QLatin1String(name)); };
    auto textOr = [&s, &col](const char *name, const QString &fallback) {
      return s.textOrNull(col(name)).value_or(fallback);
    };
    auto intOrZero = [&s, &col](const char *name) {
      return bookdb::toInt(s.integerOrNull(col(name)).value_or(0), name);
    };
    HighlightItem item;
    item.id = s.integer(col("id"));
    item.bookId = textOr("BookID", QString());
    item.page = intOrZero("PageNumber");
    item.text = textOr("HighliteText", QString());
    item.color = textOr("HighliteColor", kDefaultColor);
    item.start = intOrZero("StartIndex");
    item.end = intOrZero("EndIndex");
    item.note = textOr("Note", QString());
    item.action = textOr("Action", kNew);
    item.serverId = textOr("ServerID", QString());
    item.uploaded = intOrZero("Uploaded");
    items.append(item);
  }
  return items;
}
}  // namespace

QCoro::Task<DbResult<QList<HighlightItem>>> BookDatabase::fetchHighlights() {
  return run<QList<HighlightItem>>([](sqlite::Database &db) { return readItems(db); });
}

QCoro::Task<DbResult<void>> BookDatabase::insertHighlight2(const HighlightItem &item) {
  return run<void>([item](sqlite::Database &db) { insertItem(db, item); });
}

QCoro::Task<DbResult<void>> BookDatabase::deleteUploadedHighlights() {
  return run<void>([](sqlite::Database &db) {
    sqlite::Transaction t(db);
    deleteInStep(db);
    t.commit();
  });
}

QCoro::Task<DbResult<void>> BookDatabase::markHighlightSent(qint64 localId, const QString &serverId) {
  return run<void>([localId, serverId](sqlite::Database &db) {
    sqlite::Transaction t(db);
    db.execute(QStringLiteral("UPDATE highlite SET Uploaded = 1, ServerID = ?, Action = COALESCE(Action, ?) "
                              "WHERE id = ? AND Uploaded = 0 AND (Action IS NULL OR Action != ?)"),
               {serverId, kNew, localId, kDeleted});
    // Deleted while its upload was under way: the service's copy must go too.
    if (serverId != QLatin1String("-1"))
      db.execute(QStringLiteral("UPDATE highlite SET ServerID = ? WHERE id = ? AND Action = ? AND ServerID = ?"),
                 {serverId, localId, kDeleted, QStringLiteral("-1")});
    t.commit();
  });
}

QCoro::Task<DbResult<void>> BookDatabase::markHighlightUnclear(qint64 localId) {
  return run<void>([localId](sqlite::Database &db) {
    db.execute(QStringLiteral("UPDATE highlite SET Uploaded = ? WHERE id = ? AND Uploaded = 0"),
               {HighlightItem::kUploadUnclear, localId});
  });
}

QCoro::Task<DbResult<void>> BookDatabase::replaceUploadedHighlights(const QList<HighlightItem> &items) {
  return run<void>([items](sqlite::Database &db) {
    sqlite::Transaction t(db);
    QSet<QString> pendingDeletes;
    for (const DbRow &row : db.query(QStringLiteral("SELECT ServerID FROM highlite WHERE Action = ? AND "
                                                    "ServerID IS NOT NULL AND ServerID != ?"),
                                     {kDeleted, QStringLiteral("-1")}))
      pendingDeletes.insert(row.value(QStringLiteral("ServerID")).toString());
    // Rows sent with no reply: the service kept them when its list holds the
    // same highlight.
    QList<HighlightItem> unclear = readItems(db, HighlightItem::kUploadUnclear);
    const auto same = [](const HighlightItem &a, const HighlightItem &b) {
      return a.bookId == b.bookId && a.page == b.page && a.start == b.start && a.end == b.end && a.text == b.text &&
             a.color == b.color && a.note.value_or(QString()) == b.note.value_or(QString());
    };
    deleteInStep(db);
    for (const HighlightItem &item : items) {
      if (item.serverId != QLatin1String("-1") && pendingDeletes.contains(item.serverId)) continue;
      const auto match = std::find_if(unclear.begin(), unclear.end(), [&](const HighlightItem &u) { return same(u, item); });
      if (match != unclear.end()) {
        const bool deleted = match->action == kDeleted;
        if (deleted)  // deleted here meanwhile: the service's copy goes at the next synchronisation
          db.execute(QStringLiteral("UPDATE highlite SET ServerID = ?, Uploaded = 0 WHERE id = ?"), {item.serverId, *match->id});
        else
          db.execute(QStringLiteral("DELETE FROM highlite WHERE id = ?"), {*match->id});
        unclear.erase(match);
        if (deleted) continue;
      }
      insertItem(db, item);
    }
    // Not on the service: the upload never reached it, and is made again.
    for (const HighlightItem &u : unclear) db.execute(QStringLiteral("UPDATE highlite SET Uploaded = 0 WHERE id = ?"), {*u.id});
    t.commit();
  });
}

QCoro::Task<DbResult<void>> BookDatabase::deleteHighlightByServerID(const QString &serverId) {
  return run<void>([serverId](sqlite::Database &db) {
    db.execute(QStringLiteral("DELETE FROM highlite WHERE ServerID = ?"), {serverId});
  });
}

// -------------------------------------------------------------- import support

QCoro::Task<DbResult<void>> BookDatabase::createTable() {
  return runNullable<void>([](DbWorker::Connection &c) {
    if (!c) return;
    c->execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS images (id INTEGER PRIMARY KEY AUTOINCREMENT, bookID TEXT, data TEXT)"));
  });
}

QCoro::Task<DbResult<void>> BookDatabase::insertToDB(const QString &sql) {
  return runNullable<void>([sql](DbWorker::Connection &c) {
    if (!c) return;
    ScriptGuard guard(*c);
    c->exec(sql);
  });
}

QCoro::Task<DbResult<void>> BookDatabase::beginTransaction() {
  return runNullable<void>([](DbWorker::Connection &c) {
    if (!c) return;
    sqlite::Transaction t(*c);
    t.commit();
  });
}

QCoro::Task<DbResult<void>> BookDatabase::endTransaction() {
  return runNullable<void>([](DbWorker::Connection &c) {
    if (!c) return;
    sqlite::Transaction t(*c);
    c->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    t.commit();
  });
}

// ------------------------------------------------------------ raw statements

QCoro::Task<DbResult<QList<DbRow>>> BookDatabase::rawQuery(const QString &sql, const QVariantList &args) {
  return run<QList<DbRow>>([sql, args](sqlite::Database &db) { return db.query(sql, args); });
}

QCoro::Task<DbResult<int>> BookDatabase::rawUpdate(const QString &sql, const QVariantList &args) {
  return run<int>([sql, args](sqlite::Database &db) {
    db.execute(sql, args);
    return db.changes();
  });
}
