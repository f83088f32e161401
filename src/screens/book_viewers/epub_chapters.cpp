#include "screens/book_viewers/epub_chapters.h"

#include "core/html_tree.h"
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

namespace {

bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x00A0;
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The characters an entity stands for (the name between "&" and ";"), or a
// null text when it stands for none.
QString entityText(QStringView name) {
  if (name.startsWith(u'#')) {
    const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
    bool ok = false;
    const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    if (!ok) return {};
    // As a parser reads them: nothing that is no character comes through.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar(0xFFFD));
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
  }
  static const std::pair<const char *, char16_t> kCommon[] = {
      {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
      {"nbsp", 0x00A0},  {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},
      {"shy", 0x00AD},   {"ndash", 0x2013},  {"mdash", 0x2014},  {"hellip", 0x2026}, {"laquo", 0x00AB},
      {"raquo", 0x00BB}, {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D}};
  for (const auto &[entity, c] : kCommon)
    if (name == QLatin1String(entity)) return QString(QChar(c));
  // Any other name as the parser knows it, each asked once.
  static QMutex mutex;
  static QHash<QString, QString> known;
  const QString key = name.toString();
  QMutexLocker lock(&mutex);
  auto it = known.constFind(key);
  if (it == known.constEnd()) {
    const QString written = QLatin1Char('&') + key + QLatin1Char(';');
    const html::Document doc = html::Document::parse(QStringLiteral("<body>") + written);
    const QString text = doc.body() ? doc.body()->textContent() : written;
    it = known.insert(key, text == written ? QString() : text);
  }
  return *it;
}

// Where the body's content starts: after the body's tag; without one after
// the head, if there is one.
qsizetype contentStart(QStringView raw) {
  for (const QStringView tag : {QStringView(u"<body"), QStringView(u"</head")}) {
    for (qsizetype at = raw.indexOf(tag, 0, Qt::CaseInsensitive); at >= 0;
         at = raw.indexOf(tag, at + 1, Qt::CaseInsensitive)) {
      const qsizetype after = at + tag.size();
      if (after < raw.size() && (raw.at(after) == u'>' || raw.at(after).isSpace() || raw.at(after) == u'/')) {
        const qsizetype close = raw.indexOf(u'>', after);
        return close < 0 ? raw.size() : close + 1;
      }
    }
  }
  return 0;
}

// The tag name after "<" or "</", lower-cased (into `buffer` when it is not already).
QStringView tagName(QStringView raw, qsizetype from, QString &buffer) {
  qsizetype end = from;
  bool upper = false;
  for (; end < raw.size(); ++end) {
    const char16_t u = raw.at(end).unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    if (u >= 'A' && u <= 'Z')
      upper = true;
    else if (!letter)
      break;
  }
  const QStringView name = raw.mid(from, end - from);
  if (!upper) return name;
  buffer = name.toString().toLower();
  return buffer;
}

// A search text folded as readable text is.
QString foldBlanks(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (!isBlank(c))
      out += c;
    else if (!out.endsWith(QLatin1Char(' ')))
      out += QLatin1Char(' ');
  }
  return out;
}

}  // namespace

namespace {
// Into `out`, which keeps its room from one chapter to the next.
void readableTextInto(QStringView raw, QString &out) {
  out.resize(0);
  out.reserve(raw.size());
  bool blank = true;  // no blank at the start, none twice
  const auto putBlank = [&] {
    if (!blank) out += QLatin1Char(' ');
    blank = true;
  };
  const auto put = [&](QChar c) {
    if (isBlank(c)) {
      putBlank();
    } else {
      out += c;
      blank = false;
    }
  };
  const qsizetype n = raw.size();
  const QChar *data = raw.data();
  QString lowered;
  qsizetype i = contentStart(raw);
  while (i < n) {
    // Plain characters, with single spaces between words, go over as one
    // piece: most of a chapter is such.
    qsizetype plain = i;
    while (plain < n) {
      const char16_t u = data[plain].unicode();
      if (u >= 0x80 ? u == 0x00A0 : (u == '<' || u == '&' || isBlank(QChar(u)))) {
        const bool singleSpace = u == ' ' && plain > i && plain + 1 < n && !isBlank(data[plain + 1]);
        if (!singleSpace) break;
      }
      ++plain;
    }
    if (plain > i) {
      out.append(data + i, plain - i);
      blank = data[plain - 1] == u' ';
      i = plain;
      if (i == n) break;
    }
    const QChar c = data[i];
    if (c == u'<' && i + 1 < n) {
      const QChar next = data[i + 1];
      if (raw.mid(i, 4) == u"<!--") {
        const qsizetype end = raw.indexOf(u"-->", i + 4);
        i = end < 0 ? n : end + 3;
        continue;
      }
      if (isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?') {
        const qsizetype close = raw.indexOf(u'>', i + 1);
        if (close < 0) {
          // A tag that never closes: the rest is text.
          for (; i < n; ++i) put(data[i]);
          break;
        }
        const bool closing = next == u'/';
        const QStringView name = tagName(raw, i + (closing ? 2 : 1), lowered);
        i = close + 1;
        if (!closing && (name == u"script" || name == u"style" || name == u"head")) {
          // Their content is no text of the page.
          const qsizetype end = raw.indexOf(QStringLiteral("</") + name.toString(), i, Qt::CaseInsensitive);
          const qsizetype endClose = end < 0 ? -1 : raw.indexOf(u'>', end);
          i = endClose < 0 ? n : endClose + 1;
          continue;
        }
        if (page::isBlockElement(name) || page::isTableElement(name) || name == u"br" || name == u"hr") putBlank();
        continue;
      }
    }
    if (c == u'&') {
      qsizetype end = i + 1;
      while (end < n && end - i <= 32 && (data[end].isLetterOrNumber() || data[end] == u'#')) ++end;
      if (end < n && end > i + 1 && data[end] == u';') {
        const QString decoded = entityText(raw.mid(i + 1, end - i - 1));
        if (!decoded.isNull()) {
          for (const QChar d : decoded) put(d);
          i = end + 1;
          continue;
        }
      }
    }
    put(c);
    ++i;
  }
  if (out.endsWith(QLatin1Char(' '))) out.chop(1);
}
}  // namespace

QString readableText(QStringView raw) {
  QString out;
  readableTextInto(raw, out);
  return out;
}

QList<SearchResult> searchInBook(const QStringList &chapters, const QString &text, int firstIndex) {
  QList<SearchResult> results;
  const QString wanted = foldBlanks(text);
  if (wanted.isEmpty()) return results;
  QString readable;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    readableTextInto(chapters.at(i), readable);
    // Case folding keeps every length, so the match lies where it was found.
    const qsizetype at = readable.indexOf(wanted, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetContext);
    const qsizetype to = std::min<qsizetype>(readable.size(), at + wanted.size() + kSnippetContext);
    results << SearchResult{firstIndex + static_cast<int>(i), readable.mid(from, to - from)};
  }
  return results;
}

QString searchHighlightText(const QString &snippet, const QString &text) {
  static const QString open = QStringLiteral("<span style=\"background-color: yellow; font-weight: bold;\">");
  static const QString close = QStringLiteral("</span>");
  const QString wanted = foldBlanks(text);
  if (wanted.isEmpty()) return html::escape(snippet, false);
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = snippet.indexOf(wanted, from, Qt::CaseInsensitive);
    if (at < 0) break;
    out += html::escape(QStringView(snippet).mid(from, at - from), false);
    out += open;
    out += html::escape(QStringView(snippet).mid(at, wanted.size()), false);
    out += close;
    from = at + wanted.size();
  }
  out += html::escape(QStringView(snippet).mid(from), false);
  return out;
}

int distinctChapters(const QList<SearchResult> &results) {
  QSet<int> seen;
  for (const SearchResult &r : results) seen.insert(r.chapterIndex);
  return static_cast<int>(seen.size());
}

}  // namespace epub_reader
