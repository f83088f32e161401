/*
 * Turns raw HTML into the text a reader sees in its body, in one forward scan that builds no tree.
 * The scan starts where contentStart finds the body. It copies runs of plain characters in bulk
 * and drops comments, tags, and the content of script, style and head. Block, table, br and hr
 * tags become a blank, and white space is folded so that no blank leads, repeats or trails. Entity
 * names outside a short built-in table are decoded by asking the tree parser once per name, with
 * the answers cached behind a mutex.
 */
#include "core/html_text.h"

#include "core/html_tree.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace html {

// The set is built on first call and points at string literals. The match is exact and
// case-sensitive, so callers must pass lower-case names, as tagName gives.
bool isBlockElement(QStringView tag) {
  // Asked for every element of a chapter and every tag of a search.
  static const QSet<QStringView> kBlocks = {
      u"address", u"article", u"aside", u"blockquote", u"caption", u"center",  u"dd",        u"details", u"dialog",
      u"dir",     u"div",     u"dl",    u"dt",         u"fieldset", u"figcaption", u"figure", u"footer",  u"form",
      u"h1",      u"h2",      u"h3",    u"h4",         u"h5",       u"h6",         u"header", u"hgroup",  u"legend",
      u"li",      u"listing", u"main",  u"menu",       u"nav",      u"ol",         u"p",      u"plaintext", u"pre",
      u"section", u"summary", u"ul",    u"xmp"};
  return kBlocks.contains(tag);
}

// Exact, case-sensitive matches like isBlockElement.
bool isTableTag(QStringView tag) { return tag == u"table" || tag == u"table_view"; }
bool isRowTag(QStringView tag) { return tag == u"tr" || tag == u"x-lv-tr"; }
bool isCellTag(QStringView tag) { return tag == u"td" || tag == u"th" || tag == u"x-lv-td" || tag == u"x-lv-th"; }
bool isTableElement(QStringView tag) { return isTableTag(tag) || isRowTag(tag) || isCellTag(tag); }

// Vertical tab is not counted. The same test both ends plain runs and decides folding in
// readableTextInto.
bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x00A0;
}

namespace {

// Only an ASCII letter (or '/', '!', '?') after '<' makes a tag, so "a < b" stays text.
bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The characters an entity stands for (the name between "&" and ";"), or a
// null text when it stands for none.
QString entityText(QStringView name) {
  // "#65" is read as decimal 65 and "#x41" as hex 41, both giving "A". "#" or "#x" with no digits
  // fails toUInt and returns null, so the caller keeps the '&' as text.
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
  // Names match case-sensitively; "AMP" falls through to the parser lookup below.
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
  // The lock spans lookup, parse and insert, so a name is parsed at most once even across threads.
  QMutexLocker lock(&mutex);
  auto it = known.constFind(key);
  if (it == known.constEnd()) {
    // If the body's text comes back exactly as written, the parser did not know the name. A null
    // string is then cached, so the name is not parsed again.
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
  // "<body" is searched over the whole input before "</head" is tried. A hit counts only when
  // followed by '>', white space or '/', so "<bodyx" is skipped. For "<html><body class=x>Hi" the
  // result is the index of 'H'. With neither tag, reading starts at 0.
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
  // Accepts letters, digits, '-' and '_'. Lower-case names come back as a view into raw; otherwise
  // the view is into buffer and is valid until buffer is next written. "<DIV class" gives "div".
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

}  // namespace

void readableTextInto(QStringView raw, QString &out) {
  // resize(0) keeps the capacity, so reuse across pages does not reallocate.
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
    // A run starts on a non-blank character. It may carry single spaces that are followed by a
    // non-blank, and stops at '<', '&' or any other blank. "one two  three" copies "one two" and
    // stops at the doubled space.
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
      // In "a <b>" the space before '<' is kept in the run, so blank becomes true and the tag adds
      // no second blank.
      blank = data[plain - 1] == u' ';
      i = plain;
      if (i == n) break;
    }
    const QChar c = data[i];
    // A '<' as the last character falls through to put as text.
    if (c == u'<' && i + 1 < n) {
      const QChar next = data[i + 1];
      // An unclosed comment swallows the rest of the input.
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
        // Only opening tags start a skip. It runs to the next "</name" in any case, then past its
        // '>'; with no end tag, the rest of the input is dropped.
        if (!closing && (name == u"script" || name == u"style" || name == u"head")) {
          // Their content is no text of the page.
          const qsizetype end = raw.indexOf(QStringLiteral("</") + name.toString(), i, Qt::CaseInsensitive);
          const qsizetype endClose = end < 0 ? -1 : raw.indexOf(u'>', end);
          i = endClose < 0 ? n : endClose + 1;
          continue;
        }
        // Inline tags vanish without a blank: "<b>x</b>y" reads "xy".
        if (isBlockElement(name) || isTableElement(name) || name == u"br" || name == u"hr") putBlank();
        continue;
      }
    }
    // A name of up to 32 letters, digits or '#' must end in ';'. Otherwise, or when entityText
    // gives null, the '&' is put as text and scanning resumes at the next character.
    if (c == u'&') {
      qsizetype end = i + 1;
      while (end < n && end - i <= 32 && (data[end].isLetterOrNumber() || data[end] == u'#')) ++end;
      if (end < n && end > i + 1 && data[end] == u';') {
        const QString decoded = entityText(raw.mid(i + 1, end - i - 1));
        if (!decoded.isNull()) {
          // Decoded characters go through put, so "&nbsp;" folds like any other blank.
          for (const QChar d : decoded) put(d);
          i = end + 1;
          continue;
        }
      }
    }
    put(c);
    ++i;
  }
  // With leading blanks already suppressed, this leaves no blank at either end.
  if (out.endsWith(QLatin1Char(' '))) out.chop(1);
}

QString readableText(QStringView raw) {
  QString out;
  readableTextInto(raw, out);
  return out;
}

}  // namespace html
