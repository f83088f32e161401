#include "data/models/document_model.h"

#include "core/json.h"

#include <QJsonValue>
#include <cmath>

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
}  // namespace

// Reads the keys of one record. Strict: a value of another kind, or a missing
// required key, throws Failure. Lenient (import path): such values take their
// defaults instead. Keys read with a usable value are noted in `present`.
class JsonRecordReader {
public:
  struct Failure {
    QString message;
  };

  JsonRecordReader(QJsonObject map, bool lenient, QString prefix, QSet<QString> *present)
      : map_(std::move(map)), lenient_(lenient), prefix_(std::move(prefix)), present_(present) {}

  [[nodiscard]] bool lenient() const { return lenient_; }

  // Required in both readings; the import path also takes a number as its text.
  QString key(const char *key) {
    const QJsonValue v = value(key);
    if (v.isString()) return take(key, v.toString());
    if (lenient_ && v.isDouble()) return take(key, json::text(v));
    fail(key, v, "text");
  }

  QString requiredText(const char *key) {
    const QJsonValue v = value(key);
    if (v.isString()) return take(key, v.toString());
    if (lenient_) return QString();
    fail(key, v, "text");
  }

  QString text(const char *key, const QString &fallback = QString()) {
    const QJsonValue v = value(key);
    if (absent(v)) return fallback;
    if (v.isString()) return take(key, v.toString());
    if (lenient_) return fallback;
    fail(key, v, "text");
  }

  std::optional<QString> nullableText(const char *key) {
    const QJsonValue v = value(key);
    if (absent(v)) return std::nullopt;
    if (v.isString()) return take(key, v.toString());
    if (lenient_) return std::nullopt;
    fail(key, v, "text");
  }

  // Any value shown as text; absent or null gives "null".
  QString textForm(const char *key) {
    const QJsonValue v = value(key);
    if (absent(v)) return QStringLiteral("null");
    mark(key);
    if (v.isObject() || v.isArray()) return QString::fromUtf8(json::compact(v));
    return json::text(v);
  }

  double number(const char *key, double fallback) {
    const QJsonValue v = value(key);
    if (absent(v)) return fallback;
    if (v.isDouble()) return take(key, v.toDouble());
    if (lenient_) {
      const double d = json::number(v, std::nan(""));
      if (v.isString() && std::isfinite(d)) return take(key, d);
      return fallback;
    }
    fail(key, v, "number");
  }

  qint64 integer(const char *key, qint64 fallback) {
    const QJsonValue v = value(key);
    if (absent(v)) return fallback;
    if (const auto i = integralOf(v)) return take(key, *i);
    if (lenient_) {
      if (v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok) return take(key, i);
      }
      return fallback;
    }
    fail(key, v, "integer");
  }

  qint64 requiredInteger(const char *key) {
    const QJsonValue v = value(key);
    if (const auto i = integralOf(v)) return take(key, *i);
    if (lenient_) return integer(key, 0);
    fail(key, v, "integer");
  }

  std::optional<qint64> nullableInteger(const char *key) {
    const QJsonValue v = value(key);
    if (absent(v)) return std::nullopt;
    if (const auto i = integralOf(v)) return take(key, *i);
    if (lenient_) return std::nullopt;
    fail(key, v, "integer");
  }

  bool boolean(const char *key, bool fallback) {
    const QJsonValue v = value(key);
    if (absent(v)) return fallback;
    if (v.isBool()) return take(key, v.toBool());
    if (lenient_) {
      if (v.isDouble()) return take(key, v.toDouble() != 0);
      const QString s = v.toString().trimmed().toLower();
      if (s == QLatin1String("true") || s == QLatin1String("1")) return take(key, true);
      if (s == QLatin1String("false") || s == QLatin1String("0")) return take(key, false);
      return fallback;
    }
    fail(key, v, "boolean");
  }

  QJsonObject requiredObject(const char *key) {
    const QJsonValue v = value(key);
    if (v.isObject()) return take(key, v.toObject());
    if (lenient_) return QJsonObject();
    fail(key, v, "object");
  }

  QJsonArray requiredArray(const char *key) {
    const QJsonValue v = value(key);
    if (v.isArray()) return take(key, v.toArray());
    if (lenient_) return QJsonArray();
    fail(key, v, "list");
  }

  // An object key converted by its record; absent or null gives the empty form.
  template <typename R>
  R object(const char *key, R emptyForm) {
    const QJsonValue v = value(key);
    if (absent(v)) return emptyForm;
    if (!v.isObject()) {
      if (lenient_) return emptyForm;
      fail(key, v, "object");
    }
    mark(key);
    JsonRecordReader sub(v.toObject(), lenient_, path(key) + QLatin1Char('/'), present_);
    return R::read(sub);
  }

  // A required object key converted by its record.
  template <typename R>
  R record(const char *key) {
    const QJsonValue v = value(key);
    if (!v.isObject()) {
      if (lenient_) return R{};
      fail(key, v, "object");
    }
    mark(key);
    JsonRecordReader sub(v.toObject(), lenient_, path(key) + QLatin1Char('/'), present_);
    return R::read(sub);
  }

  template <typename R>
  std::optional<R> optionalObject(const char *key) {
    const QJsonValue v = value(key);
    if (absent(v)) return std::nullopt;
    if (!v.isObject()) {
      if (lenient_) return std::nullopt;
      fail(key, v, "object");
    }
    mark(key);
    JsonRecordReader sub(v.toObject(), lenient_, path(key) + QLatin1Char('/'), present_);
    return R::read(sub);
  }

  // An object whose "data" is a list of records; absent or null gives an empty list.
  template <typename R>
  QList<R> dataList(const char *key) {
    const QJsonValue v = value(key);
    QList<R> out;
    if (absent(v)) return out;
    const QJsonValue data = v.isObject() ? v.toObject().value(QStringLiteral("data")) : QJsonValue();
    if (!data.isArray()) {
      if (lenient_) return out;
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
    return out;
  }

private:
  template <typename V>
  V take(const char *key, V v) {
    mark(key);
    return v;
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
template <typename R>
std::optional<R> strictConvert(const QJsonObject &map, QString *error) {
  try {
    JsonRecordReader r(map, false, QString(), nullptr);
    return R::read(r);
  } catch (const JsonRecordReader::Failure &f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
}

QJsonValue nullable(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue nullable(const std::optional<qint64> &v) {
  return v ? QJsonValue(static_cast<double>(*v)) : QJsonValue(QJsonValue::Null);
}

template <typename R>
QJsonObject dataObject(const QList<R> &items) {
  QJsonArray list;
  for (const R &item : items) list.append(item.toJson());
  return QJsonObject{{QStringLiteral("data"), list}};
}
}  // namespace

// ------------------------------------------------------------------ Publisher

Publisher Publisher::empty() { return Publisher{{}, {}, {}, {}, QString(), QString()}; }

Publisher Publisher::read(JsonRecordReader &r) {
  Publisher p;
  p.id = r.requiredText("id");
  p.webId = r.requiredText("web_id");
  p.documentsLink = r.requiredText("documents_link");
  p.title = r.requiredText("title");
  p.color = r.nullableText("color");
  p.logo = r.nullableText("logo");
  return p;
}

std::optional<Publisher> Publisher::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Publisher>(map, error);
}

QJsonObject Publisher::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("web_id"), webId},
          {QStringLiteral("documents_link"), documentsLink},
          {QStringLiteral("title"), title},
          {QStringLiteral("color"), nullable(color)},
          {QStringLiteral("logo"), nullable(logo)}};
}

// ------------------------------------------------------------------- Producer

Producer Producer::empty() {
  Producer p;
  p.docType = 0;
  p.native = 0;
  p.parentId = QStringLiteral("0");
  p.logo = QString();
  return p;
}

Producer Producer::read(JsonRecordReader &r) {
  Producer p;
  p.id = r.requiredText("id");
  p.webId = r.requiredText("web_id");
  p.documentsLink = r.requiredText("documents_link");
  p.title = r.requiredText("title");
  p.docType = r.nullableInteger("doc_type");
  p.native = r.nullableInteger("native");
  p.parentId = r.textForm("parent_id");
  p.logo = r.nullableText("logo");
  return p;
}

std::optional<Producer> Producer::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Producer>(map, error);
}

QJsonObject Producer::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("web_id"), webId},
          {QStringLiteral("documents_link"), documentsLink},
          {QStringLiteral("title"), title},
          {QStringLiteral("doc_type"), nullable(docType)},
          {QStringLiteral("native"), nullable(native)},
          {QStringLiteral("parent_id"), parentId},
          {QStringLiteral("logo"), nullable(logo)}};
}

// --------------------------------------------------------------- DocumentType

DocumentType DocumentType::empty() { return DocumentType{}; }

DocumentType DocumentType::read(JsonRecordReader &r) {
  DocumentType t;
  t.id = r.requiredText("id");
  t.title = r.requiredText("title");
  t.webId = r.requiredText("web_id");
  return t;
}

std::optional<DocumentType> DocumentType::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<DocumentType>(map, error);
}

QJsonObject DocumentType::toJson() const {
  return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("web_id"), webId}};
}

// ------------------------------------------------------------------- Language

Language Language::empty() { return Language{}; }

Language Language::read(JsonRecordReader &r) {
  Language l;
  l.id = r.requiredText("id");
  l.webId = r.requiredText("web_id");
  l.title = r.requiredText("title");
  l.langTitle = r.requiredText("lang_title");
  l.shortCode = r.requiredText("short");
  l.direction = r.requiredText("direction");
  l.image = r.requiredText("image");
  return l;
}

std::optional<Language> Language::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Language>(map, error);
}

QJsonObject Language::toJson() const {
  return {{QStringLiteral("id"), id},         {QStringLiteral("web_id"), webId},
          {QStringLiteral("title"), title},   {QStringLiteral("lang_title"), langTitle},
          {QStringLiteral("short"), shortCode}, {QStringLiteral("direction"), direction},
          {QStringLiteral("image"), image}};
}

// --------------------------------------------------------------------- Author

Author Author::read(JsonRecordReader &r) {
  Author a;
  a.id = r.requiredText("id");
  a.webId = r.requiredText("web_id");
  a.documentsLink = r.requiredText("documents_link");
  a.title = r.requiredText("title");
  a.logo = r.requiredText("logo");
  return a;
}

std::optional<Author> Author::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Author>(map, error);
}

QJsonObject Author::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("web_id"), webId},
          {QStringLiteral("documents_link"), documentsLink},
          {QStringLiteral("title"), title},
          {QStringLiteral("logo"), logo}};
}

// ----------------------------------------------------------------- Translator

Translator Translator::read(JsonRecordReader &r) {
  Translator t;
  t.id = r.requiredText("id");
  t.webId = r.requiredText("web_id");
  t.documentsLink = r.requiredText("documents_link");
  t.title = r.requiredText("title");
  t.logo = r.nullableText("logo");
  return t;
}

std::optional<Translator> Translator::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Translator>(map, error);
}

QJsonObject Translator::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("web_id"), webId},
          {QStringLiteral("documents_link"), documentsLink},
          {QStringLiteral("title"), title},
          {QStringLiteral("logo"), nullable(logo)}};
}

// ------------------------------------------------------------------- Category

Category Category::read(JsonRecordReader &r) {
  Category c;
  c.id = r.requiredText("id");
  c.webId = r.requiredText("web_id");
  c.parent = r.requiredInteger("parent");
  c.title = r.requiredText("title");
  c.icon = r.nullableText("icon");
  return c;
}

std::optional<Category> Category::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Category>(map, error);
}

QJsonObject Category::toJson() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("web_id"), webId},
          {QStringLiteral("parent"), static_cast<double>(parent)},
          {QStringLiteral("title"), title},
          {QStringLiteral("icon"), nullable(icon)}};
}

// ------------------------------------------------------------------------ Tag

Tag Tag::read(JsonRecordReader &r) {
  Tag t;
  t.id = r.requiredText("id");
  t.webId = r.requiredText("web_id");
  t.title = r.requiredText("title");
  return t;
}

std::optional<Tag> Tag::fromJson(const QJsonObject &map, QString *error) { return strictConvert<Tag>(map, error); }

QJsonObject Tag::toJson() const {
  return {{QStringLiteral("id"), id}, {QStringLiteral("web_id"), webId}, {QStringLiteral("title"), title}};
}

// ----------------------------------------------------- Pagination, Meta, Comments

Pagination Pagination::read(JsonRecordReader &r) {
  Pagination p;
  p.total = r.requiredInteger("total");
  p.count = r.requiredInteger("count");
  p.perPage = r.requiredInteger("per_page");
  p.currentPage = r.requiredInteger("current_page");
  p.totalPages = r.requiredInteger("total_pages");
  p.links = r.requiredObject("links");
  return p;
}

std::optional<Pagination> Pagination::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Pagination>(map, error);
}

QJsonObject Pagination::toJson() const {
  return {{QStringLiteral("total"), static_cast<double>(total)},
          {QStringLiteral("count"), static_cast<double>(count)},
          {QStringLiteral("per_page"), static_cast<double>(perPage)},
          {QStringLiteral("current_page"), static_cast<double>(currentPage)},
          {QStringLiteral("total_pages"), static_cast<double>(totalPages)},
          {QStringLiteral("links"), links}};
}

Meta Meta::read(JsonRecordReader &r) {
  Meta m;
  m.pagination = r.record<Pagination>("pagination");
  return m;
}

std::optional<Meta> Meta::fromJson(const QJsonObject &map, QString *error) { return strictConvert<Meta>(map, error); }

QJsonObject Meta::toJson() const { return {{QStringLiteral("pagination"), pagination.toJson()}}; }

Comments Comments::empty() { return Comments{}; }

Comments Comments::read(JsonRecordReader &r) {
  Comments c;
  c.data = r.requiredArray("data");
  c.meta = r.optionalObject<Meta>("meta");
  return c;
}

std::optional<Comments> Comments::fromJson(const QJsonObject &map, QString *error) {
  return strictConvert<Comments>(map, error);
}

QJsonObject Comments::toJson() const {
  return {{QStringLiteral("data"), data},
          {QStringLiteral("meta"), meta ? QJsonValue(meta->toJson()) : QJsonValue(QJsonValue::Null)}};
}

// -------------------------------------------------------------- DocumentModel

DocumentModel DocumentModel::read(JsonRecordReader &r) {
  DocumentModel d;
  d.id = r.key("id");
  d.webId = r.key("web_id");
  d.title = r.key("title");
  d.coverPrice = r.number("cover_price", 0);
  d.digitalPrice = r.number("digital_price", 0);
  d.unit = r.text("unit");
  d.description = r.text("description");
  d.contents = r.text("contents");
  d.summary = r.text("summary");
  d.printedEdition = r.text("printed_edition");
  d.publishDate = r.text("publish_date");
  d.digitalPublishDate = r.textForm("digital_publish_date");
  d.publishDateFa = r.textForm("publish_date_fa");
  d.page = r.integer("page", 1);
  d.size = r.number("size", 1);
  d.isPdf = r.integer("is_pdf", 0);
  d.fileType = r.integer("file_type", 0);
  d.rateCount = r.textForm("rate_count");
  d.rate = r.textForm("rate");
  d.isbn = r.text("isbn");
  d.nbn = r.text("nbn");
  d.lcc = r.text("lcc");
  d.ddc = r.text("ddc");
  d.video = r.text("video");
  d.isBought = r.boolean("is_bought", true);
  d.hasSample = r.boolean("has_sample", false);
  d.image = r.text("image");
  d.publisher = r.object<Publisher>("publisher", Publisher::empty());
  d.producer = r.object<Producer>("producer", Producer::empty());
  d.type = r.object<DocumentType>("type", DocumentType::empty());
  d.language = r.object<Language>("language", Language::empty());
  d.discount = r.number("discount", 0);
  d.authors = r.dataList<Author>("authors");
  d.translaters = r.dataList<Translator>("translaters");
  d.comments = r.object<Comments>("comments", Comments::empty());
  d.categories = r.dataList<Category>("categories");
  d.tags = r.dataList<Tag>("tags");
  d.addToLibraryDate = r.integer("add_to_library_date", 1);
  return d;
}

std::optional<DocumentModel> DocumentModel::fromJson(const QJsonObject &map, QString *error) {
  QSet<QString> present;
  try {
    JsonRecordReader r(map, false, QString(), &present);
    DocumentModel d = read(r);
    d.presentKeys = std::move(present);
    return d;
  } catch (const JsonRecordReader::Failure &f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
}

std::optional<DocumentModel> DocumentModel::fromImportMap(const QJsonObject &map, QString *error) {
  QSet<QString> present;
  try {
    JsonRecordReader r(map, true, QString(), &present);
    DocumentModel d = read(r);
    d.presentKeys = std::move(present);
    return d;
  } catch (const JsonRecordReader::Failure &f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
}

QJsonObject DocumentModel::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), id);
  o.insert(QStringLiteral("web_id"), webId);
  o.insert(QStringLiteral("title"), title);
  o.insert(QStringLiteral("cover_price"), coverPrice);
  o.insert(QStringLiteral("digital_price"), digitalPrice);
  o.insert(QStringLiteral("unit"), unit);
  o.insert(QStringLiteral("description"), description);
  o.insert(QStringLiteral("contents"), contents);
  o.insert(QStringLiteral("summary"), summary);
  o.insert(QStringLiteral("printed_edition"), printedEdition);
  o.insert(QStringLiteral("publish_date"), publishDate);
  o.insert(QStringLiteral("digital_publish_date"), digitalPublishDate);
  o.insert(QStringLiteral("publish_date_fa"), publishDateFa);
  o.insert(QStringLiteral("page"), static_cast<double>(page));
  o.insert(QStringLiteral("size"), size);
  o.insert(QStringLiteral("is_pdf"), static_cast<double>(isPdf));
  o.insert(QStringLiteral("file_type"), static_cast<double>(fileType));
  o.insert(QStringLiteral("rate_count"), rateCount);
  o.insert(QStringLiteral("rate"), rate);
  o.insert(QStringLiteral("isbn"), isbn);
  o.insert(QStringLiteral("nbn"), nbn);
  o.insert(QStringLiteral("lcc"), lcc);
  o.insert(QStringLiteral("ddc"), ddc);
  o.insert(QStringLiteral("video"), video);
  o.insert(QStringLiteral("is_bought"), isBought);
  o.insert(QStringLiteral("has_sample"), hasSample);
  o.insert(QStringLiteral("image"), image);
  o.insert(QStringLiteral("publisher"), publisher.toJson());
  o.insert(QStringLiteral("producer"), producer.toJson());
  o.insert(QStringLiteral("type"), type.toJson());
  o.insert(QStringLiteral("language"), language.toJson());
  o.insert(QStringLiteral("discount"), discount);
  o.insert(QStringLiteral("authors"), dataObject(authors));
  o.insert(QStringLiteral("translaters"), dataObject(translaters));
  o.insert(QStringLiteral("comments"), comments.toJson());
  o.insert(QStringLiteral("categories"), dataObject(categories));
  o.insert(QStringLiteral("tags"), dataObject(tags));
  o.insert(QStringLiteral("add_to_library_date"), static_cast<double>(addToLibraryDate));
  return o;
}

QString DocumentModel::bookKey() const {
  const qsizetype dash = webId.indexOf(QLatin1Char('-'));
  return (dash < 0 ? webId : webId.left(dash)).trimmed();
}
