#pragma once
// Reading and writing a JsonRecord from the one list of its fields. A record
// type R lists them by specialising jsonfields::kFields<R> (in namespace
// jsonfields, before its JsonRecord<R> is instantiated):
//   template <> constexpr auto kFields<Tag> = std::tuple{
//       required("id", &Tag::id), optional("title", &Tag::title)};
// Strict reading (fromJson) fails as a whole on a missing required key or a
// value of another kind; the lenient reading lets such values keep the
// member's initial value, except an identity.
#include "core/json.h"
#include "core/json_record.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <cmath>
#include <tuple>
#include <type_traits>

namespace jsonfields {
inline QString kindOf(const QJsonValue &v) {
  switch (v.type()) {
  case QJsonValue::Null: return QStringLiteral("null");
  case QJsonValue::Bool: return QStringLiteral("boolean");
  case QJsonValue::Double: return QStringLiteral("number");
  case QJsonValue::String: return QStringLiteral("text");
  case QJsonValue::Array: return QStringLiteral("list");
  case QJsonValue::Object: return QStringLiteral("object");
  case QJsonValue::Undefined: break;
  }
  return QStringLiteral("nothing");
}

inline bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

inline std::optional<qint64> integralOf(const QJsonValue &v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
  return static_cast<qint64>(d);
}

template <typename T, template <typename...> class Of>
constexpr bool isA = false;
template <template <typename...> class Of, typename... A>
constexpr bool isA<Of<A...>, Of> = true;
template <typename T>
constexpr bool isRecord = std::is_base_of_v<JsonRecord<T>, T>;

// How a key is read; the member's type says what kind of value it takes.
enum class Reading {
  Identity,  // required in both readings; the import path also takes a number as its text
  Required,  // strict: present and of its kind; import path: else the initial value
  Optional,  // absent or null keeps the initial value; another kind fails strict only
  AsText,    // any value, shown as text (objects and lists as compact JSON)
};

template <Reading How, typename R, typename T>
struct Field {
  const char *key;
  T R::*member;
};
template <typename R, typename T>
constexpr Field<Reading::Identity, R, T> identity(const char *key, T R::*member) { return {key, member}; }
template <typename R, typename T>
constexpr Field<Reading::Required, R, T> required(const char *key, T R::*member) { return {key, member}; }
template <typename R, typename T>
constexpr Field<Reading::Optional, R, T> optional(const char *key, T R::*member) { return {key, member}; }
template <typename R, typename T>
constexpr Field<Reading::AsText, R, T> asText(const char *key, T R::*member) { return {key, member}; }

// The fields of a record, in reading order: the first failure is the one reported.
template <typename R>
constexpr auto kFields = std::tuple<>();

// Reads the keys of one record. Strict: a value of another kind, or a missing
// required key, throws Failure. Lenient (import path): such values leave the
// member as it is instead. Keys read with a usable value are noted in `present`.
class Reader {
public:
  struct Failure {
    QString message;
  };

  Reader(QJsonObject map, bool lenient, QString prefix, QSet<QString> *present)
      : map_(std::move(map)), lenient_(lenient), prefix_(std::move(prefix)), present_(present) {}

  template <Reading How, typename R, typename T>
  void read(const Field<How, R, T> &field, R &record) {
    const char *key = field.key;
    T &out = record.*field.member;
    const QJsonValue v = value(key);
    if constexpr (How == Reading::AsText) {
      if (absent(v)) return;
      mark(key);
      out = v.isObject() || v.isArray() ? QString::fromUtf8(json::compact(v)) : json::text(v);
    } else if constexpr (isA<T, QList>) {
      static_assert(How == Reading::Optional);
      readList(key, v, out);
    } else {
      static_assert(How != Reading::Identity || std::is_same_v<T, QString>);
      if (How == Reading::Optional && absent(v)) return;
      if (auto exact = exactly<T>(key, v)) return take(key, out, std::move(*exact));
      if (lenient_) {
        if (auto loose = loosely<How, T>(v)) return take(key, out, std::move(*loose));
        if (How != Reading::Identity) return;
      }
      fail(key, v, wanted<T>());
    }
  }

private:
  // The value when it is of the member's kind.
  template <typename T>
  std::optional<T> exactly([[maybe_unused]] const char *key, const QJsonValue &v) {
    if constexpr (isA<T, std::optional>) {
      if (auto inner = exactly<typename T::value_type>(key, v)) return T(std::move(*inner));
      return std::nullopt;
    } else if constexpr (isRecord<T>) {
      if (!v.isObject()) return std::nullopt;
      mark(key);
      Reader sub(v.toObject(), lenient_, path(key) + QLatin1Char('/'), present_);
      return T::read(sub);
    } else if constexpr (std::is_same_v<T, qint64>) return integralOf(v);
    else if constexpr (std::is_same_v<T, double>) return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    else if constexpr (std::is_same_v<T, bool>) return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
    else if constexpr (std::is_same_v<T, QString>) return v.isString() ? std::optional(v.toString()) : std::nullopt;
    else if constexpr (std::is_same_v<T, QJsonObject>) return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
    else return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
  }

  // What the import path makes of a value of another kind: numbers and
  // truth values written as text, an identity written as a number.
  template <Reading How, typename T>
  static std::optional<T> loosely([[maybe_unused]] const QJsonValue &v) {
    if constexpr (How == Reading::Identity) {
      if (v.isDouble()) return json::text(v);
    } else if constexpr (std::is_same_v<T, qint64>) {
      bool ok = false;
      const qint64 i = v.toString().trimmed().toLongLong(&ok);
      if (v.isString() && ok) return i;
    } else if constexpr (std::is_same_v<T, double>) {
      if (v.isString()) return json::optionalNumber(v);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (v.isDouble()) return v.toDouble() != 0;
      const QString s = v.toString().trimmed().toLower();
      if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
      if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
    }
    return std::nullopt;
  }

  template <typename T>
  static const char *wanted() {
    if constexpr (isA<T, std::optional>) return wanted<typename T::value_type>();
    else if constexpr (isRecord<T> || std::is_same_v<T, QJsonObject>) return "object";
    else if constexpr (std::is_same_v<T, qint64>) return "integer";
    else if constexpr (std::is_same_v<T, double>) return "number";
    else if constexpr (std::is_same_v<T, bool>) return "boolean";
    else if constexpr (std::is_same_v<T, QString>) return "text";
    else return "list";
  }

  // An object whose "data" is a list of records; absent or null keeps the list empty.
  template <typename R>
  void readList(const char *key, const QJsonValue &v, QList<R> &out) {
    if (absent(v)) return;
    const QJsonValue data = v.isObject() ? v.toObject().value(QStringLiteral("data")) : QJsonValue();
    if (!data.isArray()) {
      if (lenient_) return;
      fail(key, data, "object with a \"data\" list");
    }
    const QJsonArray items = data.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
      const QJsonValue item = items.at(i);
      const QString itemPath = path(key) + QStringLiteral("/data/") + QString::number(i) + QLatin1Char('/');
      if (!item.isObject()) {
        if (lenient_) continue;
        throw Failure{QStringLiteral("\"%1\": expected object, found %2").arg(itemPath.chopped(1), kindOf(item))};
      }
      Reader sub(item.toObject(), lenient_, itemPath, nullptr);
      out.append(R::read(sub));
    }
    mark(key);
  }

  template <typename T, typename V>
  void take(const char *key, T &out, V &&v) {
    mark(key);
    out = std::forward<V>(v);
  }
  QJsonValue value(const char *key) const { return map_.value(QLatin1String(key)); }
  QString path(const char *key) const { return prefix_ + QLatin1String(key); }
  void mark(const char *key) {
    if (present_) present_->insert(path(key));
  }
  [[noreturn]] void fail(const char *key, const QJsonValue &v, const char *wanted) const {
    if (v.isUndefined()) throw Failure{QStringLiteral("\"%1\" is missing").arg(path(key))};
    throw Failure{QStringLiteral("\"%1\": expected %2, found %3").arg(path(key), QLatin1String(wanted), kindOf(v))};
  }

  QJsonObject map_;
  bool lenient_;
  QString prefix_;
  QSet<QString> *present_;
};

template <typename T>
QJsonValue toValue(const T &v) {
  if constexpr (isA<T, std::optional>) return v ? toValue(*v) : QJsonValue(QJsonValue::Null);
  else if constexpr (isA<T, QList>) {
    QJsonArray list;
    for (const auto &item : v) list.append(item.toJson());
    return QJsonObject{{QStringLiteral("data"), list}};
  } else if constexpr (isRecord<T>) return v.toJson();
  else if constexpr (std::is_same_v<T, qint64>) return static_cast<double>(v);
  else return QJsonValue(v);
}

template <typename R>
std::optional<R> convert(const QJsonObject &map, bool lenient, QString *error) {
  QSet<QString> present;
  constexpr bool notesKeys = requires(R r) { r.presentKeys; };
  try {
    Reader r(map, lenient, QString(), notesKeys ? &present : nullptr);
    R out = R::read(r);
    if constexpr (notesKeys) out.presentKeys = std::move(present);
    return out;
  } catch (const Reader::Failure &f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
}
}  // namespace jsonfields

template <typename R>
std::optional<R> JsonRecord<R>::fromJson(const QJsonObject &map, QString *error) {
  return jsonfields::convert<R>(map, false, error);
}

template <typename R>
R JsonRecord<R>::read(jsonfields::Reader &r) {
  R out;
  std::apply([&](const auto &...field) { (r.read(field, out), ...); }, jsonfields::kFields<R>);
  return out;
}

template <typename R>
QJsonObject JsonRecord<R>::toJson() const {
  const R &self = static_cast<const R &>(*this);
  QJsonObject o;
  std::apply([&](const auto &...f) { (o.insert(QLatin1String(f.key), jsonfields::toValue(self.*f.member)), ...); }, jsonfields::kFields<R>);
  return o;
}
