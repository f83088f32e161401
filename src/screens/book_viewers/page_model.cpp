#include "screens/book_viewers/page_model.h"

#include "core/html_tree.h"
#include "core/search_fold.h"
#include "screens/book_viewers/page_walk.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <vector>

namespace page {

const std::vector<PaletteEntry> &palette() {
  static const std::vector<PaletteEntry> kPalette = {
      {"1", "#ffdc8e"}, {"2", "#fcb495"}, {"3", "#c0e09b"}, {"4", "#8ae1eb"}};
  return kPalette;
}

QString paletteColor(const QString &id) {
  for (const auto &e : palette()) {
    if (id == QLatin1String(e.id)) return QString::fromLatin1(e.color);
  }
  return QString::fromLatin1(kDefaultColor);
}

std::optional<QColor> parseColor(const QString &value) {
  if (!value.startsWith(QLatin1Char('#'))) return std::nullopt;
  QString hex = value;
  hex.remove(QLatin1Char('#'));
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  bool ok = false;
  const uint v = hex.toUInt(&ok, 16);
  // toUInt also takes a sign or blanks; every character must be a hex digit.
  const bool allHex = std::all_of(hex.begin(), hex.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
  });
  if (!ok || !allHex) return std::nullopt;
  return hex.size() == 6 ? QColor::fromRgba(0xFF000000u | v) : QColor::fromRgba(v);
}

HighlightRange adjustHighlightBoundaries(const HighlightRange &range, QStringView text) {
  const qsizetype size = text.size();
  if (range.startIndex >= 0 && range.startIndex < size) {
    const qsizetype end = std::min<qsizetype>(range.endIndex, size);
    if (end >= range.startIndex && text.mid(range.startIndex, end - range.startIndex) == range.highliteText)
      return range;
  }
  const qsizetype from = std::max(0, range.startIndex - 10);
  if (from > size) return range;
  const qsizetype hit = text.indexOf(range.highliteText, from);
  if (hit < 0) return range;
  HighlightRange moved = range;
  moved.startIndex = static_cast<int>(hit);
  moved.endIndex = static_cast<int>(hit + range.highliteText.size());
  return moved;
}

QList<HighlightRange> keywordMarks(const QString &shown, const std::vector<int> &flatOffsets, const QString &flat,
                                  const QString &keyword) {
  QList<HighlightRange> out;
  if (keyword.isEmpty()) return out;
  for (const auto &[p, len] : searchfold::find(shown, keyword, Qt::CaseInsensitive)) {
    // The flattened characters under the hit, the blanks and breaks that
    // only draw between them included.
    int start = -1, end = -1;
    for (qsizetype i = p; i < p + len; ++i) {
      const int at = flatOffsets[static_cast<size_t>(i)];
      if (at < 0) continue;
      if (start < 0) start = at;
      end = at + 1;
    }
    if (start < 0) continue;
    HighlightRange mark;
    mark.id = kKeywordIdBase + start;
    mark.startIndex = start;
    mark.endIndex = end;
    mark.highliteText = flat.mid(start, end - start);
    mark.color = QString::fromLatin1(kDefaultColor);
    mark.isKeyword = true;
    out << mark;
  }
  return out;
}

QList<Segment> sweep(QStringView text, const QList<HighlightRange> &ranges) {
  struct Boundary {
    int position;
    bool isStart;
    int range;
  };
  const int size = static_cast<int>(text.size());
  std::vector<Boundary> bounds;
  bounds.reserve(static_cast<size_t>(ranges.size()) * 2);
  for (int i = 0; i < ranges.size(); ++i) {
    const HighlightRange &r = ranges.at(i);
    if (r.startIndex >= r.endIndex || r.startIndex >= size) continue;
    bounds.push_back({r.startIndex, true, i});
    bounds.push_back({r.endIndex, false, i});
  }
  QList<Segment> out;
  if (bounds.empty()) {
    if (size > 0) out.append({0, size, -1});
    return out;
  }
  std::stable_sort(bounds.begin(), bounds.end(), [](const Boundary &a, const Boundary &b) {
    if (a.position != b.position) return a.position < b.position;
    return a.isStart && !b.isStart;
  });
  std::vector<int> active;
  auto winner = [&]() {
    int best = -1;
    for (int i : active) {
      if (best < 0 || ranges.at(i).startIndex > ranges.at(best).startIndex) best = i;
    }
    return best;
  };
  int cursor = 0;
  for (const Boundary &b : bounds) {
    const int at = std::min(b.position, size);
    if (at > cursor) {
      out.append({cursor, at, winner()});
      cursor = at;
    }
    if (b.isStart)
      active.push_back(b.range);
    else
      active.erase(std::find(active.begin(), active.end(), b.range));
  }
  if (cursor < size) out.append({cursor, size, winner()});
  return out;
}

int newlineCorrection(QStringView selectionText, int offset) {
  const qsizetype upTo = std::clamp<qsizetype>(offset, 0, selectionText.size());
  return offset - static_cast<int>(selectionText.left(upTo).count(QLatin1Char('\n')));
}

QList<int> brPositions(const QString &html) {
  // `<br\s*/?>`, case-sensitive, white space as Unicode has it; by hand, as
  // the regular expression costs more than the rest of a page's model.
  QList<int> out;
  const QStringView text(html);
  const qsizetype n = text.size();
  for (qsizetype at = text.indexOf(u"<br"); at >= 0; at = text.indexOf(u"<br", at + 1)) {
    qsizetype i = at + 3;
    while (i < n && text.at(i).isSpace()) ++i;
    if (i < n && text.at(i) == u'/') ++i;
    if (i < n && text.at(i) == u'>') out << static_cast<int>(at);
  }
  return out;
}

int brCorrection(const QList<int> &brPositions, int corrected) {
  const auto below = std::lower_bound(brPositions.begin(), brPositions.end(), corrected);
  return corrected + static_cast<int>(below - brPositions.begin());
}

bool isSingleWord(const QString &text) {
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return text.trimmed().split(kBlanks).size() == 1;
}

}  // namespace page

HighlightRange HighlightRange::fromRow(const DbRow &row) {
  HighlightRange r;
  r.id = row.value(QStringLiteral("id")).toLongLong();
  r.startIndex = row.value(QStringLiteral("StartIndex")).toInt();
  r.endIndex = row.value(QStringLiteral("EndIndex")).toInt();
  r.highliteText = row.value(QStringLiteral("HighliteText")).toString();
  r.note = row.value(QStringLiteral("Note")).toString();
  r.color = page::paletteColor(row.value(QStringLiteral("HighliteColor")).toString());
  return r;
}

namespace {

// Where the "\n" characters and the placeholders of the selection text lie,
// for turning occurrences of a highlight's text into stored and flattened
// offsets. Only their places are kept (a count per character would touch
// megabytes on a long chapter); a count is a search among them.
class Bases {
public:
  Bases(const QString &selection, const QString &html) : brs_(page::brPositions(html)) {
    const QStringView text(selection);
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
      newlines_.push_back(static_cast<int>(at));
    for (qsizetype at = text.indexOf(QChar(0xFFFC)); at >= 0; at = text.indexOf(QChar(0xFFFC), at + 1))
      holders_.push_back(static_cast<int>(at));
  }
  [[nodiscard]] int stored(int position) const {
    return page::brCorrection(brs_, position - before(newlines_, position));
  }
  [[nodiscard]] int flat(int position) const { return position - before(holders_, position); }

private:
  static int before(const std::vector<int> &places, int position) {
    return static_cast<int>(std::lower_bound(places.begin(), places.end(), position) - places.begin());
  }

  QList<int> brs_;
  std::vector<int> newlines_;
  std::vector<int> holders_;
};

// Places a stored highlight: the occurrence of its text whose stored offsets
// are the row's own; else the re-anchoring by text alone. Returns whether the
// place is certain. Stored offsets never fall as the position rises, so the
// positions that store as the row's start are one short run found by halving.
bool place(HighlightRange &range, const QString &selection, const QString &flat, const Bases &bases) {
  const QString &text = range.highliteText;
  const int size = static_cast<int>(selection.size());
  const int len = static_cast<int>(text.size());
  if (len > 0 && len <= size) {
    int lo = 0, hi = size - len + 1;  // first position whose stored offset reaches the start
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (bases.stored(mid) < range.startIndex)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (int s = lo; s + len <= size && bases.stored(s) == range.startIndex; ++s) {
      if (bases.stored(s + len) == range.endIndex && QStringView(selection).mid(s, len) == text) {
        range.startIndex = bases.flat(s);
        range.endIndex = bases.flat(s + len);
        return true;
      }
    }
  }
  range = page::adjustHighlightBoundaries(range, flat);
  return range.startIndex >= 0 && range.endIndex <= flat.size() &&
         QStringView(flat).mid(range.startIndex, range.endIndex - range.startIndex) == text;
}

// The runs of a page and the way it draws: a chapter from its file, a
// stored page from its HTML (with its tables' rows and cells kept).
page::WalkResult walkPage(const PageModelInput &in, page::Layout *layout) {
  const bool night = in.backgroundColor.rgba() == 0xFF000000u;
  if (!in.display.isEmpty()) {
    *layout = page::Layout::Chapter;
    const html::Document doc = html::Document::parse(in.display);
    return page::walk(doc.body(), page::Layout::Chapter, in.textColor, night);
  }
  *layout = page::Layout::Stored;
  const html::Document doc = html::Document::parse(in.html);
  page::WalkResult plain = page::walk(doc.body(), page::Layout::Stored, in.textColor, night);
  if (!page::hasTableView(in.html)) return plain;
  const html::Document kept = html::Document::parse(page::keepTableViewCells(in.html));
  page::WalkResult tables = page::walk(kept.body(), page::Layout::Stored, in.textColor, night);
  // Renamed cells change nothing the page counts; should the parser see it
  // otherwise, the page draws without its tables.
  if (page::selectionTextOf(tables.runs) == page::selectionTextOf(plain.runs)) return tables;
  return plain;
}

void numberPositions(QList<PageRun> &runs) {
  int position = 0;
  for (PageRun &run : runs) {
    run.position = position;
    position += run.length();
  }
}

// The text as drawn, and the flattened offset of each of its characters.
void shownTextOf(const QList<PageRun> &runs, QString &shown, std::vector<int> &offsets) {
  for (const PageRun &run : runs) {
    switch (run.kind) {
    case PageRun::Kind::Text:
    case PageRun::Kind::Break:
      for (qsizetype i = 0; i < run.shown.size(); ++i) {
        shown += run.shown.at(i);
        offsets.push_back(run.offset + static_cast<int>(i));
      }
      break;
    case PageRun::Kind::Space:
      shown += QLatin1Char(' ');
      offsets.push_back(-1);
      break;
    case PageRun::Kind::LineEnd:
    case PageRun::Kind::BlockEnd:
    case PageRun::Kind::TableStart:
    case PageRun::Kind::CellStart:
    case PageRun::Kind::TableEnd:
      shown += QLatin1Char('\n');
      offsets.push_back(-1);
      break;
    default:
      break;
    }
  }
  offsets.push_back(-1);
}

struct FlatSegment {
  int start;
  int end;
  int owner;  // index in the range list, -1 for plain text
  int id;
};

// The ranges over each text node, the nodes asked for in page order: a
// range that has ended before one node cannot reach a later one, so each
// range is looked at about once rather than once per node.
class RangesOver {
public:
  explicit RangesOver(const QList<HighlightRange> &ranges) : ranges_(ranges) {
    byStart_.resize(static_cast<size_t>(ranges.size()));
    for (int i = 0; i < ranges.size(); ++i) byStart_[static_cast<size_t>(i)] = i;
    std::stable_sort(byStart_.begin(), byStart_.end(),
                     [&](int x, int y) { return ranges.at(x).startIndex < ranges.at(y).startIndex; });
  }
  // The ranges that overlap [a, b), in list order.
  std::vector<int> over(int a, int b) {
    if (a < lastStart_) {  // not in page order: start over
      next_ = 0;
      open_.clear();
    }
    lastStart_ = a;
    while (next_ < byStart_.size() && ranges_.at(byStart_[next_]).startIndex < b)
      open_.push_back(byStart_[next_++]);
    std::erase_if(open_, [&](int i) { return ranges_.at(i).endIndex <= a; });
    std::vector<int> out;
    for (int i : open_)
      if (ranges_.at(i).startIndex < b) out.push_back(i);
    std::sort(out.begin(), out.end());
    return out;
  }

private:
  const QList<HighlightRange> &ranges_;
  std::vector<int> byStart_;
  size_t next_ = 0;
  std::vector<int> open_;
  int lastStart_ = std::numeric_limits<int>::min();
};

// The sweep over one text node of the page, in flattened offsets.
QList<FlatSegment> nodeSegments(const QString &flat, int a, int b, const QList<HighlightRange> &ranges,
                                RangesOver &over, const std::vector<bool> &certain, int *nextId) {
  const QStringView text = QStringView(flat).mid(a, b - a);
  const int len = b - a;
  QList<HighlightRange> clipped;
  QList<int> owners;
  for (int i : over.over(a, b)) {
    const HighlightRange &r = ranges.at(i);
    HighlightRange c = r;
    c.startIndex = std::max(0, r.startIndex - a);
    c.endIndex = std::min(len, r.endIndex - a);
    if (!certain[static_cast<size_t>(i)]) c = page::adjustHighlightBoundaries(c, text);
    clipped << c;
    owners << i;
  }
  QList<FlatSegment> out;
  if (clipped.isEmpty()) {
    out.append({a, b, -1, (*nextId)++});
    return out;
  }
  for (const page::Segment &seg : page::sweep(text, clipped))
    out.append({a + seg.start, a + seg.end, seg.winner < 0 ? -1 : owners.at(seg.winner), (*nextId)++});
  return out;
}

}  // namespace

PageModel PageModel::buildPlain(const PageModelInput &input) {
  PageModel m;
  m.html_ = input.html;
  m.display_ = input.display;
  page::Layout layout = page::Layout::Stored;
  page::WalkResult walked = walkPage(input, &layout);
  m.flat_ = std::move(walked.flat);
  m.runs_ = page::shape(std::move(walked.runs), layout);
  for (PageRun &run : m.runs_)
    if (run.kind == PageRun::Kind::Text) run.segment = run.node;
  numberPositions(m.runs_);
  m.selection_ = page::selectionTextOf(m.runs_);
  shownTextOf(m.runs_, m.shown_, m.shownOffsets_);
  return m;
}

PageModel PageModel::build(const PageModelInput &input) {
  PageModel m = buildPlain(input);
  const QList<HighlightRange> marks = page::keywordMarks(m.shown_, m.shownOffsets_, m.flat_, input.keyword);
  if (input.highlights.isEmpty() && marks.isEmpty()) return m;

  // The range list, each placed on the flattened text; `certain` ranges skip
  // the per-node re-anchoring, which could only move them off their place.
  std::vector<bool> certain;
  if (!input.highlights.isEmpty()) {
    const Bases bases(m.selection_, m.html_);
    for (HighlightRange r : input.highlights) {
      r.isKeyword = false;
      certain.push_back(place(r, m.selection_, m.flat_, bases));
      m.ranges_ << r;
    }
  }
  for (const HighlightRange &mark : marks) {
    m.ranges_ << mark;
    certain.push_back(true);
  }

  // Each text node of the page (its runs lie side by side in the flattened
  // text) is cut by the ranges over it, and its runs with it.
  QHash<int, std::pair<int, int>> nodes;
  for (const PageRun &run : m.runs_) {
    if (run.kind != PageRun::Kind::Text) continue;
    const int end = run.offset + static_cast<int>(run.text.size());
    auto it = nodes.find(run.node);
    if (it == nodes.end())
      nodes.insert(run.node, {run.offset, end});
    else
      it.value().second = std::max(it.value().second, end);
  }
  QList<PageRun> out;
  out.reserve(m.runs_.size() + m.ranges_.size() * 2);
  int node = -1;
  int nextId = 0;
  QList<FlatSegment> segments;
  RangesOver over(m.ranges_);
  for (PageRun &run : m.runs_) {
    if (run.kind != PageRun::Kind::Text) {
      out.append(std::move(run));
      continue;
    }
    if (segments.isEmpty() || run.node != node) {
      node = run.node;
      const auto span = nodes.value(node);
      segments = nodeSegments(m.flat_, span.first, span.second, m.ranges_, over, certain, &nextId);
    }
    const int a = run.offset;
    const int z = a + static_cast<int>(run.text.size());
    for (const FlatSegment &seg : segments) {
      if (seg.end <= a || seg.start >= z) continue;
      const int from = std::max(a, seg.start), to = std::min(z, seg.end);
      PageRun piece;
      piece.kind = PageRun::Kind::Text;
      piece.text = run.text.mid(from - a, to - from);
      piece.shown = run.shown.isEmpty() ? QString() : run.shown.mid(from - a, to - from);
      piece.preformatted = run.preformatted;
      piece.style = run.style;
      piece.offset = from;
      piece.node = run.node;
      piece.range = seg.owner;
      piece.segment = seg.id;
      out.append(std::move(piece));
    }
  }
  // A space drawn between two pieces of one highlight is part of it.
  int before = -1;
  QList<int> spaces;
  for (int i = 0; i < out.size(); ++i) {
    PageRun &run = out[i];
    if (run.kind == PageRun::Kind::Space) {
      spaces << i;
    } else if (run.kind == PageRun::Kind::Text) {
      for (int s : spaces) out[s].range = before >= 0 && before == run.range ? run.range : -1;
      spaces.clear();
      before = run.range;
    }
  }
  m.runs_ = std::move(out);
  numberPositions(m.runs_);
  return m;
}

int PageModel::runAt(int position) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                             [](int pos, const PageRun &r) { return pos < r.position; });
  while (it != runs_.begin()) {
    --it;
    if (it->length() == 0) continue;
    return position < it->position + it->length() ? static_cast<int>(it - runs_.begin()) : -1;
  }
  return -1;
}

PageModel::Offsets PageModel::storedOffsets(int s, int e) const {
  const QList<int> brs = page::brPositions(html_);
  return {page::brCorrection(brs, page::newlineCorrection(selection_, s)),
          page::brCorrection(brs, page::newlineCorrection(selection_, e))};
}
