#include "screens/book_viewers/page_model.h"

#include "core/html_tree.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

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

QList<HighlightRange> keywordMarks(const QString &flatText, const QString &keyword) {
  QList<HighlightRange> out;
  if (keyword.isEmpty()) return out;
  const int len = static_cast<int>(keyword.size());
  qsizetype p = flatText.indexOf(keyword, 0, Qt::CaseInsensitive);
  while (p >= 0) {
    HighlightRange mark;
    mark.id = kKeywordIdBase + p;
    mark.startIndex = static_cast<int>(p);
    mark.endIndex = static_cast<int>(p) + len;
    mark.highliteText = flatText.mid(p, len);
    mark.color = QString::fromLatin1(kDefaultColor);
    mark.isKeyword = true;
    out << mark;
    p = flatText.indexOf(keyword, p + len, Qt::CaseInsensitive);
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

const QColor kFootnoteBlue(0xFF2196F3);
const QColor kFootnoteTagGrey = QColor::fromRgba(0x8A000000);

double boxSide(const html::Node *img, QStringView name) {
  bool ok = false;
  const double v = img->attribute(name).trimmed().toDouble(&ok);
  return ok && v > 0 && v < 1e6 ? v : -1;
}

// The node walk: one run per text node, break, rule, marker and image.
class Walker {
public:
  Walker(const PageModelInput &in, QList<PageRun> &runs, QString &flat)
      : textColor_(in.textColor), night_(in.backgroundColor.rgba() == 0xFF000000u), runs_(runs), flat_(flat) {}

  void walkChildren(const html::Node *element, const RunStyle &style, bool afterRule) {
    for (const auto &child : element->children()) {
      visit(child.get(), style, afterRule);
      if (child->isElement(u"hr")) afterRule = true;
    }
  }

private:
  void add(PageRun run) {
    run.offset = static_cast<int>(flat_.size());
    if (!run.isEmbedded()) flat_ += run.text;
    runs_.append(std::move(run));
  }

  void visit(const html::Node *node, const RunStyle &style, bool afterRule) {
    if (node->isText()) {
      if (node->data().isEmpty()) return;
      PageRun run;
      run.text = node->data();
      run.style = style;
      add(std::move(run));
      return;
    }
    if (!node->isElement()) return;
    const QString &tag = node->tagName();
    if (tag == u"br") {
      PageRun run;
      run.kind = PageRun::Kind::Break;
      run.text = afterRule ? QStringLiteral("\n") : QStringLiteral("\n\n");
      run.style = style;
      add(std::move(run));
    } else if (tag == u"hr") {
      PageRun run;
      run.kind = PageRun::Kind::Rule;
      add(std::move(run));
    } else if (tag == u"pavaragh") {
      const QString n = node->textContent().trimmed();
      if (n.isEmpty()) return;
      PageRun run;
      run.kind = PageRun::Kind::Footnote;
      run.text = n;
      run.style = style;
      run.style.bold = true;
      run.style.color = kFootnoteBlue;
      add(std::move(run));
    } else if (tag == u"img") {
      const QString src = node->attribute(u"src");
      if (src.isEmpty()) return;
      add(image(node, src));
    } else {
      walkChildren(node, styleOf(node, style), afterRule);
    }
  }

  RunStyle styleOf(const html::Node *el, RunStyle style) const {
    const QString &tag = el->tagName();
    if (tag == u"b" || tag == u"strong") {
      style.bold = true;
    } else if (tag == u"i" || tag == u"em") {
      style.italic = true;
    } else if (tag == u"u") {
      style.underline = true;
    } else if (tag == u"font") {
      if (const auto c = page::parseColor(el->attribute(u"color"))) style.color = *c;
    } else if (tag == u"pavaraghtag") {
      style.color = night_ ? textColor_ : kFootnoteTagGrey;
    }
    return style;
  }

  static PageRun image(const html::Node *node, const QString &src) {
    static const QRegularExpression kData(QStringLiteral("data:image/[^;]+;base64,(.*)"));
    PageRun run;
    run.kind = PageRun::Kind::Image;
    run.src = src;
    run.width = boxSide(node, u"width");
    run.height = boxSide(node, u"height");
    if (src.startsWith(QLatin1String("data:image/"))) {
      const auto m = kData.match(src);
      if (m.hasMatch()) {
        // Characters outside Latin-1 become "?", which fails the decoding.
        auto decoded = QByteArray::fromBase64Encoding(m.captured(1).toLatin1(),
                                                      QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty()) {
          run.source = PageRun::ImageSource::Inline;
          run.data = std::move(decoded.decoded);
        }
      }
    } else {
      // Only web addresses are fetched; files and other schemes draw an empty box.
      const QString scheme = QUrl(src).scheme().toLower();
      if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) run.source = PageRun::ImageSource::Network;
    }
    return run;
  }

  QColor textColor_;
  bool night_;
  QList<PageRun> &runs_;
  QString &flat_;
};

// Counts of "\n" and of placeholders before each selection-text position, for
// turning occurrences of a highlight's text into stored and flattened offsets.
class Bases {
public:
  Bases(const QString &selection, const QString &html) : brs_(page::brPositions(html)) {
    newlines_.reserve(static_cast<size_t>(selection.size()) + 1);
    holders_.reserve(static_cast<size_t>(selection.size()) + 1);
    int nl = 0, ph = 0;
    for (const QChar ch : selection) {
      newlines_.push_back(nl);
      holders_.push_back(ph);
      if (ch.unicode() == u'\n') ++nl;
      if (ch.unicode() == 0xFFFC) ++ph;
    }
    newlines_.push_back(nl);
    holders_.push_back(ph);
  }
  [[nodiscard]] int stored(int position) const {
    return page::brCorrection(brs_, position - newlines_[static_cast<size_t>(position)]);
  }
  [[nodiscard]] int flat(int position) const { return position - holders_[static_cast<size_t>(position)]; }

private:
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

void numberPositions(QList<PageRun> &runs, QString &selection, qsizetype flatSize) {
  selection.reserve(flatSize + 16);
  for (PageRun &run : runs) {
    run.position = static_cast<int>(selection.size());
    if (run.isEmbedded())
      selection += QChar(0xFFFC);
    else
      selection += run.text;
  }
}

}  // namespace

PageModel PageModel::buildPlain(const PageModelInput &input) {
  PageModel m;
  m.html_ = input.html;
  const html::Document doc = html::Document::parse(input.html);
  if (const html::Node *body = doc.body()) {
    Walker walker(input, m.runs_, m.flat_);
    walker.walkChildren(body, RunStyle{}, false);
  }
  numberPositions(m.runs_, m.selection_, m.flat_.size());
  return m;
}

PageModel PageModel::build(const PageModelInput &input) {
  PageModel m = buildPlain(input);
  const QList<HighlightRange> marks = page::keywordMarks(m.flat_, input.keyword);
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

  // The second walk: cut every text run by the ranges over it.
  QList<PageRun> out;
  out.reserve(m.runs_.size() + m.ranges_.size() * 2);
  QList<HighlightRange> clipped;
  QList<int> owners;
  for (PageRun &run : m.runs_) {
    if (run.kind != PageRun::Kind::Text) {
      out.append(std::move(run));
      continue;
    }
    const int a = run.offset;
    const int len = static_cast<int>(run.text.size());
    clipped.clear();
    owners.clear();
    for (int i = 0; i < m.ranges_.size(); ++i) {
      const HighlightRange &r = m.ranges_.at(i);
      if (r.endIndex <= a || r.startIndex >= a + len) continue;
      HighlightRange c = r;
      c.startIndex = std::max(0, r.startIndex - a);
      c.endIndex = std::min(len, r.endIndex - a);
      if (!certain[static_cast<size_t>(i)]) c = page::adjustHighlightBoundaries(c, run.text);
      clipped << c;
      owners << i;
    }
    if (clipped.isEmpty()) {
      out.append(std::move(run));
      continue;
    }
    for (const page::Segment &seg : page::sweep(run.text, clipped)) {
      PageRun piece;
      piece.text = run.text.mid(seg.start, seg.end - seg.start);
      piece.style = run.style;
      piece.offset = a + seg.start;
      piece.position = run.position + seg.start;
      piece.range = seg.winner < 0 ? -1 : owners.at(seg.winner);
      out.append(std::move(piece));
    }
  }
  m.runs_ = std::move(out);
  return m;
}

int PageModel::runAt(int position) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                             [](int pos, const PageRun &r) { return pos < r.position; });
  if (it == runs_.begin()) return -1;
  --it;
  if (position >= it->position + it->length()) return -1;
  return static_cast<int>(it - runs_.begin());
}

PageModel::Offsets PageModel::storedOffsets(int s, int e) const {
  const QList<int> brs = page::brPositions(html_);
  return {page::brCorrection(brs, page::newlineCorrection(selection_, s)),
          page::brCorrection(brs, page::newlineCorrection(selection_, e))};
}
