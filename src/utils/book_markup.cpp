// The book markup of text-book scripts turned into the page HTML that the
// local store keeps and the page renderer draws.
#include "utils/utils.h"

#include <QStringView>

namespace {
const QString kBr = QStringLiteral("<br>");

// Characters that can continue a tag name: a table form followed by one of
// them is the start of another tag ("<tablet", "<table_view") and stays.
// Decided by the whole code point at `at`, so a letter outside the Basic
// Multilingual Plane (two UTF-16 units) counts as the letter it is.
bool continuesTagName(const QString &text, qsizetype at) {
  const QChar c = text.at(at);
  char32_t code = c.unicode();
  if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
    code = QChar::surrogateToUcs4(c, text.at(at + 1));
  return QChar::isLetterOrNumber(code) || code == U'_' || code == U'-' || code == U':' || code == U'.';
}

// The page as it is written. A break that follows another with nothing but
// up to three blanks between them is not written: a run of breaks becomes
// its first one.
class PageWriter {
public:
  explicit PageWriter(qsizetype size) { out_.reserve(size + size / 4 + 16); }
  void text(QStringView s) { out_.append(s); }
  void text(QLatin1StringView s) { out_.append(s); }
  void br() {
    const qsizetype n = out_.size();
    qsizetype blanks = 0;
    while (blanks < 4 && blanks < n && out_.at(n - 1 - blanks) == QLatin1Char(' ')) ++blanks;
    if (blanks <= 3 && n - blanks >= kBr.size() && QStringView(out_).sliced(n - blanks - kBr.size(), kBr.size()) == kBr) {
      out_.truncate(n - blanks);
      return;
    }
    out_.append(kBr);
  }
  // The page starts with its first word, not with a break.
  QString take() {
    if (out_.startsWith(kBr)) out_.remove(0, kBr.size());
    return std::move(out_);
  }

private:
  QString out_;
};

// The blanks a page number may stand between.
bool isBlank(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The length of a page number at the start of `rest` ("<PageTag>", blanks,
// ASCII digits, blanks, "</PageTag>"), or 0.
qsizetype pageNumberLength(QStringView rest) {
  static const QLatin1StringView open("<PageTag>"), close("</PageTag>");
  if (!rest.startsWith(open)) return 0;
  qsizetype i = open.size();
  const qsizetype n = rest.size();
  while (i < n && isBlank(rest[i].unicode())) ++i;
  while (i < n && rest[i] >= QLatin1Char('0') && rest[i] <= QLatin1Char('9')) ++i;
  while (i < n && isBlank(rest[i].unicode())) ++i;
  return rest.sliced(i).startsWith(close) ? i + close.size() : 0;
}

// The length of a table tag form at the start of `rest` (longer forms first,
// so "<tableView" is taken whole), or 0 when there is none or the name goes on.
qsizetype tableFormLength(const QString &text, qsizetype at, bool *closing) {
  static const QLatin1StringView closingForms[] = {QLatin1StringView("</tableView"), QLatin1StringView("</TableView"),
                                                   QLatin1StringView("</table"), QLatin1StringView("</Table")};
  static const QLatin1StringView openingForms[] = {QLatin1StringView("<tableView"), QLatin1StringView("<TableView"),
                                                   QLatin1StringView("<table"), QLatin1StringView("<Table")};
  const QStringView rest = QStringView(text).sliced(at);
  *closing = rest.size() > 1 && rest[1] == QLatin1Char('/');
  for (const QLatin1StringView form : *closing ? closingForms : openingForms) {
    if (!rest.startsWith(form)) continue;
    const qsizetype after = at + form.size();
    if (after < text.size() && continuesTagName(text, after)) continue;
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
}  // namespace

QString Utils::pageConvertTable(const QString &text) {
  const Utils names;
  QString out;
  out.reserve(text.size() + 64);
  qsizetype copied = 0;
  for (qsizetype lt = text.indexOf(QLatin1Char('<')); lt >= 0; lt = text.indexOf(QLatin1Char('<'), lt + 1)) {
    bool closing = false;
    const qsizetype form = tableFormLength(text, lt, &closing);
    if (form == 0) continue;
    out.append(QStringView(text).sliced(copied, lt - copied));
    out.append(closing ? names.tableCloseTag : names.tableOpenTag);
    copied = lt + form;
    lt = copied - 1;
  }
  out.append(QStringView(text).sliced(copied));
  return out;
}

QString Utils::pageConvert(const QString &input) {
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
  const QStringView all(input);
  const qsizetype n = input.size();
  PageWriter out(n);
  qsizetype copied = 0;  // text up to here is written
  auto flush = [&](qsizetype upTo) {
    if (upTo > copied) out.text(all.sliced(copied, upTo - copied));
  };
  for (qsizetype i = 0; i < n;) {
    const char16_t c = all[i].unicode();
    if (c == u'\n') {
      flush(i);
      out.br();
      copied = ++i;
      continue;
    }
    if (c != u'<') {
      ++i;
      continue;
    }
    const QStringView rest = all.sliced(i);
    qsizetype taken = 0;
    if (const qsizetype number = pageNumberLength(rest)) {
      flush(i);
      taken = number;
    } else if (bool closing = false; const qsizetype form = tableFormLength(input, i, &closing)) {
      flush(i);
      out.text(closing ? names.tableCloseTag : names.tableOpenTag);
      taken = form;
    } else {
      for (const Tag &tag : tags) {
        if (!rest.startsWith(tag.name)) continue;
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
