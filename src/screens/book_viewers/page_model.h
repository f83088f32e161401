#pragma once
// The page renderer's model: page HTML, the page's highlights and the search
// keyword in, a flat list of runs out (text pieces with their style and
// highlight, line breaks, rules, footnote markers, images, and what is drawn
// only: spaces, line and paragraph ends, tables), with no widget in sight so
// tests can read every offset.
//
// Three bases, all in UTF-16 code units:
//  - flattened text: every text node's characters plus the line breaks that
//    <br> draws; rules, markers and images add nothing;
//  - selection text: the flattened text with one U+FFFC per embedded element;
//  - stored offsets: a selection's offsets less the "\n" before them, plus the
//    <br> tags of the HTML string that start before that, as rows are stored
//    and exchanged with the service.
// Highlights are stored and exchanged in these bases by every client, so what
// is drawn only (a space for a no-break space the chapter leaves out, folded
// blanks, paragraph ends, table cells) never enters them: each run says what
// it draws beside what it counts, and the page document maps between them.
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

// Marks of the keyword in the text as drawn (`flatOffsets` holds the
// flattened offset of each of its characters, -1 for one that is drawn
// only), case-insensitive, left to right, never overlapping. Each covers the
// flattened characters under its hit; a hit of drawn characters alone marks
// nothing. Lengths are compared as they stand, so marks never shift.
QList<HighlightRange> keywordMarks(const QString &shownText, const std::vector<int> &flatOffsets,
                                   const QString &flatText, const QString &keyword);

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
  enum class Kind {
    Text,      // characters of the page's text (a whole text node or a piece)
    Break,     // the line breaks a <br> counts
    Rule,      // embedded elements: one placeholder each in the selection text
    Footnote,
    Image,
    // Drawn only (displayOnly is set): they count in no base.
    Space,      // a no-break space that the chapter's text leaves out
    LineEnd,    // a line ends within a paragraph
    BlockEnd,   // a paragraph (or another block) ends
    TableStart, // rows and columns give the table's size
    CellStart,  // row and column give the cell
    CellEnd,
    TableEnd,
  };
  enum class ImageSource { None, Inline, Network, Book };

  Kind kind = Kind::Text;
  QString text;         // Text and Break: the characters counted; Footnote: its number
  // Text and Break: what is drawn for `text`, one character for each of its
  // characters (blanks and line ends as drawn), or empty when none of them
  // is drawn. Space and LineEnd: the character drawn.
  QString shown;
  bool displayOnly = false;
  bool preformatted = false;  // blanks and line ends are drawn as written
  RunStyle style;
  int offset = 0;       // in the flattened text
  int position = 0;     // in the selection text
  int range = -1;       // the winning highlight or mark (PageModel::ranges())
  int node = -1;        // Text: the text node of the page it belongs to
  int segment = -1;     // Text: the piece of its node between two highlight boundaries
  int row = 0;          // CellStart: its row and column; TableStart: rows and columns
  int column = 0;

  // Images: the box from "width" and "height" (-1: not given), and where the
  // picture comes from. An inline picture whose data did not decode keeps
  // ImageSource::None and draws an empty box; a Book picture is read from
  // the book's own file by the viewer that has one.
  QString src;
  double width = -1;
  double height = -1;
  ImageSource source = ImageSource::None;
  QByteArray data;

  // Drawn as an object of its own (a rule, a marker, a picture).
  [[nodiscard]] bool isObject() const { return kind == Kind::Rule || kind == Kind::Footnote || kind == Kind::Image; }
  // An object that holds a placeholder in the selection text.
  [[nodiscard]] bool isEmbedded() const { return isObject() && !displayOnly; }
  // Characters in the selection text.
  [[nodiscard]] int length() const {
    if (displayOnly) return 0;
    return isObject() ? 1 : static_cast<int>(text.size());
  }
  [[nodiscard]] bool isStructure() const {
    return kind == Kind::TableStart || kind == Kind::CellStart || kind == Kind::CellEnd || kind == Kind::TableEnd;
  }
};

struct PageModelInput {
  QString html;
  // An EPUB chapter as its file holds it, when the chapter preparation found
  // that it has the same text as `html`: drawn as HTML draws it (blanks
  // folded, paragraphs, no-break spaces, pictures inside paragraphs), while
  // every base is still `html`'s. Empty: `html` is drawn with its own white
  // space, as a stored page is.
  QString display;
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
  // The text as drawn (line and paragraph ends as "\n", objects left out),
  // in which keyword marks are found.
  [[nodiscard]] const QString &shownText() const { return shown_; }
  // The highlights as placed on this page, then the keyword marks.
  [[nodiscard]] const QList<HighlightRange> &ranges() const { return ranges_; }
  [[nodiscard]] const QString &html() const { return html_; }
  [[nodiscard]] const QString &display() const { return display_; }

  // The run at a selection-text position, or -1 (runs that count nothing
  // are never found).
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
  QString display_;
  QString flat_;
  QString selection_;
  QString shown_;
  std::vector<int> shownOffsets_;  // flattened offset of each shown character, -1 when drawn only
  QList<PageRun> runs_;
  QList<HighlightRange> ranges_;
};
