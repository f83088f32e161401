/*
 * Builds the PDF search tab: a field that searches on each edit, a progress strip, a counter, step
 * buttons and a list of hits grouped under page headers. TextSearchView derives two maps from the
 * searcher's matches: rowEntries_ (each row is a match index, or minus a page number for a header)
 * and rowOfMatch_ (match index to row). SearchResultList reads both as a friend to paint headers
 * and to create tiles only for rows in view. Each SearchResultTile borrows its page text from the
 * shared PdfPageTextCache and releases it when destroyed, so texts live only while a visible row
 * needs them.
 */
#include "screens/book_viewers/pdf_search_panel.h"

#include "core/localization.h"

#include "screens/book_viewers/line_icons.h"
#include "screens/book_viewers/list_keys.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QCoro/QCoroSignal>

namespace {
// Opaque brand colour in ARGB form; the progress track reuses its RGB at alpha 60.
const QColor kBrand(0xFF009883);

// A bar 4 high: a share while the page count is known, a running stripe
// otherwise; an empty gap when nothing is searched.
class SearchProgress final : public QWidget {
public:
  explicit SearchProgress(QWidget *parent) : QWidget(parent) {
    setFixedHeight(4);
    setObjectName(QStringLiteral("searchProgress"));
    // Each tick moves the stripe 4 of 200 phase steps; at the 30 ms interval set in set() one pass
    // takes 50 ticks, about 1.5 seconds.
    connect(&tick_, &QTimer::timeout, this, [this] {
      phase_ = (phase_ + 4) % 200;
      update();
    });
  }
  // Searching with no value means the share is unknown, and only then does the timer run, so an
  // idle or determinate bar causes no timed repaints.
  void set(bool searching, std::optional<double> value) {
    searching_ = searching;
    value_ = value;
    if (searching_ && !value_)
      tick_.start(30);
    else
      tick_.stop();
    update();
  }
  [[nodiscard]] bool searching() const { return searching_; }

protected:
  void paintEvent(QPaintEvent *) override {
    // Not searching: nothing is drawn and the fixed 4-pixel height stays as an empty gap.
    if (!searching_) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(kBrand.red(), kBrand.green(), kBrand.blue(), 60));
    if (value_) {
      // The share is clamped to 0..1, so 0.25 on a 200-wide bar fills 50 pixels and a value past 1
      // fills just the width.
      p.fillRect(QRectF(0, 0, width() * std::clamp(*value_, 0.0, 1.0), height()), kBrand);
    } else {
      // The half-width stripe starts at x = -0.5w, fully off the left edge, and moves right as the
      // phase grows; at phase 100 on a 200-wide bar x = 150 - 100 = 50.
      const double x = (phase_ / 200.0) * width() * 1.5 - width() * 0.5;
      p.fillRect(QRectF(x, 0, width() * 0.5, height()), kBrand);
    }
  }

private:
  bool searching_ = false;
  std::optional<double> value_;
  QTimer tick_;
  // Stays in 0..199 through the modulo in the timer handler.
  int phase_ = 0;
};

// Page text and matches go into a rich-text label, so any < or & in them must be escaped to show
// literally.
QString escaped(const QString &s) { return s.toHtmlEscaped(); }
}  // namespace

// Page-text cache.

QCoro::Task<std::optional<QString>> PdfPageTextCache::loadText(int pageNumber) {
  // Needs the cache to be owned by a shared_ptr, as the panel creates it; the local copy keeps the
  // cache alive across the suspensions below even if every tile and the panel drop theirs.
  auto self = shared_from_this();
  auto known = entries_.find(pageNumber);
  if (known != entries_.end()) {
    ++known->count;
    // co_return moves from what it is given: hand it a copy, not the entry.
    std::optional<QString> text = known->text;
    co_return text;
  }
  // A load already in flight for this page is shared: only the first caller asks the searcher,
  // later callers wait on its done signal.
  std::shared_ptr<PdfTextLoad> load = loading_.value(pageNumber);
  if (!load) {
    load = std::make_shared<PdfTextLoad>();
    // Registered before the await so that callers arriving during the fetch find it and wait
    // instead of fetching again.
    self->loading_.insert(pageNumber, load);
    std::optional<QString> text;
    // With the searcher gone, text stays nullopt and every waiter gets nullopt too.
    if (QPointer<PdfTextSearcher> searcher = self->searcher_) {
      auto task = searcher->loadText(pageNumber);
      text = co_await task;
    }
    // Removed before the signal, so a later call for a page that failed finds neither an entry nor
    // a load and starts a fresh fetch.
    self->loading_.remove(pageNumber);
    // The entry starts at count 0; the loader counts itself at the shared tail below, the same way
    // waiters do.
    if (text) self->entries_.insert(pageNumber, Entry{*text, 0});
    load->finished = true;
    // Waiters resume on this signal and read entries_, which is already filled in at this point.
    Q_EMIT load->done();
  } else if (!load->finished) {
    auto signal = qCoro(load.get(), &PdfTextLoad::done);
    co_await signal;
  }
  // Loader and waiters each add one reference here; two rows on page 3 leave the entry at count 2
  // until both release it.
  auto it = self->entries_.find(pageNumber);
  // Failed load: no reference is taken, so the caller must not call releaseText.
  if (it == self->entries_.end()) co_return std::nullopt;
  ++it->count;
  std::optional<QString> text = it->text;
  co_return text;
}

void PdfPageTextCache::releaseText(int pageNumber) {
  auto it = entries_.find(pageNumber);
  // An unknown page, never loaded or already dropped, is ignored.
  if (it == entries_.end()) return;
  // At zero the text is dropped; the next loadText for that page fetches it again.
  if (--it->count <= 0) entries_.erase(it);
}

// Hit text.

SearchHitText createTextSpanForMatch(const std::optional<QString> &pageText, const PdfTextMatch &match) {
  SearchHitText out;
  // No fragments: all three parts stay empty.
  if (match.fragments.isEmpty()) return out;
  // Without page text only the joined fragment texts show, with empty before and after.
  if (!pageText) {
    for (const PdfTextFragment &f : match.fragments) out.match += f.text;
    return out;
  }
  const QString &t = *pageText;
  // The match runs from the first fragment's index plus start to the last fragment's index plus
  // end; both ends are clamped into the text and to at least from, so offsets past the text give a
  // short or empty match.
  const int from = std::clamp(match.fragments.first().index + match.start, 0, static_cast<int>(t.size()));
  const int to = std::clamp(match.fragments.last().index + match.end, from, static_cast<int>(t.size()));
  // Example: text "ab\ncd foo ef\ngh" with from 6 and to 9: the newline before is at 2, so
  // lineStart is 3 and before is "cd "; the next newline is at 12, so after is " ef".
  const qsizetype nl = from > 0 ? t.lastIndexOf(QLatin1Char('\n'), from - 1) : -1;
  const int lineStart = nl < 0 ? 0 : static_cast<int>(nl) + 1;
  // Searches from the unclamped end; with no newline after it, the line runs to the end of the
  // text.
  const qsizetype endNl = t.indexOf(QLatin1Char('\n'), match.fragments.last().index + match.end);
  const int lineEnd = endNl < 0 ? static_cast<int>(t.size()) : static_cast<int>(endNl);
  out.before = t.mid(lineStart, from - lineStart);
  out.match = t.mid(from, to - from);
  // max(0, …) keeps the length non-negative if the line ends before to.
  out.after = t.mid(to, std::max(0, lineEnd - to));
  // The engine ends lines with "\r\n": no carriage return is shown.
  out.after.remove(QLatin1Char('\r'));
  out.before.remove(QLatin1Char('\r'));
  return out;
}

// One hit row.

SearchResultTile::SearchResultTile(const PdfTextMatch &match, bool isCurrent, std::shared_ptr<PdfPageTextCache> cache,
                                   std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), match_(match), current_(isCurrent), cache_(std::move(cache)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("searchResultTile"));
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::RichText);
  // A line longer than the pane wraps onto the row's second line rather
  // than run out of the row with the match.
  label_->setWordWrap(true);
  // Clicks pass through the label to the tile, whose mouseReleaseEvent handles the tap.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = label_->font();
  f.setPixelSize(14);
  label_->setFont(f);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(label_);
  // The current hit starts already tinted so a new tile does not fade in; later changes fade
  // through setCurrent.
  background_ = current_ ? QApplication::palette().color(QPalette::Highlight).lighter(170) : QColor(Qt::transparent);
  fade_.setDuration(200);
  // Each animation step sets the colour and repaints.
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    background_ = v.value<QColor>();
    update();
  });
  // Shows the fragment text at once; load() redraws with the full line once the page text arrives.
  refreshText();
  // The load task is started and not awaited; it finishes on its own.
  auto loading = load();
  Q_UNUSED(loading);
}

// Gives back the reference only if load() took one; a tile deleted mid-load is handled inside
// load().
SearchResultTile::~SearchResultTile() { release(); }

QCoro::Task<> SearchResultTile::load() {
  // The QPointer tells whether the tile was deleted during the await; the local cache copy stays
  // usable after that.
  QPointer<SearchResultTile> self(this);
  std::shared_ptr<PdfPageTextCache> cache = cache_;
  const int page = match_.pageNumber;
  auto task = cache->loadText(page);
  std::optional<QString> text = co_await task;
  if (!self) {
    // Gone while the text loaded: give its reference back.
    if (text) cache->releaseText(page);
    co_return;
  }
  if (!text) co_return;
  self->pageText_ = std::move(text);
  // From here the destructor owes the cache one release.
  self->holdsReference_ = true;
  self->refreshText();
}

void SearchResultTile::release() {
  if (holdsReference_ && cache_) cache_->releaseText(match_.pageNumber);
  // Cleared so that a second call releases nothing.
  holdsReference_ = false;
}

void SearchResultTile::refreshText() {
  const SearchHitText t = createTextSpanForMatch(pageText_, match_);
  // Long lines keep the part next to the match in view.
  QString before = t.before;
  // Example: a 100-character prefix shows as an ellipsis plus its last 40 characters; trimming
  // happens before escaping so entities are never cut.
  if (before.size() > 40) before = QStringLiteral("…") + before.right(40);
  // Only the match sits inside the yellow span; each part is escaped separately.
  label_->setText(escaped(before) + QStringLiteral("<span style=\"background-color:#ffeb3b\">") + escaped(t.match) +
                  QStringLiteral("</span>") + escaped(t.after));
}

// Unlike the label, this is the plain, untrimmed and unescaped line.
QString SearchResultTile::shownText() const {
  const SearchHitText t = createTextSpanForMatch(pageText_, match_);
  return t.before + t.match + t.after;
}

void SearchResultTile::setCurrent(bool current) {
  // No-op when unchanged, since layoutTiles calls this on every pass and would otherwise restart
  // the fade.
  if (current == current_) return;
  current_ = current;
  fade_.stop();
  // Starting from the present colour lets a fade reversed mid-way continue from where it was.
  fade_.setStartValue(background_);
  fade_.setEndValue(current ? QApplication::palette().color(QPalette::Highlight).lighter(170)
                            : QColor(Qt::transparent));
  fade_.start();
}

void SearchResultTile::setKeyed(bool keyed) {
  if (keyed == keyed_) return;
  keyed_ = keyed;
  update();
}

void SearchResultTile::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  // A half-pixel dark line at the bottom separates rows.
  p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 31));
  if (keyed_) list_keys::paintRing(&p, QRectF(rect()));
}

void SearchResultTile::mouseReleaseEvent(QMouseEvent *event) {
  // Only a left-button release inside the tile counts, so a press dragged off the row does
  // nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    // The callable is copied first so it outlives this tile if the tap leads to the tile's
    // deletion.
    auto tap = onTap_;
    tap();
  }
}

// The result list.

SearchResultList::SearchResultList(TextSearchView *panel) : QAbstractScrollArea(panel), panel_(panel) {
  setObjectName(QStringLiteral("searchResults"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One arrow step scrolls exactly one row.
  verticalScrollBar()->setSingleStep(TextSearchView::kRowHeight);
  scroll_.setDuration(300);
  scroll_.setEasingCurve(QEasingCurve::OutCubic);
  // The animation drives the scrollbar, whose value change reaches scrollContentsBy and so
  // layoutTiles.
  connect(&scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
}

int SearchResultList::scrollOffset() const { return verticalScrollBar()->value(); }

void SearchResultList::scrollTo(int offset, bool animated) {
  // Stops any running animation so it cannot override the new target.
  scroll_.stop();
  if (!animated) {
    verticalScrollBar()->setValue(offset);
    return;
  }
  scroll_.setStartValue(verticalScrollBar()->value());
  scroll_.setEndValue(offset);
  scroll_.start();
}

void SearchResultList::reset() {
  keyRow_ = -1;
  scroll_.stop();
  // Deleting each tile releases its page-text reference.
  for (const auto &t : std::as_const(tiles_)) delete t.data();
  tiles_.clear();
  verticalScrollBar()->setValue(0);
  rowsChanged();
}

QList<SearchResultTile *> SearchResultList::tiles() const {
  QList<SearchResultTile *> out;
  // Entries whose widget was already deleted are skipped.
  for (const auto &t : tiles_)
    if (t) out.append(t);
  return out;
}

void SearchResultList::rowsChanged() {
  // A key row past the end, or one that now falls on a header, is dropped.
  if (keyRow_ >= panel_->rowEntries_.size() || (keyRow_ >= 0 && panel_->rowEntries_[keyRow_] < 0)) keyRow_ = -1;
  // Content height is rows times 50; 12 rows in a 400-high viewport give a range of 0..200.
  const int total = static_cast<int>(panel_->rowEntries_.size()) * TextSearchView::kRowHeight;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  layoutTiles();
  viewport()->update();
}

void SearchResultList::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  rowsChanged();
}

void SearchResultList::scrollContentsBy(int, int) {
  // Tiles are placed from the scrollbar value, so any scroll just re-runs the layout.
  layoutTiles();
  viewport()->update();
}

void SearchResultList::layoutTiles() {
  const QList<int> &rows = panel_->rowEntries_;
  const int h = TextSearchView::kRowHeight;
  const int offset = verticalScrollBar()->value();
  const int first = offset / h;
  // Example: offset 120 in a 300-high viewport gives first 2 and last min(rows - 1, 8), row 8
  // being the partly shown bottom row.
  const int last = std::min(static_cast<int>(rows.size()) - 1, (offset + viewport()->height()) / h);
  // Rows out of view (or no longer hit rows) go; their page texts are released.
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const int row = it.key();
    // A tile also goes when its widget was deleted or its row became a header after the maps were
    // rebuilt.
    if (!it.value() || row < first || row > last || row >= rows.size() || rows[row] < 0) {
      delete it.value().data();
      it = tiles_.erase(it);
    } else {
      ++it;
    }
  }
  PdfTextSearcher *searcher = panel_->searcher_;
  for (int row = std::max(0, first); row <= last; ++row) {
    const int entry = rows[row];
    // Headers get no tile, nor do entries the searcher no longer has.
    if (entry < 0 || !searcher || entry >= searcher->matches().size()) continue;
    SearchResultTile *tile = tiles_.value(row);
    const bool current = searcher->currentIndex() == entry;
    if (!tile) {
      // The tap holds the panel by QPointer and the match by index, so it does nothing once the
      // panel is gone.
      QPointer<TextSearchView> panel(panel_);
      tile = new SearchResultTile(searcher->matches()[entry], current, panel_->pageTextStore_,
                                  [panel, entry] {
                                    if (panel) panel->openMatch(entry);
                                  },
                                  viewport());
      tiles_.insert(row, tile);
      tile->show();
    } else {
      tile->setCurrent(current);
    }
    // The ring shows only on the key row, in keyboard mode, while the list has focus.
    tile->setKeyed(row == keyRow_ && ring_ && hasFocus());
    // Row 3 at offset 120 is placed at y = 150 - 120 = 30.
    tile->setGeometry(0, row * h - offset, viewport()->width(), h);
  }
}

bool SearchResultList::moveKeyRow(int step) {
  const QList<int> &rows = panel_->rowEntries_;
  // Header rows are skipped; from keyRow_ -1 a step of 1 starts at row 0, and a step of -1 ends
  // the loop at once.
  for (int row = keyRow_ + step; row >= 0 && row < rows.size(); row += step) {
    if (rows[row] < 0) continue;
    keyRow_ = row;
    showRow(row);
    layoutTiles();
    return true;
  }
  return false;
}

void SearchResultList::showRow(int row) {
  const int h = TextSearchView::kRowHeight;
  // Example: header at row 4, hit at row 5, offset 260: above is 4 and 200 < 260, so the list
  // jumps to 200 and the header shows.
  const int above = row > 0 && panel_->rowEntries_[row - 1] < 0 ? row - 1 : row;
  const int offset = scrollOffset();
  const int visible = viewport()->height();
  if (above * h < offset)
    scrollTo(above * h, false);
  else if ((row + 1) * h > offset + visible)
    scrollTo((row + 1) * h - visible, false);
}

void SearchResultList::setRing(bool on) {
  if (ring_ == on) return;
  ring_ = on;
  layoutTiles();
}

void SearchResultList::keyPressEvent(QKeyEvent *event) {
  // Keys with Ctrl, Alt or Meta go straight to the base class.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return QAbstractScrollArea::keyPressEvent(event);
  // Any other key turns on the keyboard ring.
  setRing(true);
  switch (event->key()) {
    case Qt::Key_Down:
      moveKeyRow(1);
      return;
    case Qt::Key_Up:
      // Above the first hit: back to the field.
      if (!moveKeyRow(-1)) panel_->field()->setFocus(Qt::BacktabFocusReason);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // As a tap on the row; a held key goes once.
      if (!event->isAutoRepeat() && keyRow_ >= 0 && keyRow_ < panel_->rowEntries_.size())
        panel_->openMatch(panel_->rowEntries_[keyRow_]);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void SearchResultList::mousePressEvent(QMouseEvent *event) {
  // A click hides the keyboard ring.
  setRing(false);
  QAbstractScrollArea::mousePressEvent(event);
}

void SearchResultList::focusInEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusInEvent(event);
  ring_ = list_keys::ringAfter(event, ring_);
  // Reached by the keys: on the current match's row, else the first hit.
  if (event->reason() != Qt::MouseFocusReason && keyRow_ < 0) {
    PdfTextSearcher *searcher = panel_->searcher_;
    const std::optional<int> current = searcher ? searcher->currentIndex() : std::nullopt;
    // The current index must be inside rowOfMatch_, which can trail the searcher's matches.
    if (current && *current >= 0 && *current < panel_->rowOfMatch_.size()) {
      keyRow_ = panel_->rowOfMatch_[*current];
      showRow(keyRow_);
    } else {
      moveKeyRow(1);
    }
  }
  // Re-run so the ring appears on the chosen row.
  layoutTiles();
}

void SearchResultList::focusOutEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusOutEvent(event);
  ring_ = list_keys::ringAfter(event, ring_);
  layoutTiles();
}

void SearchResultList::paintEvent(QPaintEvent *) {
  QPainter p(viewport());
  const QList<int> &rows = panel_->rowEntries_;
  const int h = TextSearchView::kRowHeight;
  const int offset = verticalScrollBar()->value();
  const int first = offset / h;
  const int last = std::min(static_cast<int>(rows.size()) - 1, (offset + viewport()->height()) / h);
  QFont f = font();
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  // The header reads in the interface's direction ("page" and its number).
  p.setLayoutDirection(layoutDirection());
  for (int row = std::max(0, first); row <= last; ++row) {
    // Only headers are painted here; hit rows are tile widgets.
    if (rows[row] >= 0) continue;
    const QRect box(0, row * h - offset, viewport()->width(), h);
    // "Page N" at the bottom, at the start side, 10 above the bottom edge.
    const QRect text(box.left() + 4, box.top(), box.width() - 8, h - 10);
    // Header rows hold minus the page number, so -7 prints as page 7.
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, loc::t("page") + QLatin1Char(' ') + QString::number(-rows[row]));
  }
}

// The panel.

TextSearchView::TextSearchView(PdfTextSearcher *searcher, QWidget *parent)
    : QWidget(parent), searcher_(searcher), pageTextStore_(std::make_shared<PdfPageTextCache>(searcher)) {
  setObjectName(QStringLiteral("textSearchView"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  progress_ = new SearchProgress(this);
  column->addWidget(progress_);

  auto *row = new QHBoxLayout;
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(4);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("searchField"));
  // The 50-pixel right margin leaves room for the counter label, a child of the field placed over
  // that strip in showEvent and refreshControls.
  field_->setTextMargins(0, 0, 50, 0);
  counter_ = new QLabel(field_);
  counter_->setObjectName(QStringLiteral("searchCounter"));
  QFont small = counter_->font();
  small.setPixelSize(12);
  counter_->setFont(small);
  counter_->setStyleSheet(QStringLiteral("color: grey;"));
  counter_->setAlignment(Qt::AlignCenter);
  row->addWidget(field_, 1);
  auto button = [this](lineicons::Kind kind, const char *name) {
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(lineicons::icon(kind, QColor(0xFF424242), 20));
    b->setIconSize(QSize(20, 20));
    return b;
  };
  next_ = button(lineicons::Kind::ArrowDown, "searchNext");
  previous_ = button(lineicons::Kind::ArrowUp, "searchPrevious");
  clear_ = button(lineicons::Kind::Close, "searchClear");
  row->addWidget(next_);
  row->addWidget(previous_);
  row->addWidget(clear_);
  column->addLayout(row);
  column->addSpacing(4);
  list_ = new SearchResultList(this);
  column->addWidget(list_, 1);

  // Lets Down in the field move focus to the hits.
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textEdited, this, &TextSearchView::searchTextUpdated);
  connect(next_, &QToolButton::clicked, this, [this] {
    // The step task is started and not awaited.
    auto t = goNext();
    Q_UNUSED(t);
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    auto t = goPrevious();
    Q_UNUSED(t);
  });
  connect(clear_, &QToolButton::clicked, this, &TextSearchView::clear);
  if (searcher_) {
    connect(searcher_, &PdfTextSearcher::changed, this, &TextSearchView::searchResultUpdated);
    // Rebuilt after a tab switch: the searcher's query and results as they stand.
    field_->setText(searcher_->query());
  }
  // Builds rows for results the searcher already holds.
  searchResultUpdated();
}

TextSearchView::~TextSearchView() = default;

void TextSearchView::openMatch(int entry) {
  if (!searcher_) return;
  auto go = searcher_->goToMatchOfIndex(entry);
  Q_UNUSED(go);
  refreshControls();
}

bool TextSearchView::eventFilter(QObject *watched, QEvent *event) {
  // Down from the field reaches the hits.
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto *e = static_cast<QKeyEvent *>(event);
    // Only a plain Down, keypad allowed, and only when there is at least one hit; otherwise the
    // field keeps the key.
    if (e->key() == Qt::Key_Down && !(e->modifiers() & ~Qt::KeypadModifier) && rowOfMatch_.size() > 0) {
      list_->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TextSearchView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  field_->setFocus();
  // Needs the field's real size, known once shown.
  counter_->setGeometry(field_->width() - 50, 0, 50, field_->height());
}

void TextSearchView::searchTextUpdated() {
  // Tiles are dropped before the new search starts.
  list_->reset();
  if (searcher_) searcher_->startTextSearch(field_->text());
  refreshControls();
}

void TextSearchView::searchResultUpdated() {
  if (!searcher_) return;
  // A new session restarts both maps; within a session the loop starts at the count already
  // mapped, so each call appends only matches past it.
  if (searcher_->searchSession() != searchSession_) {
    searchSession_ = searcher_->searchSession();
    rowOfMatch_.clear();
    rowEntries_.clear();
  }
  const QList<PdfTextMatch> &matches = searcher_->matches();
  for (int i = static_cast<int>(rowOfMatch_.size()); i < matches.size(); ++i) {
    // Example: matches on pages 2, 2 and 5 give rowEntries_ [-2, 0, 1, -5, 2] and rowOfMatch_ [1,
    // 2, 4].
    if (i == 0 || matches[i].pageNumber != matches[i - 1].pageNumber) rowEntries_.append(-matches[i].pageNumber);
    rowOfMatch_.append(static_cast<int>(rowEntries_.size()));
    rowEntries_.append(i);
  }
  list_->rowsChanged();
  refreshControls();
}

QString TextSearchView::counterText() const {
  if (!searcher_ || !searcher_->currentIndex() || searcher_->matches().isEmpty()) return {};
  // Shown 1-based: index 0 of 12 reads "1 / 12".
  return QStringLiteral("%1 / %2").arg(*searcher_->currentIndex() + 1).arg(searcher_->matches().size());
}

bool TextSearchView::nextEnabled() const {
  return searcher_ && searcher_->currentIndex().value_or(0) < searcher_->matches().size();
}

// Needs a current index above 0; with none it is off.
bool TextSearchView::previousEnabled() const { return searcher_ && searcher_->currentIndex().value_or(0) > 0; }

bool TextSearchView::clearEnabled() const { return !field_->text().isEmpty(); }

// progress_ is created as a SearchProgress in the constructor, so the downcast holds.
bool TextSearchView::progressShown() const { return static_cast<SearchProgress *>(progress_)->searching(); }

void TextSearchView::refreshControls() {
  counter_->setText(counterText());
  counter_->setGeometry(field_->width() - 50, 0, 50, field_->height());
  next_->setEnabled(nextEnabled());
  previous_->setEnabled(previousEnabled());
  clear_->setEnabled(clearEnabled());
  std::optional<double> value;
  // Determinate only when the page being searched and a positive page total are known; page 30 of
  // 120 gives 0.25.
  if (searcher_ && searcher_->searchingPageNumber() && searcher_->totalPageCount() && *searcher_->totalPageCount() > 0)
    value = double(*searcher_->searchingPageNumber()) / *searcher_->totalPageCount();
  static_cast<SearchProgress *>(progress_)->set(searcher_ && searcher_->isSearching(), value);
  // Repaints the headers.
  list_->viewport()->update();
}

QCoro::Task<> TextSearchView::goNext() {
  // The view can be deleted while the step is awaited; the QPointer guards the scroll afterwards.
  QPointer<TextSearchView> self(this);
  if (!searcher_) co_return;
  auto task = searcher_->goToNextMatch();
  co_await task;
  if (self) self->conditionScrollPosition();
}

QCoro::Task<> TextSearchView::goPrevious() {
  QPointer<TextSearchView> self(this);
  if (!searcher_) co_return;
  auto task = searcher_->goToPrevMatch();
  co_await task;
  if (self) self->conditionScrollPosition();
}

void TextSearchView::clear() {
  field_->clear();
  list_->reset();
  if (searcher_) searcher_->resetTextSearch();
  field_->setFocus();
  refreshControls();
}

void TextSearchView::conditionScrollPosition() {
  if (!searcher_ || !searcher_->currentIndex()) return;
  const int index = *searcher_->currentIndex();
  // The index can run ahead of the mapped rows; then nothing scrolls.
  if (index < 0 || index >= rowOfMatch_.size()) return;
  const int top = rowOfMatch_[index] * kRowHeight;
  const int bottom = top + kRowHeight;
  const int offset = list_->scrollOffset();
  const int visible = list_->viewport()->height();
  // Example: row 6 (top 300, bottom 350) at offset 0 in a 200-high list scrolls, animated, to 150
  // so the row ends at the bottom edge.
  if (bottom > offset + visible)
    list_->scrollTo(bottom - visible, true);
  else if (top < offset)
    list_->scrollTo(top, true);
  refreshControls();
}
