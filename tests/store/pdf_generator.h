#pragma once
// PDF files for the reader's tests, benchmarks and the local store: text
// books written with QPdfWriter (Persian and Latin lines, a large page number
// at the head of every page, image-only pages where asked) and small files
// written by hand for links and broken or odd documents.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace pdfgen {

struct Page {
  QStringList lines;        // drawn top to bottom, right-aligned when Persian
  bool imageOnly = false;   // a picture and no text at all
  QSizeF size = QSizeF(595, 842);  // points
  int number = 0;           // printed large at the top (0: none)
};

// Writes the pages; false when the file cannot be written.
bool writePages(const QString &path, const QList<Page> &pages);

// The lines of page `page` (1-based) of a generated book: Persian and Latin
// lines in turn, each naming its page and line.
QStringList bookLines(int page, int lineCount = 36);
// A book of `pages` pages; the pages listed in `imageOnly` carry a picture only.
bool writeBook(const QString &path, int pages, const QList<int> &imageOnly = {}, int linesPerPage = 36);
// The same book in the compact form of most published files: one text
// operator per line, a standard font for the Latin lines and one embedded,
// shared font for the Persian ones. Text pages only.
bool writeCompactBook(const QString &path, int pages, int linesPerPage = 36);

// Three pages; page 1 holds, top to bottom, links to: a web address
// ("https://example.org/book?id=7"), page 3 (explicit destination), the
// named destination "chapter2" (page 2, 200 points below its top), a
// "file:" address, a "javascript:" address, a launch action and a script action.
bool writeLinks(const QString &path);
// A well-formed file whose page tree is empty.
bool writeZeroPages(const QString &path);
// Bytes that are not a PDF.
bool writeNotPdf(const QString &path);
// A two-page book that opens only with the password "secret".
bool writePasswordProtected(const QString &path);
// Three pages: 14400 x 14400 points, 3 x 5000 points, and A4.
bool writeOddSizes(const QString &path);

// Pages whose text is hard to read back as the page shows it, one kind
// each. The first six leave the glyphs of yeh, kaf and gaf (Persian and
// Arabic) out of their ToUnicode map; the last two name no map at all.
enum class TextCase {
  UnmappedNamed,    // the embedded font keeps its glyph names
  UnmappedCharMap,  // the embedded font keeps its character map instead
  UnmappedBare,     // the embedded font keeps neither
  JoinerAsSpace,    // non-joiners inside words drawn as the space glyph moved back over its width; glyph names
  JoinerGlyph,      // non-joiners drawn as the font's own zero-width glyph; character map
  Vowelled,         // Arabic with harakat and shadda; glyph names
  Hyphenated,       // a Latin word broken by a hyphen at a line end; every glyph mapped
  NoMapJoiner,      // the non-joiner lines drawn with the font's own glyph; no ToUnicode, character map
  NoMapVowelled,    // the vowelled lines; no ToUnicode, character map and glyph names
};
// The lines of a case's page, in reading order.
QStringList textCaseLines(TextCase c);
// Where a generated page draws a word: its 0-based page, the word as written
// and its box on the page in points, origin top left.
struct DrawnWord {
  int page = 0;
  QString text;
  QRectF box;
};
// One page for each case listed; `drawn` gets every word drawn.
bool writeTextCases(const QString &path, const QList<TextCase> &pages, QList<DrawnWord> *drawn = nullptr);

}  // namespace pdfgen
