#pragma once
// Highlights in the service's form ("notes" of the store's state), made by
// code: a book with thousands of them is cheaper to generate than to keep.
#include <QJsonArray>
#include <QString>

namespace highlightgen {
// `count` highlights of one document spread over pages (or chapter indexes)
// 1..pages, a few per page in rising start offsets, ids from `firstId`. The
// mix a list meets: every palette id, colour texts, empty and multi-line
// notes, Persian and Latin texts.
QJsonArray notes(const QString &documentId, int count, int pages, int firstId = 50000);
}  // namespace highlightgen
