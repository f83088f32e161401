#include "screens/book_viewers/reader_chrome/reader_sync.h"

#include "services/book_database.h"
#include "services/lib_service.h"

namespace reader_sync {
namespace {
Runner &custom() {
  static Runner r;
  return r;
}
int &count() {
  static int n = 0;
  return n;
}

// Progress up, highlights up, then the service's highlights down; queued
// behind any synchronisation of the same store already under way.
QCoro::Task<void> serviceRunner(BookDatabase *db) {
  auto task = LibService::synchronise(db, LibService::readerSteps);
  co_await std::move(task);
}

QCoro::Task<void> run(BookDatabase *db, QPointer<QObject> owner, std::function<void()> onDone) {
  ++count();
  const BookDatabaseRef ref(db);
  auto opened = db->database();
  co_await std::move(opened);
  // A store closed meanwhile is left alone.
  if (BookDatabase *handle = ref.get()) {
    const Runner runner = custom() ? custom() : Runner(serviceRunner);
    auto task = runner(handle);
    co_await std::move(task);
  }
  --count();
  if (owner && onDone) onDone();
}
}  // namespace

void setRunner(Runner runner) { custom() = std::move(runner); }

void start(BookDatabase *db, QPointer<QObject> owner, std::function<void()> onDone) {
  if (!db) return;
  run(db, std::move(owner), std::move(onDone));
}

int running() { return count(); }
}  // namespace reader_sync
