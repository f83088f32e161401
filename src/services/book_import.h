#pragma once
// The import of a text book's script. The script comes from outside and is
// SQL, so it never runs on the reader's database: its chunks run on a staging
// database of their own (a private file, its own connection, a thread of its
// own) that lets a statement do nothing but create the book tables and insert
// into them, under tight limits on size, time and memory. Only when the whole
// script has run are the book's rows checked and moved into the reader's
// database, with fixed SQL, in one transaction together with the book's row.
// A failure anywhere leaves the reader's database as it was.
#include "services/book_database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace bookimport {

// Tells, line by line, whether a text is a complete SQL statement the way
// sqlite3_complete does, without reading the text again at every question.
class SqlCompleteScanner {
public:
  // `text` must be the text of the previous call with more appended.
  bool complete(QByteArrayView text);
  void reset() { *this = SqlCompleteScanner(); }

private:
  enum class Mode { Normal, Quote, Bracket, BlockComment, LineComment };
  qsizetype pos_ = 0;       // bytes taken for good
  unsigned char state_ = 0; // of sqlite3_complete's machine
  Mode mode_ = Mode::Normal;
  char quote_ = 0;
  bool star_ = false;
  unsigned char commentState_ = 0;
};

// Cuts a script into the chunks that run one at a time. Lines are joined with
// nothing between them; a chunk ends with a line that holds "');" (or that
// creates the footnote table) once the text so far is a complete statement,
// so a page whose text holds "');" stays whole.
class ScriptChunker {
public:
  // Adds a line without its line end; true when it completed a chunk.
  bool addLine(QByteArrayView line);
  QByteArray takeChunk();
  [[nodiscard]] qsizetype pendingSize() const { return chunk_.size(); }

private:
  QByteArray chunk_;
  SqlCompleteScanner scanner_;
};

// Arabic kaf to keheh, Arabic yeh and alef maksura to Farsi yeh, in valid UTF-8.
void normalizeLetters(QByteArray &text);
// Every '<book key>' (with its quotes) becomes '<book key>000000'.
void swapSampleKey(QByteArray &text, const QString &bookKey);
// A chunk as it is executed, in UTF-8: letters normalised, the sample key
// swapped when sampleOf is set, the book markup converted. Text that is not
// UTF-8 or holds a NUL is refused.
QByteArray prepareChunk(QByteArray chunk, const QString &sampleOf, QString *error);

struct ImportRequest {
  QString scriptPath;
  QString bookKey;   // digits; a sample's key ends with "000000"
  QString sampleOf;  // a sample: the book key whose quoted form the script uses
  StagedBookRow row;
  // The account the book is imported for (AuthSession): once it has signed
  // out, the staged book is not moved in. None: whoever is signed in.
  std::optional<quint64> session;
};

// Caps of the staging database.
struct StagingLimits {
  qint64 floorBytes = qint64(16) << 20;  // the staging file may always grow this far
  int scriptMultiple = 8;                // and to this many times the script's size
  int statementMs = 5000;                // one statement's running time
  int maxChunkBytes = 32 << 20;          // one chunk, before conversion; also what may be
                                         // on its way to the staging at once
  // The whole script: its statements may take this much processor time, and
  // this much more per MiB of script; the import as a whole may last
  // `wallMultiple` times that, as it gives way to the interface.
  int totalMsFloor = 10000;
  int totalMsPerMiB = 500;
  int wallMultiple = 3;
};

// Runs the script on a staging file and moves the rows into `db`.
QCoro::Task<DbResult<void>> importBook(BookDatabase &db, ImportRequest request, StagingLimits limits = {});

// The most script a staging held at once: bytes read from the script file
// and not yet run, wherever they were (read ahead, cut, converting, queued
// or running).
struct StagingPeak {
  qint64 scriptBytesHeld = 0;
};

// Runs a script on a new staging file at `stagingPath` (the first half of
// importBook, on the calling thread). Public for tests and the benchmark.
DbResult<void> stageScript(const QString &scriptPath, const QString &stagingPath, const QString &sampleOf,
                           const StagingLimits &limits, StagingPeak *peak = nullptr);

// Ends every running staging at once; later imports fail.
void interruptAll();
// The exit path: interruptAll, then waits for the staging threads (an
// interrupted one ends within moments) and removes their staging files.
void endAll();
// Removes the staging files (and their journals) in the temporary folder
// that no running import of this or another copy of the application owns:
// those of a run that was killed. Returns how many files were removed.
int removeStaleStagings();
// Runs `sweep` (removeStaleStagings) on a worker, as start-up does. An import
// started meanwhile waits for it before it makes its staging file, so the
// sweep never meets an import of this run. The future gives the count.
QFuture<int> removeStaleStagingsInBackground(std::function<int()> sweep = &removeStaleStagings);
[[nodiscard]] bool interrupted();
// Imports whose staging is done and whose rows are being moved into the
// store; they still own their staging file.
[[nodiscard]] int movesUnderWay();
// For tests: imports may run again.
void resetInterrupt();

}  // namespace bookimport
