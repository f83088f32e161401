/*
 * Lenient readers over QJsonValue. Each accessor accepts several JSON types, converts where it can
 * and otherwise returns the caller's fallback. The object-and-key overloads look the key up and
 * forward to the value ones. numberText gives a double its shortest round-trip digits in a fixed
 * layout, and parse and compact wrap QJsonDocument.
 */
#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <limits>

namespace json {
QString numberText(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (d == 0) return QStringLiteral("0");  // -0.0 too
  // Shortest round-trip digits, then laid out by decimal exponent: plain
  // digits from 1e-6 up to below 1e21, exponent form outside that range.
  char buf[64];
  // 1234.5 becomes "1.2345e+03", so digits "12345", k 5, n 4, and the second branch gives
  // "1234.5". 0.00012 gives "1.2e-04", k 2, n -3: "0.00012". 1e21 gives n 22 and falls to "1e+21".
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));  // "d.ddde+XX"
  const size_t e = sci.find('e');
  std::string digits(sci.substr(0, e));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = std::stoi(std::string(sci.substr(e + 1))) + 1;  // value = 0.digits x 10^n
  std::string out = d < 0 ? "-" : "";
  // 1e20: digits "1", n 21, so "1" followed by 20 zeros.
  if (k <= n && n <= 21) {
    out += digits + std::string(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n)) + '.' + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += '.' + digits.substr(1);
    out += n - 1 >= 0 ? "e+" : "e-";
    out += std::to_string(std::abs(n - 1));
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString text(const QJsonValue &v, const QString &fallback) {
  switch (v.type()) {
  // Null, array, object and undefined all give the fallback.
  case QJsonValue::String: return v.toString();
  case QJsonValue::Double: return numberText(v.toDouble());
  case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  default: return fallback;
  }
}
QString text(const QJsonObject &o, const QString &key, const QString &fallback) {
  return text(o.value(key), fallback);
}
// Strings are trimmed. Text that does not parse, or parses to a non-finite value, gives nullopt.
std::optional<double> optionalNumber(const QJsonValue &v) {
  if (v.isDouble()) return v.toDouble();
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}
// " 00123 " gives "123". Only one leading "00" goes: "0000ab" gives "00ab".
QString documentId(const QJsonValue &id) {
  QString t = text(id).trimmed();
  if (t.startsWith(QLatin1String("00"))) t.remove(0, 2);
  return t;
}
double number(const QJsonValue &v, double fallback) { return optionalNumber(v).value_or(fallback); }
double number(const QJsonObject &o, const QString &key, double fallback) {
  return number(o.value(key), fallback);
}
// Magnitudes up to 9e15 stay below 2^53, so they are whole and exact. The cast truncates toward
// zero: 2.9 gives 2, "-2.9" gives -2.
qint64 integer(const QJsonValue &v, qint64 fallback) {
  const double d = number(v, std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return fallback;
  return static_cast<qint64>(d);
}
qint64 integer(const QJsonObject &o, const QString &key, qint64 fallback) {
  return integer(o.value(key), fallback);
}
// Any non-zero number is true. Strings match "true", "1", "false" or "0" after trimming, in any
// case; anything else gives the fallback.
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

// ok tells absent or null (true) from a non-string value (false); both return nullopt.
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

// Invalid JSON and a top-level scalar both give nullopt.
std::optional<QJsonValue> parse(const QByteArray &bytes) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError) return std::nullopt;
  if (doc.isObject()) return QJsonValue(doc.object());
  if (doc.isArray()) return QJsonValue(doc.array());
  return std::nullopt;
}

// The value 5 becomes "[5]" and then "5"; a string keeps its quotes.
QByteArray compact(const QJsonValue &v) {
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  // Scalars: wrap in an array and strip the brackets.
  QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return a.mid(1, a.size() - 2);
}
}  // namespace json
