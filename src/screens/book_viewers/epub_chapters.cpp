#include "screens/book_viewers/epub_chapters.h"

#include "core/html_tree.h"

#include <QSet>
#include <algorithm>


namespace epub_reader {
namespace {

constexpr int kSnippetContext = 50;

// Parses a chapter, drops the elements of `drop`, puts the text of each
// element of `flatten` in its place and gives the body's inner HTML. Inner
// elements go first, so an outer one takes the text its children left.
QString flattenElements(const QString &html, QStringView flatten, std::initializer_list<QStringView> drop = {}) {
  html::Document doc = html::Document::parse(html);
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
    out.texts << it->content;
  }
  return out;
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

QString prepareChapter(const QString &raw) {
  const QString spans = flattenElements(raw, u"span", {u"script", u"style"});
  return removeAllPTags(removeNbsp(spans)).trimmed();
}

namespace {
// Strips into `out`, which keeps its room from one chapter to the next.
void stripTagsInto(QStringView raw, QString &out) {
  out.resize(0);
  qsizetype i = 0;
  const qsizetype n = raw.size();
  while (i < n) {
    const qsizetype open = raw.indexOf(u'<', i);
    const qsizetype close = open < 0 ? -1 : raw.indexOf(u'>', open + 1);
    if (close < 0) {
      // No tag is closed after here: the rest stays as it is.
      out.append(raw.mid(i));
      break;
    }
    out.append(raw.mid(i, open - i));
    i = close + 1;
  }
}
}  // namespace

QString stripTags(QStringView raw) {
  QString out;
  out.reserve(raw.size());
  stripTagsInto(raw, out);
  return out;
}

QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex) {
  QList<SearchResult> results;
  if (text.isEmpty()) return results;
  QString stripped;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    stripTagsInto(chapters.at(i), stripped);
    // Case folding keeps every length, so the match lies where it was found.
    const qsizetype at = stripped.indexOf(text, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
    const qsizetype to = std::min<qsizetype>(stripped.size(), at + text.size() + kSnippetContext);
    results << SearchResult{firstIndex + static_cast<int>(i), stripped.mid(from, to - from)};
  }
  return results;
}

QString searchHighlightText(const QString &snippet, const QString &text) {
  if (text.isEmpty()) return snippet;
  static const QString open = QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">");
  static const QString close = QStringLiteral("</span>");
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = snippet.indexOf(text, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += QStringView(snippet).mid(from, at - from);
    out += open;
    out += QStringView(snippet).mid(at, text.size());
    out += close;
    from = at + text.size();
  }
  out += QStringView(snippet).mid(from);
  return out;
}

int distinctChapters(const QList<SearchResult> &results) {
  QSet<int> seen;
  for (const SearchResult &r : results) seen.insert(r.chapterIndex);
  return static_cast<int>(seen.size());
}

}  // namespace epub_reader
