#include "core/search_fold.h"

#include <vector>

namespace searchfold {
namespace {
constexpr QChar kNonJoiner(0x200C);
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
  for (const QChar c : query)
    if (c != kNonJoiner) wanted.append(letter(c));
  if (wanted.isEmpty()) return hits;
  // Folded, the text keeps its length unless it holds non-joiners; then each
  // folded character remembers where it stood.
  QString folded;
  folded.reserve(text.size());
  std::vector<qsizetype> at;
  const bool joiners = text.contains(kNonJoiner);
  if (joiners) at.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (joiners && c == kNonJoiner) continue;
    folded.append(letter(c));
    if (joiners) at.push_back(i);
  }
  const auto place = [&](qsizetype i) { return joiners ? at[static_cast<size_t>(i)] : i; };
  for (qsizetype p = folded.indexOf(wanted, 0, cs); p >= 0; p = folded.indexOf(wanted, p + wanted.size(), cs)) {
    const qsizetype start = place(p);
    hits.append({start, place(p + wanted.size() - 1) + 1 - start});
    if (firstOnly) break;
  }
  return hits;
}
}  // namespace searchfold
