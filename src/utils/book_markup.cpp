// The book markup of text-book scripts turned into the page HTML that the
// local store keeps and the page renderer draws.
#include "utils/utils.h"

#include <QStringView>

#include <algorithm>

namespace {
// The markup is read from UTF-16 text or straight from a script's UTF-8
// bytes; tags, breaks and page numbers are ASCII either way, and a whole code
// point is decoded only where a rule needs one.
struct Utf16 {
  using View = QStringView;
  using Out = QString;
  static char32_t unit(View text, qsizetype at) { return text[at].unicode(); }
  // The code point at `at` and its length in units.
  static char32_t codePoint(View text, qsizetype at, qsizetype *length) {
    const QChar c = text[at];
    *length = 1;
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
      *length = 2;
      return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    return c.unicode();
  }
  static bool startsWith(View text, QLatin1StringView prefix) { return text.startsWith(prefix); }
  static void append(Out &out, View s) { out.append(s); }
  static void append(Out &out, QLatin1StringView s) { out.append(s); }
  static void append(Out &out, const QString &s) { out.append(s); }
};

struct Utf8 {
  using View = QByteArrayView;
  using Out = QByteArray;
  static char32_t unit(View text, qsizetype at) { return static_cast<unsigned char>(text[at]); }
  // The text is valid UTF-8; a broken sequence still reads as one U+FFFD.
  static char32_t codePoint(View text, qsizetype at, qsizetype *length) {
    const auto b = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(at);
    *length = 1;
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || at + extra >= text.size()) return U'\uFFFD';
    char32_t code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((b(at + i) & 0xC0) != 0x80) return U'\uFFFD';
      code = (code << 6) | (b(at + i) & 0x3F);
    }
    *length = 1 + extra;
    return code;
  }
  static bool startsWith(View text, QLatin1StringView prefix) {
    return text.startsWith(QByteArrayView(prefix.data(), prefix.size()));
  }
  static void append(Out &out, View s) { out.append(s); }
  static void append(Out &out, QLatin1StringView s) { out.append(s.data(), s.size()); }
  static void append(Out &out, const QString &s) { out.append(s.toUtf8()); }
};

const QLatin1StringView kBr("<br>");

// Characters that can continue a tag name: a table form followed by one of
// them is the start of another tag ("<tablet", "<table_view") and stays.
// Decided by the whole code point at `at`, so a letter outside the Basic
// Multilingual Plane (two UTF-16 units) counts as the letter it is.
template <typename Text>
bool continuesTagName(typename Text::View text, qsizetype at) {
  qsizetype length = 0;
  const char32_t code = Text::codePoint(text, at, &length);
  return QChar::isLetterOrNumber(code) || code == U'_' || code == U'-' || code == U':' || code == U'.';
}

// The page as it is written. A break that follows another with nothing but
// up to three blanks between them is not written: a run of breaks becomes
// its first one.
template <typename Text>
class PageWriter {
public:
  explicit PageWriter(qsizetype size) { out_.reserve(size + size / 4 + 16); }
  void text(typename Text::View s) { Text::append(out_, s); }
  void text(QLatin1StringView s) { Text::append(out_, s); }
  void text(const QString &s) { Text::append(out_, s); }
  void br() {
    const qsizetype n = out_.size();
    qsizetype blanks = 0;
    while (blanks < 4 && blanks < n && Text::unit(typename Text::View(out_), n - 1 - blanks) == U' ') ++blanks;
    if (blanks <= 3 && n - blanks >= kBr.size() &&
        Text::startsWith(typename Text::View(out_).sliced(n - blanks - kBr.size()), kBr)) {
      out_.truncate(n - blanks);
      return;
    }
    Text::append(out_, kBr);
  }
  // The page starts with its first word, not with a break.
  typename Text::Out take() {
    if (Text::startsWith(typename Text::View(out_), kBr)) out_.remove(0, kBr.size());
    return std::move(out_);
  }

private:
  typename Text::Out out_;
};

// The blanks a page number may stand between.
bool isBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The length of a page number at the start of `rest` ("<PageTag>", blanks,
// ASCII digits, blanks, "</PageTag>"), or 0.
template <typename Text>
qsizetype pageNumberLength(typename Text::View rest) {
  static const QLatin1StringView open("<PageTag>"), close("</PageTag>");
  if (!Text::startsWith(rest, open)) return 0;
  qsizetype i = open.size();
  const qsizetype n = rest.size();
  const auto skipBlanks = [&] {
    qsizetype length = 0;
    while (i < n && isBlank(Text::codePoint(rest, i, &length))) i += length;
  };
  skipBlanks();
  while (i < n && Text::unit(rest, i) >= U'0' && Text::unit(rest, i) <= U'9') ++i;
  skipBlanks();
  return Text::startsWith(rest.sliced(i), close) ? i + close.size() : 0;
}

// The length of a table tag form at `at` (longer forms first, so
// "<tableView" is taken whole), or 0 when there is none or the name goes on.
template <typename Text>
qsizetype tableFormLength(typename Text::View text, qsizetype at, bool *closing) {
  static const QLatin1StringView closingForms[] = {QLatin1StringView("</tableView"), QLatin1StringView("</TableView"),
                                                   QLatin1StringView("</table"), QLatin1StringView("</Table")};
  static const QLatin1StringView openingForms[] = {QLatin1StringView("<tableView"), QLatin1StringView("<TableView"),
                                                   QLatin1StringView("<table"), QLatin1StringView("<Table")};
  const typename Text::View rest = text.sliced(at);
  *closing = rest.size() > 1 && Text::unit(rest, 1) == U'/';
  for (const QLatin1StringView form : *closing ? closingForms : openingForms) {
    if (!Text::startsWith(rest, form)) continue;
    const qsizetype after = at + form.size();
    if (after < text.size() && continuesTagName<Text>(text, after)) continue;
    return form.size();
  }
  return 0;
}

// A markup tag and what it becomes: a text, a break when `br` is set, a text.
struct Tag {
  QLatin1StringView name;
  QLatin1StringView before;
  bool br = false;
  QLatin1StringView after = {};
};

template <typename Text>
typename Text::Out convertPage(typename Text::View all) {
  // Every tag the markup knows, found where a "<" stands; text between them
  // is copied as it is, in one pass over the chunk.
  static const QLatin1StringView headingOpen("<b><font color =\"#0049c3\" >");
  static const QLatin1StringView boldClose("</font></b>");
  static const Tag tags[] = {
      {QLatin1StringView("<br>"), {}, true},
      {QLatin1StringView("<ParagraphTag>"), {}, true},
      {QLatin1StringView("</ParagraphTag>"), {}, true},
      {QLatin1StringView("</PavaraghTag>"), QLatin1StringView("</PavaraghTag> "), true},
      {QLatin1StringView("<UnderTitleTag1>"), headingOpen},
      {QLatin1StringView("<UnderTitleTag2>"), headingOpen},
      {QLatin1StringView("<UnderTitleTag3>"), headingOpen},
      {QLatin1StringView("<UnderTitleTag4>"), headingOpen},
      {QLatin1StringView("<UnderTitleTag5>"), headingOpen},
      {QLatin1StringView("</UnderTitleTag1>"), boldClose, true},
      {QLatin1StringView("</UnderTitleTag2>"), boldClose, true},
      {QLatin1StringView("</UnderTitleTag3>"), boldClose, true},
      {QLatin1StringView("</UnderTitleTag4>"), boldClose, true},
      {QLatin1StringView("</UnderTitleTag5>"), boldClose, true},
      {QLatin1StringView("<TitleTag>"), headingOpen},
      {QLatin1StringView("</TitleTag>"), boldClose, true},
      {QLatin1StringView("<QuranTag>"), QLatin1StringView("<b><font color =\"#095509\" >")},
      {QLatin1StringView("</QuranTag>"), boldClose},
      {QLatin1StringView("<HadithTag>"), QLatin1StringView("<b><font color =\"#523703\" >")},
      {QLatin1StringView("</HadithTag>"), boldClose},
      {QLatin1StringView("<BeinMesra>"), QLatin1StringView("&ensp;&ensp;&ensp;&ensp;&ensp;")},
      {QLatin1StringView("<SherTag>"), {}, true, QLatin1StringView("<font color =\"#0049c3\" >")},
      {QLatin1StringView("</SherTag>"), QLatin1StringView("</font>"), true},
  };
  const Utils names;
  const qsizetype n = all.size();
  PageWriter<Text> out(n);
  qsizetype copied = 0;  // text up to here is written
  auto flush = [&](qsizetype upTo) {
    if (upTo > copied) out.text(all.sliced(copied, upTo - copied));
  };
  const auto indexOrEnd = [n](qsizetype at) { return at < 0 ? n : at; };
  qsizetype nextLt = 0, nextNl = 0;  // where the next "<" and line end stand, once looked for
  for (qsizetype i = 0; i < n;) {
    const char32_t c = Text::unit(all, i);
    if (c == U'\n') {
      flush(i);
      out.br();
      copied = ++i;
      continue;
    }
    if (c != U'<') {
      // On to the next "<" or line end; between them all is copied as it is.
      if (nextLt <= i) nextLt = indexOrEnd(all.indexOf('<', i));
      if (nextNl <= i) nextNl = indexOrEnd(all.indexOf('\n', i));
      i = std::min(nextLt, nextNl);
      continue;
    }
    const typename Text::View rest = all.sliced(i);
    qsizetype taken = 0;
    if (const qsizetype number = pageNumberLength<Text>(rest)) {
      flush(i);
      taken = number;
    } else if (bool closing = false; const qsizetype form = tableFormLength<Text>(all, i, &closing)) {
      flush(i);
      out.text(closing ? names.tableCloseTag : names.tableOpenTag);
      taken = form;
    } else {
      for (const Tag &tag : tags) {
        if (!Text::startsWith(rest, tag.name)) continue;
        flush(i);
        out.text(tag.before);
        if (tag.br) out.br();
        out.text(tag.after);
        taken = tag.name.size();
        break;
      }
    }
    if (taken == 0) {
      ++i;
      continue;
    }
    i += taken;
    copied = i;
  }
  flush(n);
  return out.take();
}
}  // namespace

QString Utils::pageConvertTable(const QString &text) {
  const Utils names;
  QString out;
  out.reserve(text.size() + 64);
  qsizetype copied = 0;
  for (qsizetype lt = text.indexOf(QLatin1Char('<')); lt >= 0; lt = text.indexOf(QLatin1Char('<'), lt + 1)) {
    bool closing = false;
    const qsizetype form = tableFormLength<Utf16>(text, lt, &closing);
    if (form == 0) continue;
    out.append(QStringView(text).sliced(copied, lt - copied));
    out.append(closing ? names.tableCloseTag : names.tableOpenTag);
    copied = lt + form;
    lt = copied - 1;
  }
  out.append(QStringView(text).sliced(copied));
  return out;
}

QString Utils::pageConvert(const QString &input) { return convertPage<Utf16>(input); }

QByteArray Utils::pageConvertUtf8(QByteArrayView input) { return convertPage<Utf8>(input); }
