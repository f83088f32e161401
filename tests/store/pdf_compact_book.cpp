// A generated book in the form most publishers' files take: one text
// operator per line, Latin lines in a standard font, Persian lines shaped by
// Qt and drawn in visual order with one embedded font whose ToUnicode map
// leads every glyph back to its letters, both fonts shared by all pages and
// the content streams compressed.
#include "pdf_generator.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <cmath>

namespace pdfgen {
namespace {
const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kBodySize = 11;
constexpr double kNumberSize = 40;
constexpr double kMargin = 40;
constexpr double kLineStep = 18;

QByteArray num(double v) {
  QByteArray s = QByteArray::number(v, 'f', 3);
  while (s.endsWith('0')) s.chop(1);
  if (s.endsWith('.')) s.chop(1);
  return s == "-0" ? QByteArray("0") : s;
}

QByteArray hex4(uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); }

QByteArray flate(const QByteArray &data) {
  // qCompress puts the length in front of the zlib stream.
  return qCompress(data, 6).mid(4);
}

QByteArray compressedStream(const QByteArray &content, const QByteArray &extra = {}) {
  const QByteArray z = flate(content);
  return "<< /Length " + QByteArray::number(z.size()) + " /Filter /FlateDecode" + extra + " >>\nstream\n" + z +
         "\nendstream";
}

QByteArray latinString(const QString &text) {
  QByteArray out = "(";
  for (char c : text.toLatin1()) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

bool isPersianLine(const QString &s) {
  for (QChar c : s)
    if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
  return false;
}

// The embedded font: glyphs shaped per word (Arabic letters join only inside
// a word), with the widths and the text of every glyph used.
class PersianFont {
public:
  bool load() {
    QFile f(QString::fromLatin1(kFontFile));
    if (!f.open(QIODevice::ReadOnly)) return false;
    data_ = f.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(data_);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    // Shaped at 1000 pixels: positions come out in thousandths of an em.
    font_ = QFont(families.first());
    font_.setPixelSize(1000);
    font_.setHintingPreference(QFont::PreferNoHinting);
    font_.setStyleStrategy(QFont::NoFontMerging);
    raw_ = QRawFont(data_, 1000, QFont::PreferNoHinting);
    if (!raw_.isValid()) return false;
    const QList<quint32> space = raw_.glyphIndexesForString(QStringLiteral(" "));
    if (space.isEmpty()) return false;
    space_ = {space.first(), advance(space.first())};
    use(space_.glyph, QStringLiteral(" "));
    return true;
  }

  struct Glyph {
    quint32 glyph = 0;
    double x = 0;  // thousandths of an em from the start of the word or line
  };
  struct Word {
    QList<Glyph> glyphs;
    double width = 0;
  };

  // The line in visual order, left to right, and its width.
  Word shapeLine(const QString &line) {
    Word out;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Right to left: the first word ends at the right edge.
    QList<Word> shaped;
    double width = 0;
    for (const QString &w : words) {
      shaped << word(w);
      width += shaped.last().width;
    }
    width += space_.width * std::max<qsizetype>(0, words.size() - 1);
    double right = width;
    for (qsizetype i = 0; i < shaped.size(); ++i) {
      const double left = right - shaped[i].width;
      for (const Glyph &g : shaped[i].glyphs) out.glyphs << Glyph{g.glyph, left + g.x};
      if (i + 1 < shaped.size()) out.glyphs << Glyph{space_.glyph, left - space_.width};
      right = left - space_.width;
    }
    std::sort(out.glyphs.begin(), out.glyphs.end(), [](const Glyph &a, const Glyph &b) { return a.x < b.x; });
    out.width = width;
    return out;
  }

  [[nodiscard]] double width(quint32 glyph) const { return widths_.value(glyph); }
  [[nodiscard]] const QByteArray &fileData() const { return data_; }
  [[nodiscard]] const QMap<quint32, QString> &texts() const { return texts_; }
  [[nodiscard]] const QMap<quint32, double> &widths() const { return widths_; }
  [[nodiscard]] double ascent() const { return raw_.ascent(); }
  [[nodiscard]] double descent() const { return raw_.descent(); }

private:
  struct Space {
    quint32 glyph = 0;
    double width = 0;
  };

  double advance(quint32 glyph) {
    const QList<QPointF> a = raw_.advancesForGlyphIndexes(QList<quint32>{glyph});
    return a.isEmpty() ? 0 : a.first().x();
  }

  void use(quint32 glyph, const QString &text) {
    if (!widths_.contains(glyph)) widths_.insert(glyph, advance(glyph));
    if (!texts_.contains(glyph) && !text.isEmpty()) texts_.insert(glyph, text);
  }

  Word word(const QString &text) {
    auto known = words_.constFind(text);
    if (known != words_.constEnd()) return *known;
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    Word w;
    double minX = 1e18;
    for (const QGlyphRun &run : layout.glyphRuns()) {
      const QList<quint32> ids = run.glyphIndexes();
      const QList<QPointF> pos = run.positions();
      for (qsizetype i = 0; i < ids.size(); ++i) {
        w.glyphs << Glyph{ids[i], pos[i].x()};
        minX = std::min(minX, pos[i].x());
      }
    }
    for (Glyph &g : w.glyphs) g.x -= minX;
    w.width = line.naturalTextWidth();
    // Which letters each glyph stands for: the glyphs of one letter's range
    // (a ligature answers for each of its letters).
    QHash<quint32, QString> text4;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text.at(i);
      if (c.unicode() == 0x200C || c.unicode() == 0x200D) continue;
      for (const QGlyphRun &run : layout.glyphRuns(static_cast<int>(i), 1))
        for (quint32 g : run.glyphIndexes()) text4[g] += c;
    }
    // Glyphs standing for no letter (the joiners) are not drawn.
    w.glyphs.removeIf([&](const Glyph &g) { return !text4.contains(g.glyph); });
    for (const Glyph &g : w.glyphs) use(g.glyph, text4.value(g.glyph));
    words_.insert(text, w);
    return w;
  }

  QByteArray data_;
  QFont font_;
  QRawFont raw_;
  Space space_;
  QHash<QString, Word> words_;
  QMap<quint32, QString> texts_;
  QMap<quint32, double> widths_;
};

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

// A TrueType font cut down to the glyphs a book uses (and their parts),
// glyph numbers kept, with only the tables a PDF renderer reads: what a
// publisher's tools embed instead of the whole font. Empty when the font
// cannot be read.
QByteArray subsetFont(const QByteArray &font, const QList<quint32> &used) {
  const int tableCount = be16(font, 4);
  QMap<QByteArray, QByteArray> tables;
  for (int i = 0; i < tableCount; ++i) {
    const qsizetype rec = 12 + i * 16;
    const QByteArray tag = font.mid(rec, 4);
    const quint32 offset = be32(font, rec + 8);
    const quint32 length = be32(font, rec + 12);
    if (offset + qsizetype(length) > font.size()) return {};
    tables.insert(tag, font.mid(offset, length));
  }
  for (const char *need : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
    if (!tables.contains(need)) return {};
  QByteArray head = tables["head"];
  const bool longLoca = be16(head, 50) == 1;
  const int glyphCount = be16(tables["maxp"], 4);
  const QByteArray &loca = tables["loca"];
  const QByteArray &glyf = tables["glyf"];
  auto glyphRange = [&](quint32 g) -> std::pair<quint32, quint32> {
    if (g >= quint32(glyphCount)) return {0, 0};
    if (longLoca) return {be32(loca, g * 4), be32(loca, g * 4 + 4)};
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
    if (end <= start || qint16(be16(glyf, start)) >= 0) continue;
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
  for (int g = 0; g < glyphCount; ++g) {
    put32(newLoca, quint32(newGlyf.size()));
    if (!keep.contains(quint32(g))) continue;
    const auto [start, end] = glyphRange(quint32(g));
    if (end > start) newGlyf += glyf.mid(start, end - start);
    while (newGlyf.size() % 4) newGlyf += char(0);
  }
  put32(newLoca, quint32(newGlyf.size()));
  head[50] = 0;
  head[51] = 1;  // long offsets
  head[8] = head[9] = head[10] = head[11] = 0;  // checksum adjustment: not checked
  QMap<QByteArray, QByteArray> out;
  out["head"] = head;
  out["loca"] = newLoca;
  out["glyf"] = newGlyf;
  for (const char *copy : {"hhea", "hmtx", "maxp", "OS/2"})
    if (tables.contains(copy)) out[copy] = tables[copy];
  QByteArray file;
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

// One TJ for a shaped line: glyph codes, with a kerning number wherever the
// shaped position differs from where the widths alone would put the glyph.
QByteArray shapedLine(const PersianFont &font, const PersianFont::Word &line) {
  QByteArray out = "[<";
  double cursor = 0;
  for (const PersianFont::Glyph &g : line.glyphs) {
    const double gap = cursor - g.x;
    if (std::abs(gap) >= 0.5) out += "> " + num(gap) + " <";
    out += hex4(g.glyph);
    cursor = g.x + font.width(g.glyph);
  }
  return out + ">] TJ";
}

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
  for (qsizetype i = 0; i < entries.size(); i += 100) {
    const qsizetype n = std::min<qsizetype>(100, entries.size() - i);
    out += QByteArray::number(n) + " beginbfchar\n";
    for (qsizetype k = i; k < i + n; ++k) out += entries[k];
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

QByteArray widthArray(const QMap<quint32, double> &widths) {
  QByteArray out = "[";
  for (auto it = widths.constBegin(); it != widths.constEnd(); ++it)
    out += QByteArray::number(it.key()) + " [" + num(it.value()) + "] ";
  return out + "]";
}

// Numbered objects with a cross-reference table; objects[0] is object 1.
bool writeObjects(const QString &path, const QList<QByteArray> &objects, int root) {
  QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets.append(out.size());
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + QByteArray::number(root) +
         " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}
}  // namespace

bool writeCompactBook(const QString &path, int pages, int linesPerPage) {
  if (pages < 1) return false;
  PersianFont persian;
  if (!persian.load()) return false;
  const double width = 595;
  const double height = 842;
  // 1 catalog, 2 page tree, 3 Helvetica, 4 Helvetica-Bold, 5 Type0 font,
  // 6 CID font, 7 descriptor, 8 font file, 9 ToUnicode; then page and
  // contents for each page.
  constexpr int kFirstPage = 10;
  QList<QByteArray> objects(kFirstPage - 1);
  const QByteArray resources =
      "/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> /MediaBox [0 0 " + num(width) + " " + num(height) + "]";
  QByteArray kids;
  for (int page = 1; page <= pages; ++page) {
    const int pageObject = kFirstPage + (page - 1) * 2;
    kids += QByteArray::number(pageObject) + " 0 R ";
    QByteArray c = "BT\n";
    // The page number, large and centred (Helvetica digits are 0.556 em).
    const QByteArray number = QByteArray::number(page);
    const double numberWidth = number.size() * 0.556 * kNumberSize;
    c += "/F2 " + num(kNumberSize) + " Tf 1 0 0 1 " + num((width - numberWidth) / 2) + " " +
         num(height - kMargin - kNumberSize * 0.8) + " Tm (" + number + ") Tj\n";
    double top = kMargin + 60;
    for (const QString &line : bookLines(page, linesPerPage)) {
      const double baseline = height - top - 13;
      if (isPersianLine(line)) {
        const PersianFont::Word shaped = persian.shapeLine(line);
        const double x = width - kMargin - shaped.width * kBodySize / 1000;
        c += "/F3 " + num(kBodySize) + " Tf 1 0 0 1 " + num(x) + " " + num(baseline) + " Tm " +
             shapedLine(persian, shaped) + "\n";
      } else {
        c += "/F1 " + num(kBodySize) + " Tf 1 0 0 1 " + num(kMargin) + " " + num(baseline) + " Tm " +
             latinString(line) + " Tj\n";
      }
      top += kLineStep;
      if (top > height - 30) break;
    }
    c += "ET\n";
    objects << "<< /Type /Page /Parent 2 0 R " + resources + " /Contents " + QByteArray::number(pageObject + 1) +
                   " 0 R >>";
    objects << compressedStream(c);
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
  objects[4] = "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
               "/DescendantFonts [6 0 R] /ToUnicode 9 0 R >>";
  objects[5] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
               "/FontDescriptor 7 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
               widthArray(persian.widths()) + " >>";
  objects[6] = "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] "
               "/ItalicAngle 0 /Ascent " + num(persian.ascent()) + " /Descent " + num(-persian.descent()) +
               " /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>";
  const QByteArray embedded = subsetFont(persian.fileData(), persian.widths().keys());
  if (embedded.isEmpty()) return false;
  objects[7] = compressedStream(embedded, " /Length1 " + QByteArray::number(embedded.size()));
  objects[8] = compressedStream(toUnicodeCMap(persian.texts()));
  return writeObjects(path, objects, 1);
}

}  // namespace pdfgen
