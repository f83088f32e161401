#include "core/pdf_text_layout.h"

#include <algorithm>
#include <cmath>

namespace pdftext {
namespace {
// Baselines closer than this, in ems of the larger glyph, share a line
// (raised and lowered letters included).
constexpr double kSameLine = 0.4;
// A gap wider than this, in ems, reads as a blank.
constexpr double kWordGap = 0.15;

int unitClass(const QString &chars, const Unit &u) {
  if (u.blank) return QChar::DirWS;
  for (int i = u.start; i < u.start + u.len; ++i) {
    const QChar::Direction d = chars.at(i).direction();
    if (d != QChar::DirNSM) return d;
  }
  return QChar::DirON;
}

constexpr char16_t kNonJoiner = 0x200C;

QStringView textOf(const QString &chars, const Glyph &g) { return QStringView(chars).mid(g.start, g.len); }

// Only joiners and other invisible format characters.
bool formatOnly(const QString &chars, const Glyph &g) {
  if (g.len <= 0) return false;
  for (QChar c : textOf(chars, g))
    if (c.category() != QChar::Other_Format) return false;
  return true;
}

bool arabicLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Arabic; }

// Shaped Arabic forms and Latin ligatures (what many fonts map their glyphs
// to) become the letters they show, as the renderer's own text gives them.
void appendLetters(QString &out, QStringView text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (((u >= 0xFB00 && u <= 0xFB06) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)) &&
        c.decompositionTag() != QChar::NoDecomposition)
      out += c.decomposition();
    else
      out += c;
  }
}

bool rightToLeft(const QString &chars, const Glyph &g) {
  if (g.len <= 0) return false;
  const QChar::Direction d = chars.at(g.start).direction();
  return d == QChar::DirR || d == QChar::DirAL;
}

// The letter a mark sits on: one of the letters drawn next to it in the
// content (typesetters draw a mark right after its letter, or right before
// it when they write a right-to-left word in visual order), the one read
// first of the two, unless the mark's ink lies plainly over the other; -1
// when no letter is next to it.
int baseOfMark(const GlyphRun &run, int mark) {
  const std::vector<Glyph> &glyphs = run.glyphs;
  const Glyph &m = glyphs[static_cast<size_t>(mark)];
  const double where = m.hasInk ? (m.inkX0 + m.inkX1) / 2 : m.x0;
  auto distance = [&](const Glyph &b) {
    return std::max({0.0, std::min(b.x0, b.x1) - where, where - std::max(b.x0, b.x1)});
  };
  auto neighbour = [&](int step) {
    for (int j = mark + step, n = static_cast<int>(glyphs.size()); j >= 0 && j < n; j += step) {
      const Glyph &g = glyphs[static_cast<size_t>(j)];
      if (g.mark || (g.len <= 0 && !g.leftOut)) continue;
      const bool letter = !g.blank && !g.joiner && std::abs(g.baseline - m.baseline) < kSameLine * m.size &&
                          distance(g) < 0.5 * m.size;
      return letter ? j : -1;
    }
    return -1;
  };
  const int before = neighbour(-1);
  const int after = neighbour(1);
  if (before < 0 || after < 0) return before < 0 ? after : before;
  const Glyph &b = glyphs[static_cast<size_t>(before)];
  const Glyph &a = glyphs[static_cast<size_t>(after)];
  const bool rtl = rightToLeft(run.chars, b) || rightToLeft(run.chars, a);
  const bool beforeFirst = rtl ? b.x0 > a.x0 : b.x0 < a.x0;
  const int first = beforeFirst ? before : after;
  const int other = beforeFirst ? after : before;
  if (m.hasInk && distance(glyphs[static_cast<size_t>(first)]) > 0.15 * m.size &&
      distance(glyphs[static_cast<size_t>(other)]) == 0)
    return other;
  return first;
}
}  // namespace

std::vector<int> readingOrder(const std::vector<int> &classes) {
  enum Type { L, R, EN, AN, N };
  const int n = static_cast<int>(classes.size());
  std::vector<Type> t(static_cast<size_t>(n));
  int strongL = 0;
  int strongR = 0;
  for (int i = 0; i < n; ++i) {
    switch (classes[i]) {
      case QChar::DirL: t[i] = L; ++strongL; break;
      case QChar::DirR:
      case QChar::DirAL: t[i] = R; ++strongR; break;
      case QChar::DirEN: t[i] = EN; break;
      case QChar::DirAN: t[i] = AN; break;
      default: t[i] = N; break;
    }
  }
  // The line reads right to left when most of its letters do.
  const int base = strongR > strongL ? 1 : 0;
  const Type edge = base ? R : L;
  // A lone separator between two numbers joins them; currency and percent
  // signs next to a number go with it.
  for (int i = 1; i + 1 < n; ++i) {
    if (t[i] != N || t[i - 1] != t[i + 1] || (t[i - 1] != EN && t[i - 1] != AN)) continue;
    if (classes[i] == QChar::DirCS || (classes[i] == QChar::DirES && t[i - 1] == EN)) t[i] = t[i - 1];
  }
  for (int i = 0; i < n; ++i) {
    if (t[i] != N || classes[i] != QChar::DirET) continue;
    int j = i;
    while (j < n && t[j] == N && classes[j] == QChar::DirET) ++j;
    if ((i > 0 && t[i - 1] == EN) || (j < n && t[j] == EN))
      for (int k = i; k < j; ++k) t[k] = EN;
    i = j - 1;
  }
  // Numbers after Latin letters are part of the Latin run.
  Type strong = edge;
  for (int i = 0; i < n; ++i) {
    if (t[i] == L || t[i] == R) strong = t[i];
    else if (t[i] == EN && strong == L) t[i] = L;
  }
  // Neutrals between two runs of one direction take it; others the line's.
  auto direction = [](Type x) { return x == L ? L : R; };
  for (int i = 0; i < n; ++i) {
    if (t[i] != N) continue;
    int j = i;
    while (j < n && t[j] == N) ++j;
    const Type before = i > 0 ? direction(t[i - 1]) : edge;
    const Type after = j < n ? direction(t[j]) : edge;
    const Type fill = before == after ? before : edge;
    for (int k = i; k < j; ++k) t[k] = fill;
    i = j - 1;
  }
  std::vector<std::pair<int, int>> items(static_cast<size_t>(n));  // (unit, level)
  int highest = 0;
  for (int i = 0; i < n; ++i) {
    int level = base;
    if (base == 0) level = t[i] == L ? 0 : (t[i] == R ? 1 : 2);
    else level = t[i] == R ? 1 : 2;
    items[i] = {i, level};
    highest = std::max(highest, level);
  }
  // From the highest level down to 1, reverse every run at that level or above.
  for (int level = highest; level >= 1; --level) {
    for (int i = 0; i < n;) {
      if (items[i].second < level) {
        ++i;
        continue;
      }
      int j = i;
      while (j < n && items[j].second >= level) ++j;
      std::reverse(items.begin() + i, items.begin() + j);
      i = j;
    }
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[i] = items[i].first;
  return order;
}

PdfPageText layOut(GlyphRun &run, LayoutScratch &scratch, bool withBoxes) {
  std::vector<Glyph> &glyphs = run.glyphs;
  const QString &chars = run.chars;
  std::vector<LayoutScratch::Line> &lines = scratch.lines;
  std::vector<int> &members = scratch.members;  // glyph indexes, line after line
  lines.clear();
  members.clear();
  for (int i = 0, n = static_cast<int>(glyphs.size()); i < n; ++i) {
    Glyph &g = glyphs[static_cast<size_t>(i)];
    if (g.len <= 0 && !g.leftOut) continue;
    g.size = std::max(g.size, 1e-6);
    const bool noAdvance = std::abs(g.x1 - g.x0) < 0.01 * g.size;
    // A blank without width, or a non-joiner glyph, between letters: what
    // typesetting draws for a non-joiner, never a gap.
    g.joiner = noAdvance && (g.blank || formatOnly(chars, g));
    g.mark = noAdvance && !g.joiner && !g.blank && !g.leftOut;
    g.firstMark = g.nextMark = -1;
    if (!lines.empty()) {
      LayoutScratch::Line &line = lines.back();
      if (std::abs(g.baseline - line.baseline) <= kSameLine * std::max(g.size, line.size)) {
        line.size = std::max(line.size, g.size);
        ++line.count;
        members.push_back(i);
        continue;
      }
    }
    lines.push_back({g.baseline, g.size, static_cast<int>(members.size()), 1});
    members.push_back(i);
  }

  PdfPageText out;
  out.text.reserve(chars.size() + static_cast<qsizetype>(lines.size()));
  if (withBoxes) out.boxes.reserve(out.text.capacity());
  std::vector<Unit> &units = scratch.units;
  std::vector<int> &classes = scratch.classes;
  std::vector<int> &seq = scratch.seq;
  QString &text = scratch.text;
  QVector<QRectF> &boxes = scratch.boxes;
  auto glyph = [&glyphs](int index) -> Glyph & { return glyphs[static_cast<size_t>(index)]; };
  auto letter = [&glyph](int index) {
    const Glyph &g = glyph(index);
    return !g.blank && !g.joiner && !g.mark;
  };
  for (const LayoutScratch::Line &line : lines) {
    const auto begin = members.begin() + line.first;
    const auto end = begin + line.count;
    auto byPosition = [&](int a, int b) { return glyph(a).x0 < glyph(b).x0; };
    if (!std::is_sorted(begin, end, byPosition)) std::stable_sort(begin, end, byPosition);

    // Marks go on their letters; what is left in `seq` takes room.
    seq.clear();
    for (auto it = begin; it != end; ++it) {
      const int base = glyph(*it).mark ? baseOfMark(run, *it) : -1;
      if (base < 0) {
        seq.push_back(*it);
        continue;
      }
      // In the order of the content.
      int *link = &glyph(base).firstMark;
      while (*link >= 0 && *link < *it) link = &glyph(*link).nextMark;
      glyph(*it).nextMark = *link;
      *link = *it;
    }
    // A blank drawn over a letter (a non-joiner drawn with the space glyph
    // and moved back) is no gap either.
    bool joiners = false;
    for (size_t k = 0; k < seq.size(); ++k) {
      Glyph &g = glyph(seq[k]);
      if (g.blank && !g.joiner) {
        const double half = 0.5 * (g.x1 - g.x0);
        auto covers = [&](size_t j) {
          const Glyph &o = glyph(seq[j]);
          return letter(seq[j]) && std::min(o.x1, g.x1) - std::max(o.x0, g.x0) > half;
        };
        g.joiner = (k > 0 && covers(k - 1)) || (k + 1 < seq.size() && covers(k + 1));
      }
      joiners = joiners || g.joiner;
    }
    // A joiner stands where its blank starts: before the letter starting there.
    auto key = [&](int index) {
      const Glyph &g = glyph(index);
      return g.joiner ? g.x0 - 0.001 * g.size : g.x0;
    };
    auto byKey = [&](int a, int b) { return key(a) < key(b); };
    if (joiners && !std::is_sorted(seq.begin(), seq.end(), byKey)) std::stable_sort(seq.begin(), seq.end(), byKey);

    units.clear();
    const Glyph *last = nullptr;  // the last glyph that takes room
    for (int index : seq) {
      const Glyph &g = glyph(index);
      if (g.joiner) {
        Unit u{g.start, g.len, false, QRectF(), index, true};
        units.push_back(u);
        continue;
      }
      if (last) {
        const double em = std::max(g.size, last->size);
        // The same glyph drawn again over itself (a bold effect) counts once.
        if (std::abs(g.x0 - last->x0) < 0.1 * em && std::abs(g.baseline - last->baseline) < 0.1 * em &&
            textOf(chars, g) == textOf(chars, *last))
          continue;
        if (!last->blank && !g.blank && g.x0 - last->x1 > kWordGap * em) {
          Unit gap;
          gap.blank = true;
          if (withBoxes)
            gap.box = QRectF(QPointF(last->x1, std::min(last->box.top(), g.box.top())),
                             QPointF(g.x0, std::max(last->box.bottom(), g.box.bottom())));
          units.push_back(gap);
        }
      }
      units.push_back({g.start, g.len, g.blank, g.box, index, false});
      last = &g;
    }
    classes.clear();
    for (const Unit &u : units) classes.push_back(u.joiner ? int(QChar::DirBN) : unitClass(chars, u));
    // Lines without right-to-left letters or Arabic digits read as they lie.
    std::vector<int> &order = scratch.order;
    if (std::any_of(classes.begin(), classes.end(),
                    [](int c) { return c == QChar::DirR || c == QChar::DirAL || c == QChar::DirAN; })) {
      order = readingOrder(classes);
    } else {
      order.resize(classes.size());
      for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    }

    text.resize(0);
    boxes.resize(0);
    for (size_t k = 0; k < order.size(); ++k) {
      const Unit &u = units[static_cast<size_t>(order[k])];
      if (u.blank) {
        if (text.isEmpty() || text.back() == QLatin1Char(' ')) continue;
        text += QLatin1Char(' ');
        if (withBoxes) boxes.append(u.box);
        continue;
      }
      if (u.joiner) {
        // Kept only between two letters of one word.
        const Unit *next = k + 1 < order.size() ? &units[static_cast<size_t>(order[k + 1])] : nullptr;
        if (text.isEmpty() || !arabicLetter(text.back()) || !next || next->blank || next->joiner || next->len <= 0 ||
            !arabicLetter(chars.at(next->start)))
          continue;
        if (u.len > 0 && formatOnly(chars, glyph(u.glyph)))
          text += QStringView(chars).mid(u.start, u.len);
        else
          text += QChar(kNonJoiner);
        if (withBoxes)
          while (boxes.size() < text.size()) boxes.append(QRectF());
        continue;
      }
      const qsizetype before = text.size();
      appendLetters(text, QStringView(chars).mid(u.start, u.len));
      if (u.glyph >= 0)
        for (int m = glyph(u.glyph).firstMark; m >= 0; m = glyph(m).nextMark)
          appendLetters(text, textOf(chars, glyph(m)));
      if (withBoxes)
        for (qsizetype j = before; j < text.size(); ++j) boxes.append(u.box);
    }
    while (text.endsWith(QLatin1Char(' '))) {
      text.chop(1);
      if (withBoxes) boxes.removeLast();
    }
    if (text.isEmpty()) continue;
    if (!out.text.isEmpty()) {
      out.text += QLatin1Char('\n');
      if (withBoxes) out.boxes.append(QRectF());
    }
    out.text += text;
    if (withBoxes) out.boxes += boxes;
  }
  return out;
}

}  // namespace pdftext
