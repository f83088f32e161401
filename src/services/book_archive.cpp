// The book-archive operations of Utils: open a downloaded archive, import a
// text book or extract a PDF or EPUB, record the book, push its reader.
#include "services/book_archive.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "core/settings.h"
#include "data/models/document_model.h"
#include "services/auth_session.h"
#include "services/book_database.h"
#include "services/book_image_service.h"
#include "services/message_service.h"
#include "services/reading_positions.h"
#include "utils/utils.h"
#include "utils/viewer_arguments.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <coroutine>
#include <memory>
#include <vector>

namespace bookarchive {

namespace {
// The choosers match these endings case-sensitively; pushReader lowercases the file name first.
const QString kTxt = QStringLiteral(".txt");
const QString kPdf = QStringLiteral(".pdf");
const QString kEpub = QStringLiteral(".epub");
// Marks a sample: book key 42 becomes "42000000", archive "42.zip" becomes "42.zip000000".
const QString kSampleSuffix = QStringLiteral("000000");

// First index whose name ends in `ending`, tagged with `kind`; the empty choice when no name does,
// including for an empty list.
EntryChoice firstWithEnding(const QStringList &names, const QString &ending, BookKind kind) {
  for (int i = 0; i < names.size(); ++i)
    if (names.at(i).endsWith(ending, Qt::CaseSensitive)) return {kind, i};
  return {};
}
}  // namespace

// An EPUB or PDF wins only if it comes before the first name that is neither; that name triggers a
// scan for any .txt in the list. E.g. {"b.epub","a.txt"} gives Epub at 0, but
// {"notes","b.epub","a.txt"} gives Text at 2. With no match at all the empty choice is returned.
EntryChoice chooseBookEntry(const QStringList &names) {
  for (int i = 0; i < names.size(); ++i) {
    const QString &name = names.at(i);
    if (name.endsWith(kEpub)) return {BookKind::Epub, i};
    if (name.endsWith(kPdf)) return {BookKind::Pdf, i};
    const EntryChoice text = firstWithEnding(names, kTxt, BookKind::Text);
    if (text.kind != BookKind::None) return text;
  }
  return {};
}

// fileType 1, 2, 3 pick the first .txt, .pdf, .epub; any other number picks nothing, which
// usable() reports as an archive holding no book.
EntryChoice chooseSampleEntry(const QStringList &names, int fileType) {
  switch (fileType) {
  case 1:
    return firstWithEnding(names, kTxt, BookKind::Text);
  case 2:
    return firstWithEnding(names, kPdf, BookKind::Pdf);
  case 3:
    return firstWithEnding(names, kEpub, BookKind::Epub);
  default:
    return {};
  }
}

// Plain first match in list order among all three endings, so a .txt listed first wins over a
// later EPUB.
EntryChoice chooseOfflineEntry(const QStringList &names) {
  for (int i = 0; i < names.size(); ++i) {
    const QString &name = names.at(i);
    if (name.endsWith(kTxt)) return {BookKind::Text, i};
    if (name.endsWith(kPdf)) return {BookKind::Pdf, i};
    if (name.endsWith(kEpub)) return {BookKind::Epub, i};
  }
  return {};
}

// Caps passed to ZipArchive::open: 1000 entries, 2^30 bytes (1 GiB) per entry and in total, ratio
// 100 with a 2^20 byte (1 MiB) floor.
ZipLimits archiveLimits() {
  ZipLimits l;
  l.maxEntries = 1000;
  l.maxEntrySize = qint64(1) << 30;
  l.maxTotalSize = qint64(1) << 30;
  l.maxRatio = 100;
  l.ratioFloor = qint64(1) << 20;
  return l;
}

// One fixed name per kind in the temp directory, so each extraction of a kind overwrites the
// previous one; None gives an empty path.
QString extractedPath(BookKind kind) {
  const QDir dir(settings::tempDir());
  switch (kind) {
  case BookKind::Text:
    return dir.filePath(QStringLiteral("temp_file.txt"));
  case BookKind::Pdf:
    return dir.filePath(QStringLiteral("temp_file.pdf"));
  case BookKind::Epub:
    return dir.filePath(QStringLiteral("temp_file.epub"));
  case BookKind::None:
    break;
  }
  return {};
}

void removeExtractedBooks() {
  for (const BookKind kind : {BookKind::Text, BookKind::Pdf, BookKind::Epub}) QFile::remove(extractedPath(kind));
}

// At most 18 digits, so the value always fits a qint64 (its largest value has 19 digits) and
// toLongLong cannot overflow. Empty text or any character outside '0'..'9' fails.
bool isDigits(const QString &text) {
  if (text.isEmpty() || text.size() > 18) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// "123" gives "123.zip", or "123.zip000000" for a sample; a non-numeric id gives an empty name,
// which getSavePath_ turns into an empty path.
QString archiveFileName(const QString &documentId, bool isSample) {
  if (!isDigits(documentId)) return {};
  return documentId + QStringLiteral(".zip") + (isSample ? kSampleSuffix : QString());
}

// `choose` runs on a thread-pool thread. Results: open failure (error set), no chosen entry (no
// error, kind None), extraction failure (error set), or kind and path of the written file.
QCoro::Task<Extracted> extract(QString archivePath, std::function<EntryChoice(const QStringList &)> choose) {
  // Inflating a large book takes longer than a frame: off the interface thread.
  QFuture<Extracted> work = QtConcurrent::run([archivePath, choose] {
    Extracted out;
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    QString error;
    std::unique_ptr<ZipArchive> zip = ZipArchive::open(archivePath, archiveLimits(), &error);
    if (!zip) {
      out.error = error;
      // A missing archive fails to open but is not damaged, so usable() does not try to delete it.
      out.damaged = QFileInfo::exists(archivePath);
      return out;
    }
    const EntryChoice choice = choose(zip->names());
    if (choice.kind == BookKind::None) return out;
    const QString path = extractedPath(choice.kind);
    if (!zip->extractTo(choice.index, path, &error)) {
      out.error = error;
      // Only an archive-level failure marks it damaged; a failure writing the output file leaves
      // the archive kept.
      out.damaged = zip->lastFailure() == ZipArchive::Failure::Archive;
      return out;
    }
    out.kind = choice.kind;
    out.path = path;
    return out;
  });
  const Extracted result = co_await work;
  co_return result;
}

namespace {
// Book keys whose "check the row, then import" is under way; a second
// opening of the same book waits for the first instead of importing again.
struct KeyGate {
  std::vector<std::coroutine_handle<>> waiters;
};

// A key is present exactly while some coroutine holds its lock; the value is the gate its waiters
// park on.
QHash<QString, std::shared_ptr<KeyGate>> &heldKeys() {
  static QHash<QString, std::shared_ptr<KeyGate>> keys;
  return keys;
}

struct GateOpened {
  std::shared_ptr<KeyGate> gate;
  bool await_ready() const noexcept { return false; }
  // Always suspends, parking the caller on the gate until the holder's lock is released.
  void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

// Held until the last copy goes; the waiters then resume from the event loop.
using KeyLock = std::shared_ptr<void>;

// The loop re-checks after each wake-up. E.g. A holds "42", B and C wait on A's gate; A's release
// removes the key and queues B and C; B runs first, finds no gate and installs its own; C then
// finds B's gate and waits again.
QCoro::Task<KeyLock> lockKey(QString key) {
  while (std::shared_ptr<KeyGate> gate = heldKeys().value(key)) {
    GateOpened opened{gate};
    co_await opened;
  }
  auto gate = std::make_shared<KeyGate>();
  heldKeys().insert(key, gate);
  // A shared_ptr holding null still calls its deleter when the last copy goes. Waiters resume
  // through the event loop, not inline, so the releasing coroutine finishes first.
  co_return KeyLock(nullptr, [key, gate](void *) {
    heldKeys().remove(key);
    for (std::coroutine_handle<> h : gate->waiters)
      QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
  });
}

QJsonObject jsonOf(const QVariantMap &map) { return QJsonObject::fromVariantMap(map); }

QString text(const QVariantMap &map, const char *key) { return Utils::mapText(map, key); }

// The cover of a recorded book, fetched beside whatever comes next.
QCoro::Task<> fetchCover(QString bookKey, QString image) {
  // No image name: nothing fetched. A failed download is only logged; the caller never waits for
  // this task.
  if (image.isEmpty()) co_return;
  QCoro::Task<CoverDownload> task = BookImageService::downloadImage(bookKey, image);
  const CoverDownload r = co_await task;
  if (!r.ok()) qWarning().noquote() << "Cover of book" << bookKey << "not stored:" << r.error;
}

// 3600 * 1000 ms is one hour, so the notice lasts until importText removes it. With no overlay 0
// is returned and nothing is shown.
int showProcessingNotice(Overlay *overlay) {
  if (!overlay) return 0;
  NoticeOptions o;
  o.background = QColor::fromRgba(MessageService::infoColor);
  o.textColor = Qt::white;
  o.fontFamily = fonts::family(QStringLiteral("sans"));
  o.durationMs = 3600 * 1000;
  return overlay->showNotice(loc::t("processing_book"), o);
}

// fileType must agree with the lowercased ending: 1 .txt, 2 .pdf, 3 .epub. E.g. type 2 with
// "Book.PDF" goes to "/pdfViewer", or "/pdfViewer/sample" for a sample. A mismatch or a missing
// router pushes nothing and returns false.
bool pushReader(const QString &file, int fileType, const QString &bookId, const QVariantMap &map, bool sample) {
  const QString lower = file.toLower();
  ViewerArguments a;
  a.bookId = bookId;
  a.data = map;
  QString route;
  QVariantMap args;
  if (fileType == 1 && lower.endsWith(kTxt)) {
    route = QStringLiteral("/txtViewer");
    a.textFilePath = file;
    args = a.textRoute();
  } else if (fileType == 2 && lower.endsWith(kPdf)) {
    route = QStringLiteral("/pdfViewer");
    a.filePath = file;
    args = a.fileRoute();
  } else if (fileType == 3 && lower.endsWith(kEpub)) {
    route = QStringLiteral("/epubViewer");
    a.filePath = file;
    args = a.fileRoute();
  } else {
    qWarning().noquote() << "The book file" << QFileInfo(file).fileName() << "is not of file type" << fileType;
    return false;
  }
  if (sample) route += QStringLiteral("/sample");
  Router *router = Router::instance();
  if (!router) return false;
  router->push(route, args);
  return true;
}

// What went wrong with an archive reaches the console, and the reader is
// told: a tap that opens nothing would look like a dead button. An archive
// that is unreadable, breaks a cap or holds no book goes, so the next tap
// downloads it again.
bool usable(const Extracted &e, const QString &archivePath, const QPointer<QWidget> &context) {
  const QString name = QFileInfo(archivePath).fileName();
  // An open or extraction error removes the archive only when it was marked damaged; a book-less
  // archive is always removed.
  bool unusable = e.damaged;
  if (!e.error.isEmpty()) {
    qWarning().noquote() << "Cannot open the book archive" << name + ":" << e.error;
  } else if (e.kind == BookKind::None) {
    qWarning().noquote() << "The book archive" << name << "holds no book file";
    unusable = true;
  } else {
    return true;
  }
  if (unusable && !QFile::remove(archivePath)) qWarning().noquote() << "Cannot remove the unusable archive" << name;
  // With the context widget gone, the reader is not told; the console line still records it.
  if (context) MessageService::errorMsg(context, loc::t(unusable ? "book_file_damaged" : "an_error_occurred"), MessageService::outcomeMs);
  return false;
}

// A book with no position on this machine opens where the service has it
// now, so the service's lists are asked for before its reader opens.
QCoro::Task<void> learnPosition(QString bookKey) {
  // A locally stored position wins; with no database or a failed read, the service's positions are
  // learned anyway.
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (db) {
    QCoro::Task<DbResult<std::optional<DbRow>>> reading = db->getBook(bookKey);
    const DbResult<std::optional<DbRow>> row = co_await reading;
    if (row.ok() && ReadingPositions::stored(row.value())) co_return;
  }
  QCoro::Task<void> learning = ReadingPositions::learn();
  co_await learning;
}

// One book opens at a time: a tap while a book opens (its import can take
// seconds) opens nothing, instead of a second reader stacked over the first
// and a shared extracted file written twice over.
bool openingBook = false;

// Held by an opening from its start to its end, whichever way it ends.
struct OpeningClaim {
  bool held = false;
  // Only the first claim while none is held becomes held; one made meanwhile stays unheld, and its
  // destructor leaves the flag alone.
  OpeningClaim() {
    if (openingBook) return;
    openingBook = held = true;
  }
  ~OpeningClaim() {
    if (held) openingBook = false;
  }
  OpeningClaim(const OpeningClaim &) = delete;
  OpeningClaim &operator=(const OpeningClaim &) = delete;
};

// Whether the account that opened a book is still signed in. Work it started
// writes nothing once it has signed out, and a book file extracted meanwhile
// goes, as sign-out removed those before it.
bool stillSignedIn(quint64 session, const QString &extracted = QString()) {
  // After a sign-out the extracted file, if named, is removed before reporting false.
  if (AuthSession::isCurrent(session)) return true;
  if (!extracted.isEmpty()) QFile::remove(extracted);
  return false;
}

// The row of a PDF or EPUB book from its document map, for the account of `session`.
QCoro::Task<bool> recordFileBook(const QVariantMap &document, quint64 session) {
  // True once the write was attempted, whatever it returned; false for a map DocumentModel cannot
  // read or a sign-out while the database opened.
  QString error;
  const std::optional<DocumentModel> record = DocumentModel::fromImportMap(jsonOf(document), &error);
  if (!record) {
    qWarning().noquote() << "Cannot record the book:" << error;
    co_return false;
  }
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!stillSignedIn(session)) co_return false;
  QCoro::Task<bool> write = db->insertBook2(*record);
  co_await write;  // a failed write is on the console; the book still opens
  co_return true;
}
}  // namespace

// Shows a processing notice, then, under the key's lock, checks for a row: an error, a sign-out,
// an existing row (optionally refreshed) or a new import. The lock is released before the notice
// goes and the outcome is reported.
QCoro::Task<bool> importText(BookDatabase &db, QWidget *context, QString scriptPath, QString bookKey,
                             QVariantMap map, ImportOptions options) {
  const bool sample = options.sample;
  const quint64 session = AuthSession::current();
  QPointer<Overlay> overlay = context ? Overlay::of(context) : nullptr;
  const int notice = showProcessingNotice(overlay);
  // Sample rows live under the suffixed key, so a book and its sample are locked and stored apart.
  const QString key = sample ? bookKey + kSampleSuffix : bookKey;
  QString error;
  if (!isDigits(bookKey)) {
    error = QStringLiteral("the book key \"%1\" is not a number").arg(bookKey);
  } else {
    QCoro::Task<KeyLock> locking = lockKey(key);
    // Held until the end of this block, covering both the existence check and the import, so a
    // second opening of the same key waits here.
    const KeyLock lock = co_await locking;
    QCoro::Task<DbResult<bool>> checking = db.bookExist(key);
    const DbResult<bool> exists = co_await checking;
    if (!exists.ok()) {
      error = exists.error();
    } else if (!stillSignedIn(session)) {
      error = QStringLiteral("the account signed out");
    } else if (exists.value()) {
      // Recorded already: the row is refreshed, the script never runs again.
      // A refresh that fails leaves the stored book as it is and opens it.
      if (!sample && options.refreshExisting) {
        QString why;
        const std::optional<DocumentModel> record = DocumentModel::fromImportMap(jsonOf(map), &why);
        if (record) {
          QCoro::Task<bool> write = db.insertBook2(*record);
          co_await write;
          fetchCover(bookKey, text(map, "image"));
        } else {
          qWarning().noquote() << "The stored book" << key << "keeps its row:" << why;
        }
      }
    } else {
      // A sample row gets a name like the localized "sample" plus a space plus the title, and a
      // realId of the document id plus "000000"; a full book row comes from the map.
      bookimport::ImportRequest request;
      request.scriptPath = scriptPath;
      request.bookKey = key;
      request.session = session;
      if (sample) {
        request.sampleOf = bookKey;
        request.row.name = loc::t("sample") + QLatin1Char(' ') + text(map, "title");
        request.row.realId = text(map, "id") + kSampleSuffix;
      } else {
        request.row.document = DocumentModel::fromImportMap(jsonOf(map), &error);
      }
      // An unreadable document map leaves `error` set here and skips the import.
      if (error.isEmpty()) {
        QCoro::Task<DbResult<void>> importing = bookimport::importBook(db, request, options.limits);
        const DbResult<void> r = co_await importing;
        if (!r.ok()) error = r.error();
        else if (!sample && stillSignedIn(session)) fetchCover(bookKey, text(map, "image"));
      }
    }
  }
  // The notice goes on every path, success or failure.
  if (overlay) overlay->removeNotice(notice);
  // After a sign-out nothing is opened and nothing needs telling.
  if (!stillSignedIn(session, scriptPath)) co_return false;
  if (error.isEmpty()) co_return true;
  qWarning().noquote() << QStringLiteral("Error in insertBookToDB: ") + error;
  if (overlay && overlay->window()) MessageService::errorMsg(overlay->window(), loc::t("an_error_occurred"));
  co_return false;
}

}  // namespace bookarchive

using namespace bookarchive;

// Empty for a non-numeric id; otherwise "<id>.zip" in the data directory.
QString Utils::getSavePath_(const QString &documentId) {
  const QString name = archiveFileName(documentId, false);
  return name.isEmpty() ? QString() : QDir(settings::dataDir()).filePath(name);
}

bool Utils::displayBook(const QString &file, int fileType, qint64 bookKey, const QVariantMap &map) {
  return pushReader(file, fileType, QString::number(bookKey), map, false);
}

bool Utils::displaySample(const QString &file, int fileType, qint64 bookKey, const QVariantMap &map) {
  // The reader gets the sample's suffixed key, matching the row importText and unzipFileSample
  // write.
  return pushReader(file, fileType, QString::number(bookKey) + kSampleSuffix, map, true);
}

// Full-book import with default options; the sample variant below differs only in options.sample.
QCoro::Task<bool> Utils::insertBookToDB(QWidget *context, QString scriptPath, QString bookKey, QVariantMap map) {
  QPointer<QWidget> ctx(context);
  BookDatabase *db = co_await BookDatabase::getInstance();
  QCoro::Task<bool> task = importText(*db, ctx, scriptPath, bookKey, map);
  co_return co_await task;
}

QCoro::Task<bool> Utils::insertSampleToDB(QWidget *context, QString scriptPath, QString bookKey, QVariantMap map) {
  QPointer<QWidget> ctx(context);
  BookDatabase *db = co_await BookDatabase::getInstance();
  ImportOptions options;
  options.sample = true;
  QCoro::Task<bool> task = importText(*db, ctx, scriptPath, bookKey, map, options);
  co_return co_await task;
}

QCoro::Task<void> Utils::unzipFile(QWidget *context, QString archivePath, int fileType, qint64 bookKey,
                                   QVariantMap map) {
  const OpeningClaim claim;
  if (!claim.held) co_return;
  QPointer<QWidget> ctx(context);
  const quint64 session = AuthSession::current();
  const QVariantMap document = ViewerArguments::documentOf(map);
  // A QCoro task starts eagerly, so learning runs while the archive is extracted and is awaited
  // only before the reader opens.
  QCoro::Task<void> learning = learnPosition(QString::number(bookKey));
  QCoro::Task<Extracted> extracting = extract(archivePath, chooseBookEntry);
  const Extracted e = co_await extracting;
  // Both checks end the opening quietly beyond what they log or show; a sign-out also removes the
  // extracted file.
  if (!usable(e, archivePath, ctx) || !stillSignedIn(session, e.path)) co_return;
  if (e.kind == BookKind::Text) {
    QCoro::Task<bool> importing = insertBookToDB(ctx, e.path, QString::number(bookKey), document);
    const bool imported = co_await importing;
    // Awaited before display so the reader opens at any position just learned.
    co_await std::move(learning);
    if (imported && stillSignedIn(session, e.path)) displayBook(e.path, fileType, bookKey, document);
    co_return;
  }
  QCoro::Task<bool> recording = recordFileBook(document, session);
  if (!co_await recording) {
    // Called for its side effect: after a sign-out the extracted file is removed.
    stillSignedIn(session, e.path);
    co_return;
  }
  co_await std::move(learning);
  if (!stillSignedIn(session, e.path)) co_return;
  fetchCover(QString::number(bookKey), text(document, "image"));
  displayBook(e.path, fileType, bookKey, map);
}

QCoro::Task<void> Utils::unzipFileSample(QWidget *context, QString archivePath, int fileType, qint64 bookKey,
                                         QVariantMap map) {
  const OpeningClaim claim;
  if (!claim.held) co_return;
  QPointer<QWidget> ctx(context);
  const quint64 session = AuthSession::current();
  QCoro::Task<Extracted> extracting = extract(archivePath, [fileType](const QStringList &names) {
    return chooseSampleEntry(names, fileType);
  });
  const Extracted e = co_await extracting;
  if (!usable(e, archivePath, ctx) || !stillSignedIn(session, e.path)) co_return;
  const QVariantMap document = ViewerArguments::documentOf(map);
  const QString key = QString::number(bookKey);
  if (e.kind == BookKind::Text) {
    QCoro::Task<bool> importing = insertSampleToDB(ctx, e.path, key, document);
    // The text branch always displays as file type 1, matching the .txt just imported.
    if (co_await importing) displaySample(e.path, 1, bookKey, document);
    co_return;
  }
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!stillSignedIn(session, e.path)) co_return;
  // The sample row is written under the suffixed key; a failed write is only logged and the sample
  // opens anyway.
  QCoro::Task<DbResult<bool>> recording =
      db->insertBook(key + kSampleSuffix, loc::t("sample") + QLatin1Char(' ') + text(document, "title"),
                     QStringLiteral("00") + text(document, "id"));
  const DbResult<bool> recorded = co_await recording;
  if (!recorded.ok()) qWarning().noquote() << "Cannot record the sample:" << recorded.error();
  displaySample(e.path, fileType, bookKey, map);
}

QCoro::Task<void> Utils::openOfflineBook(QWidget *context, QString documentId, QString bookKey, QVariantMap row) {
  const OpeningClaim claim;
  if (!claim.held) co_return;
  QPointer<QWidget> ctx(context);
  const QString archivePath = getSavePath_(documentId);
  // A non-numeric document id or book key stops here, before any extraction.
  if (archivePath.isEmpty() || !isDigits(bookKey)) {
    qWarning().noquote() << "Cannot open the stored book: its ids are not numbers";
    co_return;
  }
  const quint64 session = AuthSession::current();
  QCoro::Task<Extracted> extracting = extract(archivePath, chooseOfflineEntry);
  const Extracted e = co_await extracting;
  if (!usable(e, archivePath, ctx) || !stillSignedIn(session, e.path)) co_return;
  // Cannot overflow: isDigits limits the key to 18 digits.
  const qint64 key = bookKey.toLongLong();
  // The offline map names the book and nothing more; the row it was opened
  // from is kept as it is (only a row gone meanwhile is written again).
  const QVariantMap offline{{QStringLiteral("id"), documentId},
                            {QStringLiteral("web_id"), bookKey},
                            {QStringLiteral("title"), row.value(QStringLiteral("name")).toString()}};
  BookDatabase *db = co_await BookDatabase::getInstance();
  if (!stillSignedIn(session, e.path)) co_return;
  if (e.kind == BookKind::Text) {
    ImportOptions options;
    // The existing row is kept as it is; only a missing row is imported again.
    options.refreshExisting = false;
    QCoro::Task<bool> importing = importText(*db, ctx, e.path, bookKey, offline, options);
    if (co_await importing) displayBook(e.path, 1, key, offline);
    co_return;
  }
  QCoro::Task<DbResult<bool>> checking = db->bookExist(bookKey);
  const DbResult<bool> exists = co_await checking;
  if (!stillSignedIn(session, e.path)) co_return;
  // A failed check counts as a missing row, so the row is written again.
  if (!exists.ok() || !exists.value()) {
    QCoro::Task<bool> recording = recordFileBook(offline, session);
    if (!co_await recording) co_return;
  }
  // The file type follows the extracted kind: PDF 2, otherwise EPUB 3.
  displayBook(e.path, e.kind == BookKind::Pdf ? 2 : 3, key, offline);
}
