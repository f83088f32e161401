// The last step of a text book's import: the staged rows move into the store.
#include "services/book_database.h"
#include "services/book_database_p.h"
#include "services/auth_session.h"
#include "services/book_import.h"

namespace {
// One book table: this book's old rows go, then the staged rows come in,
// only those of this book and of the kinds and ranges the readers read back
// (texts are texts; page numbers are whole numbers from 0 to 999,999,999,
// as the contents' references to them; title and paragraph numbers fit the
// readers' integers). The one parameter is the book key, as text where
// `textKey` is set (images.bookID is a text column), else as a number. A
// staged row that is not taken fails the whole move.
struct TableMove {
  const char *table;
  const char *remove;
  const char *copy;
  bool textKey = false;
};
const TableMove kMoves[] = {
    {"contents", "DELETE FROM main.contents WHERE t5 = ?1",
     "INSERT INTO main.contents (t1, t2, t3, t4, t5) SELECT t1, t2, t3, t4, t5 FROM staged.contents "
     "WHERE typeof(t5) = 'integer' AND t5 = ?1 AND typeof(t1) = 'integer' AND typeof(t3) = 'integer' "
     "AND t3 BETWEEN 0 AND 999999999 AND typeof(t4) = 'text' ORDER BY rowid"},
    {"titles", "DELETE FROM main.titles WHERE t6 = ?1",
     "INSERT INTO main.titles (t1, t2, t3, t4, t5, t6, t7) SELECT t1, t2, t3, t4, t5, t6, t7 FROM staged.titles "
     "WHERE typeof(t6) = 'integer' AND t6 = ?1 AND typeof(t1) = 'integer' "
     "AND t1 BETWEEN -2147483648 AND 2147483647 AND typeof(t2) = 'text' "
     "AND typeof(t3) = 'text' AND typeof(t5) = 'text' AND trim(t3) != '' AND NOT trim(t3) GLOB '*[^0-9]*' "
     "AND length(trim(t3)) <= 9 ORDER BY rowid"},
    {"extra_text", "DELETE FROM main.extra_text WHERE book_id = ?1",
     "INSERT INTO main.extra_text (book_id, title, page_number, pavaragh_number, type) "
     "SELECT book_id, title, page_number, pavaragh_number, type FROM staged.extra_text "
     "WHERE typeof(book_id) = 'integer' AND book_id = ?1 AND typeof(page_number) = 'integer' "
     "AND page_number BETWEEN 0 AND 999999999 AND typeof(pavaragh_number) = 'integer' "
     "AND pavaragh_number BETWEEN -2147483648 AND 2147483647 AND typeof(title) = 'text' ORDER BY rowid"},
    {"images", "DELETE FROM main.images WHERE bookID = ?1",
     "INSERT INTO main.images (bookID, data) SELECT bookID, data FROM staged.images "
     "WHERE typeof(bookID) = 'text' AND bookID = ?1 ORDER BY rowid",
     true},
};

bool digitsOnly(const QString &s) {
  if (s.isEmpty() || s.size() > 18) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

sqlite::Statement prepareWithKey(sqlite::Database &db, const char *sql, bool textKey, qint64 key,
                                 const QString &keyText) {
  sqlite::Statement s = db.prepare(QString::fromLatin1(sql));
  if (textKey) s.bind(1, keyText);
  else s.bind(1, key);
  return s;
}

class Attachment {
public:
  Attachment(sqlite::Database &db, const QString &path) : db_(db) {
    db_.execute(QStringLiteral("ATTACH DATABASE ? AS staged"), {path});
  }
  ~Attachment() {
    try {
      db_.execute(QStringLiteral("DETACH DATABASE staged"));
    } catch (const sqlite::Error &e) {
      qWarning().noquote() << "Cannot detach the staged book:" << e.message();
    }
  }
  Attachment(const Attachment &) = delete;
  Attachment &operator=(const Attachment &) = delete;

private:
  sqlite::Database &db_;
};
}  // namespace

QCoro::Task<DbResult<void>> BookDatabase::moveStagedBook(const QString &stagingPath, const QString &bookKey,
                                                         const StagedBookRow &row, std::optional<quint64> session) {
  return run<void>([stagingPath, bookKey, row, session](sqlite::Database &db) {
    if (bookimport::interrupted()) throw sqlite::Error(QStringLiteral("the import was interrupted"));
    // Checked here, on the store's own thread: a sign-out ends the session
    // before it queues the store's emptying, so a move that passes runs
    // before that emptying and is removed by it.
    if (session && !AuthSession::isCurrent(*session))
      throw sqlite::Error(QStringLiteral("the account signed out during the import"));
    if (!digitsOnly(bookKey)) throw sqlite::Error(QStringLiteral("the book key \"%1\" is not a number").arg(bookKey));
    const qint64 key = bookKey.toLongLong();
    const QString keyText = bookKey;

    Attachment attached(db, stagingPath);
    sqlite::Transaction t(db, true);
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS images (id INTEGER PRIMARY KEY AUTOINCREMENT, bookID TEXT, data TEXT)"));
    if (row.document) {
      const QString documentKey = row.document->bookKey();
      if (!digitsOnly(documentKey) || documentKey.toLongLong() != key)
        throw sqlite::Error(QStringLiteral("the document is not book %1").arg(bookKey));
      bookdb::writeBookRow(db, *row.document);
    } else {
      bookdb::writeSampleRow(db, bookKey, row.name, row.realId);
    }
    for (const TableMove &move : kMoves) {
      const QString table = QLatin1String(move.table);
      const qint64 staged =
          db.query(QStringLiteral("SELECT count(*) AS n FROM staged.%1").arg(table)).value(0).value(QStringLiteral("n")).toLongLong();
      prepareWithKey(db, move.remove, move.textKey, key, keyText).run();
      prepareWithKey(db, move.copy, move.textKey, key, keyText).run();
      const qint64 taken = db.changes();
      if (taken != staged)
        throw sqlite::Error(QStringLiteral("the script wrote %1 rows of %2 that are not of book %3 or not of the "
                                           "expected kinds and ranges")
                                .arg(staged - taken)
                                .arg(table, bookKey));
    }
    t.commit();
  });
}
