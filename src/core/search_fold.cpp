/*
 * Folds the query and the text the same way and then runs a plain substring search: non-joiners
 * are dropped, the listed letter forms are unified and runs of blanks become one space. A position
 * map carries each hit back to the unfolded text, and markHits wraps those spans in styled,
 * escaped HTML.
 */
#include "core/search_fold.h"

#include "core/html_text.h"
#include "core/html_tree.h"

#include <numeric>
#include <vector>

namespace searchfold {
namespace {
constexpr QChar kNonJoiner(0x200C);
using html::isBlank;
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
  // A query of only blanks folds to one space and still searches; a query of only non-joiners
  // folds to nothing and finds nothing.
  for (const QChar c : query) {
    if (c == kNonJoiner) continue;
    if (!isBlank(c))
      wanted.append(letter(c));
    else if (!wanted.endsWith(QLatin1Char(' ')))
      wanted.append(QLatin1Char(' '));
  }
  if (wanted.isEmpty()) return hits;
  // Folded, the text keeps its length unless it holds non-joiners or blanks
  // side by side; from the first character it drops, each folded character
  // remembers where it stood.
  QString folded;
  folded.reserve(text.size());
  std::vector<qsizetype> at;
  bool mapped = false;
  bool blank = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool isBlankHere = isBlank(c);
    if (c == kNonJoiner || (isBlankHere && blank)) {
      // The map is built only at the first dropped character, and the positions before it are
      // filled in as themselves; for "a", a non-joiner, "b" it ends as [0, 2].
      if (!mapped) {
        mapped = true;
        at.resize(static_cast<size_t>(folded.size()));
        std::iota(at.begin(), at.end(), qsizetype(0));
      }
      continue;
    }
    folded.append(isBlankHere ? QChar(u' ') : letter(c));
    blank = isBlankHere;
    if (mapped) at.push_back(i);
  }
  const auto place = [&](qsizetype i) { return mapped ? at[static_cast<size_t>(i)] : i; };
  for (qsizetype p = folded.indexOf(wanted, 0, cs); p >= 0; p = folded.indexOf(wanted, p + wanted.size(), cs)) {
    const qsizetype start = place(p);
    // The end maps the last folded character and adds one, so in that text a hit on "ab" is (0, 3)
    // and covers the dropped non-joiner; the next search starts past the hit, so hits never
    // overlap.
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
