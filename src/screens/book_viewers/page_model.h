#pragma once
// The page renderer's model: page HTML, the page's highlights and the search
// keyword in, a flat list of runs out (text pieces with their style and
// highlight, line breaks, rules, footnote markers, images), with no widget
// in sight so tests can read every offset.
//
// Three bases, all in UTF-16 code units:
//  - flattened text: every text node's characters plus the line breaks that
//    <br> draws; rules, markers and images add nothing;
//  - selection text: the flattened text with one U+FFFC per embedded element,
//    the positions of the drawn page;
//  - stored offsets: a selection's offsets less the "\n" before them, plus the
//    <br> tags of the HTML string that start before that, as rows are stored
//    and exchanged with the service.
#include "services/book_database.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// One highlight or search mark over the page.
struct HighlightRange {
  qint64 id = 0;
  int startIndex = 0;
  int endIndex = 0;
  QString color;        // "#" and six hex digits
  QString note;
  QString highliteText;
  bool isKeyword = false;  // a search mark: never a stored row, whatever its id

  // A row of the local table "highlite".
  static HighlightRange fromRow(const DbRow &row);
  bool operator==(const HighlightRange &) const = default;
};

namespace page {

inline constexpr char kDefaultColor[] = "#ffdc8e";
inline constexpr int kKeywordIdBase = 1000;

struct PaletteEntry {
  const char *id;
  const char *color;
};
// The four highlight colours, "1" (the default) to "4".
const std::vector<PaletteEntry> &palette();
// The colour of a palette id; the default colour for any other value.
QString paletteColor(const QString &id);

// "#RRGGBB" or "#AARRGGBB" (every "#" is dropped first); anything else, or a
// value that does not begin with "#", gives no colour.
std::optional<QColor> parseColor(const QString &value);

// Keeps the range when `text` holds its text at its offsets; otherwise moves
// it to the first occurrence at or after ten characters before its start;
// without one it stays as it was.
HighlightRange adjustHighlightBoundaries(const HighlightRange &range, QStringView text);

// Marks of the keyword in the flattened text, case-insensitive, left to right,
// never overlapping. Lengths are compared as they stand, so marks never shift.
QList<HighlightRange> keywordMarks(const QString &flatText, const QString &keyword);

// One piece of a text node after the sweep; `winner` indexes the ranges given
// to sweep(), -1 for plain text.
struct Segment {
  int start = 0;
  int end = 0;
  int winner = -1;
  bool operator==(const Segment &) const = default;
};
// Cuts a text node into segments by the boundaries of `ranges` (offsets within
// the node). A segment goes to the active range with the latest start; among
// equal starts to the one earlier in the list. Ranges that are empty or start
// past the text are skipped.
QList<Segment> sweep(QStringView text, const QList<HighlightRange> &ranges);

// The stored-offset rule, step by step.
int newlineCorrection(QStringView selectionText, int offset);
// Start indices of `<br\s*/?>` in the page HTML, rising.
QList<int> brPositions(const QString &html);
int brCorrection(const QList<int> &brPositions, int corrected);

// A selection's whitespace-separated pieces number exactly one (a blank
// selection counts as one word).
bool isSingleWord(const QString &text);

}  // namespace page

struct RunStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<QColor> color;  // none: the page's text colour
  bool operator==(const RunStyle &) const = default;
};

struct PageRun {
  enum class Kind { Text, Break, Rule, Footnote, Image };
  enum class ImageSource { None, Inline, Network };

  Kind kind = Kind::Text;
  QString text;         // Text and Break: the characters; Footnote: its number
  RunStyle style;
  int offset = 0;       // in the flattened text
  int position = 0;     // in the selection text
  int range = -1;       // the winning highlight or mark (PageModel::ranges())

  // Images: the box from "width" and "height" (-1: not given), and where the
  // picture comes from. An inline picture whose data did not decode keeps
  // ImageSource::None and draws an empty box.
  QString src;
  double width = -1;
  double height = -1;
  ImageSource source = ImageSource::None;
  QByteArray data;

  [[nodiscard]] bool isEmbedded() const { return kind == Kind::Rule || kind == Kind::Footnote || kind == Kind::Image; }
  [[nodiscard]] int length() const { return isEmbedded() ? 1 : static_cast<int>(text.size()); }
};

struct PageModelInput {
  QString html;
  QList<HighlightRange> highlights;  // as stored, ordered by start
  QString keyword;                   // the in-book search; empty: none
  QColor textColor = Qt::black;
  QColor backgroundColor = Qt::white;
};

class PageModel {
public:
  static PageModel build(const PageModelInput &input);
  // Plain runs only: no highlights, no marks (the sample pages).
  static PageModel buildPlain(const PageModelInput &input);

  [[nodiscard]] const QList<PageRun> &runs() const { return runs_; }
  [[nodiscard]] const QString &flatText() const { return flat_; }
  [[nodiscard]] const QString &selectionText() const { return selection_; }
  // The highlights as placed on this page, then the keyword marks.
  [[nodiscard]] const QList<HighlightRange> &ranges() const { return ranges_; }
  [[nodiscard]] const QString &html() const { return html_; }

  // The run at a selection-text position, or -1.
  [[nodiscard]] int runAt(int position) const;

  struct Offsets {
    int start = 0;
    int end = 0;
    bool operator==(const Offsets &) const = default;
  };
  // The stored offsets of a selection from s to e of the selection text.
  [[nodiscard]] Offsets storedOffsets(int s, int e) const;

private:
  QString html_;
  QString flat_;
  QString selection_;
  QList<PageRun> runs_;
  QList<HighlightRange> ranges_;
};
