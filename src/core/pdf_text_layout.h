#pragma once
// From the glyphs of a page, in the order its content shows them, to its
// text: lines by baseline, glyphs by position, marks on their letters,
// blanks for wide gaps, zero-width blanks inside words as non-joiners, and
// right-to-left runs back in reading order.
#include "core/pdf_text_extract.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <vector>

namespace pdftext {

struct Glyph {
  int start = 0;  // its text in GlyphRun::chars
  int len = 0;
  double x0 = 0;  // baseline start and end on the shown page
  double x1 = 0;
  double baseline = 0;
  double size = 0;  // one em on the shown page
  bool blank = false;
  bool leftOut = false;  // no text known: it only takes its room
  bool hasInk = false;   // a mark whose ink extent is known
  double inkX0 = 0;
  double inkX1 = 0;
  QRectF box;  // when boxes are wanted
  // Set by the layout: a zero-width joiner between letters, and the marks
  // that sit on this glyph (a list through `nextMark`).
  bool joiner = false;
  bool mark = false;
  int firstMark = -1;
  int nextMark = -1;
};

struct GlyphRun {
  QString chars;
  std::vector<Glyph> glyphs;
};

// A run of glyphs in a line once ordered: a glyph's text, or a blank.
struct Unit {
  int start = 0;
  int len = 0;
  bool blank = false;  // a blank glyph or one put in for a gap
  QRectF box;
  int glyph = -1;       // the glyph it shows, for its marks; -1 for a gap
  bool joiner = false;  // a non-joiner, kept only between two letters
};

// Working space kept from page to page.
struct LayoutScratch {
  struct Line {
    double baseline;
    double size;
    int first;  // in `members`
    int count;
  };
  std::vector<Line> lines;
  std::vector<int> members;
  std::vector<Unit> units;
  std::vector<int> classes;
  std::vector<int> order;
  std::vector<int> seq;
  QString text;
  QVector<QRectF> boxes;
};

// Lays the glyphs out (joining marks to their letters changes `run`).
PdfPageText layOut(GlyphRun &run, LayoutScratch &scratch, bool withBoxes);

// Visual order to reading order for one line: `classes` holds one bidi
// direction per unit (QChar::Direction of its first letter); the result
// lists unit indexes in reading order.
std::vector<int> readingOrder(const std::vector<int> &classes);

}  // namespace pdftext
