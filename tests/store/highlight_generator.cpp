/*
 * Builds synthetic highlight objects for one document, spreading them evenly over pages and
 * cycling fixed tables of colours, texts and note shapes, so a long list meets every variety
 * without a stored fixture. The colour index repeats every 8 items, the text every 4 and the note
 * shape every 5, so the full combination repeats every 40 items.
 */
#include "highlight_generator.h"

#include <QJsonObject>

namespace highlightgen {

QJsonArray notes(const QString &documentId, int count, int pages, int firstId) {
  static const char *const kColors[] = {"1", "2", "3", "4", "#c0e09b", "2", "3", "#FCB495"};
  static const char *const kTexts[] = {"رود آرام از کنار شهر می‌گذشت", "A quiet line of the book",
                                       "کتاب را بست و به پنجره نگاه کرد", "The river runs on"};
  QJsonArray out;
  // The ceiling of count / pages, so the last page number never exceeds `pages`: with count 10 and
  // pages 3, perPage is 4, giving items 0–3 on page 1, 4–7 on page 2 and 8–9 on page 3. A `pages`
  // of zero or less counts as 1, and a count of 0 still yields perPage 1.
  const int perPage = std::max(1, (count + std::max(1, pages) - 1) / std::max(1, pages));
  for (int i = 0; i < count; ++i) {
    const int page = 1 + i / perPage;
    // Offsets restart at 0 on each page and step by 40, while each highlight spans 20, so
    // highlights on one page never overlap and rise in order.
    const int start = (i % perPage) * 40;
    QString note;
    // Shape by i % 5: 0 leaves the note empty, 1 gives a numbered Persian note, 2 a two-line note,
    // and 3 and 4 a Latin sentence.
    switch (i % 5) {
    case 0:
      break;  // no note
    case 1:
      note = QStringLiteral("یادداشت شماره %1").arg(i);
      break;
    case 2:
      note = QStringLiteral("first line %1\nsecond line").arg(i);
      break;
    default:
      note = QStringLiteral("Note %1 about this passage").arg(i);
    }
    out.append(QJsonObject{{QStringLiteral("id"), QString::number(firstId + i)},
                           {QStringLiteral("doc_id"), documentId},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("text"), QString::fromUtf8(kTexts[i % 4])},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("color"), QJsonObject{{QStringLiteral("id"), QString::fromLatin1(kColors[i % 8])}}},
                           {QStringLiteral("start"), start},
                           {QStringLiteral("end"), start + 20}});
  }
  return out;
}

}  // namespace highlightgen
