/*
 * Gives the passed database straight back, else awaits the shared BookDatabase instance.
 */
#include "screens/book_viewers/reader_database.h"

#include "services/book_database.h"

QCoro::Task<BookDatabase *> readerDatabase(BookDatabase *given) {
  if (given) co_return given;
  auto task = BookDatabase::getInstance();
  co_return co_await std::move(task);
}
