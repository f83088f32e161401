// The last step of a text book's import: the staged rows move into the store.
#include "services/book_database.h"
#include "services/book_database_p.h"
#include "services/book_import.h"

namespace {
// Each check counts the staged rows that are not of this book or not of the
// kinds the readers read back (page numbers and ids are integers, texts are
// texts). The one parameter is the book key, as text where `textKey` is set
// (images.bookID is a text column), else as a number.
struct TableCheck {
  const char *table;
  const char *badRows;
  bool textKey = false;
};
const TableCheck kChecks[] = {
    {"contents",
     "SELECT count(*) FROM staged.contents WHERE typeof(t5) != 'integer' OR t5 != ?1 OR typeof(t1) != 'integer' "
     "OR typeof(t3) != 'integer' OR typeof(t4) != 'text'"},
    {"titles",
     "SELECT count(*) FROM staged.titles WHERE typeof(t6) != 'integer' OR t6 != ?1 OR typeof(t1) != 'integer' "
     "OR typeof(t2) != 'text' OR typeof(t3) != 'text' OR typeof(t5) != 'text' OR trim(t3) = '' "
     "OR trim(t3) GLOB '*[^0-9]*' OR length(trim(t3)) > 9"},
    {"extra_text",
     "SELECT count(*) FROM staged.extra_text WHERE typeof(book_id) != 'integer' OR book_id != ?1 "
     "OR typeof(page_number) != 'integer' OR typeof(pavaragh_number) != 'integer' OR typeof(title) != 'text'"},
    {"images", "SELECT count(*) FROM staged.images WHERE typeof(bookID) != 'text' OR bookID != ?1", true},
};

// Fixed statements: this book's old rows go, the staged ones come in.
struct Move {
  const char *sql;
  bool textKey = false;
};
const Move kMoves[] = {
    {"DELETE FROM main.contents WHERE t5 = ?1"},
    {"DELETE FROM main.titles WHERE t6 = ?1"},
    {"DELETE FROM main.extra_text WHERE book_id = ?1"},
    {"DELETE FROM main.images WHERE bookID = ?1", true},
    {"INSERT INTO main.contents (t1, t2, t3, t4, t5) SELECT t1, t2, t3, t4, t5 FROM staged.contents "
     "WHERE t5 = ?1 ORDER BY rowid"},
    {"INSERT INTO main.titles (t1, t2, t3, t4, t5, t6, t7) SELECT t1, t2, t3, t4, t5, t6, t7 FROM staged.titles "
     "WHERE t6 = ?1 ORDER BY rowid"},
    {"INSERT INTO main.extra_text (book_id, title, page_number, pavaragh_number, type) "
     "SELECT book_id, title, page_number, pavaragh_number, type FROM staged.extra_text WHERE book_id = ?1 "
     "ORDER BY rowid"},
    {"INSERT INTO main.images (bookID, data) SELECT bookID, data FROM staged.images WHERE bookID = ?1 "
     "ORDER BY rowid",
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
                                                         const StagedBookRow &row) {
  return run<void>([stagingPath, bookKey, row](sqlite::Database &db) {
    if (bookimport::interrupted()) throw sqlite::Error(QStringLiteral("the import was interrupted"));
    if (!digitsOnly(bookKey)) throw sqlite::Error(QStringLiteral("the book key \"%1\" is not a number").arg(bookKey));
    const qint64 key = bookKey.toLongLong();
    const QString keyText = bookKey;

    Attachment attached(db, stagingPath);
    sqlite::Transaction t(db, true);
    for (const TableCheck &check : kChecks) {
      sqlite::Statement s = prepareWithKey(db, check.badRows, check.textKey, key, keyText);
      const qint64 bad = s.step() ? s.integer(0) : 0;
      if (bad > 0)
        throw sqlite::Error(QStringLiteral("the script wrote %1 rows of %2 that are not of book %3 or not of the "
                                           "expected kinds")
                                .arg(bad)
                                .arg(QLatin1String(check.table), bookKey));
    }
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
    for (const Move &move : kMoves) prepareWithKey(db, move.sql, move.textKey, key, keyText).run();
    t.commit();
  });
}
