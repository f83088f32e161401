#include "data/models/document_model.h"

#include "core/json.h"

#include <QJsonValue>
#include <cmath>
#include <tuple>
#include <type_traits>

namespace {
QString kindOf(const QJsonValue &v) {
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

bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

std::optional<qint64> integralOf(const QJsonValue &v) {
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

// The fields of each record, in reading order: the first failure is the one reported.
template <typename R>
constexpr auto kFields = std::tuple<>();

template <>
constexpr auto kFields<Publisher> = std::tuple{
    required("id", &Publisher::id), required("web_id", &Publisher::webId),
    required("documents_link", &Publisher::documentsLink), required("title", &Publisher::title),
    optional("color", &Publisher::color), optional("logo", &Publisher::logo)};

template <>
constexpr auto kFields<Producer> = std::tuple{
    required("id", &Producer::id), required("web_id", &Producer::webId),
    required("documents_link", &Producer::documentsLink), required("title", &Producer::title),
    optional("doc_type", &Producer::docType), optional("native", &Producer::native),
    asText("parent_id", &Producer::parentId), optional("logo", &Producer::logo)};

template <>
constexpr auto kFields<DocumentType> = std::tuple{
    required("id", &DocumentType::id), required("title", &DocumentType::title),
    required("web_id", &DocumentType::webId)};

template <>
constexpr auto kFields<Language> = std::tuple{
    required("id", &Language::id), required("web_id", &Language::webId), required("title", &Language::title),
    required("lang_title", &Language::langTitle), required("short", &Language::shortCode),
    required("direction", &Language::direction), required("image", &Language::image)};

template <>
constexpr auto kFields<Author> = std::tuple{
    required("id", &Author::id), required("web_id", &Author::webId),
    required("documents_link", &Author::documentsLink), required("title", &Author::title),
    required("logo", &Author::logo)};

template <>
constexpr auto kFields<Translator> = std::tuple{
    required("id", &Translator::id), required("web_id", &Translator::webId),
    required("documents_link", &Translator::documentsLink), required("title", &Translator::title),
    optional("logo", &Translator::logo)};

template <>
constexpr auto kFields<Category> = std::tuple{
    required("id", &Category::id), required("web_id", &Category::webId), required("parent", &Category::parent),
    required("title", &Category::title), optional("icon", &Category::icon)};

template <>
constexpr auto kFields<Tag> = std::tuple{
    required("id", &Tag::id), required("web_id", &Tag::webId), required("title", &Tag::title)};

template <>
constexpr auto kFields<Pagination> = std::tuple{
    required("total", &Pagination::total), required("count", &Pagination::count),
    required("per_page", &Pagination::perPage), required("current_page", &Pagination::currentPage),
    required("total_pages", &Pagination::totalPages), required("links", &Pagination::links)};

template <>
constexpr auto kFields<Meta> = std::tuple{required("pagination", &Meta::pagination)};

template <>
constexpr auto kFields<Comments> = std::tuple{required("data", &Comments::data), optional("meta", &Comments::meta)};

using D = DocumentModel;
template <>
constexpr auto kFields<DocumentModel> = std::tuple{
    identity("id", &D::id), identity("web_id", &D::webId), identity("title", &D::title),
    optional("cover_price", &D::coverPrice), optional("digital_price", &D::digitalPrice),
    optional("unit", &D::unit), optional("description", &D::description), optional("contents", &D::contents),
    optional("summary", &D::summary), optional("printed_edition", &D::printedEdition),
    optional("publish_date", &D::publishDate), asText("digital_publish_date", &D::digitalPublishDate),
    asText("publish_date_fa", &D::publishDateFa), optional("page", &D::page), optional("size", &D::size),
    optional("is_pdf", &D::isPdf), optional("file_type", &D::fileType), asText("rate_count", &D::rateCount),
    asText("rate", &D::rate), optional("isbn", &D::isbn), optional("nbn", &D::nbn), optional("lcc", &D::lcc),
    optional("ddc", &D::ddc), optional("video", &D::video), optional("is_bought", &D::isBought),
    optional("has_sample", &D::hasSample), optional("image", &D::image), optional("publisher", &D::publisher),
    optional("producer", &D::producer), optional("type", &D::type), optional("language", &D::language),
    optional("discount", &D::discount), optional("authors", &D::authors),
    optional("translaters", &D::translaters), optional("comments", &D::comments),
    optional("categories", &D::categories), optional("tags", &D::tags),
    optional("add_to_library_date", &D::addToLibraryDate)};
}  // namespace

// Reads the keys of one record. Strict: a value of another kind, or a missing
// required key, throws Failure. Lenient (import path): such values leave the
// member as it is instead. Keys read with a usable value are noted in `present`.
class JsonRecordReader {
public:
  struct Failure {
    QString message;
  };

  JsonRecordReader(QJsonObject map, bool lenient, QString prefix, QSet<QString> *present)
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
      JsonRecordReader sub(v.toObject(), lenient_, path(key) + QLatin1Char('/'), present_);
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
      JsonRecordReader sub(item.toObject(), lenient_, itemPath, nullptr);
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

namespace {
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
    JsonRecordReader r(map, lenient, QString(), notesKeys ? &present : nullptr);
    R out = R::read(r);
    if constexpr (notesKeys) out.presentKeys = std::move(present);
    return out;
  } catch (const JsonRecordReader::Failure &f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
}
}  // namespace

template <typename R>
std::optional<R> JsonRecord<R>::fromJson(const QJsonObject &map, QString *error) {
  return convert<R>(map, false, error);
}

template <typename R>
R JsonRecord<R>::read(JsonRecordReader &r) {
  R out;
  std::apply([&](const auto &...field) { (r.read(field, out), ...); }, kFields<R>);
  return out;
}

template <typename R>
QJsonObject JsonRecord<R>::toJson() const {
  const R &self = static_cast<const R &>(*this);
  QJsonObject o;
  std::apply([&](const auto &...f) { (o.insert(QLatin1String(f.key), toValue(self.*f.member)), ...); }, kFields<R>);
  return o;
}

template struct JsonRecord<Publisher>;
template struct JsonRecord<Producer>;
template struct JsonRecord<DocumentType>;
template struct JsonRecord<Language>;
template struct JsonRecord<Author>;
template struct JsonRecord<Translator>;
template struct JsonRecord<Category>;
template struct JsonRecord<Tag>;
template struct JsonRecord<Pagination>;
template struct JsonRecord<Meta>;
template struct JsonRecord<Comments>;
template struct JsonRecord<DocumentModel>;

// The forms a document without the key writes: texts where reading gives null.
Publisher Publisher::empty() {
  Publisher p;
  p.color = p.logo = QString();
  return p;
}

Producer Producer::empty() {
  Producer p;
  p.docType = p.native = 0;
  p.parentId = QStringLiteral("0");
  p.logo = QString();
  return p;
}

std::optional<DocumentModel> DocumentModel::fromImportMap(const QJsonObject &map, QString *error) {
  return convert<DocumentModel>(map, true, error);
}

QString DocumentModel::bookKey() const {
  const qsizetype dash = webId.indexOf(QLatin1Char('-'));
  return (dash < 0 ? webId : webId.left(dash)).trimmed();
}
