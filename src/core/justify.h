#pragma once
// Qt's justification gives a line's spare room to the gaps between the
// letters of a joining script (Arabic, Persian...) rather than to its spaces,
// and draws nothing over those gaps, so the words come apart on every line.
// Text of such a script stands at its start instead of being justified.
#include <QStringView>
#include <Qt>

class QTextDocument;

namespace justify {
// Whether justifying `text` would part its letters.
[[nodiscard]] bool partsLetters(QStringView text);
// Qt::AlignJustify for text it keeps whole, else Qt::AlignLeading, with the
// other flags of `rest` (the vertical ones).
[[nodiscard]] Qt::Alignment alignmentFor(QStringView text, Qt::Alignment rest = {});
// Sets each paragraph of `doc` that justifying would part at its start.
void keepWordsWhole(QTextDocument *doc);
}  // namespace justify
