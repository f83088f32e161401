// The book markup of text-book scripts turned into the page HTML that the
// local store keeps and the page renderer draws.
#include "utils/utils.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const QString kBr = QStringLiteral("<br>");
const QString kHeadingOpen = QStringLiteral("<b><font color =\"#0049c3\" >");
const QString kBoldClose = QStringLiteral("</font></b>");
const QString kHeadingClose = QStringLiteral("</font></b><br>");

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

void collapse(QString &text, const QString &pair) {
  while (text.contains(pair)) text.replace(pair, kBr);
}

// The markup tags a text holds, found in one pass over its "<", so the
// replacements of the tags it lacks are not searched for. No replacement
// makes a tag that was not there before, so the flags stay true to the
// text as the steps change it.
struct TagsPresent {
  bool paragraph = false, table = false, pavaragh = false, underTitle = false, title = false, quran = false,
       hadith = false, beinMesra = false, sher = false, page = false;

  explicit TagsPresent(QStringView text) {
    struct Name {
      QLatin1StringView name;
      bool TagsPresent::*flag;
    };
    static const Name names[] = {
        {QLatin1StringView("ParagraphTag"), &TagsPresent::paragraph},
        {QLatin1StringView("table"), &TagsPresent::table},
        {QLatin1StringView("Table"), &TagsPresent::table},
        {QLatin1StringView("PavaraghTag"), &TagsPresent::pavaragh},
        {QLatin1StringView("UnderTitleTag"), &TagsPresent::underTitle},
        {QLatin1StringView("TitleTag"), &TagsPresent::title},
        {QLatin1StringView("QuranTag"), &TagsPresent::quran},
        {QLatin1StringView("HadithTag"), &TagsPresent::hadith},
        {QLatin1StringView("BeinMesra"), &TagsPresent::beinMesra},
        {QLatin1StringView("SherTag"), &TagsPresent::sher},
        {QLatin1StringView("PageTag"), &TagsPresent::page},
    };
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
      QStringView rest = text.sliced(at + 1);
      if (rest.startsWith(QLatin1Char('/'))) rest = rest.sliced(1);
      for (const Name &n : names)
        if (rest.startsWith(n.name)) this->*n.flag = true;
    }
  }
};
}  // namespace

QString Utils::pageConvertTable(const QString &text) {
  const Utils names;
  // Longer forms first, so "<tableView" is taken before "<table" at one place.
  static const QStringList closing = {QStringLiteral("</tableView"), QStringLiteral("</TableView"),
                                      QStringLiteral("</table"), QStringLiteral("</Table")};
  static const QStringList opening = {QStringLiteral("<tableView"), QStringLiteral("<TableView"),
                                      QStringLiteral("<table"), QStringLiteral("<Table")};
  QString out;
  out.reserve(text.size() + 64);
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const qsizetype lt = text.indexOf(QLatin1Char('<'), i);
    if (lt < 0) break;
    out.append(QStringView(text).mid(i, lt - i));
    const bool isClosing = lt + 1 < n && text.at(lt + 1) == QLatin1Char('/');
    const QStringList &forms = isClosing ? closing : opening;
    qsizetype matched = 0;
    for (const QString &form : forms) {
      if (QStringView(text).mid(lt).startsWith(form)) {
        const qsizetype after = lt + form.size();
        if (after < n && continuesTagName(text, after)) continue;
        matched = form.size();
        break;
      }
    }
    if (matched > 0) {
      out.append(isClosing ? names.tableCloseTag : names.tableOpenTag);
      i = lt + matched;
    } else {
      out.append(QLatin1Char('<'));
      i = lt + 1;
    }
  }
  if (i < n) out.append(QStringView(text).mid(i));
  return out;
}

QString Utils::pageConvert(const QString &input) {
  QString text = input;
  const TagsPresent has(text);
  if (has.paragraph) {
    text.replace(QStringLiteral("</ParagraphTag>"), kBr);
    text.replace(QStringLiteral("<ParagraphTag>"), kBr);
  }

  if (has.table) text = pageConvertTable(text);

  if (has.pavaragh) text.replace(QStringLiteral("</PavaraghTag>"), QStringLiteral("</PavaraghTag> <br>"));

  if (has.underTitle) {
    for (int level = 1; level <= 5; ++level) {
      text.replace(QStringLiteral("<UnderTitleTag%1>").arg(level), kHeadingOpen);
      text.replace(QStringLiteral("</UnderTitleTag%1>").arg(level), kHeadingClose);
    }
  }
  if (has.title) {
    text.replace(QStringLiteral("<TitleTag>"), kHeadingOpen);
    text.replace(QStringLiteral("</TitleTag>"), kHeadingClose);
  }

  if (has.quran) {
    text.replace(QStringLiteral("<QuranTag>"), QStringLiteral("<b><font color =\"#095509\" >"));
    text.replace(QStringLiteral("</QuranTag>"), kBoldClose);
  }
  if (has.hadith) {
    text.replace(QStringLiteral("<HadithTag>"), QStringLiteral("<b><font color =\"#523703\" >"));
    text.replace(QStringLiteral("</HadithTag>"), kBoldClose);
  }

  if (has.beinMesra) text.replace(QStringLiteral("<BeinMesra>"), QStringLiteral("&ensp;&ensp;&ensp;&ensp;&ensp;"));
  if (has.sher) {
    text.replace(QStringLiteral("<SherTag>"), QStringLiteral("<br><font color =\"#0049c3\" >"));
    text.replace(QStringLiteral("</SherTag>"), QStringLiteral("</font><br>"));
  }

  // Page numbers: ASCII digits only; the blanks are any white space.
  static const QRegularExpression bareNumber(QStringLiteral("<PageTag>[0-9]*</PageTag>"));
  static const QRegularExpression spacedNumber(QStringLiteral(
      "<PageTag>[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
      "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*[0-9]*[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}"
      "\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*</PageTag>"));
  if (has.page) {
    text.remove(bareNumber);
    text.remove(spacedNumber);
  }

  text.replace(QLatin1Char('\n'), kBr);

  collapse(text, QStringLiteral("<br> <br>"));
  collapse(text, QStringLiteral("<br>  <br>"));
  collapse(text, QStringLiteral("<br>   <br>"));
  collapse(text, QStringLiteral("<br><br>"));
  if (text.startsWith(kBr)) text.remove(0, kBr.size());
  return text;
}
