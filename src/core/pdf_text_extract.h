#pragma once
// The text of a PDF page read straight from its content streams: the glyphs
// shown, grouped into lines by their baselines, ordered by position, a blank
// wherever a gap is wide, marks on the letters they sit on, right-to-left
// runs put back in reading order. Each
// character keeps the box of the glyph it came from, so matches can be marked
// without asking the renderer. Much cheaper than the renderer's own text,
// which loads and lays out the whole page.
#include <QList>
#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>

class PdfFile;

struct PdfPageText {
  QString text;           // lines separated by "\n"
  QVector<QRectF> boxes;  // when asked for: one per UTF-16 unit, page points as
                          // shown, origin top left; empty for line breaks
};

class PdfTextExtractor final {
public:
  explicit PdfTextExtractor(std::shared_ptr<PdfFile> file);
  ~PdfTextExtractor();
  PdfTextExtractor(const PdfTextExtractor &) = delete;
  PdfTextExtractor &operator=(const PdfTextExtractor &) = delete;

  // The text of a 0-based page; nullopt when it cannot be read this way (a
  // font with no map of its own from its codes to letters, text that does
  // not run left to right on the shown page, a broken stream): the caller
  // then asks the renderer. A glyph that a font's map leaves out is read
  // from the embedded font program, or else left out.
  std::optional<PdfPageText> read(int page, bool withBoxes = false);

  // The rectangles covering [start, start + length) of a text read with
  // boxes: one per line the range touches.
  static QList<QRectF> rangeRects(const PdfPageText &text, int start, int length);

  // The range [first, second) of a text read with boxes that a drag from one
  // point to another selects (page points as the boxes): each end falls
  // before or after the letter nearest to it on the nearest line, by the
  // half of the letter it is on in the letter's direction, and a point out
  // past a line's end falls at that end. Empty when nothing is selected.
  static std::pair<int, int> selectionBetween(const PdfPageText &text, QPointF from, QPointF to);

private:
  struct Private;
  std::unique_ptr<Private> d;
};
