/*
 * Decides per text whether to justify it or set it at its start: partsLetters scans the text for
 * characters of joining scripts, alignmentFor turns that answer into an alignment for one string,
 * and keepWordsWhole applies it to each paragraph of a document.
 */
#include "core/justify.h"

#include <QChar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace justify {

// Walks the text by code point, joining a valid surrogate pair into one; a single character of a
// listed script anywhere makes the whole text count, and empty text gives false.
bool partsLetters(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t ch = text[i].unicode();
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      ++i;
    }
    // The scripts Qt justifies between letters rather than at spaces.
    switch (QChar::script(ch)) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mandaic:
    case QChar::Script_Mongolian:
    case QChar::Script_PhagsPa:
    case QChar::Script_Manichaean:
    case QChar::Script_PsalterPahlavi:
      return true;
    default:
      break;
    }
  }
  return false;
}

Qt::Alignment alignmentFor(QStringView text, Qt::Alignment rest) {
  // Only the horizontal flags are replaced: Latin text with AlignRight | AlignVCenter gives
  // AlignJustify | AlignVCenter, Arabic text gives AlignLeading | AlignVCenter.
  return (partsLetters(text) ? Qt::AlignLeading : Qt::AlignJustify) | (rest & ~Qt::AlignHorizontal_Mask);
}

// Only paragraphs that would part are changed; mergeBlockFormat keeps their other block
// properties, and every other paragraph keeps its alignment.
void keepWordsWhole(QTextDocument *doc) {
  QTextBlockFormat atStart;
  atStart.setAlignment(Qt::AlignLeading);
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    if (partsLetters(b.text())) QTextCursor(b).mergeBlockFormat(atStart);
}

}  // namespace justify
