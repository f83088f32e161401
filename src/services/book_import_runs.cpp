// The running imports: each staging has a thread of its own and a file in
// the temporary folder. Both are known here, so the exit path can wait for
// the threads and remove the files; and a running import holds a lock on its
// file, so a start-up can tell the files that a killed run left behind from
// those another copy of the application is still writing.
#include "services/book_import.h"
#include "services/book_import_p.h"

#include "core/settings.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <QUuid>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace bookimport {

namespace {
const char *const kSiblings[] = {"-journal", "-wal", "-shm"};

// The file and its journals; how many there were.
int removeStaging(const QString &path) {
  int removed = QFile::remove(path) ? 1 : 0;
  for (const char *suffix : kSiblings) removed += QFile::remove(path + QLatin1String(suffix)) ? 1 : 0;
  return removed;
}

// An open staging file; while open, its lock marks it as a running import's.
class OwnedFile {
public:
  OwnedFile() = default;
  explicit OwnedFile(int fd) : fd_(fd) {}
  ~OwnedFile() { reset(); }
  OwnedFile(OwnedFile &&o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  OwnedFile &operator=(OwnedFile &&o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  OwnedFile(const OwnedFile &) = delete;
  OwnedFile &operator=(const OwnedFile &) = delete;
  [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

bool sameFile(int fd, const QByteArray &path) {
  struct stat mine {}, there {};
  return ::fstat(fd, &mine) == 0 && ::lstat(path.constData(), &there) == 0 && mine.st_dev == there.st_dev &&
         mine.st_ino == there.st_ino;
}

// A new staging file (0600), locked. Not open when the name was taken, or
// when a start-up elsewhere took the new file for a stale one and removed it
// before the lock was had.
OwnedFile createOwned(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return {};
  OwnedFile file(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another start-up is looking at it and removes it. A folder whose files
    // cannot be locked at all keeps the file unlocked: start-ups leave it be.
    if (errno == EWOULDBLOCK) return {};
  }
  if (!sameFile(fd, name)) return {};
  return file;
}

// Removes the file and its journals when nobody holds its lock; how many
// files went.
int removeIfStale(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  const OwnedFile probe(fd);
  // Locked by a running import, or not lockable here: it may be in use.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, name)) return 0;
  return removeStaging(path);
}

struct Running {
  std::thread thread;
  QString path;
  OwnedFile file;
  bool moving = false;  // staged; its rows are on their way into the store
};

struct Registry {
  std::mutex mutex;
  std::map<quint64, Running> running;
  quint64 next = 0;
};

// Never destroyed: a staging the exit path did not wait for (a test's) may
// still be ending while the process's static objects go.
Registry &registry() {
  static auto *r = new Registry;
  return *r;
}

// The staging has given its result: its thread ends now. The entry stays
// until the staging file is gone, so an exit while the rows are moved still
// finds the file and removes it. False when the exit path took it already.
bool stagingDone(quint64 id) {
  std::thread thread;
  {
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.running.find(id);
    if (it == reg.running.end()) return false;
    thread = std::move(it->second.thread);
    it->second.moving = true;
  }
  if (thread.joinable()) thread.join();
  return true;
}

// The file is gone; its lock goes with the entry.
void forget(quint64 id) {
  Registry &reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.running.erase(id);
}

// The start-up sweep that runs on a worker, if any.
struct Sweep {
  std::mutex mutex;
  QFuture<int> future;
};

Sweep &sweep() {
  static auto *s = new Sweep;
  return *s;
}

QFuture<int> runningSweep() {
  Sweep &s = sweep();
  std::lock_guard lock(s.mutex);
  return s.future;
}

const QRegularExpression &stagingName() {
  static const QRegularExpression re(QStringLiteral("^staging-[0-9a-f]{32}\\.db(-journal|-wal|-shm)?$"));
  return re;
}
}  // namespace

QCoro::Task<DbResult<void>> importBook(BookDatabase &db, ImportRequest request, StagingLimits limits) {
  if (interrupted()) co_return DbResult<void>::failure(QStringLiteral("the import was interrupted"));
  // The start-up sweep ends before this import makes a staging file for it to look at.
  if (QFuture<int> sweeping = runningSweep(); sweeping.isValid() && !sweeping.isFinished()) {
    co_await sweeping;
    if (interrupted()) co_return DbResult<void>::failure(QStringLiteral("the import was interrupted"));
  }
  const QDir temp(settings::tempDir());
  QString staging;
  OwnedFile file;
  for (int attempt = 0; attempt < 3 && !file.isOpen(); ++attempt) {
    staging = temp.filePath(QStringLiteral("staging-%1.db").arg(QUuid::createUuid().toString(QUuid::Id128)));
    file = createOwned(staging);
  }
  if (!file.isOpen()) co_return DbResult<void>::failure(QStringLiteral("cannot create the staging file"));

  auto promise = std::make_shared<QPromise<DbResult<void>>>();
  QFuture<DbResult<void>> staged = promise->future();
  promise->start();
  Registry &reg = registry();
  quint64 id = 0;
  {
    std::lock_guard lock(reg.mutex);
    id = reg.next++;
    Running &run = reg.running[id];
    run.path = staging;
    run.file = std::move(file);
    // A thread of its own, so its lowered priority goes with it.
    run.thread = std::thread([promise, request, staging, limits] {
      detail::yieldToInterface();
      promise->addResult(stageScript(request.scriptPath, staging, request.sampleOf, limits));
      promise->finish();
    });
  }
  DbResult<void> r = co_await staged;
  // The exit path may have taken the staging (and removed its file) already.
  if (!stagingDone(id) && r.ok()) r = DbResult<void>::failure(QStringLiteral("the import was interrupted"));
  if (r.ok()) {
    QCoro::Task<DbResult<void>> move = db.moveStagedBook(staging, request.bookKey, request.row, request.session);
    r = co_await move;
  }
  removeStaging(staging);
  forget(id);  // the file's lock goes after the file
  co_return r;
}

int movesUnderWay() {
  Registry &reg = registry();
  std::lock_guard lock(reg.mutex);
  return int(std::count_if(reg.running.begin(), reg.running.end(), [](const auto &e) { return e.second.moving; }));
}

void endAll() {
  interruptAll();
  Registry &reg = registry();
  std::map<quint64, Running> running;
  {
    std::lock_guard lock(reg.mutex);
    running.swap(reg.running);
  }
  for (auto &[id, run] : running) {
    if (run.thread.joinable()) run.thread.join();
    removeStaging(run.path);
  }
}

int removeStaleStagings() {
  const QDir temp(settings::tempDir());
  int removed = 0;
  const QStringList names = temp.entryList({QStringLiteral("staging-*")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : names) {
    const QRegularExpressionMatch m = stagingName().match(name);
    if (!m.hasMatch()) continue;
    const QString path = temp.filePath(name);
    if (m.capturedLength(1) > 0) {
      // A journal whose database is gone belongs to nobody.
      const QString base = path.chopped(m.capturedLength(1));
      if (!QFile::exists(base) && QFile::remove(path)) ++removed;
      continue;
    }
    removed += removeIfStale(path);
  }
  if (removed > 0) qInfo() << "Removed" << removed << "staging files a stopped import left behind";
  return removed;
}

QFuture<int> removeStaleStagingsInBackground(std::function<int()> sweepFn) {
  Sweep &s = sweep();
  std::lock_guard lock(s.mutex);
  if (s.future.isValid() && !s.future.isFinished()) return s.future;
  s.future = QtConcurrent::run(std::move(sweepFn));
  return s.future;
}

}  // namespace bookimport
