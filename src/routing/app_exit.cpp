#include "routing/app_exit.h"

#include "services/book_database.h"
#include "services/book_import.h"
#include "utils/shared_preferences_manager.h"

#include <QCoreApplication>

namespace {
bool exiting = false;
}

bool AppExit::isExiting() { return exiting; }

QCoro::Task<void> AppExit::settle() {
  co_await SharedPreferencesManager::instance().flush();
  if (BookDatabase *db = BookDatabase::existingInstance()) db->drain();
}

void AppExit::finish() {
  // Imports end first; a move of staged rows already under way runs to its
  // end before the staging files go.
  bookimport::interruptAll();
  if (BookDatabase *db = BookDatabase::existingInstance()) db->drain();
  bookimport::endAll();
  QCoro::waitFor(settle());
}

QCoro::Task<void> AppExit::exitApp(int code) {
  if (exiting) co_return;
  exiting = true;
  // A text book's import under way ends at once; the book is imported again
  // at its next opening.
  bookimport::interruptAll();
  co_await settle();
  QCoreApplication::exit(code);
}
