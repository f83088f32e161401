#pragma once
// A long book in the form a publisher's tools give it, for the benchmarks
// that open large files: a page tree several levels deep, resources of their
// own on every page over ten fonts (six of them embedded), every object in
// compressed object streams behind a cross-reference stream, links, notes and
// highlights on the pages, a tagged structure tree down to each paragraph,
// bookmarks, named destinations and page labels.
#include <QString>

namespace pdfgen {

// Writes a book of `pages` pages (A4, about forty lines of text each, a
// figure on every tenth); false when it cannot be written.
bool writeHeavyBook(const QString &path, int pages);

}  // namespace pdfgen
