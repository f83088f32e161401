/*
 * Maps the entity kinds that routes carry to the names the service gives its collections, and
 * tells whether a kind, in either number, is a contributor.
 */
#include "screens/catalogue/entity_documents_cubit.h"

namespace entitykind {
QString section(const QString &kind) { return kind == QLatin1String("category") ? QStringLiteral("categories") : kind; }

QString contributor(const QString &kind) {
  if (kind == QLatin1String("publisher")) return QStringLiteral("publishers");
  if (kind == QLatin1String("author")) return QStringLiteral("authors");
  return kind;  // "producer" stays singular: the service has both
}

bool isContributor(const QString &kind) {
  // Both numbers are listed, so a kind tests true whether or not contributor() has already mapped
  // it.
  static const QStringList kinds = {QStringLiteral("publishers"), QStringLiteral("publisher"),
                                    QStringLiteral("producers"),  QStringLiteral("producer"),
                                    QStringLiteral("authors"),    QStringLiteral("author")};
  return kinds.contains(kind);
}
}  // namespace entitykind
