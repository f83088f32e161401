#pragma once
// The book database a reader works on: the one it was given (tests hand in
// their own), else the process-wide one. A given one is returned at once,
// without a suspension, so the reader's opening runs on unchanged.
#include <QCoro/QCoroTask>

class BookDatabase;

QCoro::Task<BookDatabase *> readerDatabase(BookDatabase *given);
