#pragma once
// What an embedded TrueType or OpenType font program tells about its glyphs
// where the PDF's own maps say nothing: the character its cmap gives a
// glyph, the glyph's name, and where its ink lies. Every read is checked
// against the data; a program that cannot be read answers nothing.
#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdftext {

class FontProgram {
public:
  explicit FontProgram(std::string data);

  [[nodiscard]] bool isValid() const { return valid_; }
  // The text a glyph stands for: its character in the font's Unicode map
  // (private-use characters aside), else what its name says; empty when
  // neither tells.
  [[nodiscard]] QString glyphText(uint32_t glyph) const;
  // The glyph's name from the 'post' table; empty when it has none.
  [[nodiscard]] std::string_view glyphName(uint32_t glyph) const;
  // Left and right end of the glyph's ink in ems; false when it has none.
  bool inkExtent(uint32_t glyph, double &left, double &right) const;
  // The glyph a one-byte code of a symbolic simple font draws (its
  // (3,0) or (1,0) map); 0 when none.
  [[nodiscard]] uint32_t glyphOfCode(uint32_t code) const;

private:
  struct Table {
    size_t offset = 0;
    size_t length = 0;
  };
  struct SubTable {
    uint16_t platform, encoding;
    size_t offset;  // in data_
  };
  [[nodiscard]] Table table(const char *tag) const;
  [[nodiscard]] uint16_t u16(size_t at) const;
  [[nodiscard]] uint32_t u32(size_t at) const;
  // Calls fn(code, glyph) for every mapping of a cmap subtable.
  template <typename Fn>
  void forEachMapping(size_t subtable, size_t end, Fn fn) const;
  void readNames();
  void buildReverse() const;

  std::string data_;
  bool valid_ = false;
  std::vector<std::pair<uint32_t, Table>> tables_;  // tag, place
  uint16_t unitsPerEm_ = 1000;
  uint32_t glyphCount_ = 0;
  bool longLoca_ = false;
  std::vector<SubTable> maps_;
  size_t cmapEnd_ = 0;
  std::vector<std::pair<uint32_t, uint8_t>> names_;  // by glyph: offset in data_ and length
  mutable bool reverseBuilt_ = false;
  mutable QHash<uint32_t, char32_t> reverse_;  // glyph -> character
  mutable bool codesBuilt_ = false;
  mutable QHash<uint32_t, uint32_t> codes_;    // symbolic code -> glyph
};

}  // namespace pdftext
