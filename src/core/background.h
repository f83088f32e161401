#pragma once
// A pool for reading and searching books off the interface thread. It keeps
// one processor free of its work, so the interface thread always finds one.
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace background {
inline constexpr int kImageNice = 5;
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

// Lowers the calling thread to `nice` unless it is lower already: work the
// interface does not wait for gives way to it on a busy machine.
void yieldToInterface(int nice);

// A pool for decoding and scaling images and painting pictures ahead of the
// view. Its threads run at nice 5 and one processor is left to the interface
// thread: a quick scroll asks for many images at once, and at the normal
// level they took the interface thread's processor for frames on end.
QThreadPool &imagePool();
template <typename Fn>
auto runImage(Fn fn) {
  return QtConcurrent::run(&imagePool(), [fn = std::move(fn)]() mutable {
    yieldToInterface(kImageNice);
    return fn();
  });
}
}  // namespace background
