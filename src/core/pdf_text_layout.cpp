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

QStringView textOf(const QString &chars, const Glyph &g) { return QStringView(chars).mid(g.start, g.len); }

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
  std::vector<LayoutScratch::Line> &lines = scratch.lines;
  std::vector<int> &members = scratch.members;  // glyph indexes, line after line
  lines.clear();
  members.clear();
  for (int i = 0, n = static_cast<int>(glyphs.size()); i < n; ++i) {
    Glyph &g = glyphs[static_cast<size_t>(i)];
    if (g.len <= 0) continue;
    g.size = std::max(g.size, 1e-6);
    const bool noAdvance = std::abs(g.x1 - g.x0) < 0.01 * g.size;
    // A blank without width (a joiner drawn with the space glyph) is no gap.
    if (g.blank && noAdvance) continue;
    if (!lines.empty()) {
      LayoutScratch::Line &line = lines.back();
      // A mark (no advance) right after its letter belongs to it.
      if (!g.blank && noAdvance) {
        Glyph &prev = glyphs[static_cast<size_t>(members.back())];
        if (!prev.blank && prev.start + prev.len == g.start && std::abs(prev.baseline - g.baseline) < kSameLine * g.size) {
          prev.len += g.len;
          if (withBoxes) prev.box = prev.box.united(g.box);
          continue;
        }
      }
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
  out.text.reserve(run.chars.size() + static_cast<qsizetype>(lines.size()));
  if (withBoxes) out.boxes.reserve(out.text.capacity());
  const QString &chars = run.chars;
  std::vector<Unit> &units = scratch.units;
  std::vector<int> &classes = scratch.classes;
  QString &text = scratch.text;
  QVector<QRectF> &boxes = scratch.boxes;
  for (const LayoutScratch::Line &line : lines) {
    const auto begin = members.begin() + line.first;
    const auto end = begin + line.count;
    auto byPosition = [&](int a, int b) { return glyphs[static_cast<size_t>(a)].x0 < glyphs[static_cast<size_t>(b)].x0; };
    if (!std::is_sorted(begin, end, byPosition)) std::stable_sort(begin, end, byPosition);
    units.clear();
    const Glyph *last = nullptr;
    for (auto it = begin; it != end; ++it) {
      const Glyph &g = glyphs[static_cast<size_t>(*it)];
      // A blank drawn over a letter (a joiner drawn with the space glyph) is no gap.
      if (g.blank) {
        const double half = 0.5 * (g.x1 - g.x0);
        auto covers = [&](auto k) {
          const Glyph &o = glyphs[static_cast<size_t>(*k)];
          return !o.blank && std::min(o.x1, g.x1) - std::max(o.x0, g.x0) > half;
        };
        if ((it != begin && covers(it - 1)) || (it + 1 != end && covers(it + 1))) continue;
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
      units.push_back({g.start, g.len, g.blank, g.box});
      last = &g;
    }
    classes.clear();
    for (const Unit &u : units) classes.push_back(unitClass(chars, u));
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
    for (int index : order) {
      const Unit &u = units[static_cast<size_t>(index)];
      if (u.blank) {
        if (text.isEmpty() || text.back() == QLatin1Char(' ')) continue;
        text += QLatin1Char(' ');
        if (withBoxes) boxes.append(u.box);
        continue;
      }
      const qsizetype before = text.size();
      appendLetters(text, QStringView(chars).mid(u.start, u.len));
      if (withBoxes)
        for (qsizetype k = before; k < text.size(); ++k) boxes.append(u.box);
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
