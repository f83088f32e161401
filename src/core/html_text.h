#pragma once
// The text of a page of HTML as a reader sees it, read straight off the
// markup (no tree is built), for searches over many pages.
#include <QString>
#include <QStringView>

namespace html {

// Elements that end a line where they start and where they end, as HTML
// draws them (tables and their rows and cells aside).
bool isBlockElement(QStringView tag);
// A table, a table's row, a table's cell (the names a page walk gives them too).
bool isTableTag(QStringView tag);
bool isRowTag(QStringView tag);
bool isCellTag(QStringView tag);
// Elements of a table: the table, its rows and its cells.
bool isTableElement(QStringView tag);
// A blank of HTML's white space, or a no-break space: what a page draws
// between two words.
bool isBlank(QChar c);

// The body's characters with their entities decoded; no head, scripts,
// style sheets, comments or tags; blanks, line ends and no-break spaces
// folded to one blank, and a blank where a paragraph, a line or a table cell
// ends.
QString readableText(QStringView raw);
// The same into `out`, which keeps its room from one page to the next.
void readableTextInto(QStringView raw, QString &out);

}  // namespace html
