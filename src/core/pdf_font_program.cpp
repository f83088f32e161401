/*
 * Parses a TrueType or OpenType font program kept whole in data_. The constructor reads the table
 * directory, the 'head' and 'maxp' fields, the list of cmap subtables and the 'post' glyph names,
 * and keeps only offsets into the data. glyphText and glyphOfCode each fill their own hash on
 * first call, walking cmap subtables through forEachMapping (formats 0, 4, 6 and 12). inkExtent
 * finds a glyph's bounding box through 'loca' and 'glyf'. Every big-endian read goes through u16
 * or u32, which return 0 instead of reading past the data, so bad offsets give empty answers.
 */
#include "core/pdf_font_program.h"

#include "core/pdf_fonts.h"

#include <QChar>
#include <algorithm>

namespace pdftext {
namespace {
// Packs four characters big-endian, the form a tag takes in the directory, so tag("cmap") compares
// directly with the u32 read from a record.
constexpr uint32_t tag(const char *t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}
// A reverse map needs at most this many characters: more is a broken table.
constexpr uint32_t kMaxMappings = 0x110000;

// Covers the BMP private-use block, everything from plane 15 up, and the surrogate code points.
// buildReverse drops these, so a glyph is never named by them.
bool privateUse(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xD800 && c <= 0xDFFF);
}
}  // namespace

FontProgram::FontProgram(std::string data) : data_(std::move(data)) {
  const uint32_t version = u32(0);
  // Accepts the 0x00010000 and 'true' TrueType headers and the 'OTTO' header. Anything else leaves
  // tables_ empty and valid_ false.
  if (data_.size() < 12 || (version != 0x00010000 && version != tag("true") && version != tag("OTTO"))) return;
  const uint16_t count = u16(4);
  for (uint16_t i = 0; i < count; ++i) {
    // Directory records are 16 bytes long and start after the 12-byte header: tag, checksum,
    // offset, length. Record 2 starts at 12 + 2*16 = 44.
    const size_t record = 12 + size_t(i) * 16;
    if (record + 16 > data_.size()) return;
    const Table t{u32(record + 8), u32(record + 12)};
    // Written as length > size - offset so the sum cannot overflow. A table that runs past the
    // data is dropped, and a later lookup of it sees length 0.
    if (t.offset > data_.size() || t.length > data_.size() - t.offset) continue;
    tables_.push_back({u32(record), t});
  }
  const Table head = table("head");
  if (head.length >= 54) {
    // unitsPerEm is at byte 18 of 'head'. A value under 16 keeps the default of 1000.
    const uint16_t em = u16(head.offset + 18);
    if (em >= 16) unitsPerEm_ = em;
    // indexToLocFormat is at byte 50: 1 selects 32-bit 'loca' offsets, and anything else selects
    // halved 16-bit offsets.
    longLoca_ = u16(head.offset + 50) == 1;
  }
  const Table maxp = table("maxp");
  // numGlyphs is at byte 4 of 'maxp'. It stays 0 when the table is missing, and then buildReverse
  // cannot range-check glyphs and inkExtent answers false.
  if (maxp.length >= 6) glyphCount_ = u16(maxp.offset + 4);
  const Table cmap = table("cmap");
  if (cmap.length >= 4) {
    // Every subtable walk is bounded by the end of the cmap table, not by the end of the data.
    cmapEnd_ = cmap.offset + cmap.length;
    const uint16_t n = u16(cmap.offset + 2);
    for (uint16_t i = 0; i < n; ++i) {
      const size_t record = cmap.offset + 4 + size_t(i) * 8;
      if (record + 8 > cmapEnd_) break;
      // Subtable offsets are relative to the start of the cmap table. A subtable is kept only if
      // its 4-byte format header lies inside the table.
      const size_t at = cmap.offset + u32(record + 4);
      if (at + 4 <= cmapEnd_) maps_.push_back({u16(record), u16(record + 2), at});
    }
  }
  readNames();
  // The font counts as valid when at least one table survived the bounds check.
  valid_ = !tables_.empty();
}

FontProgram::Table FontProgram::table(const char *name) const {
  const uint32_t t = tag(name);
  // Linear search that returns the first matching tag. A missing tag gives offset 0 and length 0,
  // and callers reject it through their length checks.
  for (const auto &[key, place] : tables_)
    if (key == t) return place;
  return {};
}

uint16_t FontProgram::u16(size_t at) const {
  if (at > data_.size() || data_.size() - at < 2) return 0;
  return uint16_t((uint8_t(data_[at]) << 8) | uint8_t(data_[at + 1]));
}

uint32_t FontProgram::u32(size_t at) const {
  if (at > data_.size() || data_.size() - at < 4) return 0;
  return (uint32_t(u16(at)) << 16) | u16(at + 2);
}

void FontProgram::readNames() {
  const Table post = table("post");
  // Only version 2.0 'post' tables carry per-glyph names. The glyph count sits right after the
  // 32-byte header.
  if (post.length < 34 || u32(post.offset) != 0x00020000) return;
  const size_t end = post.offset + post.length;
  const uint16_t n = u16(post.offset + 32);
  const size_t indexes = post.offset + 34;
  if (indexes + size_t(n) * 2 > end) return;
  // The names after the index list, in order: index 258 is the first.
  std::vector<std::pair<uint32_t, uint8_t>> own;
  // The names are Pascal strings: one length byte, then that many bytes. A string that would run
  // past the table end stops the walk.
  for (size_t at = indexes + size_t(n) * 2; at < end;) {
    const uint8_t len = uint8_t(data_[at]);
    if (at + 1 + len > end) break;
    own.push_back({uint32_t(at + 1), len});
    at += 1 + len;
  }
  // A glyph whose name is missing or standard gets length 0, which glyphName reports as empty.
  names_.assign(n, {0, 0});
  for (uint16_t g = 0; g < n; ++g) {
    // Example: index 260 picks own[2], the third custom name. An index past the strings that were
    // read leaves the glyph unnamed.
    const uint16_t index = u16(indexes + size_t(g) * 2);
    // The 258 standard Macintosh names are Latin letters and signs, which
    // the character map names as well.
    if (index >= 258 && size_t(index - 258) < own.size()) names_[g] = own[index - 258];
  }
}

std::string_view FontProgram::glyphName(uint32_t glyph) const {
  if (glyph >= names_.size() || names_[glyph].second == 0) return {};
  // The view points into data_ and lives as long as this object.
  return std::string_view(data_).substr(names_[glyph].first, names_[glyph].second);
}

template <typename Fn>
void FontProgram::forEachMapping(size_t at, size_t end, Fn fn) const {
  // at is the subtable start and end is the cmap end. Format 0 is a 6-byte header followed by 256
  // one-byte glyph ids.
  const uint16_t format = u16(at);
  if (format == 0) {
    for (uint32_t c = 0; c < 256 && at + 6 + c < end; ++c) fn(c, uint8_t(data_[at + 6 + c]));
  } else if (format == 4) {
    // segCountX2 is at byte 6. End codes start at byte 14, then come a 2-byte pad, the start
    // codes, the deltas and the range offsets, each segments*2 bytes long. With segCountX2 = 4:
    // ends at 14, starts at 20, deltas at 24, ranges at 28.
    const size_t segments = u16(at + 6) / 2;
    const size_t ends = at + 14;
    const size_t starts = ends + segments * 2 + 2;
    const size_t deltas = starts + segments * 2;
    const size_t ranges = deltas + segments * 2;
    if (ranges + segments * 2 > end) return;
    for (size_t s = 0; s < segments; ++s) {
      const uint32_t first = u16(starts + s * 2);
      const uint32_t last = u16(ends + s * 2);
      const uint16_t delta = u16(deltas + s * 2);
      const uint16_t range = u16(ranges + s * 2);
      // Stopping at 0xFFFF skips the code that closes the last segment.
      for (uint32_t c = first; c <= last && c != 0xFFFF; ++c) {
        uint32_t g;
        if (range == 0) {
          // With no range offset, the glyph is code plus delta modulo 65536: code 0x41 with delta
          // 0xFFE3 gives glyph 0x24.
          g = uint16_t(c + delta);
        } else {
          // A range offset counts bytes from its own slot in the range array. The glyph id for c
          // lies that many bytes past the slot, plus two bytes per code after first.
          const size_t where = ranges + s * 2 + range + (c - first) * 2;
          if (where + 2 > end) break;
          g = u16(where);
          // A zero read from the glyph array means unmapped. Any other value still gets the delta
          // added.
          if (g) g = uint16_t(g + delta);
        }
        if (g) fn(c, g);
      }
    }
  } else if (format == 6) {
    // Format 6: the first code is at byte 6, the count at byte 8, and the glyph ids start at byte
    // 10.
    const uint32_t first = u16(at + 6);
    const uint32_t count = u16(at + 8);
    for (uint32_t i = 0; i < count && at + 10 + i * 2 + 2 <= end; ++i)
      if (const uint16_t g = u16(at + 10 + i * 2)) fn(first + i, g);
  } else if (format == 12) {
    // Format 12: the group count is at byte 12, and 12-byte groups start at byte 16, each holding
    // a start code, an end code and a start glyph.
    const uint32_t groups = u32(at + 12);
    uint32_t budget = kMaxMappings;
    for (uint32_t i = 0; i < groups && at + 16 + size_t(i) * 12 + 12 <= end; ++i) {
      const size_t group = at + 16 + size_t(i) * 12;
      const uint32_t first = u32(group);
      const uint32_t last = std::min<uint32_t>(u32(group + 4), 0x10FFFF);
      const uint32_t glyph = u32(group + 8);
      for (uint32_t c = first; c <= last; ++c) {
        // budget caps the calls across all groups together, so huge or overlapping groups stop
        // after kMaxMappings.
        if (budget-- == 0) return;
        fn(c, glyph + (c - first));
      }
    }
  }
}

void FontProgram::buildReverse() const {
  // Set first, so the hash is built only once even if it ends up empty.
  reverseBuilt_ = true;
  for (const SubTable &m : maps_) {
    // Unicode subtables are platform 0 and the Windows (3,1) and (3,10) encodings. Symbol and Mac
    // subtables are left to glyphOfCode.
    const bool unicode = m.platform == 0 || (m.platform == 3 && (m.encoding == 1 || m.encoding == 10));
    if (!unicode) continue;
    forEachMapping(m.offset, cmapEnd_, [this](uint32_t c, uint32_t g) {
      // When numGlyphs is known, glyph ids at or past it are dropped.
      if (privateUse(c) || (glyphCount_ && g >= glyphCount_)) return;
      // A glyph reached from several characters: the lowest, which puts a
      // letter before its presentation forms.
      auto it = reverse_.find(g);
      // Example: a glyph reached from both U+0041 and U+FF21 keeps U+0041, whatever order the
      // mappings arrive in.
      if (it == reverse_.end()) reverse_.insert(g, c);
      else if (c < *it) *it = c;
    });
  }
}

QString FontProgram::glyphText(uint32_t glyph) const {
  // Glyph 0 is .notdef and never has text.
  if (!valid_ || glyph == 0) return {};
  if (!reverseBuilt_) buildReverse();
  auto it = reverse_.constFind(glyph);
  if (it != reverse_.constEnd()) {
    const char32_t c = *it;
    return QString::fromUcs4(&c, 1);
  }
  const std::string_view name = glyphName(glyph);
  // Fallback: the 'post' name read through glyphNameText, so a glyph named uni0041 gives "A".
  return name.empty() ? QString() : glyphNameText(name);
}

bool FontProgram::inkExtent(uint32_t glyph, double &left, double &right) const {
  const Table loca = table("loca");
  const Table glyf = table("glyf");
  // Only 'glyf' outlines are read. A program without 'loca' or 'glyf', such as a CFF-based one,
  // answers false.
  if (!valid_ || glyph >= glyphCount_ || !loca.length || !glyf.length) return false;
  size_t start, end;
  if (longLoca_) {
    // 'loca' holds one more offset than there are glyphs. Glyph g needs entries g and g+1, which
    // is (g+2)*4 bytes in the long form.
    if ((size_t(glyph) + 2) * 4 > loca.length) return false;
    start = u32(loca.offset + size_t(glyph) * 4);
    end = u32(loca.offset + size_t(glyph) * 4 + 4);
  } else {
    if ((size_t(glyph) + 2) * 2 > loca.length) return false;
    // The short form stores half the offset: a stored 0x0010 means byte 32.
    start = size_t(u16(loca.offset + size_t(glyph) * 2)) * 2;
    end = size_t(u16(loca.offset + size_t(glyph) * 2 + 2)) * 2;
  }
  // Equal offsets mean a glyph with no outline, such as a space. The glyph header is at least 10
  // bytes: numberOfContours, then xMin, yMin, xMax, yMax.
  if (end <= start || start + 10 > glyf.length || end > glyf.length) return false;
  const auto xMin = int16_t(u16(glyf.offset + start + 2));
  const auto xMax = int16_t(u16(glyf.offset + start + 6));
  if (xMax < xMin) return false;
  // Font units are divided by unitsPerEm: an xMin of 100 in a 2048-unit font is about 0.049 em.
  left = double(xMin) / unitsPerEm_;
  right = double(xMax) / unitsPerEm_;
  return true;
}

uint32_t FontProgram::glyphOfCode(uint32_t code) const {
  // Codes above one byte never map here.
  if (!valid_ || code > 0xFF) return 0;
  if (!codesBuilt_) {
    codesBuilt_ = true;
    // Symbolic fonts put their codes at 0xF000 and up, or as they are.
    for (const SubTable &m : maps_) {
      // Only the (3,0) and (1,0) subtables are read, since these are the ones that carry one-byte
      // codes.
      if (!((m.platform == 3 && m.encoding == 0) || (m.platform == 1 && m.encoding == 0))) continue;
      forEachMapping(m.offset, cmapEnd_, [this](uint32_t c, uint32_t g) {
        // 0xF041 folds to 0x41, and a code already below 0x100 is kept as is. When several
        // mappings give the same code, the first one seen wins.
        const uint32_t low = (c & 0xFF00) == 0xF000 ? c & 0xFF : c;
        if (low <= 0xFF && !codes_.contains(low)) codes_.insert(low, g);
      });
    }
  }
  // 0 means the code has no glyph.
  return codes_.value(code, 0);
}

}  // namespace pdftext
