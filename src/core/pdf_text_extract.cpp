/*
 * Extracts a page's text by running its PDF content streams directly, without the renderer.
 * PdfTextExtractor::read pipes the page content into a string and runs a ContentReader over it,
 * starting from a default GState and the page's resources. The reader tracks text and graphics
 * state, recurses into form XObjects, and appends one Glyph per character code to a shared
 * GlyphRun, placed through tm * ctm * the frame matrix. Whenever the reader clears ok or an
 * exception is thrown, read returns nullopt; otherwise pdftext::layOut turns the run into lines.
 * rangeRects and selectionBetween then work only on the returned text and boxes.
 */
#include "core/pdf_text_extract.h"

#include "core/pdf_file.h"
#include "core/pdf_fonts.h"
#include "core/pdf_text_layout.h"

#include <qpdf/Pl_String.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>

using pdftext::Font;
using pdftext::Lexer;

namespace {
// A form nested this deep, or deeper, clears ok, so the page is left to the renderer.
constexpr int kMaxFormDepth = 12;
// A q beyond this many saved states is ignored, so its matching Q restores an older state.
constexpr int kMaxStateDepth = 256;
// Once this many fonts are held, the whole cache is emptied before the next load.
constexpr size_t kMaxFonts = 512;

// [a b 0; c d 0; e f 1]; points are row vectors, so m1 * m2 applies m1 first.
struct Matrix {
  // Defaults to the identity matrix.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // Example: {2,0,0,2,0,0} * translate(5,0) gives a=2, e=5, so x=1 maps to 2*1+5=7, which is
  // scaling first and translating second.
  Matrix operator*(const Matrix &m) const {
    return {a * m.a + b * m.c,       a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d,       e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  [[nodiscard]] QPointF map(double x, double y) const { return {x * a + y * c + e, x * b + y * d + f}; }
  static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
};

// Saved whole by q and restored by Q; the font is shared, so copies do not reload it.
struct GState {
  Matrix ctm;
  double charSpacing = 0;
  double wordSpacing = 0;
  double hScale = 1;
  double leading = 0;
  double rise = 0;
  std::shared_ptr<Font> font;
  double fontSize = 0;
};

// The kind decides which field holds the value: number for numbers, text for strings and names,
// items for arrays.
struct Operand {
  Lexer::Kind kind = Lexer::Kind::End;
  double number = 0;
  std::string text;           // string bytes, or a name with its slash
  std::vector<Operand> items;  // an array
};

// For ASCII, only space and tab through carriage return (0x09 to 0x0D) count as blank; other units
// go by QChar::isSpace. An empty range counts as blank.
bool isBlank(const QString &chars, int start, int len) {
  for (int i = start; i < start + len; ++i) {
    const char16_t c = chars.at(i).unicode();
    if (c < 0x80 ? !(c == ' ' || (c >= '\t' && c <= '\r')) : !QChar::isSpace(c)) return false;
  }
  return true;
}

// User space of a page to the page as shown: origin top left, y down,
// rotation applied.
Matrix shownMatrix(const PdfPageFrame &f) {
  // In the default case a point (x, y) goes to (x - llx, ury - y), so the frame's top-left corner
  // lands on the origin and y grows downward.
  const double w = f.width();
  const double h = f.height();
  switch (f.rotate) {
    case 90: return {0, 1, 1, 0, h - f.ury, -f.llx};
    case 180: return {-1, 0, 0, 1, w + f.llx, h - f.ury};
    case 270: return {0, -1, -1, 0, f.ury, w + f.llx};
    default: return {1, 0, 0, -1, -f.llx, f.ury};
  }
}
}  // namespace

namespace {
// Fonts by object, read once per file.
class FontCache {
public:
  // A direct dictionary has no object id, so it is loaded again on each call and never cached.
  std::shared_ptr<Font> font(QPDFObjectHandle dict) {
    if (!dict.isIndirect()) return Font::load(dict);
    const QPDFObjGen id = dict.getObjGen();
    auto it = fonts_.find(id);
    if (it != fonts_.end()) return it->second;
    // Clearing only drops the cache's own references; a GState holding a font keeps it alive.
    if (fonts_.size() >= kMaxFonts) fonts_.clear();
    auto f = Font::load(dict);
    fonts_.emplace(id, f);
    return f;
  }

private:
  std::map<QPDFObjGen, std::shared_ptr<Font>> fonts_;
};

// Runs the content of one page (and its forms) and collects its glyphs.
class ContentReader {
public:
  // The frame matrix is computed once and reused for every glyph on the page.
  ContentReader(FontCache &fonts, pdftext::GlyphRun &run, const PdfPageFrame &frame, bool withBoxes)
      : run(run), fonts_(fonts), frameMatrix_(shownMatrix(frame)), withBoxes_(withBoxes) {}

  // Once false, every read loop stops, including loops in enclosing forms, and the page is
  // rejected.
  bool ok = true;
  pdftext::GlyphRun &run;

  // Operands pile up until an operator consumes them. Each call has its own q stack and text
  // matrices, and gs is a copy of initial, so state changed inside a form does not leak to its
  // caller.
  void read(const std::string &content, QPDFObjectHandle resources, const GState &initial, int depth) {
    Lexer lex(content);
    GState gs = initial;
    std::vector<GState> stack;
    Matrix tm, tlm;
    std::vector<Operand> operands;
    for (Lexer::Token t = lex.next(); ok && t.kind != Lexer::Kind::End; t = lex.next()) {
      switch (t.kind) {
        case Lexer::Kind::Number:
          operands.push_back({t.kind, t.number, {}, {}});
          break;
        case Lexer::Kind::String:
          operands.push_back({t.kind, 0, lex.string(), {}});
          break;
        case Lexer::Kind::Name:
          operands.push_back({t.kind, 0, pdftext::decodeName(t.word), {}});
          break;
        case Lexer::Kind::ArrayOpen:
          operands.push_back(readArray(lex));
          break;
        // The dictionary itself is dropped, but a placeholder keeps its slot, so an operator
        // checking its last operands sees a non-number there.
        case Lexer::Kind::DictOpen:
          skipDict(lex);
          operands.push_back({Lexer::Kind::DictOpen, 0, {}, {}});
          break;
        case Lexer::Kind::Operator:
          // An inline image's keys are skipped up to ID and its raw data is then skipped whole, so
          // image bytes are never lexed as operators.
          if (t.word == "BI") {
            for (Lexer::Token i = lex.next(); i.kind != Lexer::Kind::End; i = lex.next())
              if (i.kind == Lexer::Kind::Operator && i.word == "ID") break;
            lex.skipInlineImageData();
          } else {
            apply(t.word, operands, gs, stack, tm, tlm, resources, depth);
          }
          // Operands are cleared after every operator, including ones apply ignores.
          operands.clear();
          break;
        default:
          break;
      }
    }
  }

private:
  // Keeps numbers, strings and nested arrays. Names are dropped and dictionaries are skipped.
  // Reading stops at the matching close or at the end of input.
  static Operand readArray(Lexer &lex) {
    Operand array{Lexer::Kind::ArrayOpen, 0, {}, {}};
    for (Lexer::Token t = lex.next(); t.kind != Lexer::Kind::End; t = lex.next()) {
      if (t.kind == Lexer::Kind::ArrayClose) break;
      if (t.kind == Lexer::Kind::Number) array.items.push_back({t.kind, t.number, {}, {}});
      else if (t.kind == Lexer::Kind::String) array.items.push_back({t.kind, 0, lex.string(), {}});
      else if (t.kind == Lexer::Kind::ArrayOpen) array.items.push_back(readArray(lex));
      else if (t.kind == Lexer::Kind::DictOpen) skipDict(lex);
    }
    return array;
  }

  // Counts nested opens and returns after the close that balances the first one, or at the end of
  // input.
  static void skipDict(Lexer &lex) {
    int depth = 1;
    for (Lexer::Token t = lex.next(); t.kind != Lexer::Kind::End; t = lex.next()) {
      if (t.kind == Lexer::Kind::DictOpen) ++depth;
      if (t.kind == Lexer::Kind::DictClose && --depth == 0) return;
    }
  }

  // Reads the last count operands in order. For "1 0 0 1 50 700 Tm" with count 6, out becomes
  // {1,0,0,1,50,700}. Earlier operands are ignored, and any non-number among the last count fails
  // the whole read.
  static bool numbers(const std::vector<Operand> &ops, size_t count, double *out) {
    if (ops.size() < count) return false;
    const size_t first = ops.size() - count;
    for (size_t i = 0; i < count; ++i) {
      if (ops[first + i].kind != Lexer::Kind::Number) return false;
      out[i] = ops[first + i].number;
    }
    return true;
  }

  // Unknown operators are ignored, and an operator with malformed operands does nothing.
  void apply(std::string_view op, const std::vector<Operand> &ops, GState &gs, std::vector<GState> &stack, Matrix &tm,
             Matrix &tlm, QPDFObjectHandle resources, int depth) {
    double v[6];
    // The offset is applied in line-matrix space and tm restarts at the new line start.
    auto newLine = [&](double tx, double ty) {
      tlm = Matrix::translate(tx, ty) * tlm;
      tm = tlm;
    };
    auto lastString = [&]() -> const std::string * {
      return !ops.empty() && ops.back().kind == Lexer::Kind::String ? &ops.back().text : nullptr;
    };
    if (op == "Tj") {
      if (const std::string *s = lastString()) show(*s, gs, tm);
    } else if (op == "TJ") {
      // Each number moves back by thousandths of an em. For example, -250 with fontSize 12 and
      // hScale 1 gives -(-250)/1000*12 = +3, a move to the right.
      if (ops.empty() || ops.back().kind != Lexer::Kind::ArrayOpen) return;
      for (const Operand &item : ops.back().items) {
        if (item.kind == Lexer::Kind::Number)
          tm = Matrix::translate(-item.number / 1000 * gs.fontSize * gs.hScale, 0) * tm;
        else if (item.kind == Lexer::Kind::String)
          show(item.text, gs, tm);
      }
    } else if (op == "Td" || op == "TD") {
      if (!numbers(ops, 2, v)) return;
      // TD also sets the leading to -ty, which later T*, ' and " lines use.
      if (op == "TD") gs.leading = -v[1];
      newLine(v[0], v[1]);
    } else if (op == "Tm") {
      if (!numbers(ops, 6, v)) return;
      tlm = tm = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (op == "T*") {
      newLine(0, -gs.leading);
    } else if (op == "'") {
      newLine(0, -gs.leading);
      if (const std::string *s = lastString()) show(*s, gs, tm);
    } else if (op == "\"") {
      // The operands are aw, ac, then the string, so the two numbers are taken from just before
      // the string.
      if (ops.size() < 3 || !numbers(std::vector<Operand>(ops.end() - 3, ops.end() - 1), 2, v)) return;
      gs.wordSpacing = v[0];
      gs.charSpacing = v[1];
      newLine(0, -gs.leading);
      if (const std::string *s = lastString()) show(*s, gs, tm);
    } else if (op == "Tf") {
      // A font name missing from the resources leaves font null, so the next show clears ok.
      if (ops.size() < 2 || ops[ops.size() - 2].kind != Lexer::Kind::Name || !numbers(ops, 1, v)) return;
      gs.fontSize = v[0];
      gs.font = fontResource(resources, ops[ops.size() - 2].text);
    } else if (op == "BT") {
      tm = tlm = Matrix();
    } else if (op == "Tc") {
      if (numbers(ops, 1, v)) gs.charSpacing = v[0];
    } else if (op == "Tw") {
      if (numbers(ops, 1, v)) gs.wordSpacing = v[0];
    } else if (op == "Tz") {
      // A percentage: Tz 100 gives 1.
      if (numbers(ops, 1, v)) gs.hScale = v[0] / 100;
    } else if (op == "TL") {
      if (numbers(ops, 1, v)) gs.leading = v[0];
    } else if (op == "Ts") {
      if (numbers(ops, 1, v)) gs.rise = v[0];
    } else if (op == "cm") {
      // The new matrix is multiplied in front, so it applies before the current ctm.
      if (numbers(ops, 6, v)) gs.ctm = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]} * gs.ctm;
    } else if (op == "q") {
      if (stack.size() < kMaxStateDepth) stack.push_back(gs);
    } else if (op == "Q") {
      if (!stack.empty()) {
        gs = stack.back();
        stack.pop_back();
      }
    } else if (op == "Do") {
      // drawForm ignores any XObject that is not a form.
      if (!ops.empty() && ops.back().kind == Lexer::Kind::Name) drawForm(resources, ops.back().text, gs, depth);
    }
  }

  // Returns null when the resources have no /Font dictionary or no such key.
  std::shared_ptr<Font> fontResource(QPDFObjectHandle resources, const std::string &name) {
    if (!resources.isDictionary()) return nullptr;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary() || !fonts.hasKey(name)) return nullptr;
    return fonts_.font(fonts.getKey(name));
  }

  // Recursion is bounded by depth and by active_, which holds the forms currently being drawn. A
  // form's /Matrix is multiplied in front of ctm, and the form's own resources are used when
  // present, else the caller's. A form leaves active_ once read, so drawing it again later is
  // allowed.
  void drawForm(QPDFObjectHandle resources, const std::string &name, const GState &gs, int depth) {
    if (!resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    QPDFObjectHandle form = xobjects.getKey(name);
    if (!form.isStream()) return;
    QPDFObjectHandle dict = form.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) return;
    if (depth >= kMaxFormDepth || (form.isIndirect() && active_.count(form.getObjGen()))) {
      ok = false;  // too deep or drawing itself: the renderer knows best
      return;
    }
    GState inner = gs;
    QPDFObjectHandle m = dict.getKey("/Matrix");
    if (m.isArray() && m.getArrayNItems() == 6) {
      double v[6];
      // Entries that are not numbers read as 0.
      for (int i = 0; i < 6; ++i) v[i] = m.getArrayItem(i).isNumber() ? m.getArrayItem(i).getNumericValue() : 0;
      inner.ctm = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]} * gs.ctm;
    }
    QPDFObjectHandle own = dict.getKey("/Resources");
    const std::shared_ptr<Buffer> data = form.getStreamData(qpdf_dl_generalized);
    if (!data) return;
    if (form.isIndirect()) active_.insert(form.getObjGen());
    read(std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize()),
         own.isDictionary() ? own : resources, inner, depth + 1);
    if (form.isIndirect()) active_.erase(form.getObjGen());
  }

  // Glyphs are placed by an offset x along the baseline in text space. At the end tm moves by the
  // total x, so the next show continues where this one stopped.
  void show(const std::string &bytes, const GState &gs, Matrix &tm) {
    if (!gs.font || !gs.font->readable()) {
      ok = false;
      return;
    }
    const Font &font = *gs.font;
    const double fs = gs.fontSize;
    const double th = gs.hScale;
    // Text space to the shown page; along a string only the offset changes.
    const Matrix toShown = tm * gs.ctm * frameMatrix_;
    // Offsets along a string change only x, so three mapped points give the glyph origin, the
    // direction of the baseline and the em vector.
    const QPointF origin0 = toShown.map(0, gs.rise);
    const QPointF along = toShown.map(1, gs.rise) - origin0;  // per unit of text space
    const QPointF up = toShown.map(0, gs.rise + fs) - origin0;
    // With identity tm and ctm, the default frame, and fontSize 12, up = (0,-12), so size = 12.
    const double size = std::hypot(up.x(), up.y());
    // Only upright text running left to right on the shown page (slanted
    // letters are upright enough).
    if (size > 1e-6 && (along.x() <= 0 || std::abs(along.y()) > 0.05 * along.x() ||
                        std::abs(up.x()) > 0.5 * size || up.y() >= 0)) {
      ok = false;
      return;
    }
    // The ascent and descent give the top and bottom of a glyph's box, in text-space units
    // relative to the baseline.
    const double top = font.ascent() * font.heightScale() * fs;
    const double bottom = font.descent() * font.heightScale() * fs;
    double x = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
      uint32_t code = 0;
      const int n = font.nextCode(bytes, pos, code);
      // A code that consumes no bytes ends the string.
      if (n <= 0) break;
      pos += static_cast<size_t>(n);
      const double w = font.width(code) * fs * th;
      pdftext::Glyph g;
      g.start = static_cast<int>(run.chars.size());
      if (!font.appendText(code, run.chars)) {
        // A glyph the font's map leaves out costs only itself, unless the
        // renderer may know better.
        const Font::Missing missing = font.missingText(code, run.chars);
        if (missing == Font::Missing::Unreadable) {
          ok = false;
          return;
        }
        // A left-out glyph keeps its position but adds no text.
        g.leftOut = missing == Font::Missing::LeftOut;
      }
      g.len = static_cast<int>(run.chars.size()) - g.start;
      const QPointF origin = origin0 + along * x;
      g.x0 = origin.x();
      g.x1 = origin.x() + along.x() * w;
      g.baseline = origin.y();
      g.size = size;
      g.blank = g.len > 0 && isBlank(run.chars, g.start, g.len);
      // A mark does not advance; where its ink lies tells which letter it sits on.
      double left = 0;
      double right = 0;
      // Ink extents are only looked up for glyphs that are not blank and whose advance is under 1%
      // of the font size.
      if (!g.blank && std::abs(w) < 0.01 * fs && font.inkExtent(code, left, right)) {
        g.hasInk = true;
        g.inkX0 = origin.x() + along.x() * left * fs * th;
        g.inkX1 = origin.x() + along.x() * right * fs * th;
      }
      if (withBoxes_)
        g.box = QRectF(toShown.map(x, gs.rise + top), toShown.map(x + w, gs.rise + bottom)).normalized();
      run.glyphs.push_back(g);
      // Word spacing applies only to the single-byte code 32. For example, with w=6, Tc=1, Tw=2
      // and th=1, a space advances x by 6+(1+2)=9.
      x += w + (gs.charSpacing + (n == 1 && code == 32 ? gs.wordSpacing : 0)) * th;
    }
    tm = Matrix::translate(x, 0) * tm;
  }

  FontCache &fonts_;
  Matrix frameMatrix_;
  bool withBoxes_;
  // Object ids of the forms being read, used to detect a form that draws itself.
  std::set<QPDFObjGen> active_;
};
}  // namespace

// Lives as long as the extractor, so fonts are loaded once for the whole file.
struct PdfTextExtractor::Private {
  std::shared_ptr<PdfFile> file;
  FontCache fonts;
  // Kept from page to page, so that reading a page allocates little.
  std::string content;
  pdftext::GlyphRun run;
  pdftext::LayoutScratch scratch;
};

PdfTextExtractor::PdfTextExtractor(std::shared_ptr<PdfFile> file) : d(std::make_unique<Private>()) {
  d->file = std::move(file);
}

PdfTextExtractor::~PdfTextExtractor() = default;

std::optional<PdfPageText> PdfTextExtractor::read(int page, bool withBoxes) {
  // Pages are 0-based; a closed file or an out-of-range page yields nullopt.
  if (!d->file || !d->file->isOpen() || page < 0 || page >= d->file->pageCount()) return std::nullopt;
  try {
    QPDFPageObjectHelper helper = d->file->page(page);
    d->content.clear();
    Pl_String sink("page content", nullptr, d->content);
    helper.pipeContents(&sink);
    // resize(0) and clear() keep the allocated capacity from earlier pages.
    d->run.chars.resize(0);
    d->run.glyphs.clear();
    ContentReader reader(d->fonts, d->run, d->file->frame(page), withBoxes);
    reader.read(d->content, helper.getAttribute("/Resources", false), GState(), 0);
    if (!reader.ok) return std::nullopt;
    return pdftext::layOut(d->run, d->scratch, withBoxes);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// Start is clamped at 0 and the end at the text's length. Boxes are united until each "\n", giving
// one rectangle per touched line. Empty boxes are skipped.
QList<QRectF> PdfTextExtractor::rangeRects(const PdfPageText &text, int start, int length) {
  QList<QRectF> out;
  // Text read without boxes gives no rectangles.
  if (text.boxes.size() != text.text.size()) return out;
  const int end = std::min<int>(start + length, static_cast<int>(text.text.size()));
  QRectF line;
  for (int i = std::max(0, start); i < end; ++i) {
    if (text.text.at(i) == QLatin1Char('\n')) {
      if (!line.isEmpty()) out.append(line);
      line = QRectF();
      continue;
    }
    const QRectF &b = text.boxes[i];
    if (b.isEmpty()) continue;
    line = line.isEmpty() ? b : line.united(b);
  }
  if (!line.isEmpty()) out.append(line);
  return out;
}

namespace {
struct TextLine {
  int start = 0;
  int end = 0;  // the line's "\n", or the text's end
  QRectF box;
};

// Where a point falls between the letters of a text read with boxes, or -1
// when the text has no box.
int caretAt(const PdfPageText &text, const QPointF &p) {
  // Picks the line whose united box is nearest to the point, by vertical distance first and then
  // horizontal; a point inside the box has distance 0.
  const int n = static_cast<int>(text.text.size());
  std::optional<TextLine> best;
  double bestDy = 0, bestDx = 0;
  // The test s <= n also visits an empty line after a final "\n"; a line without boxes is skipped.
  for (int s = 0; s <= n;) {
    int e = static_cast<int>(text.text.indexOf(QLatin1Char('\n'), s));
    if (e < 0) e = n;
    QRectF box;
    for (int i = s; i < e; ++i)
      if (!text.boxes[i].isEmpty()) box = box.isEmpty() ? text.boxes[i] : box.united(text.boxes[i]);
    if (!box.isEmpty()) {
      const double dy = std::max({0.0, box.top() - p.y(), p.y() - box.bottom()});
      const double dx = std::max({0.0, box.left() - p.x(), p.x() - box.right()});
      // A strict comparison keeps the earlier line when distances tie.
      if (!best || dy < bestDy || (dy == bestDy && dx < bestDx)) {
        best = TextLine{s, e, box};
        bestDy = dy;
        bestDx = dx;
      }
    }
    s = e + 1;
  }
  if (!best) return -1;
  const TextLine &line = *best;
  // The letter nearest the point: the one it is on (of letters drawn one
  // over another, the one whose middle is nearest), else the closest. A mark
  // (a vowel sign) goes with the letter it sits on, never alone.
  auto letter = [&](int i) { return !text.boxes[i].isEmpty() && !text.text.at(i).isMark(); };
  int nearest = -1;
  double nearestDx = 0, nearestMid = 0;
  for (int i = line.start; i < line.end; ++i) {
    const QRectF &b = text.boxes[i];
    if (!letter(i)) continue;
    const double dx = std::max({0.0, b.left() - p.x(), p.x() - b.right()});
    const double mid = std::abs(b.center().x() - p.x());
    if (nearest < 0 || dx < nearestDx || (dx == nearestDx && mid < nearestMid)) {
      nearest = i;
      nearestDx = dx;
      nearestMid = mid;
    }
  }
  if (nearest < 0) return line.start;  // marks alone
  // The letter's direction, from where the letters beside it stand.
  auto boxed = [&](int from, int step) {
    for (int i = from; i >= line.start && i < line.end; i += step)
      if (letter(i)) return i;
    return -1;
  };
  // The positions of the neighbouring letters override the letter's own direction class; that
  // class is used only when the letter stands alone.
  const double x = text.boxes[nearest].center().x();
  bool rtl = text.text.at(nearest).direction() == QChar::DirR || text.text.at(nearest).direction() == QChar::DirAL;
  if (const int next = boxed(nearest + 1, 1); next >= 0) {
    rtl = text.boxes[next].center().x() < x;
  } else if (const int previous = boxed(nearest - 1, -1); previous >= 0) {
    rtl = text.boxes[previous].center().x() > x;
  }
  // In left-to-right text with the letter's middle at x=100, a point at 98 returns nearest, while
  // a point at 103 moves past it and past any marks that follow it.
  const bool before = rtl ? p.x() > x : p.x() < x;
  if (before) return nearest;
  int after = nearest + 1;
  while (after < line.end && text.text.at(after).isMark()) ++after;
  return after;
}
}  // namespace

// A point near no boxed line makes the selection empty. std::minmax orders the ends, so a drag
// backwards selects the same range as a drag forwards.
std::pair<int, int> PdfTextExtractor::selectionBetween(const PdfPageText &text, QPointF from, QPointF to) {
  if (text.boxes.size() != text.text.size()) return {0, 0};
  const int a = caretAt(text, from), b = caretAt(text, to);
  if (a < 0 || b < 0) return {0, 0};
  return std::minmax(a, b);
}
