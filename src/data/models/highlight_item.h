#pragma once
// A highlight as the synchronisation with the service handles it. The local
// store builds it from its rows and writes it back.
#include <QString>
#include <optional>

struct HighlightItem {
  std::optional<qint64> id;     // a local row id; nothing fills it
  QString bookId;               // document id
  int page = 0;                 // reader position of the highlight
  QString text;
  QString color;                // colour id
  int start = 0;
  int end = 0;
  std::optional<QString> note;
  QString serverId = QStringLiteral("-1");  // "-1": the service has none
  int uploaded = 0;                         // 1: in step with the service
  QString action = QStringLiteral("new");   // "new", "updated" or "deleted"
};
