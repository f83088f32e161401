#pragma once
// A highlight as the synchronisation with the service handles it. The local
// store builds it from its rows and writes it back.
#include <QJsonObject>
#include <QString>
#include <optional>

struct HighlightItem {
  std::optional<qint64> id;     // a local row id
  QString bookId;               // document id
  int page = 0;                 // reader position of the highlight
  QString text;
  QString color;                // colour id
  int start = 0;
  int end = 0;
  std::optional<QString> note;
  QString serverId = QStringLiteral("-1");  // "-1": the service has none
  // 1: in step with the service; kUploadUnclear: sent, but no reply said
  // whether the service kept it (the next list from the service tells).
  int uploaded = 0;
  static constexpr int kUploadUnclear = 2;
  QString action = QStringLiteral("new");   // "new", "updated" or "deleted"

  // The local form ("BookId", "color" as text) or, with isFromServer, the
  // service's ("doc_id", "color" as an object holding "id"). A required key
  // that is missing or of another kind gives nullopt and says why in *error.
  static std::optional<HighlightItem> fromJson(const QJsonObject &map, bool isFromServer = false,
                                               QString *error = nullptr);
  [[nodiscard]] QJsonObject toJson() const;
  // A copy with the given server id ("-1" when none is given, not the old
  // one) and the given action and upload flag, or the old ones.
  [[nodiscard]] HighlightItem copyWith(const std::optional<QString> &serverId = std::nullopt,
                                       const std::optional<QString> &action = std::nullopt,
                                       std::optional<int> uploaded = std::nullopt) const;
};
