#pragma once
// What the EPUB reader does with a book's text, apart from any widget: the
// chapter list in its stored order, the preparation of a chapter for the page
// renderer, the start chapter, and the in-memory search with its snippets.
#include "core/epub_book.h"
#include "services/book_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace epub_reader {

// One hit of the in-book search: the chapter and the text around its first
// match, tags stripped.
struct SearchResult {
  int chapterIndex = 0;
  QString snippet;
  bool operator==(const SearchResult &) const = default;
};

// A chapter's place in the book is its position in this list, and that index
// is what positions, bookmarks and highlight rows store, here and in every
// other client: the content files sorted by name as plain text (so "ch10"
// comes before "ch2"), without the files whose names contain "cover" or
// "book_toc" (letter case counts).
QStringList chapterNames(const QStringList &fileNames);
struct Chapters {
  QStringList names;
  QStringList texts;  // a file that could not be read: its error page
};
Chapters chapters(const EpubContent &content);

// The page shown in place of a book or a chapter that cannot be read.
QString errorPage(const QString &error);

// The chapter to open at: the row's "lastPage" when it holds a chapter of the
// book, the nearest chapter when it lies outside, else the first.
int startChapter(const std::optional<DbRow> &bookRow, int chapterCount);
// The same for a position given as a number.
int startChapter(std::optional<qint64> position, int chapterCount);

// Chapter preparation, in this order: spans, then "&nbsp;", then paragraphs,
// then the ends trimmed. Only the body's content stays.
QString removeAllSpanTags(const QString &html);
QString removeNbsp(const QString &html);
QString removeAllPTags(const QString &html);
// All three, trimmed; scripts and style sheets in the body are dropped, as
// the book's content is never run or styled.
QString prepareChapter(const QString &raw);

// A chapter ready for the page renderer: the prepared HTML, in which
// highlights are counted and stored, and the chapter's file, which is drawn
// when it counts the same text (PageModelInput::display), else empty.
struct PreparedChapter {
  QString html;
  QString display;
  bool operator==(const PreparedChapter &) const = default;
};
PreparedChapter prepareChapterPage(const QString &raw);

// The first match of `text` in each chapter's readable text (html::readableText), case-insensitive
// (blanks in `text` folded alike), with up to 50 characters on each side.
// Pure: any thread may run it, on any slice of the chapters (`firstIndex` is
// the index of the first one).
QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex = 0);
// The snippet (text) as marked HTML: escaped, every case-insensitive
// occurrence of `text` (taken literally) in a yellow, bold span.
QString searchHighlightText(const QString &snippet, const QString &text);

// The number of distinct chapters among the results.
int distinctChapters(const QList<SearchResult> &results);

}  // namespace epub_reader
