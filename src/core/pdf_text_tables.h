#pragma once
// Fixed data for reading text out of PDF content: glyph names, the three
// common simple-font encodings and the widths of the standard fonts.
#include <cstdint>

namespace pdftext::tables {

struct GlyphName {
  const char *name;
  char16_t unicode;
};
// Sorted by name (byte order).
extern const GlyphName kGlyphNames[];
extern const int kGlyphNameCount;

// Code to Unicode; 0 where the encoding leaves the code unused.
extern const char16_t kStandardEncoding[256];
extern const char16_t kWinAnsiEncoding[256];
extern const char16_t kMacRomanEncoding[256];

// Advance widths by character, sorted by `unicode`; columns: Helvetica,
// Helvetica-Bold, Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic.
struct StandardWidths {
  char16_t unicode;
  uint16_t width[6];
};
extern const StandardWidths kStandardWidths[];
extern const int kStandardWidthCount;

}  // namespace pdftext::tables
