/*
 * Shapes text with Qt and writes it into hand-built PDFs as a subset TrueType font. ShapedFont
 * loads a font file, shapes each word with QTextLayout at 1000 pixels so positions come out in
 * thousandths of an em, and records every glyph it draws, with its width and the text it stands
 * for, through use(). shapeLine() lays out words and spaces into a Line. show() turns a Line into
 * a TJ operator. objects() then writes the Type0 font, its CID font, descriptor, subset font file
 * and ToUnicode map from what was recorded, so it must come after every line has been shaped. The
 * free helpers format numbers and streams and write numbered objects behind a classic
 * cross-reference table.
 */
#include "pdf_shaped_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pdfgen {

// Three decimals with trailing zeros and the dot dropped: 12.5 gives "12.5", 3 gives "3", and
// -0.0004 rounds to "-0.000", which ends as "0".
QByteArray pdfNumber(double v) {
  QByteArray s = QByteArray::number(v, 'f', 3);
  while (s.endsWith('0')) s.chop(1);
  if (s.endsWith('.')) s.chop(1);
  return s == "-0" ? QByteArray("0") : s;
}

// At least four uppercase hex digits, e.g. 0x6A gives "006A"; rightJustified does not truncate, so
// values above 0xFFFF keep all their digits.
QByteArray hex4(uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); }

// extraKeys is pasted inside the dictionary and must start with a space. What remains after mid(4)
// is the zlib stream that /FlateDecode reads.
QByteArray streamObject(const QByteArray &content, bool compress, const QByteArray &extraKeys) {
  // qCompress puts the length in front of the zlib stream.
  const QByteArray body = compress ? qCompress(content, 6).mid(4) : content;
  return "<< /Length " + QByteArray::number(body.size()) + (compress ? " /Filter /FlateDecode" : "") + extraKeys +
         " >>\nstream\n" + body + "\nendstream";
}

// Objects are numbered 1 to n in list order and root is the 1-based number of the catalog. Each
// offset is taken before its "N 0 obj" line, and every xref row is a 10-digit offset plus
// generation 0, as the table's fixed 20-byte rows need. It returns false when the file cannot be
// opened or is written short.
bool writeObjects(const QString &path, const QList<QByteArray> &objects, int root) {
  QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets.append(out.size());
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // Entry 0 is the head of the free list, so the table covers objects.size() + 1 numbers.
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + QByteArray::number(root) +
         " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

namespace {
constexpr char16_t kNonJoiner = 0x200C;

// Reads beyond the buffer give 0 rather than touching memory, so a truncated table reads as zeros.
quint32 be32(const QByteArray &d, qsizetype at) {
  if (at < 0 || at + 4 > d.size()) return 0;
  const auto *b = reinterpret_cast<const uchar *>(d.constData() + at);
  return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
}
quint16 be16(const QByteArray &d, qsizetype at) {
  if (at < 0 || at + 2 > d.size()) return 0;
  const auto *b = reinterpret_cast<const uchar *>(d.constData() + at);
  return quint16((b[0] << 8) | b[1]);
}
void put32(QByteArray &d, quint32 v) {
  for (int s = 24; s >= 0; s -= 8) d += char((v >> s) & 0xFF);
}
void put16(QByteArray &d, quint16 v) {
  d += char(v >> 8);
  d += char(v & 0xFF);
}

// A TrueType font cut down to the glyphs used (and their parts), glyph
// numbers kept, with the tables a PDF renderer reads and, where asked, the
// glyph names and the character map: what a publisher's tools embed instead
// of the whole font. Empty when the font cannot be read.
QByteArray subsetFont(const QByteArray &font, const QList<quint32> &used, const QList<QByteArray> &optional) {
  const int tableCount = be16(font, 4);
  QMap<QByteArray, QByteArray> tables;
  for (int i = 0; i < tableCount; ++i) {
    const qsizetype rec = 12 + i * 16;
    const QByteArray tag = font.mid(rec, 4);
    const quint32 offset = be32(font, rec + 8);
    const quint32 length = be32(font, rec + 12);
    // A table running past the end of the file makes the whole subset fail.
    if (offset + qsizetype(length) > font.size()) return {};
    tables.insert(tag, font.mid(offset, length));
  }
  for (const char *need : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
    if (!tables.contains(need)) return {};
  QByteArray head = tables["head"];
  // The head table's index format at byte 50: 1 means 32-bit loca offsets, otherwise 16-bit
  // offsets stored halved.
  const bool longLoca = be16(head, 50) == 1;
  // The glyph count is read from maxp at byte 4; ids at or above it are ignored.
  const int glyphCount = be16(tables["maxp"], 4);
  const QByteArray &loca = tables["loca"];
  const QByteArray &glyf = tables["glyf"];
  auto glyphRange = [&](quint32 g) -> std::pair<quint32, quint32> {
    if (g >= quint32(glyphCount)) return {0, 0};
    if (longLoca) return {be32(loca, g * 4), be32(loca, g * 4 + 4)};
    // Short loca entries hold half the byte offset, hence the doubling.
    return {be16(loca, g * 2) * 2u, be16(loca, g * 2 + 2) * 2u};
  };
  // Composite glyphs need their components.
  QSet<quint32> keep{0};
  QList<quint32> todo = used;
  while (!todo.isEmpty()) {
    const quint32 g = todo.takeLast();
    if (g >= quint32(glyphCount) || keep.contains(g)) continue;
    keep.insert(g);
    const auto [start, end] = glyphRange(g);
    // A negative contour count marks a composite glyph; simple and empty glyphs need no further
    // reading.
    if (end <= start || qint16(be16(glyf, start)) >= 0) continue;
    // Components follow the 10-byte glyph header. Each has flags and a glyph number, then
    // arguments of 4 or 2 bytes and an optional scale of 2, 4 or 8 bytes. The loop runs while the
    // flag for more components is set and it stays inside the glyph.
    qsizetype at = start + 10;
    for (;;) {
      const quint16 flags = be16(glyf, at);
      todo << be16(glyf, at + 2);
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) at += 2;
      else if (flags & 0x0040) at += 4;
      else if (flags & 0x0080) at += 8;
      if (!(flags & 0x0020) || at >= end) break;
    }
  }
  QByteArray newGlyf;
  QByteArray newLoca;
  // Every glyph gets an offset entry; for a dropped glyph it equals the next one. Kept glyphs are
  // padded to 4 bytes so every offset stays aligned.
  for (int g = 0; g < glyphCount; ++g) {
    put32(newLoca, quint32(newGlyf.size()));
    if (!keep.contains(quint32(g))) continue;
    const auto [start, end] = glyphRange(quint32(g));
    if (end > start) newGlyf += glyf.mid(start, end - start);
    while (newGlyf.size() % 4) newGlyf += char(0);
  }
  // The final entry marks the end of the last glyph, giving glyphCount + 1 entries.
  put32(newLoca, quint32(newGlyf.size()));
  head[50] = 0;
  head[51] = 1;  // long offsets
  head[8] = head[9] = head[10] = head[11] = 0;  // checksum adjustment: not checked
  QMap<QByteArray, QByteArray> out;
  out["head"] = head;
  out["loca"] = newLoca;
  out["glyf"] = newGlyf;
  // OS/2 and the optional post or cmap tables are copied only when the source font has them.
  QList<QByteArray> copied{"hhea", "hmtx", "maxp", "OS/2"};
  copied += optional;
  for (const QByteArray &copy : copied)
    if (tables.contains(copy)) out[copy] = tables[copy];
  QByteArray file;
  // Search fields for n tables: with 7 tables, pow2 is 4 and log2 is 2, giving searchRange 64,
  // entrySelector 2 and rangeShift 112 - 64 = 48.
  put32(file, 0x00010000);
  const int n = static_cast<int>(out.size());
  int pow2 = 1, log2 = 0;
  while (pow2 * 2 <= n) {
    pow2 *= 2;
    ++log2;
  }
  put16(file, quint16(n));
  put16(file, quint16(pow2 * 16));
  put16(file, quint16(log2));
  put16(file, quint16(n * 16 - pow2 * 16));
  QByteArray body;
  const qsizetype bodyStart = 12 + n * 16;
  // QMap walks tags in byte order, and uppercase "OS/2" sorts before the lowercase tags, giving
  // the sorted directory the format needs. Each checksum sums the padded data as big-endian 32-bit
  // words, wrapping; the length records the unpadded size.
  for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
    quint32 sum = 0;
    QByteArray padded = it.value();
    while (padded.size() % 4) padded += char(0);
    for (qsizetype i = 0; i < padded.size(); i += 4) sum += be32(padded, i);
    file += it.key();
    put32(file, sum);
    put32(file, quint32(bodyStart + body.size()));
    put32(file, quint32(it.value().size()));
    body += padded;
  }
  return file + body;
}

// Each glyph maps to its text as UTF-16 hex; characters outside the basic plane arrive as two
// QChars and so as a surrogate pair.
QByteArray toUnicodeCMap(const QMap<quint32, QString> &texts) {
  QByteArray out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  QList<QByteArray> entries;
  for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
    QByteArray utf16;
    for (QChar c : it.value()) utf16 += hex4(c.unicode());
    entries << "<" + hex4(it.key()) + "> <" + utf16 + ">\n";
  }
  // Blocks hold at most 100 entries: 230 glyphs give blocks of 100, 100 and 30. An empty map
  // writes no block.
  for (qsizetype i = 0; i < entries.size(); i += 100) {
    const qsizetype n = std::min<qsizetype>(100, entries.size() - i);
    out += QByteArray::number(n) + " beginbfchar\n";
    for (qsizetype k = i; k < i + n; ++k) out += entries[k];
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}
}  // namespace

// On any failure raw_ stays invalid. The font is registered with the font database so QTextLayout
// can shape with it, while QRawFont reads its glyph data directly.
ShapedFont::ShapedFont(const QString &fontFile, Joiner joiner) : joiner_(joiner) {
  QFile f(fontFile);
  if (!f.open(QIODevice::ReadOnly)) return;
  data_ = f.readAll();
  const int id = QFontDatabase::addApplicationFontFromData(data_);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return;
  // Shaped at 1000 pixels: positions come out in thousandths of an em.
  font_ = QFont(families.first());
  font_.setPixelSize(1000);
  font_.setHintingPreference(QFont::PreferNoHinting);
  // NoFontMerging keeps Qt from taking missing glyphs from another font, so every shaped glyph id
  // belongs to this file.
  font_.setStyleStrategy(QFont::NoFontMerging);
  raw_ = QRawFont(data_, 1000, QFont::PreferNoHinting);
  if (!raw_.isValid()) return;
  const QList<quint32> space = raw_.glyphIndexesForString(QStringLiteral(" "));
  // Lines are joined with this font's space glyph, so a font without one is left invalid.
  if (space.isEmpty()) {
    raw_ = QRawFont();
    return;
  }
  space_ = space.first();
  // The space is recorded first, so its width and mapping are present even when a word never draws
  // it.
  use(space_, QStringLiteral(" "));
}

// Width in thousandths of an em, because raw_ is sized 1000; 0 when Qt gives no advance.
double ShapedFont::advance(quint32 glyph) const {
  const QList<QPointF> a = raw_.advancesForGlyphIndexes(QList<quint32>{glyph});
  return a.isEmpty() ? 0 : a.first().x();
}

// The first text recorded for a glyph wins, and an empty text records only the width, leaving the
// glyph out of the ToUnicode map.
void ShapedFont::use(quint32 glyph, const QString &text) {
  if (!widths_.contains(glyph)) widths_.insert(glyph, advance(glyph));
  if (!texts_.contains(glyph) && !text.isEmpty()) texts_.insert(glyph, text);
}

// Runs of spaces collapse because empty parts are skipped. The line's width is the words plus one
// space per gap. Right to left, with word widths 300 and 200 and a space of 250, the width is 750:
// the first word sits at 450, the pen moves to 200, and the second word sits at 0.
ShapedFont::Line ShapedFont::shapeLine(const QString &line, bool rtl) {
  Line out;
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QList<Word> shaped;
  const double spaceWidth = width(space_);
  for (const QString &w : words) {
    shaped << word(w, rtl);
    out.width += shaped.last().width;
  }
  out.width += spaceWidth * std::max<qsizetype>(0, words.size() - 1);
  // Right to left, the first word ends at the right edge.
  double pen = rtl ? out.width : 0;
  for (qsizetype i = 0; i < shaped.size(); ++i) {
    const double left = rtl ? pen - shaped[i].width : pen;
    // The word's box: from its leftmost glyph to the end of its rightmost.
    Span span{1e18, -1e18};
    for (const Glyph &g : shaped[i].glyphs) {
      span.left = std::min(span.left, left + g.x);
      span.right = std::max(span.right, left + g.x + width(g.id));
    }
    // A word with no drawn glyphs falls back to its advance box.
    out.words << (span.left < span.right ? span : Span{left, left + shaped[i].width});
    for (const Glyph &g : shaped[i].glyphs) out.glyphs << Glyph{g.id, left + g.x, g.y};
    if (i + 1 < shaped.size())
      out.glyphs << Glyph{space_, rtl ? left - spaceWidth : left + shaped[i].width, 0};
    pen = rtl ? left - spaceWidth : left + shaped[i].width + spaceWidth;
  }
  // Typesetting tools write a right-to-left line in visual order: the
  // shaped order turned round, so that a mark comes just before its letter.
  if (rtl) std::reverse(out.glyphs.begin(), out.glyphs.end());
  return out;
}

// Results are cached per text and direction, and use() has already run for a cached word's glyphs,
// so a cache hit adds nothing to the recorded widths. The line width of 1e6 keeps the word on one
// line.
ShapedFont::Word ShapedFont::word(const QString &text, bool rtl) {
  const QString key = text + QChar(rtl ? u'r' : u'l');
  auto known = words_.constFind(key);
  if (known != words_.constEnd()) return *known;
  QTextLayout layout(text, font_);
  QTextOption option;
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  // Glyph y becomes an offset from the baseline, positive upwards.
  const double baseline = line.ascent();
  // Glyphs in the order Qt shapes them: the order of the text, each letter
  // followed by its marks.
  using Instance = QPair<quint32, qint64>;  // glyph and position
  // An instance is a glyph id with its position rounded to tenths, telling apart two uses of the
  // same glyph in one word.
  auto instance = [](quint32 id, QPointF p) { return Instance(id, qRound64(p.x() * 10) * 100000 + qRound64(p.y() * 10)); };
  QList<Glyph> shaped;
  QHash<Instance, qsizetype> indexOf;
  double minX = 1e18;
  for (const QGlyphRun &run : layout.glyphRuns()) {
    const QList<quint32> ids = run.glyphIndexes();
    const QList<QPointF> pos = run.positions();
    for (qsizetype i = 0; i < ids.size(); ++i) {
      indexOf.insert(instance(ids[i], pos[i]), shaped.size());
      shaped << Glyph{ids[i], pos[i].x(), baseline - pos[i].y()};
      minX = std::min(minX, pos[i].x());
    }
  }
  Word w;
  w.width = line.naturalTextWidth();
  // Which letters each drawn glyph stands for. Qt answers for a letter with
  // the glyphs of its whole cluster (a letter with its marks, a ligature):
  // a letter takes its own glyph there, else a free glyph of its kind (marks
  // do not advance), else it joins the ligature that took its cluster.
  QHash<Instance, QString> texts;
  QList<Instance> taken;  // in the order of the text
  QHash<qsizetype, double> joinerAfter;  // glyph index -> where the non-joiner after it sits
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Neither joiner takes a glyph of its own here. A non-joiner after a letter records the edge
    // of that letter's glyphs and the last shaped index among them, so it can be drawn after that
    // glyph later. A non-joiner at the start of the word is dropped.
    if (c.unicode() == kNonJoiner || c.unicode() == 0x200D) {
      // The boundary between its neighbours: the left end of the letter
      // before it (right to left) or the right end (left to right).
      if (c.unicode() == kNonJoiner && i > 0) {
        double edge = rtl ? 1e18 : -1e18;
        qsizetype after = -1;
        for (const QGlyphRun &run : layout.glyphRuns(static_cast<int>(i - 1), 1)) {
          const QList<quint32> ids = run.glyphIndexes();
          const QList<QPointF> pos = run.positions();
          for (qsizetype k = 0; k < ids.size(); ++k) {
            edge = rtl ? std::min(edge, pos[k].x()) : std::max(edge, pos[k].x());
            after = std::max(after, indexOf.value(instance(ids[k], pos[k]), -1));
          }
        }
        if (after >= 0) joinerAfter.insert(after, edge);
      }
      continue;
    }
    QList<Instance> cluster;
    for (const QGlyphRun &run : layout.glyphRuns(static_cast<int>(i), 1)) {
      const QList<quint32> ids = run.glyphIndexes();
      const QList<QPointF> pos = run.positions();
      for (qsizetype k = 0; k < ids.size(); ++k) cluster << instance(ids[k], pos[k]);
    }
    const QList<quint32> own = raw_.glyphIndexesForString(QString(c));
    const bool mark = c.category() == QChar::Mark_NonSpacing;
    auto pick = [&](auto fits) -> const Instance * {
      for (const Instance &g : cluster)
        if (!texts.contains(g) && fits(g)) return &g;
      return nullptr;
    };
    const Instance *g = pick([&](const Instance &x) { return !own.isEmpty() && x.first == own.first(); });
    if (!g) g = pick([&](const Instance &x) { return (advance(x.first) == 0) == mark; });
    if (!g) g = pick([](const Instance &) { return true; });
    if (g) {
      texts.insert(*g, QString(c));
      taken << *g;
    } else if (!cluster.isEmpty()) {
      texts[cluster.last()] += c;
    }
  }
  // One text per glyph id, taken from its first use in text order; later uses of the same id share
  // it.
  QHash<quint32, QString> text4;
  for (const Instance &g : taken)
    if (!text4.contains(g.first)) text4.insert(g.first, texts.value(g));
  // Glyphs standing for no letter (the joiners as shaped) are not drawn; a
  // non-joiner is drawn as asked, in its place in the order.
  const QList<quint32> own = raw_.glyphIndexesForString(QString(QChar(kNonJoiner)));
  // The font's own glyph is used only under Joiner::OwnGlyph when the font maps the non-joiner to
  // a non-zero glyph; otherwise the space glyph stands in, and under Joiner::Hidden nothing is
  // drawn.
  const bool ownGlyph = joiner_ == Joiner::OwnGlyph && !own.isEmpty() && own.first() != 0;
  for (qsizetype k = 0; k < shaped.size(); ++k) {
    // The test is by id, so an instance left without text is still drawn when another instance of
    // the same glyph got one.
    if (text4.contains(shaped[k].id)) w.glyphs << shaped[k];
    if (joiner_ == Joiner::Hidden || !joinerAfter.contains(k)) continue;
    const quint32 id = ownGlyph ? own.first() : space_;
    w.glyphs << Glyph{id, joinerAfter.value(k), 0};
    if (ownGlyph) use(id, QString(QChar(kNonJoiner)));
  }
  // minX covers every shaped glyph, drawn or not, so the leftmost shaped glyph sits at 0.
  for (Glyph &g : w.glyphs) g.x -= minX;
  // Every drawn glyph's width is recorded here, so objects() embeds and sizes it.
  for (const Glyph &g : w.glyphs) use(g.id, text4.value(g.id));
  words_.insert(key, w);
  return w;
}

// No BT or Tf is written: the caller sets the font and size. Glyph ids go out as 2-byte hex codes
// for the Identity-H encoding.
QByteArray ShapedFont::show(const Line &line, double x, double baseline, double size) const {
  QByteArray out = "1 0 0 1 " + pdfNumber(x) + " " + pdfNumber(baseline) + " Tm [<";
  double cursor = 0;
  double rise = 0;
  for (const Glyph &g : line.glyphs) {
    if (std::abs(g.y - rise) >= 0.5) {
      // Raised or lowered marks: the text rise, in unscaled text space.
      out += ">] TJ " + pdfNumber(g.y * size / 1000) + " Ts [<";
      rise = g.y;
    }
    // A kerning number wherever the shaped position differs from where the
    // widths alone would put the glyph.
    const double gap = cursor - g.x;
    if (std::abs(gap) >= 0.5) out += "> " + pdfNumber(gap) + " <";
    out += hex4(g.id);
    cursor = g.x + width(g.id);
  }
  out += ">] TJ";
  // The rise is reset so text drawn after this line starts at the baseline.
  if (rise != 0) out += " 0 Ts";
  return out;
}

// Five objects numbered first to first + 4: the Type0 font, its CID font, the descriptor, the font
// file and the ToUnicode stream. With first 10, the map is "14 0 R". The map object is always
// returned but referenced only when how.toUnicode is set. The list is empty when the subset fails.
QList<QByteArray> ShapedFont::objects(int first, const QByteArray &name, const Embedding &how) const {
  QByteArray widthArray = "[";
  // /W lists each recorded glyph as "id [width]"; glyphs not listed take /DW 1000.
  for (auto it = widths_.constBegin(); it != widths_.constEnd(); ++it)
    widthArray += QByteArray::number(it.key()) + " [" + pdfNumber(it.value()) + "] ";
  widthArray += "]";
  QMap<quint32, QString> mapped;
  for (auto it = texts_.constBegin(); it != texts_.constEnd(); ++it)
    if (!how.mapped || how.mapped(it.key(), it.value())) mapped.insert(it.key(), it.value());
  QList<QByteArray> optional;
  if (how.glyphNames) optional << "post";
  if (how.charMap) optional << "cmap";
  // Every glyph with a recorded width is kept in the subset, so this must run after all shaping.
  const QByteArray embedded = subsetFont(data_, widths_.keys(), optional);
  if (embedded.isEmpty()) return {};
  auto ref = [first](int k) { return QByteArray::number(first + k) + " 0 R"; };
  return {
      "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" + ref(1) +
          "]" + (how.toUnicode ? " /ToUnicode " + ref(4) : QByteArray()) + " >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " + ref(2) +
          " /CIDToGIDMap /Identity /DW 1000 /W " + widthArray + " >>",
      "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
          "/Ascent " + pdfNumber(raw_.ascent()) + " /Descent " + pdfNumber(-raw_.descent()) +
          " /CapHeight 729 /StemV 80 /FontFile2 " + ref(3) + " >>",
      streamObject(embedded, true, " /Length1 " + QByteArray::number(embedded.size())),
      streamObject(toUnicodeCMap(mapped), true),
  };
}

}  // namespace pdfgen
