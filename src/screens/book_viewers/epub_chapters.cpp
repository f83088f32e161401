#include "screens/book_viewers/epub_chapters.h"

#include "core/html_text.h"
#include "core/html_tree.h"
#include "core/search_fold.h"
#include "screens/book_viewers/page_walk.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>


namespace epub_reader {
namespace {

constexpr int kSnippetContext = 50;

// Parses a chapter, drops the elements of `drop`, puts the text of each
// element of `flatten` in its place and gives the body's inner HTML. Inner
// elements go first, so an outer one takes the text its children left.
QString flattenElements(html::Document &doc, const QString &html, QStringView flatten,
                        std::initializer_list<QStringView> drop = {}) {
  html::Node *body = doc.body();
  if (!body) return html;
  for (const QStringView tag : drop) {
    const QList<html::Node *> found = body->elementsByTagName(tag);
    for (auto it = found.rbegin(); it != found.rend(); ++it) (*it)->replaceWithText(QString());
  }
  const QList<html::Node *> found = body->elementsByTagName(flatten);
  for (auto it = found.rbegin(); it != found.rend(); ++it) (*it)->replaceWithText((*it)->textContent());
  return body->innerHtml();
}

QString flattenElements(const QString &html, QStringView flatten) {
  html::Document doc = html::Document::parse(html);
  return flattenElements(doc, html, flatten);
}

bool isChapterName(const QString &name) {
  return !name.contains(QLatin1String("cover"), Qt::CaseSensitive) &&
         !name.contains(QLatin1String("book_toc"), Qt::CaseSensitive);
}

}  // namespace

QStringList chapterNames(const QStringList &fileNames) {
  QStringList names;
  for (const QString &name : fileNames)
    if (isChapterName(name)) names << name;
  // QString's own order compares UTF-16 code units, digits as characters.
  std::sort(names.begin(), names.end());
  return names;
}

Chapters chapters(const EpubContent &content) {
  // The map is in QString's own order already.
  Chapters out;
  for (auto it = content.html.cbegin(); it != content.html.cend(); ++it) {
    if (!isChapterName(it->fileName)) continue;
    out.names << it->fileName;
    out.texts << (it->error.isEmpty() ? it->content : errorPage(it->error));
  }
  return out;
}

QString errorPage(const QString &error) {
  // The error names files of the book, which may hold any character.
  return QStringLiteral("Failed to load content: ") + html::escape(error, false);
}

int startChapter(const std::optional<DbRow> &bookRow, int chapterCount) {
  if (!bookRow) return 0;
  bool ok = false;
  const qint64 stored = bookRow->value(QStringLiteral("lastPage")).toLongLong(&ok);
  return startChapter(ok ? std::optional<qint64>(stored) : std::nullopt, chapterCount);
}

int startChapter(std::optional<qint64> position, int chapterCount) {
  if (!position || chapterCount <= 0) return 0;
  return static_cast<int>(std::clamp<qint64>(*position, 0, chapterCount - 1));
}

QString removeAllSpanTags(const QString &html) { return flattenElements(html, u"span"); }

QString removeNbsp(const QString &html) {
  QString out = html;
  out.remove(QStringLiteral("&nbsp;"));
  return out;
}

QString removeAllPTags(const QString &html) { return flattenElements(html, u"p"); }

namespace {
QString prepareParsed(html::Document &doc, const QString &raw) {
  const QString spans = flattenElements(doc, raw, u"span", {u"script", u"style"});
  return removeAllPTags(removeNbsp(spans)).trimmed();
}
}  // namespace

QString prepareChapter(const QString &raw) {
  html::Document doc = html::Document::parse(raw);
  return prepareParsed(doc, raw);
}

PreparedChapter prepareChapterPage(const QString &raw) {
  html::Document doc = html::Document::parse(raw);
  // What the file counts as drawn, read before the preparation changes it.
  const QString drawn = page::countedText(doc.body(), page::Layout::Chapter);
  PreparedChapter out;
  out.html = prepareParsed(doc, raw);
  // Should the parser read the file otherwise than the prepared chapter
  // (the preparation parses its own output again), the prepared chapter is
  // drawn as it stands.
  const html::Document counted = html::Document::parse(out.html);
  if (page::countedText(counted.body(), page::Layout::Stored) == drawn) out.display = raw;
  return out;
}

QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex) {
  QList<SearchResult> results;
  if (text.isEmpty()) return results;
  QString readable;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    html::readableTextInto(chapters.at(i), readable);
    const auto hit = searchfold::find(readable, text, Qt::CaseInsensitive, true);
    if (hit.isEmpty()) continue;
    const auto [at, length] = hit.first();
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
    const qsizetype to = std::min<qsizetype>(readable.size(), at + length + kSnippetContext);
    results << SearchResult{firstIndex + static_cast<int>(i), readable.mid(from, to - from)};
  }
  return results;
}

QString searchHighlightText(const QString &snippet, const QString &text) {
  return searchfold::markHits(snippet, text, u"background-color: yellow; font-weight: bold;");
}

int distinctChapters(const QList<SearchResult> &results) {
  QSet<int> seen;
  for (const SearchResult &r : results) seen.insert(r.chapterIndex);
  return static_cast<int>(seen.size());
}

}  // namespace epub_reader
