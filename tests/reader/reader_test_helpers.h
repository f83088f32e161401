#pragma once
// Small helpers the reader tests share: a wait that keeps the event loop
// running, and an EPUB chapter file for the book generator.
#include "book_generator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace readertest {

// Runs the event loop until `done` holds or `ms` pass; the result of `done`.
inline bool waitUntil(const std::function<bool()> &done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A content file `href` whose body is `body`.
inline bookgen::EpubFile chapter(const QString &href, const QString &body) {
  return bookgen::EpubFile{href, bookgen::xhtmlDocument(QStringLiteral("t"), body)};
}

}  // namespace readertest
