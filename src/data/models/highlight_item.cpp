/*
 * Parses highlights from either the local row map or the service's map, and writes them back as
 * JSON. A Reader wraps the map and keeps only the first presence or type error. fromJson reads
 * every field through it, then returns nullopt with that message if any read failed. copyWith
 * makes an altered copy for the synchronisation.
 */
#include "data/models/highlight_item.h"

#include "core/json.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {
// Strict readers: a wrong kind fails the whole record.
class Reader {
public:
  // The Reader holds the map by reference, so it must not outlive the object it was given;
  // fromJson keeps it local.
  explicit Reader(const QJsonObject &map) : map_(map) {}
  [[nodiscard]] bool ok() const { return error_.isEmpty(); }
  [[nodiscard]] const QString &error() const { return error_; }

  QString requiredText(const char *key) {
    const QJsonValue v = map_.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    fail(key, v.isUndefined() ? "is missing" : "is not a text");
    return {};
  }
  // A missing key and a value of the wrong kind both record an error and give 0, so callers always
  // get a value and check ok() once at the end.
  int requiredInt(const char *key) {
    const QJsonValue v = map_.value(QLatin1String(key));
    if (v.isUndefined()) {
      fail(key, "is missing");
      return 0;
    }
    return toInt(key, v);
  }
  // Absent or null gives the fallback.
  std::optional<QString> optionalText(const char *key) {
    const QJsonValue v = map_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (v.isString()) return v.toString();
    fail(key, "is not a text");
    return std::nullopt;
  }
  // Unlike requiredInt, this method treats null as absent; a present value of another kind still
  // fails.
  int optionalInt(const char *key, int fallback) {
    const QJsonValue v = map_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return fallback;
    return toInt(key, v);
  }
  // Only the first failure is kept, because later calls leave error_ alone. The message therefore
  // names the earliest bad key in reading order, for example "\"page\" is missing".
  void fail(const char *key, const char *why) {
    if (error_.isEmpty()) error_ = QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(why));
  }

private:
  int toInt(const char *key, const QJsonValue &v) {
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
      fail(key, "is not a whole number");
      return 0;
    }
    return static_cast<int>(d);
  }

  const QJsonObject &map_;
  QString error_;
};
}  // namespace

// Every field is read even after an error, so the order of the reads below decides which key the
// message names; id is never read and stays nullopt.
std::optional<HighlightItem> HighlightItem::fromJson(const QJsonObject &map, bool isFromServer, QString *error) {
  Reader r(map);
  HighlightItem item;
  item.bookId = r.requiredText(isFromServer ? "doc_id" : "BookId");
  item.page = r.requiredInt("page");
  item.text = r.requiredText("text");
  if (isFromServer) {
    const QJsonValue color = map.value(QStringLiteral("color"));
    const QJsonValue colorId = color.toObject().value(QStringLiteral("id"));
    // On a value that is not an object, toObject gives an empty object, so colorId is undefined
    // there; the isObject check comes first so that the message names "color" itself.
    if (!color.isObject())
      r.fail("color", "is not an object");
    else if (!colorId.isString() && !colorId.isDouble())
      r.fail("color.id", "is neither a text nor a number");
    else
      item.color = json::text(colorId);
  } else {
    item.color = r.requiredText("color");
  }
  item.start = r.requiredInt("start");
  item.end = r.requiredInt("end");
  item.note = r.optionalText("note");
  // Absent or null optional keys take the struct's own defaults: serverId "-1", uploaded 0 and
  // action "new".
  item.serverId = r.optionalText("serverId").value_or(QStringLiteral("-1"));
  item.uploaded = r.optionalInt("uploaded", 0);
  item.action = r.optionalText("action").value_or(QStringLiteral("new"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return item;
}

// An absent id or note is written as JSON null; color is written in the service's object form.
QJsonObject HighlightItem::toJson() const {
  return QJsonObject{
      {QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue()},
      {QStringLiteral("bookID"), bookId},
      {QStringLiteral("page"), page},
      {QStringLiteral("text"), text},
      {QStringLiteral("color"), QJsonObject{{QStringLiteral("id"), color}}},
      {QStringLiteral("start"), start},
      {QStringLiteral("end"), end},
      {QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue()},
      {QStringLiteral("serverID"), serverId},
      {QStringLiteral("uploaded"), uploaded},
      {QStringLiteral("action"), action},
  };
}

HighlightItem HighlightItem::copyWith(const std::optional<QString> &newServerId, const std::optional<QString> &newAction,
                                      std::optional<int> newUploaded) const {
  HighlightItem copy = *this;
  // id, note, text and position carry over unchanged; only serverId, action and uploaded can
  // differ from *this.
  copy.serverId = newServerId.value_or(QStringLiteral("-1"));
  if (newAction) copy.action = *newAction;
  if (newUploaded) copy.uploaded = *newUploaded;
  return copy;
}
