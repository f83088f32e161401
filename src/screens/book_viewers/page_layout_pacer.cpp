#include "screens/book_viewers/page_layout_pacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>

namespace {
// Characters laid out between two looks at the clock (about half a
// millisecond of Persian text).
constexpr int kStepChars = 600;
}  // namespace

LayoutPacer::LayoutPacer(QObject *parent) : QObject(parent) {
  next_.setSingleShot(true);
  next_.setInterval(0);
  connect(&next_, &QTimer::timeout, this, &LayoutPacer::step);
}

void LayoutPacer::watch(QTextDocument *doc) {
  if (layout_) layout_->removeEventFilter(this);
  next_.stop();
  doc_ = doc;
  layout_ = doc ? doc->documentLayout() : nullptr;
  reached_ = 0;
  holding_ = false;
  reported_.invalidate();
  if (!doc_) return;
  layout_->installEventFilter(this);
  if (!isDone()) next_.start();
}

void LayoutPacer::hold(QTextDocument *doc) {
  watch(doc);
  holding_ = true;
  next_.stop();
}

bool LayoutPacer::isDone() const {
  if (!doc_) return true;
  const QTextBlock last = doc_->lastBlock();
  return !last.isValid() || (last.layout() && last.layout()->lineCount() > 0);
}

void LayoutPacer::layOutTo(int position) {
  if (!doc_) return;
  const QTextBlock block = doc_->findBlock(std::clamp(position, 0, std::max(0, doc_->characterCount() - 1)));
  doc_->documentLayout()->blockBoundingRect(block);  // lays the page out up to the block
  reached_ = std::max(reached_, block.position());
}

bool LayoutPacer::eventFilter(QObject *watched, QEvent *event) {
  if (watched != layout_ || event->type() != QEvent::Timer) return QObject::eventFilter(watched, event);
  // The layout keeps two timers: its lazy steps (10 ms apart), which the
  // slices replace, and the report of its grown size (0 ms), which the
  // editor's scroll bars follow.
  const int id = static_cast<QTimerEvent *>(event)->timerId();
  const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
  if (!dispatcher) return false;
  for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(watched)) {
    if (timer.timerId != id) continue;
    if (timer.interval <= 0) return !reportSize();
    if (!holding_ && !isDone() && !next_.isActive()) next_.start();
    return true;
  }
  return false;
}

bool LayoutPacer::reportSize() {
  // Every report repaints the scroll bar, which after each slice took about
  // a sixth of the layout's own time. While slices follow each other the grown
  // size goes out now and then; a report held back fires again on the next
  // turn of the loop, and the whole size goes out once the layout is done.
  if (isDone() || !reported_.isValid() || reported_.nsecsElapsed() >= kReportNs) {
    reported_.start();
    return true;
  }
  return false;
}

void LayoutPacer::step() {
  if (!doc_) return;
  QElapsedTimer clock;
  clock.start();
  const int last = std::max(0, doc_->characterCount() - 1);
  while (!isDone()) {
    reached_ = std::min(last, reached_ + kStepChars);
    layOutTo(reached_);
    if (clock.nsecsElapsed() >= kSliceNs) break;
  }
  const bool done = isDone();
  if (!done) next_.start();
  // The whole size goes out at once, so the scroll bars span the whole page
  // by the time it counts as laid out.
  if (done) Q_EMIT doc_->documentLayout()->documentSizeChanged(doc_->documentLayout()->documentSize());
  Q_EMIT stepped();
  if (done) Q_EMIT laidOut();
}
