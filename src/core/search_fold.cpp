#include "core/search_fold.h"

#include "core/html_tree.h"

#include <vector>

namespace searchfold {
namespace {
constexpr QChar kNonJoiner(0x200C);

// What a page draws as the blank between two words.
bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x00A0;
}
}  // namespace

QChar letter(QChar c) {
  if (c == QChar(0x0643)) return QChar(0x06A9);
  if (c == QChar(0x064A) || c == QChar(0x0649)) return QChar(0x06CC);
  return c;
}

QList<QPair<qsizetype, qsizetype>> find(const QString &text, const QString &query, Qt::CaseSensitivity cs,
                                        bool firstOnly) {
  QList<QPair<qsizetype, qsizetype>> hits;
  QString wanted;
  wanted.reserve(query.size());
  for (const QChar c : query) {
    if (c == kNonJoiner) continue;
    if (!isBlank(c))
      wanted.append(letter(c));
    else if (!wanted.endsWith(QLatin1Char(' ')))
      wanted.append(QLatin1Char(' '));
  }
  if (wanted.isEmpty()) return hits;
  // Folded, the text keeps its length unless it holds non-joiners or blanks
  // side by side; then each folded character remembers where it stood.
  bool mapped = false;
  for (qsizetype i = 0; i < text.size() && !mapped; ++i)
    mapped = text.at(i) == kNonJoiner || (isBlank(text.at(i)) && i + 1 < text.size() && isBlank(text.at(i + 1)));
  QString folded;
  folded.reserve(text.size());
  std::vector<qsizetype> at;
  if (mapped) at.reserve(static_cast<size_t>(text.size()));
  bool blank = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == kNonJoiner) continue;
    if (isBlank(c)) {
      if (blank) continue;
      folded.append(QLatin1Char(' '));
    } else {
      folded.append(letter(c));
    }
    blank = isBlank(c);
    if (mapped) at.push_back(i);
  }
  const auto place = [&](qsizetype i) { return mapped ? at[static_cast<size_t>(i)] : i; };
  for (qsizetype p = folded.indexOf(wanted, 0, cs); p >= 0; p = folded.indexOf(wanted, p + wanted.size(), cs)) {
    const qsizetype start = place(p);
    hits.append({start, place(p + wanted.size() - 1) + 1 - start});
    if (firstOnly) break;
  }
  return hits;
}

QString markHits(const QString &snippet, const QString &query, QStringView markStyle) {
  QString out;
  qsizetype from = 0;
  const QString open = QStringLiteral("<span style=\"%1\">").arg(markStyle);
  for (const auto &[at, length] : find(snippet, query, Qt::CaseInsensitive)) {
    out += html::escape(QStringView(snippet).mid(from, at - from), false);
    out += open;
    out += html::escape(QStringView(snippet).mid(at, length), false);
    out += QStringLiteral("</span>");
    from = at + length;
  }
  out += html::escape(QStringView(snippet).mid(from), false);
  return out;
}
}  // namespace searchfold
