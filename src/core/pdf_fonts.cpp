/*
 * Turns PDF font dictionaries into the text and width of each character code, for text extraction.
 * Font::load chooses the simple or composite path. Both paths read ToUnicode streams through
 * parseCMap, and the composite path also reads embedded CMap streams that way; parseCMap drives
 * the PostScript-like Lexer over the stream. Simple fonts also build a 256-entry encoding from a
 * base table and /Differences. glyphNameText turns glyph names into text, for /Differences, CMap
 * targets and the program's 'post' names. When the maps leave a code without text, missingText and
 * inkExtent read the embedded program once, through program(), and ask it about single glyphs,
 * caching each answer.
 */
#include "core/pdf_fonts.h"

#include "core/pdf_font_program.h"
#include "core/pdf_text_tables.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace pdftext {
namespace {
// PDF white-space: space, LF, CR, tab, FF and NUL.
bool isSpaceByte(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// A delimiter ends a name or a bare word. ')' is included so that a stray one does not join a
// token.
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
// -1 marks a non-hex byte. readHex skips such bytes, and decodeName keeps a '#' unless two hex
// digits follow it.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number token, or nullopt when the word is not one.
bool parseNumber(std::string_view w, double &out) {
  // Signs may repeat and each '-' flips the sign, so "--5" gives 5. A word with no digits, such as
  // "." or "-", or with anything after the digits, such as "1e3", is not a number and lexes as an
  // operator.
  size_t i = 0;
  bool negative = false;
  while (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = (w[i++] == '-') != negative;
  double value = 0;
  bool digits = false;
  while (i < w.size() && w[i] >= '0' && w[i] <= '9') {
    value = value * 10 + (w[i++] - '0');
    digits = true;
  }
  if (i < w.size() && w[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') {
      value += (w[i++] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits || i != w.size()) return false;
  out = negative ? -value : value;
  return true;
}

// Big-endian value of the first four bytes: <0102> gives 0x0102. Bytes past the fourth are
// ignored, and an empty string gives 0.
uint32_t codeOf(const std::string &bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) v = (v << 8) | static_cast<uchar>(bytes[i]);
  return v;
}

// Reads bytes as big-endian UTF-16 units without checking surrogate pairs. An odd last byte is
// dropped, so <004100> gives "A".
QString utf16Text(const std::string &bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size() / 2));
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.append(QChar(static_cast<char16_t>((static_cast<uchar>(bytes[i]) << 8) | static_cast<uchar>(bytes[i + 1]))));
  return out;
}

// The text of a ToUnicode target; empty, or only NUL, counts as none.
bool usableText(const QString &t) {
  for (QChar c : t)
    if (c.unicode() != 0) return true;
  return false;
}

// What one CMap stream yields: codespace ranges, bfchar and bfrange text, cidchar and cidrange
// CIDs, whether it calls usecmap, and whether WMode is 1.
struct CMapData {
  struct Space {
    uint32_t low, high;
    // The code length in bytes, taken from the size of the range's low string.
    int bytes;
  };
  std::vector<Space> spaces;
  QHash<uint32_t, QString> chars;
  struct Range {
    uint32_t low, high;
    // The text for low. Later codes in the range add their offset to the last UTF-16 unit.
    QString first;
  };
  std::vector<Range> ranges;
  QHash<uint32_t, uint32_t> cidChars;
  struct CidRange {
    uint32_t low, high, cid;
  };
  std::vector<CidRange> cidRanges;
  bool usesOther = false;
  bool vertical = false;
};

// A small state machine. begin operators set the section, string operands collect in strings, and
// an entry is stored once enough operands of the right kind have arrived. Any operator clears the
// pending strings, so a half-read entry does not carry into the next one.
CMapData parseCMap(const std::string &data) {
  CMapData out;
  Lexer lex(data);
  enum class Section { None, Space, BfChar, BfRange, CidChar, CidRange } section = Section::None;
  std::vector<std::string> strings;  // string operands of the current entry
  std::string lastName;
  bool inArray = false;
  std::vector<QString> arrayTexts;
  double lastNumber = 0;
  for (Lexer::Token t = lex.next(); t.kind != Lexer::Kind::End; t = lex.next()) {
    switch (t.kind) {
      case Lexer::Kind::String:
        // Strings inside an array are bfrange targets, one per code.
        if (inArray) {
          arrayTexts.push_back(utf16Text(lex.string()));
          break;
        }
        strings.push_back(lex.string());
        if (section == Section::Space && strings.size() == 2) {
          // Codespace ranges come in pairs, and the low string's length gives the code width:
          // <0000> <FFFF> makes a two-byte range.
          out.spaces.push_back({codeOf(strings[0]), codeOf(strings[1]), static_cast<int>(strings[0].size())});
          strings.clear();
        } else if (section == Section::BfChar && strings.size() == 2) {
          const QString text = utf16Text(strings[1]);
          // Empty or NUL-only targets are dropped, so the code falls through to the font's other
          // sources.
          if (usableText(text)) out.chars.insert(codeOf(strings[0]), text);
          strings.clear();
        } else if (section == Section::BfRange && strings.size() == 3) {
          const uint32_t low = codeOf(strings[0]);
          const uint32_t high = codeOf(strings[1]);
          const QString first = utf16Text(strings[2]);
          // A range with high below low is ignored.
          if (high >= low && usableText(first)) out.ranges.push_back({low, high, first});
          strings.clear();
        }
        break;
      case Lexer::Kind::Name:
        lastName = decodeName(t.word);
        // A bfchar target may be a glyph name such as /A, which is read through glyphNameText.
        if (section == Section::BfChar && strings.size() == 1) {
          const QString text = glyphNameText(lastName);
          if (!text.isEmpty()) out.chars.insert(codeOf(strings[0]), text);
          strings.clear();
        }
        break;
      case Lexer::Kind::Number:
        lastNumber = t.number;
        // cidchar is one code string followed by a CID. A negative CID is clamped to 0.
        if (section == Section::CidChar && strings.size() == 1) {
          out.cidChars.insert(codeOf(strings[0]), static_cast<uint32_t>(std::max(0.0, t.number)));
          strings.clear();
        } else if (section == Section::CidRange && strings.size() == 2) {
          const uint32_t low = codeOf(strings[0]);
          const uint32_t high = codeOf(strings[1]);
          if (high >= low) out.cidRanges.push_back({low, high, static_cast<uint32_t>(std::max(0.0, t.number))});
          strings.clear();
        }
        break;
      case Lexer::Kind::ArrayOpen:
        // Opening an array starts a fresh text list. Strings then go to arrayTexts, not to
        // strings.
        inArray = true;
        arrayTexts.clear();
        break;
      case Lexer::Kind::ArrayClose:
        inArray = false;
        // bfrange with an array target: code low+i takes the i-th text. Codes beyond the array, or
        // more than 65536 past low, get no text.
        if (section == Section::BfRange && strings.size() == 2) {
          const uint32_t low = codeOf(strings[0]);
          const uint32_t high = codeOf(strings[1]);
          for (uint32_t c = low; c <= high && c - low < arrayTexts.size() && c - low < 65536; ++c)
            if (usableText(arrayTexts[c - low])) out.chars.insert(c, arrayTexts[c - low]);
        }
        strings.clear();
        break;
      case Lexer::Kind::Operator: {
        const std::string_view w = t.word;
        strings.clear();
        // Any operator starting with "end" closes whatever section is open. "/WMode 1 def" is
        // detected by remembering the last name and number seen before def.
        if (w == "begincodespacerange") section = Section::Space;
        else if (w == "beginbfchar") section = Section::BfChar;
        else if (w == "beginbfrange") section = Section::BfRange;
        else if (w == "begincidchar") section = Section::CidChar;
        else if (w == "begincidrange") section = Section::CidRange;
        else if (w.substr(0, 3) == "end") section = Section::None;
        else if (w == "usecmap") out.usesOther = true;
        else if (w == "def" && lastName == "/WMode" && lastNumber == 1) out.vertical = true;
        break;
      }
      default:
        break;
    }
    // Names and numbers keep lastNumber, so in "/WMode 1 def" the 1 survives until def. Any other
    // token resets it to 0.
    if (t.kind != Lexer::Kind::Number && t.kind != Lexer::Kind::Name) lastNumber = 0;
  }
  return out;
}

// Decodes with the generalized filters. A non-stream or a null buffer gives empty data, and
// decoding errors propagate as exceptions, which Font::load and program() catch.
std::string streamData(QPDFObjectHandle stream) {
  if (!stream.isStream()) return {};
  const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return data ? std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize()) : std::string();
}

// The name keeps its leading '/', which is why callers compare against values like "/Type0".
std::string nameOf(QPDFObjectHandle h) { return h.isName() ? h.getName() : std::string(); }

// Only these three names return a table. Any other name gives null and leaves the default to
// loadSimple.
const char16_t *baseEncoding(const std::string &name) {
  if (name == "/WinAnsiEncoding") return tables::kWinAnsiEncoding;
  if (name == "/MacRomanEncoding") return tables::kMacRomanEncoding;
  if (name == "/StandardEncoding") return tables::kStandardEncoding;
  return nullptr;
}

// The standard font a base font name stands for: the widths column, -2 for
// fixed-pitch Courier, -1 for none.
int standardColumn(std::string base, bool &symbol) {
  // A six-letter subset prefix such as "ABCDEF+" is cut off first. Then "Times-BoldItalic" gives
  // 5, "Arial-BoldMT" gives 1, and any name containing "Courier" gives -2, bold or not, because
  // that test comes first.
  const size_t plus = base.find('+');
  if (plus == 6) base = base.substr(7);
  symbol = base.find("Symbol") != std::string::npos || base.find("Dingbats") != std::string::npos;
  const bool bold = base.find("Bold") != std::string::npos;
  const bool italic = base.find("Italic") != std::string::npos || base.find("Oblique") != std::string::npos;
  if (base.find("Courier") != std::string::npos) return -2;
  if (base.rfind("Times", 0) == 0) return bold ? (italic ? 5 : 3) : (italic ? 4 : 2);
  if (base.rfind("Helvetica", 0) == 0 || base.rfind("Arial", 0) == 0) return bold ? 1 : 0;
  return -1;
}

// Binary search over a table that lower_bound needs sorted by unicode. A character not in the
// table gets 0.5 em.
double standardWidth(int column, char16_t unicode) {
  // Courier is fixed-pitch, so every character is 0.6 em.
  if (column == -2) return 0.6;
  const tables::StandardWidths *begin = tables::kStandardWidths;
  const tables::StandardWidths *end = begin + tables::kStandardWidthCount;
  const auto *it = std::lower_bound(begin, end, unicode,
                                    [](const tables::StandardWidths &w, char16_t u) { return w.unicode < u; });
  if (it == end || it->unicode != unicode) return 0.5;
  // Table widths are in thousandths of an em, so a stored 500 becomes 0.5.
  return it->width[column] / 1000.0;
}
}  // namespace

// ------------------------------------------------------------------- lexer

void Lexer::skipSpace() {
  // A comment runs from % to the end of the line and counts as space.
  while (p_ < end_) {
    if (isSpaceByte(*p_)) {
      ++p_;
    } else if (*p_ == '%') {
      while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
    } else {
      break;
    }
  }
}

// Unescaped parentheses nest, and the ')' that brings depth to 0 ends the string and is consumed.
// An unterminated string runs to the end of the data.
void Lexer::readLiteral() {
  string_.clear();
  int depth = 1;
  ++p_;  // (
  while (p_ < end_) {
    char c = *p_++;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    } else if (c == '\\' && p_ < end_) {
      c = *p_++;
      switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        // A backslash before a line end joins the lines: CR LF, a lone CR or a lone LF all vanish.
        case '\r':
          if (p_ < end_ && *p_ == '\n') ++p_;
          continue;
        case '\n': continue;
        default:
          // Up to three octal digits: \101 gives byte 0x41, and larger values keep only their low
          // byte. Any other escaped character stands for itself, so \( gives '('.
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++k) v = v * 8 + (*p_++ - '0');
            c = static_cast<char>(v & 0xFF);
          }
          break;
      }
    }
    string_ += c;
  }
}

// Non-hex bytes, white-space included, are skipped. An odd final digit is padded with 0, so <41 4>
// gives bytes 0x41 and 0x40.
void Lexer::readHex() {
  string_.clear();
  ++p_;  // <
  int high = -1;
  while (p_ < end_ && *p_ != '>') {
    const int v = hexValue(*p_++);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      string_ += static_cast<char>((high << 4) | v);
      high = -1;
    }
  }
  if (high >= 0) string_ += static_cast<char>(high << 4);
  if (p_ < end_) ++p_;  // >
}

// For names, numbers and operators, word views the lexed data directly. String contents are left
// in string() and are replaced by the next string read.
Lexer::Token Lexer::next() {
  skipSpace();
  Token t;
  if (p_ >= end_) return t;
  const char c = *p_;
  switch (c) {
    case '(':
      readLiteral();
      t.kind = Kind::String;
      return t;
    case '<':
      // "<<" opens a dictionary, while a single '<' starts a hex string.
      if (p_ + 1 < end_ && p_[1] == '<') {
        p_ += 2;
        t.kind = Kind::DictOpen;
        return t;
      }
      readHex();
      t.kind = Kind::String;
      return t;
    case '>':
      // A lone '>' outside a hex string is read as a dictionary close.
      p_ += (p_ + 1 < end_ && p_[1] == '>') ? 2 : 1;
      t.kind = Kind::DictClose;
      return t;
    case '[':
      ++p_;
      t.kind = Kind::ArrayOpen;
      return t;
    case ']':
      ++p_;
      t.kind = Kind::ArrayClose;
      return t;
    case ')':
    case '{':
    case '}':
      ++p_;  // stray delimiters carry nothing here
      return next();
    case '/': {
      // A name word keeps its '/' and any #xx escapes; decodeName resolves the escapes.
      const char *start = p_++;
      while (p_ < end_ && !isSpaceByte(*p_) && !isDelimiter(*p_)) ++p_;
      t.kind = Kind::Name;
      t.word = std::string_view(start, static_cast<size_t>(p_ - start));
      return t;
    }
    default:
      break;
  }
  const char *start = p_;
  while (p_ < end_ && !isSpaceByte(*p_) && !isDelimiter(*p_)) ++p_;
  t.word = std::string_view(start, static_cast<size_t>(p_ - start));
  // Anything else is a bare word: a number if parseNumber accepts all of it, otherwise an operator
  // such as def.
  t.kind = parseNumber(t.word, t.number) ? Kind::Number : Kind::Operator;
  return t;
}

void Lexer::skipInlineImageData() {
  if (p_ < end_) ++p_;  // the one blank after ID
  // Looks for "EI" with white-space before it and white-space, a delimiter or the end of data
  // after it.
  while (p_ + 1 < end_) {
    if (p_[0] == 'E' && p_[1] == 'I' && isSpaceByte(p_[-1]) && (p_ + 2 == end_ || isSpaceByte(p_[2]) || isDelimiter(p_[2]))) {
      p_ += 2;
      return;
    }
    ++p_;
  }
  // With no match, the lexer moves to the end of the data.
  p_ = end_;
}

// ------------------------------------------------------------- glyph names

std::string decodeName(std::string_view raw) {
  // Each #xx escape becomes the byte it names: /A#20B gives "/A B". A '#' without two hex digits
  // after it is kept as is.
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

QString glyphNameText(std::string_view name) {
  // The leading slash is optional, so both CMap names and bare 'post' names work.
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // From the first period on, a name tells a variant ("uni0643.medi_KafRaaFina").
  name = name.substr(0, name.find('.'));
  // A name that is only a suffix, such as .notdef, has no text.
  if (name.empty()) return {};
  const tables::GlyphName *begin = tables::kGlyphNames;
  const tables::GlyphName *end = begin + tables::kGlyphNameCount;
  const std::string key(name);
  // An exact match in the table, which must be in strcmp order, is tried before any name pattern.
  const auto *it = std::lower_bound(begin, end, key.c_str(),
                                    [](const tables::GlyphName &g, const char *n) { return std::strcmp(g.name, n) < 0; });
  if (it != end && key == it->name) return QString(QChar(it->unicode));
  auto hexRun = [](std::string_view s, uint32_t &v) {
    v = 0;
    for (char c : s) {
      const int h = hexValue(c);
      if (h < 0) return false;
      v = v * 16 + static_cast<uint32_t>(h);
    }
    return true;
  };
  // uni followed by one or more groups of four hex digits: uni00410042 gives "AB". A group in the
  // surrogate range makes this form fail for the whole name.
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    QString out;
    for (size_t i = 3; i < name.size(); i += 4) {
      uint32_t v;
      if (!hexRun(name.substr(i, 4), v) || (v >= 0xD800 && v <= 0xDFFF)) {
        out.clear();
        break;
      }
      out.append(QChar(static_cast<char16_t>(v)));
    }
    if (!out.isEmpty()) return out;
  }
  // u followed by four to six hex digits: u1F600 gives one character outside the BMP.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    uint32_t v;
    if (hexRun(name.substr(1), v) && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
      const char32_t cp = v;
      return QString::fromUcs4(&cp, 1);
    }
  }
  // Ligature names join their parts: f_i gives "fi". Each part goes through the full lookup, and
  // if any part fails, including an empty one after a trailing '_', the whole name gives nothing.
  const size_t under = name.find('_');
  if (under != std::string_view::npos && under > 0) {
    QString out;
    size_t from = 0;
    while (from <= name.size()) {
      const size_t to = std::min(name.find('_', from), name.size());
      const QString part = glyphNameText(name.substr(from, to - from));
      if (part.isEmpty()) return {};
      out += part;
      from = to + 1;
    }
    return out;
  }
  return {};
}

// -------------------------------------------------------------------- fonts

Font::Font() = default;
Font::~Font() = default;

// Always returns a font. A non-dictionary returns it as constructed, and an exception during
// loading marks it unreadable.
std::shared_ptr<Font> Font::load(QPDFObjectHandle dict) {
  auto font = std::make_shared<Font>();
  try {
    if (!dict.isDictionary()) return font;
    const std::string subtype = nameOf(dict.getKey("/Subtype"));
    if (subtype == "/Type0")
      font->loadComposite(dict);
    else
      font->loadSimple(dict, subtype);
  } catch (const std::exception &) {
    font->readable_ = false;
  }
  return font;
}

// Takes a FontFile2 stream, or a FontFile3 stream only when its Subtype is OpenType. Other program
// streams are not kept.
void Font::loadDescriptor(QPDFObjectHandle d) {
  if (!d.isDictionary()) return;
  QPDFObjectHandle file = d.getKey("/FontFile2");
  if (!file.isStream()) {
    file = d.getKey("/FontFile3");
    if (!file.isStream() || !file.getDict().getKey("/Subtype").isNameAndEquals("/OpenType")) file = QPDFObjectHandle();
  }
  if (file.isStream()) programStream_ = file;
  QPDFObjectHandle a = d.getKey("/Ascent");
  QPDFObjectHandle s = d.getKey("/Descent");
  // Ascent is kept only inside (0, 2000) and Descent only inside (-1000, 0), and both are
  // converted from thousandths to ems: Ascent 718 gives 0.718.
  if (a.isNumber() && a.getNumericValue() > 0 && a.getNumericValue() < 2000) ascent_ = a.getNumericValue() / 1000;
  if (s.isNumber() && s.getNumericValue() < 0 && s.getNumericValue() > -1000) descent_ = s.getNumericValue() / 1000;
}

// Builds the 256-entry map from code to text in layers: the base encoding, overridden by
// /Differences, with ToUnicode entries overwriting both. Widths are read last.
void Font::loadSimple(QPDFObjectHandle dict, const std::string &subtype) {
  const bool type3 = subtype == "/Type3";
  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  if (!type3) loadDescriptor(descriptor);
  if (type3) {
    QPDFObjectHandle m = dict.getKey("/FontMatrix");
    // A Type 3 FontMatrix sets widthScale_ from its first entry and heightScale_ from its fourth
    // times 1000: 0.01 there gives 10.
    if (m.isArray() && m.getArrayNItems() == 6 && m.getArrayItem(0).isNumber() && m.getArrayItem(3).isNumber()) {
      widthScale_ = m.getArrayItem(0).getNumericValue();
      heightScale_ = std::abs(m.getArrayItem(3).getNumericValue()) * 1000;
      // A zero or NaN entry falls back to 1.
      if (!(heightScale_ > 0)) heightScale_ = 1;
    }
  }
  bool symbol = false;
  std::string baseFont = nameOf(dict.getKey("/BaseFont"));
  if (!baseFont.empty()) baseFont.erase(0, 1);
  const int column = standardColumn(baseFont, symbol);
  QPDFObjectHandle flagsObj = descriptor.isDictionary() ? descriptor.getKey("/Flags") : QPDFObjectHandle::newNull();
  const int flags = flagsObj.isInteger() ? flagsObj.getIntValueAsInt() : 0;
  // Symbolic when the name mentions Symbol or Dingbats, or when the descriptor Flags have bit
  // value 4 set without bit value 32. So Flags 4 is symbolic and Flags 36 is not.
  const bool symbolic = symbol || ((flags & 4) && !(flags & 32));

  // The encoding: a base table and the differences from it.
  const char16_t *base = nullptr;
  QString differences[256];
  bool hasDifferences = false;
  QPDFObjectHandle enc = dict.getKey("/Encoding");
  if (enc.isName()) {
    base = baseEncoding(enc.getName());
  } else if (enc.isDictionary()) {
    base = baseEncoding(nameOf(enc.getKey("/BaseEncoding")));
    QPDFObjectHandle diff = enc.getKey("/Differences");
    if (diff.isArray()) {
      // In /Differences a number sets the current code, and each name after it takes that code and
      // moves it on by one: [32 /space /exclam] maps 32 and 33.
      int code = 0;
      for (int i = 0, n = diff.getArrayNItems(); i < n; ++i) {
        QPDFObjectHandle item = diff.getArrayItem(i);
        if (item.isNumber()) {
          code = static_cast<int>(item.getNumericValue());
        } else if (item.isName()) {
          if (code >= 0 && code < 256) {
            // A name glyphNameText cannot read leaves an empty entry, and the base table still
            // answers for that code.
            differences[code] = glyphNameText(decodeName(item.getName()));
            hasDifferences = true;
          }
          ++code;
        }
      }
    }
  }
  // With no named base, non-symbolic fonts other than Type 3 default to WinAnsi for TrueType and
  // to Standard otherwise. Symbolic and Type 3 fonts get no base.
  if (!base && !symbolic && !type3) base = subtype == "/TrueType" ? tables::kWinAnsiEncoding : tables::kStandardEncoding;
  for (uint32_t code = 0; code < 256; ++code) {
    if (!differences[code].isEmpty())
      unicode_.insert(code, differences[code]);
    else if (base && base[code])
      unicode_.insert(code, QString(QChar(base[code])));
  }
  bool hasMap = false;
  QPDFObjectHandle toUnicode = dict.getKey("/ToUnicode");
  if (toUnicode.isStream()) {
    const CMapData cmap = parseCMap(streamData(toUnicode));
    for (auto it = cmap.chars.constBegin(); it != cmap.chars.constEnd(); ++it)
      if (it.key() < 256) unicode_.insert(it.key(), it.value());
    for (const CMapData::Range &r : cmap.ranges)
      for (uint32_t code = r.low; code <= r.high && code < 256; ++code) {
        QString t = r.first;
        // Range codes offset the last UTF-16 unit: with first "A", code low+2 gives "C".
        // usableText already ensured first is not empty.
        t[t.size() - 1] = QChar(static_cast<char16_t>(t.at(t.size() - 1).unicode() + (code - r.low)));
        unicode_.insert(code, t);
      }
    hasMap = !cmap.chars.isEmpty() || !cmap.ranges.empty();
  }
  hasToUnicode_ = hasMap;
  symbolicTrueType_ = subtype == "/TrueType" && symbolic;
  // A font with no map, no differences and no base table has no source of text for its codes.
  readable_ = hasMap || hasDifferences || base != nullptr;

  // Widths: the font's own, else the standard font's, else a guess.
  double missing = 0.5;
  // MissingWidth, scaled the same way as the /Widths entries.
  if (descriptor.isDictionary() && descriptor.getKey("/MissingWidth").isNumber())
    missing = descriptor.getKey("/MissingWidth").getNumericValue() * widthScale_;
  QPDFObjectHandle widths = dict.getKey("/Widths");
  QPDFObjectHandle firstChar = dict.getKey("/FirstChar");
  if (widths.isArray() && firstChar.isNumber()) {
    // Codes outside FirstChar up to FirstChar plus the array length keep the missing width.
    std::fill(std::begin(widths_), std::end(widths_), missing);
    const int first = static_cast<int>(firstChar.getNumericValue());
    for (int i = 0, n = widths.getArrayNItems(); i < n; ++i) {
      const int code = first + i;
      QPDFObjectHandle w = widths.getArrayItem(i);
      if (code >= 0 && code < 256 && w.isNumber()) widths_[code] = w.getNumericValue() * widthScale_;
    }
  } else {
    for (uint32_t code = 0; code < 256; ++code) {
      const QString t = unicode_.value(code);
      // Without /Widths, a code whose text is a single UTF-16 unit takes the standard font's width
      // for that character. Other codes, and fonts with no standard column, get the missing width.
      widths_[code] = column != -1 && t.size() == 1 ? standardWidth(column, t.at(0).unicode()) : missing;
    }
  }
}

// Returns before reading widths or text for vertical writing, for a predefined CMap other than
// Identity-H, and for an embedded CMap that uses usecmap or has no codespace ranges.
void Font::loadComposite(QPDFObjectHandle dict) {
  composite_ = true;
  QPDFObjectHandle enc = dict.getKey("/Encoding");
  if (enc.isName()) {
    if (enc.getName() != "/Identity-H") return;  // vertical or a predefined CMap
    // Identity-H: every code is two bytes, from 0 to 0xFFFF.
    spaces_.push_back({0, 0xFFFF, 2});
  } else if (enc.isStream()) {
    QPDFObjectHandle wmode = enc.getDict().getKey("/WMode");
    if (wmode.isNumber() && wmode.getNumericValue() == 1) return;
    const CMapData cmap = parseCMap(streamData(enc));
    if (cmap.usesOther || cmap.vertical || cmap.spaces.empty()) return;
    // The byte count is clamped to 1–4, the lengths nextCode tries.
    for (const CMapData::Space &s : cmap.spaces) spaces_.push_back({s.low, s.high, std::clamp(s.bytes, 1, 4)});
    identity_ = false;
    cids_ = cmap.cidChars;
    for (const CMapData::CidRange &r : cmap.cidRanges) cidRanges_.push_back({r.low, r.high, r.cid});
  } else {
    return;
  }
  QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
  QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0
                                 ? descendants.getArrayItem(0)
                                 : QPDFObjectHandle::newNull();
  if (cidFont.isDictionary()) {
    loadDescriptor(cidFont.getKey("/FontDescriptor"));
    QPDFObjectHandle map = cidFont.getKey("/CIDToGIDMap");
    if (map.isStream()) {
      const std::string bytes = streamData(map);
      cidToGlyphIdentity_ = false;
      // The map holds two big-endian bytes per CID, up to 65536 entries. A CID past the end maps
      // to glyph 0 in glyphOf.
      cidToGlyph_.reserve(std::min<size_t>(bytes.size() / 2, 65536));
      for (size_t i = 0; i + 1 < bytes.size() && cidToGlyph_.size() < 65536; i += 2)
        cidToGlyph_.push_back(uint16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
    }
    QPDFObjectHandle dw = cidFont.getKey("/DW");
    // DW is in thousandths of an em.
    if (dw.isNumber()) defaultWidth_ = dw.getNumericValue() / 1000;
    QPDFObjectHandle w = cidFont.getKey("/W");
    if (w.isArray()) {
      const int n = w.getArrayNItems();
      // /W entries take two forms: c [w1 w2 ...] covers consecutive CIDs from c, and first last w
      // gives one width to a range. [1 [500 600] 10 12 250] sets CID 1 to 0.5, CID 2 to 0.6, and
      // CIDs 10 through 12 to 0.25. Anything else ends the parse.
      for (int i = 0; i < n;) {
        QPDFObjectHandle first = w.getArrayItem(i);
        if (!first.isNumber()) break;
        const auto c = static_cast<uint32_t>(std::max(0.0, first.getNumericValue()));
        QPDFObjectHandle second = i + 1 < n ? w.getArrayItem(i + 1) : QPDFObjectHandle::newNull();
        if (second.isArray()) {
          for (int k = 0, m = second.getArrayNItems(); k < m; ++k)
            if (second.getArrayItem(k).isNumber()) cidWidths_.insert(c + k, second.getArrayItem(k).getNumericValue() / 1000);
          i += 2;
        } else if (second.isNumber() && i + 2 < n && w.getArrayItem(i + 2).isNumber()) {
          const auto last = static_cast<uint32_t>(std::max(0.0, second.getNumericValue()));
          const double width = w.getArrayItem(i + 2).getNumericValue() / 1000;
          // A single range covers at most 65536 CIDs.
          for (uint32_t k = c; k <= last && k - c < 65536; ++k) cidWidths_.insert(k, width);
          i += 3;
        } else {
          break;
        }
      }
    }
  }
  QPDFObjectHandle toUnicode = dict.getKey("/ToUnicode");
  if (toUnicode.isStream()) {
    CMapData cmap = parseCMap(streamData(toUnicode));
    // Composite ToUnicode keeps codes of any length. Ranges are sorted by low so appendText can
    // stop at the first range that starts past the code.
    unicode_ = std::move(cmap.chars);
    for (const CMapData::Range &r : cmap.ranges) unicodeRanges_.push_back({r.low, r.high, r.first});
    std::sort(unicodeRanges_.begin(), unicodeRanges_.end(),
              [](const UnicodeRange &a, const UnicodeRange &b) { return a.low < b.low; });
  }
  hasToUnicode_ = !unicode_.isEmpty() || !unicodeRanges_.empty();
  // Without a map of its own, the embedded program may still tell each
  // glyph's letter (missingText); a glyph it cannot tell hands the page to
  // the renderer.
  readable_ = hasToUnicode_ || programStream_.isInitialized();
}

// Returns the code's length in bytes, or 0 at the end. Composite codes grow one byte at a time
// until the value falls in a codespace range of that length: with <00>-<80> one byte and
// <8140>-<9FFC> two bytes, the bytes 81 40 give code 0x8140 and length 2.
int Font::nextCode(const std::string &bytes, size_t pos, uint32_t &code) const {
  const size_t left = bytes.size() - pos;
  if (left == 0) return 0;
  if (!composite_) {
    code = static_cast<uchar>(bytes[pos]);
    return 1;
  }
  uint32_t v = 0;
  for (int n = 1; n <= 4 && static_cast<size_t>(n) <= left; ++n) {
    v = (v << 8) | static_cast<uchar>(bytes[pos + n - 1]);
    for (const Space &s : spaces_)
      if (s.bytes == n && v >= s.low && v <= s.high) {
        code = v;
        return n;
      }
  }
  // Outside every range: take the shortest code length.
  int shortest = 4;
  for (const Space &s : spaces_) shortest = std::min(shortest, s.bytes);
  // The code is never longer than the bytes left. With no codespace ranges at all, up to four
  // bytes are taken.
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(shortest), left));
  code = 0;
  for (int i = 0; i < n; ++i) code = (code << 8) | static_cast<uchar>(bytes[pos + i]);
  return n;
}

// Exact entries win over ranges. Ranges are scanned in order of low until one starts past the
// code.
bool Font::appendText(uint32_t code, QString &out) const {
  auto it = unicode_.constFind(code);
  if (it != unicode_.constEnd()) {
    out += *it;
    return true;
  }
  for (const UnicodeRange &r : unicodeRanges_) {
    if (r.low > code) break;
    if (code <= r.high) {
      out += r.first.left(r.first.size() - 1);
      // Range text keeps all units but the last and offsets that one: with first "A" and low 0x10,
      // code 0x12 gives "C".
      out += QChar(static_cast<char16_t>(r.first.at(r.first.size() - 1).unicode() + (code - r.low)));
      return true;
    }
  }
  return false;
}

// Identity gives the code itself. Otherwise the cidchar entry, then the first cidrange holding the
// code, then CID 0.
uint32_t Font::cidOf(uint32_t code) const {
  if (identity_) return code;
  auto it = cids_.constFind(code);
  if (it != cids_.constEnd()) return *it;
  for (const CidRange &r : cidRanges_)
    if (code >= r.low && code <= r.high) return r.cid + (code - r.low);
  return 0;
}

double Font::width(uint32_t code) const {
  // Simple fonts index the 256 widths by the code's low byte. Composite fonts look up the width by
  // CID and fall back to DW.
  if (!composite_) return widths_[code & 0xFF];
  return cidWidths_.value(cidOf(code), defaultWidth_);
}

// Reads and parses the stream on the first call only. A decode failure or an invalid program
// leaves null, and that result is cached as well.
const FontProgram *Font::program() const {
  if (!programRead_) {
    programRead_ = true;
    try {
      std::string data = programStream_.isInitialized() ? streamData(programStream_) : std::string();
      if (!data.empty()) {
        auto p = std::make_unique<FontProgram>(std::move(data));
        if (p->isValid()) program_ = std::move(p);
      }
    } catch (const std::exception &) {
      program_.reset();
    }
  }
  return program_.get();
}

// Composite: code to CID, then through CIDToGIDMap unless the map is identity. Simple: only
// symbolic TrueType fonts map codes through the program's (3,0) or (1,0) cmap; every other case
// gives 0, meaning no glyph.
uint32_t Font::glyphOf(uint32_t code) const {
  const FontProgram *p = program();
  if (!p) return 0;
  if (composite_) {
    const uint32_t cid = cidOf(code);
    if (cidToGlyphIdentity_) return cid;
    return cid < cidToGlyph_.size() ? cidToGlyph_[cid] : 0;
  }
  return symbolicTrueType_ ? p->glyphOfCode(code & 0xFF) : 0;
}

// Resolves a code the font's own maps did not cover by asking the embedded program. Simple fonts
// without ToUnicode are Unreadable at once. Each code's answer, empty or not, is cached in
// missing_, so the program is asked only once per code. When nothing is found, a font with a
// ToUnicode map reports LeftOut and one without reports Unreadable.
Font::Missing Font::missingText(uint32_t code, QString &out) const {
  if (!hasToUnicode_ && !composite_) return Missing::Unreadable;
  auto it = missing_.constFind(code);
  if (it == missing_.constEnd()) {
    QString text;
    // A nonzero glyph means program() has already returned a program, so the call below has one.
    if (const uint32_t glyph = glyphOf(code)) text = program()->glyphText(glyph);
    it = missing_.insert(code, usableText(text) ? text : QString());
  }
  if (it->isEmpty()) return hasToUnicode_ ? Missing::LeftOut : Missing::Unreadable;
  out += *it;
  return Missing::Found;
}

// False without a program stream or without a glyph for the code. The extent is the glyph's
// bounding box in ems.
bool Font::inkExtent(uint32_t code, double &left, double &right) const {
  if (!programStream_.isInitialized()) return false;
  const uint32_t glyph = glyphOf(code);
  return glyph && program()->inkExtent(glyph, left, right);
}

}  // namespace pdftext
