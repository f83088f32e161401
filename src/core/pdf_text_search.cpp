/*
 * Turns page texts and queries into one comparable form and runs a search session over a
 * document's pages. normalize() walks the text once and feeds each code point to Writer, which
 * drops ignorable characters, collapses blanks, splits decomposable letters and folds the rest;
 * for every unit it writes, it records the source index. findAll() searches the normalised page
 * and uses that map to give back ranges in the original page text. PdfTextSearcher runs the page
 * visits on the engine thread with only the Shared block and copied values; hits are queued in
 * Shared::batch and moved into matches_ by collect() on each progress call and at the end. Two
 * counters keep stale work out: shared_->session for engine-side visits and batches, and session_
 * for coroutines and rectangle callbacks.
 */
#include "core/pdf_text_search.h"

#include <QCache>
#include <mutex>

namespace pdfsearch {
namespace {
// Writer::put drops these characters, so they get no map entry and a query matches with or without
// them; the non-spacing marks that decomposition splits off an accented letter land here too.
bool ignorable(char32_t c) {
  switch (c) {
    case 0x200B: case 0x200C: case 0x200D:  // zero-width space, non-joiner, joiner
    case 0x0640:                            // tatweel
    case 0x200E: case 0x200F: case 0x061C:  // direction marks
    case 0x00AD: case 0xFEFF:               // soft hyphen, byte-order mark
      return true;
    default:
      break;
  }
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
  const QChar::Category cat = QChar::category(c);
  return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing;
}

// The query and the page go through the same folding, so either form of yeh, kaf or a digit
// matches the other.
char32_t fold(char32_t c) {
  switch (c) {
    case 0x064A: case 0x0649: return 0x06CC;  // Arabic yeh, alef maksura -> Persian yeh
    case 0x0643: return 0x06A9;               // Arabic kaf -> Persian kaf
    default: break;
  }
  if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);  // Persian digits
  if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);  // Arabic-Indic digits
  return QChar::toCaseFolded(c);
}

// Appends normalised units to `out` and, when `map` is set, one source index per appended UTF-16
// unit, keeping map the same length as out.
struct Writer {
  QString out;
  QVector<int> *map;
  bool lastSpace = true;  // drops leading blanks

  // `source` is the page index of the code point that produced `c`; every unit split out of it
  // reuses that index.
  void put(char32_t c, int source) {
    if (ignorable(c)) return;
    // A run of white space becomes one blank mapped to its first character. Leading blanks are
    // dropped, but one trailing blank can remain.
    if (c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : QChar::isSpace(c)) {
      if (lastSpace) return;
      lastSpace = true;
      emit(U' ', source);
      return;
    }
    // Presentation forms, ligatures and accented letters: their parts.
    if (c >= 0xC0 && QChar::decompositionTag(c) != QChar::NoDecomposition) {
      // Each part is put again, so parts are themselves ignored, split or folded: é (U+00E9) gives
      // "e" plus U+0301, and the mark is dropped, leaving "e".
      const QString parts = QChar::decomposition(c);
      if (!parts.isEmpty()) {
        for (char32_t p : parts.toUcs4()) put(p, source);
        return;
      }
    }
    lastSpace = false;
    emit(fold(c), source);
  }
  // A code point above the BMP takes two units, and both map to the same source.
  void emit(char32_t c, int source) {
    if (QChar::requiresSurrogates(c)) {
      out.append(QChar(QChar::highSurrogate(c)));
      out.append(QChar(QChar::lowSurrogate(c)));
      if (map) map->append({source, source});
    } else {
      out.append(QChar(static_cast<char16_t>(c)));
      if (map) map->append(source);
    }
  }
};
}  // namespace

// Worked case: "ab-\n cd" gives "abcd" with map {0,1,5,6,7}, where the last entry is the text
// length.
QString normalize(const QString &text, QVector<int> *map) {
  Writer w{QString(), map};
  w.out.reserve(text.size());
  if (map) {
    map->clear();
    map->reserve(text.size() + 1);
  }
  const qsizetype n = text.size();
  // Only space, tab and CR may sit around the line break; any other character keeps the hyphen.
  auto blank = [&text](qsizetype j) { return text.at(j) == u' ' || text.at(j) == u'\t' || text.at(j) == u'\r'; };
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    const int source = static_cast<int>(i);
    // A word broken by a hyphen at a line end reads whole: the hyphen and
    // the break drop out between its two letters.
    if ((c == u'-' || c == 0x2010 || c == 0x00AD) && i > 0 && text.at(i - 1).isLetter()) {
      // Example: "exam-\nple" at the hyphen (i=4) finds '\n' at 5 and 'p' at 6, so i becomes 5 and
      // the loop's ++i resumes at the 'p'.
      qsizetype j = i + 1;
      while (j < n && blank(j)) ++j;
      if (j < n && text.at(j) == u'\n') {
        ++j;
        while (j < n && blank(j)) ++j;
        if (j < n && text.at(j).isLetter()) {
          i = j - 1;
          continue;
        }
      }
    }
    // The source index stays at the high surrogate, so a map entry always points to the start of a
    // character.
    if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    w.put(c, source);
  }
  if (map) map->append(static_cast<int>(n));
  return w.out;
}

NormalizedText normalized(const QString &text) {
  NormalizedText out;
  out.text = normalize(text, &out.map);
  return out;
}

// `norm` must be normalize(pageText); its map has one more entry than its text, so map[last + 1]
// is always valid.
QList<QPair<int, int>> findAll(const QString &pageText, const NormalizedText &norm, const QString &normalizedQuery) {
  QList<QPair<int, int>> hits;
  if (normalizedQuery.isEmpty()) return hits;
  const QVector<int> &map = norm.map;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = norm.text.indexOf(normalizedQuery, from);
    if (at < 0) break;
    const qsizetype last = at + normalizedQuery.size() - 1;
    const int start = map[at];
    // The end: just after the source of the match's last kept unit, with
    // the marks that sit on that letter.
    int end = map[last] + 1;
    // If the last kept unit came from a surrogate pair, the end is moved past its low half.
    if (end < pageText.size() && pageText.at(end - 1).isHighSurrogate()) ++end;
    while (end < pageText.size() && end < map[last + 1] && QChar::category(pageText.at(end).unicode()) == QChar::Mark_NonSpacing)
      ++end;
    hits.append({start, end - start});
    // The next search starts after this hit, so hits never overlap.
    from = at + normalizedQuery.size();
  }
  return hits;
}

QList<QPair<int, int>> findAll(const QString &pageText, const QString &normalizedQuery) {
  if (normalizedQuery.isEmpty()) return {};
  return findAll(pageText, normalized(pageText), normalizedQuery);
}
}  // namespace pdfsearch

struct PdfTextSearcher::Shared {
  // Bumped by stop() on the GUI side and checked by the engine-side visits and in collect(), so
  // work from an earlier search is left out.
  std::atomic<int> session{0};
  std::mutex mutex;  // guards `batch`; `normalized` is the engine thread's
  // 0-based page -> the page text normalised, for later searches; bounded,
  // so that a long book does not hold all its text twice over.
  QCache<int, pdfsearch::NormalizedText> normalized{8 * 1024 * 1024};
  // One page's hits tagged with the session that found them, plus copies of the page text they
  // cover.
  struct PageHits {
    int session;
    int page;
    QList<QPair<int, int>> hits;
    QStringList texts;
  };
  QList<PageHits> batch;
};

PdfTextSearcher::PdfTextSearcher(std::shared_ptr<PdfDocument> document, QObject *parent)
    : QObject(parent), doc_(std::move(document)), shared_(std::make_shared<Shared>()) {
  debounce_.setSingleShot(true);
  debounce_.setInterval(kDebounceMs);
  // Fires only after a full interval with no further startTextSearch() call. A query that is only
  // blanks resets instead of searching.
  connect(&debounce_, &QTimer::timeout, this, [this] {
    if (pendingText_.trimmed().isEmpty())
      resetTextSearch();
    else
      begin(pendingText_);
  });
}

PdfTextSearcher::~PdfTextSearcher() { stop(); }

// query_ changes at once for display, but the old search is stopped now and the new one waits for
// the debounce.
void PdfTextSearcher::startTextSearch(const QString &text) {
  pendingText_ = text;
  query_ = text;
  stop();
  debounce_.start();
}

void PdfTextSearcher::stop() {
  {
    std::lock_guard lock(shared_->mutex);
    // Under the lock, so no stale batch can be appended once it is cleared; visits already running
    // return false on their next page.
    shared_->session.fetch_add(1);
    shared_->batch.clear();
  }
  running_.cancel();
  running_ = {};
  for (const auto &job : std::as_const(rectJobs_)) job.cancel();
  rectJobs_.clear();
}

void PdfTextSearcher::resetTextSearch() {
  debounce_.stop();
  stop();
  // Pending goToMatchOfIndex() coroutines and rect callbacks compare against session_ and drop
  // their results.
  ++session_;
  query_.clear();
  pendingText_.clear();
  normalizedQuery_.clear();
  matches_.clear();
  pageMatches_.clear();
  rects_.clear();
  current_.reset();
  searching_ = false;
  searchingPage_.reset();
  totalPages_.reset();
  Q_EMIT changed();
}

void PdfTextSearcher::begin(const QString &text) {
  stop();
  ++session_;
  query_ = text;
  // trimmed() removes the trailing blank that normalisation can leave, so "word " finds "word" at
  // a line end too.
  normalizedQuery_ = pdfsearch::normalize(text).trimmed();
  matches_.clear();
  pageMatches_.clear();
  rects_.clear();
  current_.reset();
  totalPages_ = doc_ ? doc_->pageCount() : 0;
  searchingPage_ = 0;
  nextPage_ = 0;
  searching_ = doc_ && !normalizedQuery_.isEmpty();
  Q_EMIT changed();
  if (searching_) step();
}

void PdfTextSearcher::step() {
  const int mySession = shared_->session.load();
  auto shared = shared_;
  const QString query = normalizedQuery_;
  QPointer<PdfTextSearcher> self(this);
  // Runs on the engine thread and captures only the shared block and copies, never `this`. It
  // returns false once the session has moved on.
  auto visit = [shared, mySession, query](int page, const PdfDocument::TextGetter &getText) {
    if (shared->session.load() != mySession) return false;
    // A page searched before is read again only when the query is on it.
    if (const pdfsearch::NormalizedText *norm = shared->normalized.object(page)) {
      // A cached page without the query is passed over without asking for its text.
      if (norm->text.indexOf(query) < 0) return true;
      const QString text = getText();
      // The cache is looked up again after getText() instead of reusing the earlier pointer; if
      // the entry is gone, the text is normalised afresh.
      norm = shared->normalized.object(page);
      if (norm) return record(*shared, mySession, page, text, *norm, query);
      return record(*shared, mySession, page, text, pdfsearch::normalized(text), query);
    }
    const QString text = getText();
    auto *made = new pdfsearch::NormalizedText(pdfsearch::normalized(text));
    // Roughly bytes held: 2 per QChar and 4 per map int. For example, 900 units with a 901-entry
    // map cost 5404.
    const qsizetype cost = qMax<qsizetype>(1, made->text.size() * 2 + made->map.size() * 4);
    // QCache deletes `made` when the insert fails, so the text is normalised again here.
    if (!shared->normalized.insert(page, made, cost)) {
      // Larger than the whole cache: search it without keeping it.
      const pdfsearch::NormalizedText once = pdfsearch::normalized(text);
      return record(*shared, mySession, page, text, once, query);
    }
    const pdfsearch::NormalizedText *norm = shared->normalized.object(page);
    return record(*shared, mySession, page, text, *norm, query);
  };
  auto progress = [self, mySession](int next) {
    if (self && self->shared_->session.load() == mySession) self->collect(mySession, next);
  };
  // Visiting starts at nextPage_. Progress and the final then() both go through collect(), the
  // latter with -1 to mark the end.
  running_ = doc_->visitTexts(nextPage_, kTurnMs, visit, progress);
  running_.then([self, mySession](const int &) {
    if (self && self->shared_->session.load() == mySession) self->collect(mySession, -1);
  });
}

bool PdfTextSearcher::record(Shared &shared, int session, int page, const QString &text,
                             const pdfsearch::NormalizedText &norm, const QString &query) {
  // The quick check skips findAll() and any locking for pages without a hit. The return is always
  // true, so the visit goes on.
  if (norm.text.indexOf(query) < 0) return true;
  Shared::PageHits hits{session, page, pdfsearch::findAll(text, norm, query), {}};
  for (const auto &[start, length] : hits.hits) hits.texts.append(text.mid(start, length));
  std::lock_guard lock(shared.mutex);
  shared.batch.append(std::move(hits));
  return true;
}

void PdfTextSearcher::collect(int session, int next) {
  QList<Shared::PageHits> batch;
  {
    std::lock_guard lock(shared_->mutex);
    // Swapping under the lock hands the engine an empty list at once, and the hits are read
    // without holding it.
    batch.swap(shared_->batch);
  }
  const bool hadMatches = !matches_.isEmpty();
  for (const Shared::PageHits &p : batch) {
    // Pages read for an earlier search may still sit here: not ours.
    if (p.session != session) continue;
    // Matches are appended in batch order, so a page's matches sit together at [first, first +
    // count).
    pageMatches_.insert(p.page, {static_cast<int>(matches_.size()), static_cast<int>(p.hits.size())});
    for (int i = 0; i < p.hits.size(); ++i) {
      PdfTextMatch m;
      m.pageNumber = p.page + 1;
      const auto [start, length] = p.hits[i];
      m.fragments.append(PdfTextFragment{start, start + length, p.texts.value(i)});
      // Each match has one fragment covering the whole hit, so start is 0 and end is its length.
      m.start = 0;
      m.end = length;
      matches_.append(m);
    }
  }
  if (next < 0) {
    searching_ = false;
    searchingPage_ = totalPages_;
    running_ = {};
  } else {
    nextPage_ = next;
    searchingPage_ = next;
  }
  QPointer<PdfTextSearcher> self(this);
  Q_EMIT changed();
  // A slot connected to changed() may have deleted this searcher.
  if (!self) return;
  // Only the first batch that brings matches selects one, and only if the user has not picked one
  // already; the task is not awaited.
  if (!hadMatches && !matches_.isEmpty() && !current_) {
    auto go = goToMatchOfIndex(0);
    Q_UNUSED(go);
  }
}

QCoro::Task<> PdfTextSearcher::goToMatchOfIndex(int index) {
  if (index < 0 || index >= matches_.size()) co_return;
  current_ = index;
  Q_EMIT changed();
  // Copied because matches_ can grow or be cleared while the coroutine waits.
  const PdfTextMatch m = matches_[index];
  const int session = session_;
  QPointer<PdfTextSearcher> self(this);
  const PdfTextFragment &f = m.fragments.first();
  // Example: one fragment at index 120 with start 0 and end 5 asks for 5 characters from 120.
  auto job = doc_->textRects(m.pageNumber - 1, f.index + m.start, m.fragments.last().index + m.end - f.index - m.start,
                             PdfPriority::Visible);
  const QList<QRectF> rects = co_await job;
  // A reset, a new search or a shorter match list since the request makes the rectangles stale.
  if (!self || self->session_ != session || index >= self->matches_.size()) co_return;
  QRectF bounds;
  for (const QRectF &r : rects) bounds = bounds.united(r);
  self->matches_[index].bounds = bounds;
  // bounds is stored even if another match has become current, but the view is only moved for the
  // current one.
  if (self->current_ == index) Q_EMIT self->revealRequested(m.pageNumber - 1, bounds);
}

QCoro::Task<> PdfTextSearcher::goToNextMatch() {
  if (matches_.isEmpty()) co_return;
  // With no current match, next goes to the first match. At the last match, nothing happens.
  if (!current_) {
    co_await goToMatchOfIndex(0);
  } else if (*current_ + 1 < matches_.size()) {
    co_await goToMatchOfIndex(*current_ + 1);
  }
}

QCoro::Task<> PdfTextSearcher::goToPrevMatch() {
  if (matches_.isEmpty()) co_return;
  // With no current match, previous goes to the last match. At the first match, nothing happens.
  if (!current_) {
    co_await goToMatchOfIndex(static_cast<int>(matches_.size()) - 1);
  } else if (*current_ > 0) {
    co_await goToMatchOfIndex(*current_ - 1);
  }
}

QCoro::Task<std::optional<QString>> PdfTextSearcher::loadText(int pageNumber) {
  // pageNumber is 1-based; out-of-range pages or a missing document give nullopt without starting
  // a job.
  if (!doc_ || pageNumber < 1 || pageNumber > doc_->pageCount()) co_return std::nullopt;
  auto job = doc_->pageText(pageNumber - 1, PdfPriority::Predraw);
  co_return co_await job;
}

const PdfTextSearcher::PageRects *PdfTextSearcher::matchRectsForPage(int page) {
  auto known = rects_.constFind(page);
  if (known != rects_.constEnd()) return &*known;
  const auto range = pageMatches_.constFind(page);
  // The page's matches may still be unknown, or a rectangle job may already be running for it;
  // either way, wait for pageRectsReady().
  if (range == pageMatches_.constEnd() || rectJobs_.contains(page)) return nullptr;
  QList<QPair<int, int>> ranges;
  // One character range per match, in match order, which the callback stores with `first` so
  // rects[k] belongs to match first + k.
  for (int i = range->first; i < range->first + range->second; ++i) {
    const PdfTextMatch &m = matches_[i];
    const int start = m.fragments.first().index + m.start;
    ranges.append({start, m.fragments.last().index + m.end - start});
  }
  auto job = doc_->textRectsMany(page, ranges, PdfPriority::Visible);
  rectJobs_.insert(page, job);
  QPointer<PdfTextSearcher> self(this);
  const int session = session_;
  const int first = range->first;
  // A result from an earlier session is dropped. stop() cancels and clears rectJobs_, so no entry
  // is left blocking the page.
  job.then([self, session, page, first](const QList<QList<QRectF>> &rects) {
    if (!self || self->session_ != session) return;
    self->rectJobs_.remove(page);
    self->rects_.insert(page, PageRects{first, rects});
    Q_EMIT self->pageRectsReady(page);
  });
  return nullptr;
}
