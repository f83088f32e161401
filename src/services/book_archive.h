#pragma once
// The parts of the book-archive operations of Utils (declared in utils.h)
// that tests and the benchmark reach directly: which entry of an archive is
// the book, where extracted books and archives go, and the text-book import
// on a given store.
#include "core/zip_archive.h"
#include "services/book_import.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class BookDatabase;
class QWidget;

namespace bookarchive {

enum class BookKind { None, Text, Pdf, Epub };

struct EntryChoice {
  BookKind kind = BookKind::None;
  int index = -1;
  bool operator==(const EntryChoice &) const = default;
};

// A downloaded book: the first entry when it is an EPUB or a PDF; else the
// first text script anywhere in the archive; else the first EPUB or PDF.
EntryChoice chooseBookEntry(const QStringList &names);
// A sample: the first entry of the file type's kind (1 text, 2 PDF, 3 EPUB).
EntryChoice chooseSampleEntry(const QStringList &names, int fileType);
// A stored book opened offline: the first text, PDF or EPUB entry.
EntryChoice chooseOfflineEntry(const QStringList &names);

// The caps every book archive is read under.
ZipLimits archiveLimits();

// "temp_file.txt", ".pdf" or ".epub" in the private temporary folder.
QString extractedPath(BookKind kind);
// Removes the extracted books (sign-out): nothing of the account's books is
// left in the temporary folder.
void removeExtractedBooks();

// True for a non-empty text of ASCII digits that fits a book key.
bool isDigits(const QString &text);

// The archive's name in the data folder: the document id and ".zip", a
// sample's followed by "000000". Empty when the id is not all digits.
QString archiveFileName(const QString &documentId, bool isSample);

struct Extracted {
  BookKind kind = BookKind::None;
  QString path;      // the extracted file
  QString error;     // empty on success (also when no entry was usable)
  bool damaged = false;  // the archive itself is unreadable or breaks a cap
};
// Opens the archive and writes the chosen entry over its temp_file, on a
// worker thread.
QCoro::Task<Extracted> extract(QString archivePath, std::function<EntryChoice(const QStringList &)> choose);

struct ImportOptions {
  bool sample = false;           // insertSampleToDB: the key gets its sample suffix
  bool refreshExisting = true;   // a recorded book's row is written again from the map
  bookimport::StagingLimits limits;
};
// insertBookToDB and insertSampleToDB on a given store.
QCoro::Task<bool> importText(BookDatabase &db, QWidget *context, QString scriptPath, QString bookKey,
                             QVariantMap map, ImportOptions options = {});

}  // namespace bookarchive
