#pragma once
// The progress and highlight synchronisation a full reader starts when a book
// opens and when it leaves. It runs as a free task that needs nothing of the
// screen, so the screen may close while it runs; the reader's follow-up (its
// highlights read again) runs only if the screen is still there.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class BookDatabase;

namespace reader_sync {
// What one synchronisation does on the open store.
using Runner = std::function<QCoro::Task<void>(BookDatabase *)>;
// Replaces the runner (tests: a held or failing one); an empty one restores
// the service's.
void setRunner(Runner runner);

// Starts a synchronisation on `db`; when it has ended and `owner` still
// exists, `onDone` runs.
void start(BookDatabase *db, QPointer<QObject> owner, std::function<void()> onDone);
// Synchronisations started and not yet ended (tests, the exit path).
int running();
}  // namespace reader_sync
