#pragma once
// A pool for reading and searching books off the interface thread. It keeps
// one processor free of its work, so the interface thread always finds one.
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace background {
QThreadPool &readerPool();
// How many threads the pool runs at once.
int readerThreads();

template <typename Fn>
auto run(Fn fn) {
  return QtConcurrent::run(&readerPool(), std::move(fn));
}

// A pool of its own for building the page on screen, so a page never waits
// behind a long search of the book.
QThreadPool &pagePool();
template <typename Fn>
auto runPage(Fn fn) {
  return QtConcurrent::run(&pagePool(), std::move(fn));
}
}  // namespace background
