#include "core/json.h"

#include <cmath>
#include <limits>

namespace json {
QString text(const QJsonValue &v, const QString &fallback) {
  switch (v.type()) {
  case QJsonValue::String: return v.toString();
  case QJsonValue::Double: {
    const double d = v.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
      return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
  }
  case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  default: return fallback;
  }
}
QString text(const QJsonObject &o, const QString &key, const QString &fallback) {
  return text(o.value(key), fallback);
}
double number(const QJsonValue &v, double fallback) {
  if (v.isDouble()) return v.toDouble();
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return fallback;
}
double number(const QJsonObject &o, const QString &key, double fallback) {
  return number(o.value(key), fallback);
}
qint64 integer(const QJsonValue &v, qint64 fallback) {
  const double d = number(v, std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return fallback;
  return static_cast<qint64>(d);
}
qint64 integer(const QJsonObject &o, const QString &key, qint64 fallback) {
  return integer(o.value(key), fallback);
}
bool boolean(const QJsonValue &v, bool fallback) {
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble() != 0;
  if (v.isString()) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
  }
  return fallback;
}
bool boolean(const QJsonObject &o, const QString &key, bool fallback) {
  return boolean(o.value(key), fallback);
}
QJsonObject object(const QJsonValue &v) { return v.isObject() ? v.toObject() : QJsonObject(); }
QJsonObject object(const QJsonObject &o, const QString &key) { return object(o.value(key)); }
QJsonArray array(const QJsonValue &v) { return v.isArray() ? v.toArray() : QJsonArray(); }
QJsonArray array(const QJsonObject &o, const QString &key) { return array(o.value(key)); }

std::optional<QString> optionalText(const QJsonObject &o, const QString &key, bool *ok) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull()) {
    if (ok) *ok = true;
    return std::nullopt;
  }
  if (v.isString()) {
    if (ok) *ok = true;
    return v.toString();
  }
  if (ok) *ok = false;
  return std::nullopt;
}

std::optional<QJsonValue> parse(const QByteArray &bytes) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError) return std::nullopt;
  if (doc.isObject()) return QJsonValue(doc.object());
  if (doc.isArray()) return QJsonValue(doc.array());
  return std::nullopt;
}

QByteArray compact(const QJsonValue &v) {
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  // Scalars: wrap in an array and strip the brackets.
  QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return a.mid(1, a.size() - 2);
}
}  // namespace json
