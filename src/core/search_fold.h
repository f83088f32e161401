#pragma once
// How the in-book searches compare a query with a book's text: Arabic and
// Persian forms of kaf and yeh alike, and a zero-width non-joiner typed or
// not (Persian is written both ways), with every hit placed in the text as
// it stands. A run of blanks (spaces, line ends, no-break spaces) is one
// blank on either side, as a page draws it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace searchfold {
// Arabic kaf to keheh, Arabic yeh and alef maksura to Farsi yeh.
[[nodiscard]] QChar letter(QChar c);
// The hits of `query` in `text` as (start, length) in `text`, left to right
// and never overlapping; the first one only when asked.
[[nodiscard]] QList<QPair<qsizetype, qsizetype>> find(const QString &text, const QString &query, Qt::CaseSensitivity cs,
                                                      bool firstOnly = false);
// `snippet` as HTML, escaped, with each hit of `query` in a span of the
// given style.
[[nodiscard]] QString markHits(const QString &snippet, const QString &query, QStringView markStyle);
}  // namespace searchfold
