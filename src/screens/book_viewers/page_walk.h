#pragma once
// The page renderer's node walk and what each run then draws.
//
// The walk turns a parsed page into runs: the characters, breaks and
// embedded elements that the bases count, in document order with their
// flattened offsets and text nodes, and between them what is drawn only.
// A stored page is walked as it stands. A chapter is walked from its file
// (the `display` of PageModelInput) with the chapter preparation's rules, so
// that it counts exactly the prepared chapter's text: inside a paragraph or
// a span only text counts, no-break spaces count nothing, scripts and style
// sheets are left out, and the blanks at both ends are trimmed.
//
// Shaping then decides what each counted character draws: a stored page
// draws its text as written; a chapter folds blanks and line ends to one
// blank as HTML does, ends a line at paragraphs, headings, list items and
// the like. In both, a table draws as a table.
#include "core/html_text.h"
#include "screens/book_viewers/page_model.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

namespace html {
class Node;
}

namespace page {

enum class Layout {
  Stored,   // a text book's page: white space as written
  Chapter,  // an EPUB chapter's file: white space as HTML draws it
};

struct WalkResult {
  QList<PageRun> runs;  // offsets set, positions not yet
  QString flat;
};

WalkResult walk(const html::Node *body, Layout layout, const QColor &textColor, bool night);

using html::isBlockElement;
using html::isTableElement;

// The selection text that the runs count.
QString selectionTextOf(const QList<PageRun> &runs);
// The selection text a parsed page counts, walked so (empty without a body).
QString countedText(const html::Node *body, Layout layout);

// The parser drops <tr>, <td> and <th> outside a real table, so a stored
// page's <table_view> would lose its rows and cells. These give them names
// the parser keeps (and the walk knows), without changing the page's text.
bool hasTableView(const QString &html);
QString keepTableViewCells(const QString &html);

// What every run draws; runs may be cut where that changes, and runs that
// are drawn only are added.
QList<PageRun> shape(QList<PageRun> runs, Layout layout);

}  // namespace page
