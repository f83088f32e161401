#include "screens/book_viewers/page_text_view.h"

#include "screens/book_viewers/page_layout_pacer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <cmath>

namespace {
constexpr qreal kNoteLineWidth = 2;
}

PageTextView::PageTextView(QWidget *parent) : QTextEdit(parent), pacer_(new LayoutPacer(this)) {
  setObjectName(QStringLiteral("pageText"));
  setReadOnly(true);
  // Selectable with the mouse only, so no caret is drawn on the page.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setUndoRedoEnabled(false);
  setCursorWidth(0);  // a page to read, not to edit: no caret
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  connect(this, &QTextEdit::selectionChanged, this, [this] {
    if (!hasSelection()) Q_EMIT selectionCleared();
  });
  connect(pacer_, &LayoutPacer::stepped, this, &PageTextView::continueRestore);
  connect(pacer_, &LayoutPacer::laidOut, this, &PageTextView::laidOut);
}

void PageTextView::showModel(PageModel model, const PageSettings &settings, bool keepScroll) {
  showDocument(makeDocument(std::move(model), settings), settings, keepScroll);
}

QTextDocument *PageTextView::makeDocument(PageModel model, const PageSettings &settings) {
  auto *doc = new QTextDocument;
  PageDocument::fill(doc, std::move(model), settings);
  return doc;
}

bool PageTextView::isLaidOut() const { return pacer_->isDone(); }

PageTextView::Place PageTextView::currentPlace() const {
  const int scroll = verticalScrollBar()->value();
  if (!page_ || scroll <= 0) return {};
  QAbstractTextDocumentLayout *layout = document()->documentLayout();
  // The view's top is laid out: it is on screen.
  const int at = layout->hitTest(QPointF(0, scroll), Qt::FuzzyHit);
  const QTextBlock block = document()->findBlock(std::max(0, at));
  if (!block.isValid()) return {};
  const QRectF r = layout->blockBoundingRect(block);
  return {block.blockNumber(), r.height() > 0 ? (scroll - r.top()) / r.height() : 0};
}

void PageTextView::showDocument(QTextDocument *doc, const PageSettings &settings, bool keepScroll, bool head) {
  // A place still being restored stays the place to restore, under the
  // page as it stood then.
  const bool restoring = keepScroll && isRestoringPlace();
  const Place place = restoring ? place_ : keepScroll ? currentPlace() : Place{};
  const bool covered = restoring && cover_ && cover_->isVisible();
  place_ = {};
  QPalette pal = palette();
  pal.setColor(QPalette::Base, settings.backgroundColor);
  pal.setColor(QPalette::Text, settings.textColor);
  pal.setColor(QPalette::Window, settings.backgroundColor);
  // Set only on a change: a palette change repolishes the widgets under an
  // application style sheet, too slow for every page turn.
  if (palette() != pal) setPalette(pal);
  // Under an application style sheet the editor's palette stops short of its
  // viewport, which would stay white in the night and sepia themes.
  if (viewport()->palette() != pal) viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);

  // A long page keeps its place in slices: until the layout gets there the
  // page as it stood stays in view.
  const bool longPage = head || doc->characterCount() > kLongPage;
  if (place.block >= 0 && longPage && !covered) {
    if (!cover_) {
      cover_ = new QLabel(this);
      cover_->setObjectName(QStringLiteral("pageCover"));
    }
    cover_->setPixmap(viewport()->grab());
    cover_->setGeometry(viewport()->geometry());
    cover_->show();
    cover_->raise();
  }

  // Filled before it has a width, the document is laid out when the editor
  // gives it one: the first screen at once, the rest in slices.
  doc->setParent(this);
  page_ = PageDocument::of(doc);
  if (page_ && font() != page_->baseFont()) setFont(page_->baseFont());
  // The editor's own first document goes with setDocument(); ours stay ours.
  QPointer<QTextDocument> old = document();
  // A long page has a scroll bar at once: one that appears after the first
  // screen narrows the page and lays that screen out again. A short page
  // gets it as needed, once the long one has gone.
  if (longPage) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The old page's inks go with it.
  showMarkInks({});
  setDocument(doc);
  if (!longPage) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (old && old->parent() == this) old->deleteLater();
  // A head is laid out only as far as it is seen: the whole page, laid out
  // in full, takes its place in a moment.
  if (head)
    pacer_->hold(doc);
  else
    pacer_->watch(doc);
  verticalScrollBar()->setValue(0);
  place_ = place;
  // The page as it stood stays over the view only while a long page gets to its place.
  if ((place_.block < 0 || !longPage) && cover_) cover_->hide();
  // A short page is laid out at once, so its place is back at once.
  if (place_.block >= 0 && !longPage) pacer_->layOutTo(doc->characterCount());
  continueRestore();
  viewport()->update();
}

void PageTextView::continueRestore() {
  if (place_.block < 0) return;
  QTextDocument *doc = document();
  const QTextBlock block = doc->findBlockByNumber(place_.block);
  if (!block.isValid()) {
    endRestore();
    return;
  }
  // Only what is laid out already is asked for, so nothing is laid out here.
  const QTextBlock reached = doc->findBlock(pacer_->reached());
  const bool there = pacer_->isDone() || (reached.isValid() && reached.blockNumber() > block.blockNumber());
  if (!there) return;
  QAbstractTextDocumentLayout *layout = doc->documentLayout();
  const QRectF r = layout->blockBoundingRect(block);
  const qreal target = r.top() + place_.share * r.height();
  const qreal bottom = pacer_->isDone() ? layout->documentSize().height()
                                        : layout->blockBoundingRect(reached).bottom();
  if (!pacer_->isDone() && bottom < target + viewport()->height()) return;
  // The editor takes the grown size from the layout a moment later.
  const int value = static_cast<int>(std::lround(target));
  QScrollBar *bar = verticalScrollBar();
  bar->setRange(0, std::max(bar->maximum(), std::min(value, static_cast<int>(bottom) - viewport()->height())));
  bar->setValue(value);
  endRestore();
  Q_EMIT placeRestored();
}

void PageTextView::endRestore() {
  place_ = {};
  if (cover_) cover_->hide();
}

bool PageTextView::isTappable(int run) const {
  if (!page_ || run < 0 || run >= page_->model().runs().size()) return false;
  const PageRun &r = page_->model().runs().at(run);
  switch (r.kind) {
  case PageRun::Kind::Footnote:
  case PageRun::Kind::Image:
    return true;
  case PageRun::Kind::Text:
    return highlightsTappable_ && r.range >= 0;
  default:
    return false;
  }
}

bool PageTextView::hasSelection() const { return textCursor().hasSelection(); }
int PageTextView::selectionStart() const {
  return page_ ? page_->selectionPosition(textCursor().selectionStart()) : textCursor().selectionStart();
}
int PageTextView::selectionEnd() const {
  return page_ ? page_->selectionPosition(textCursor().selectionEnd()) : textCursor().selectionEnd();
}

QString PageTextView::selectedShownText() const { return textCursor().selection().toPlainText(); }

void PageTextView::select(int start, int end) {
  QTextCursor c(document());
  const int last = document()->characterCount() - 1;
  const int from = page_ ? page_->documentPosition(start) : start;
  const int to = page_ ? page_->documentPosition(end, end > start) : end;
  c.setPosition(std::clamp(from, 0, last));
  c.setPosition(std::clamp(to, 0, last), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

void PageTextView::clearSelection() {
  QTextCursor c = textCursor();
  if (!c.hasSelection()) return;
  c.clearSelection();
  setTextCursor(c);
}

QPoint PageTextView::scrollOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect PageTextView::textRegion() const {
  return {viewport()->mapTo(window(), QPoint(0, 0)), viewport()->size()};
}

QPoint PageTextView::selectionMidpoint() const {
  if (!page_) return {};
  // Blanks at either end may lie on the line before or after the words (a
  // drag that began past a line's end): the words alone decide.
  int start = textCursor().selectionStart();
  int end = textCursor().selectionEnd();
  const QTextDocument *doc = document();
  while (start < end && doc->characterAt(start).isSpace()) ++start;
  while (end > start && doc->characterAt(end - 1).isSpace()) --end;
  if (start == end) {
    start = textCursor().selectionStart();
    end = textCursor().selectionEnd();
  }
  const QPointF a = page_->caretTop(start);
  const QPointF b = page_->caretTop(end);
  const QPointF mid((a.x() + b.x()) / 2, a.y());
  return (mid - QPointF(scrollOffset())).toPoint();
}

QList<QRect> PageTextView::runRects(int run) const {
  QList<QRect> out;
  if (!page_ || run < 0 || run >= page_->model().runs().size()) return out;
  for (const auto &span : page_->rangeSpans(page_->runStart(run), page_->runStart(run) + page_->runLength(run)))
    out << span.rect.translated(-QPointF(scrollOffset())).toAlignedRect();
  return out;
}

int PageTextView::runAt(QPoint viewportPoint) const {
  if (!page_) return -1;
  const int pos = page_->characterAt(QPointF(viewportPoint + scrollOffset()));
  return pos < 0 ? -1 : page_->runAtDocument(pos);
}

void PageTextView::updateCursorShape(QPoint viewportPoint) {
  viewport()->setCursor(isTappable(runAt(viewportPoint)) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void PageTextView::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) {
    pressPos_ = e->position().toPoint();
    pressed_ = true;
    // A press starts a new selection, also inside the old one (left on the
    // page after a copy or a share): the editor would take it for dragging
    // the selected text away and the selection would never change.
    if (hasSelection()) clearSelection();
  }
  QTextEdit::mousePressEvent(e);
}

void PageTextView::mouseMoveEvent(QMouseEvent *e) {
  QTextEdit::mouseMoveEvent(e);
  if (e->buttons() == Qt::NoButton) updateCursorShape(e->position().toPoint());
}

void PageTextView::mouseReleaseEvent(QMouseEvent *e) {
  QTextEdit::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const QPoint at = e->position().toPoint();
  if (hasSelection()) {
    Q_EMIT selectionFinished();
    return;
  }
  if ((at - pressPos_).manhattanLength() >= QApplication::startDragDistance()) return;
  const int run = runAt(at);
  if (isTappable(run)) Q_EMIT runTapped(run);
}

void PageTextView::keyReleaseEvent(QKeyEvent *e) {
  QTextEdit::keyReleaseEvent(e);
  if (hasSelection() && (e->modifiers() & Qt::ShiftModifier || e->matches(QKeySequence::SelectAll)))
    Q_EMIT selectionFinished();
}

void PageTextView::contextMenuEvent(QContextMenuEvent *e) {
  // No menu of Qt's own: the page's toolbar takes its place.
  e->accept();
  if (hasSelection()) Q_EMIT selectionFinished();
}

void PageTextView::paintEvent(QPaintEvent *e) {
  if (!page_) {
    QTextEdit::paintEvent(e);
    return;
  }
  // Highlights and search marks go under the text, as tall as the text's
  // own font (not the whole line, which a picture may make tall); a note
  // adds a black line 2 pixels thick under the text.
  const PageModel &m = page_->model();
  const QRectF exposed = QRectF(e->rect()).translated(QPointF(scrollOffset()));
  const QRectF shown = QRectF(viewport()->rect()).translated(QPointF(scrollOffset()));
  const QFontMetricsF fm(page_->baseFont());
  // Only the runs of the blocks in view: asking where a run lies lays the
  // page out that far, and the rest of a long page is laid out in slices.
  // The whole view counts, not only what is repainted, so the inks handed to
  // the editor stay the same from one partial paint to the next.
  QAbstractTextDocumentLayout *layout = document()->documentLayout();
  const int top = layout->hitTest(QPointF(0, shown.top()), Qt::FuzzyHit);
  const int bottom = layout->hitTest(QPointF(0, shown.bottom()), Qt::FuzzyHit);
  const QTextBlock firstBlock = document()->findBlock(std::max(0, top));
  const QTextBlock lastBlock = document()->findBlock(std::max(0, bottom));
  const int from = firstBlock.isValid() ? firstBlock.position() : 0;
  const int to = bottom < 0 || !lastBlock.isValid() ? document()->characterCount()
                                                    : lastBlock.position() + lastBlock.length();
  struct Mark {
    QRectF rect;
    QColor color;
    bool note;
    qreal baseline;
  };
  QList<Mark> marks;
  QList<int> inks;
  for (int i = 0; i < m.runs().size(); ++i) {
    const PageRun &run = m.runs().at(i);
    if (run.range < 0 || (run.kind != PageRun::Kind::Text && run.kind != PageRun::Kind::Space)) continue;
    const int start = page_->runStart(i);
    if (start >= to || start + page_->runLength(i) <= from) continue;
    if (page_->runLength(i) > 0 && page_->markInk(i)) inks.append(i);
    const HighlightRange &range = m.ranges().at(run.range);
    const auto color = page::parseColor(range.color);
    const bool note = !range.note.trimmed().isEmpty();
    for (const auto &span : page_->rangeSpans(start, start + page_->runLength(i))) {
      const QRectF r(span.rect.left(), span.baseline - fm.ascent(), span.rect.width(), fm.ascent() + fm.descent());
      if (r.intersects(exposed)) marks.append({r, color.value_or(Qt::transparent), note, span.baseline});
    }
  }
  showMarkInks(inks);
  if (!marks.isEmpty()) {
    QPainter p(viewport());
    p.translate(-QPointF(scrollOffset()));
    for (const Mark &mark : marks) p.fillRect(mark.rect, mark.color);
  }
  QTextEdit::paintEvent(e);
  if (marks.isEmpty()) return;
  QPainter p(viewport());
  p.translate(-QPointF(scrollOffset()));
  for (const Mark &mark : marks) {
    if (mark.note) p.fillRect(QRectF(mark.rect.left(), mark.baseline + 2, mark.rect.width(), kNoteLineWidth), Qt::black);
  }
}

void PageTextView::showMarkInks(const QList<int> &runs) {
  if (runs == inkRuns_) return;
  inkRuns_ = runs;
  QList<ExtraSelection> selections;
  selections.reserve(runs.size());
  for (const int run : runs) {
    const std::optional<QColor> ink = page_ ? page_->markInk(run) : std::nullopt;
    if (!ink) continue;
    ExtraSelection selection;
    selection.cursor = QTextCursor(document());
    selection.cursor.setPosition(page_->runStart(run));
    selection.cursor.setPosition(page_->runStart(run) + page_->runLength(run), QTextCursor::KeepAnchor);
    selection.format.setForeground(*ink);
    selections.append(selection);
  }
  setExtraSelections(selections);
}

void PageTextView::scrollContentsBy(int dx, int dy) {
  QTextEdit::scrollContentsBy(dx, dy);
  Q_EMIT viewMoved();
}

void PageTextView::resizeEvent(QResizeEvent *e) {
  QTextEdit::resizeEvent(e);
  Q_EMIT viewMoved();
}
