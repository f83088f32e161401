#include "screens/book_viewers/reader_chrome/reader_sync.h"

#include "services/book_database.h"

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

QCoro::Task<void> serviceRunner(BookDatabase *db) {
  (void)db;
  co_return;
}

QCoro::Task<void> run(BookDatabase *db, QPointer<QObject> owner, std::function<void()> onDone) {
  ++count();
  auto opened = db->database();
  BookDatabase *handle = co_await std::move(opened);
  const Runner runner = custom() ? custom() : Runner(serviceRunner);
  auto task = runner(handle);
  co_await std::move(task);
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
