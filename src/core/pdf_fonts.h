#pragma once
// What reading the text of PDF content needs of its fonts and streams: a
// lexer for content streams and CMaps, and fonts that split a string into
// character codes and give each code's text and advance width. A font whose
// text cannot be trusted (no ToUnicode map and no known encoding, vertical
// writing, a predefined CMap) says so, and its pages are read another way.
#include "core/pdf_file.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdftext {

class Lexer {
public:
  enum class Kind { End, Number, Name, String, ArrayOpen, ArrayClose, DictOpen, DictClose, Operator };
  struct Token {
    Kind kind = Kind::End;
    double number = 0;
    std::string_view word;  // a name (without the slash, escapes kept) or an operator
  };

  Lexer(const char *data, size_t size) : p_(data), end_(data + size) {}
  explicit Lexer(const std::string &data) : Lexer(data.data(), data.size()) {}

  Token next();
  // The bytes of the last string token: literal escapes resolved, hex decoded.
  [[nodiscard]] const std::string &string() const { return string_; }
  // After the operator ID of an inline image: skips its data and the EI.
  void skipInlineImageData();

private:
  void skipSpace();
  void readLiteral();
  void readHex();

  const char *p_;
  const char *end_;
  std::string string_;
};

// A name token's text with #xx escapes resolved.
std::string decodeName(std::string_view raw);
// The character a glyph name stands for (Adobe names, "uniXXXX", "uXXXX",
// ligatures joined with "_", a variant's suffix after "." dropped); empty
// when unknown.
QString glyphNameText(std::string_view name);

class FontProgram;

class Font {
public:
  Font();
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // Reads a font dictionary; never null, but possibly not readable().
  static std::shared_ptr<Font> load(QPDFObjectHandle dict);

  // False when the text this font shows cannot be told from its codes.
  [[nodiscard]] bool readable() const { return readable_; }
  // Reads the next code of `bytes` at `pos`; the number of bytes it took (at
  // least 1 while bytes remain).
  int nextCode(const std::string &bytes, size_t pos, uint32_t &code) const;
  // Appends the text of a code; false when the code has none known.
  bool appendText(uint32_t code, QString &out) const;
  // For a code the font's maps leave out. Found: the embedded program told
  // its text (appended). LeftOut: nothing tells, and the font's own map
  // shows that the renderer would not know either (it answers with the
  // code itself). Unreadable: nothing tells and the font has no map of its
  // own, so the page is better read by the renderer.
  enum class Missing { Found, LeftOut, Unreadable };
  Missing missingText(uint32_t code, QString &out) const;
  // Left and right end of the code's ink in ems, where the embedded
  // program tells it.
  bool inkExtent(uint32_t code, double &left, double &right) const;
  // Advance width in ems (text space units per unit of font size).
  [[nodiscard]] double width(uint32_t code) const;
  // Extent above and below the baseline, in ems (descent negative).
  [[nodiscard]] double ascent() const { return ascent_; }
  [[nodiscard]] double descent() const { return descent_; }
  // Type 3 fonts map glyph space by their matrix; others by 1/1000.
  [[nodiscard]] double heightScale() const { return heightScale_; }

private:
  void loadSimple(QPDFObjectHandle dict, const std::string &subtype);
  void loadComposite(QPDFObjectHandle dict);
  void loadDescriptor(QPDFObjectHandle descriptor);
  [[nodiscard]] uint32_t cidOf(uint32_t code) const;
  // The glyph a code draws in the embedded program; 0 when unknown.
  [[nodiscard]] uint32_t glyphOf(uint32_t code) const;
  [[nodiscard]] const FontProgram *program() const;

  bool readable_ = false;
  bool composite_ = false;
  bool hasToUnicode_ = false;
  bool symbolicTrueType_ = false;  // its codes reach glyphs through the program's own map
  // The embedded program (TrueType or OpenType), read when first needed.
  QPDFObjectHandle programStream_;
  mutable bool programRead_ = false;
  mutable std::unique_ptr<FontProgram> program_;
  mutable QHash<uint32_t, QString> missing_;  // code -> text the program gave, or empty
  // Composite fonts: CID to glyph, when not the identity.
  std::vector<uint16_t> cidToGlyph_;
  bool cidToGlyphIdentity_ = true;
  // Composite fonts: code lengths by their first byte's range, and code to CID.
  struct Space {
    uint32_t low, high;
    int bytes;
  };
  std::vector<Space> spaces_;
  bool identity_ = true;
  QHash<uint32_t, uint32_t> cids_;
  struct CidRange {
    uint32_t low, high, cid;
  };
  std::vector<CidRange> cidRanges_;
  QHash<uint32_t, double> cidWidths_;
  double defaultWidth_ = 1.0;
  // Text by code: ToUnicode first, then the encoding (simple fonts).
  QHash<uint32_t, QString> unicode_;
  struct UnicodeRange {
    uint32_t low, high;
    QString first;  // the text of `low`; its last unit counts up
  };
  std::vector<UnicodeRange> unicodeRanges_;
  // Simple fonts: widths by code, in ems.
  double widths_[256] = {};
  double ascent_ = 0.8;
  double descent_ = -0.2;
  double heightScale_ = 1.0;
  double widthScale_ = 0.001;
};

}  // namespace pdftext
