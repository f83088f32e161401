/*
 * Binds each model struct to its JSON keys: one kFields specialization per record names every
 * member together with its key, wrapped in required, optional, identity or asText. The JsonRecord
 * template is then instantiated here for each record against those lists. The empty() factories
 * give the nested records their initial forms. fromImportMap passes a map to jsonfields::convert
 * for the import reading, and bookKey cuts the book key out of web_id.
 */
#include "data/models/document_model.h"

#include "core/json_fields.h"

// Each record's fields, once; reading and writing both follow these lists.
namespace jsonfields {
template <>
constexpr auto kFields<Publisher> = std::tuple{
    required("id", &Publisher::id), required("web_id", &Publisher::webId),
    required("documents_link", &Publisher::documentsLink), required("title", &Publisher::title),
    optional("color", &Publisher::color), optional("logo", &Publisher::logo)};

// parent_id goes through asText into a QString member whose initial value is "null";
// Producer::empty below sets it to "0" instead for a document's nested default.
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

// All seven keys are marked required, image included; the key "short" is the one that fills
// shortCode.
template <>
constexpr auto kFields<Language> = std::tuple{
    required("id", &Language::id), required("web_id", &Language::webId), required("title", &Language::title),
    required("lang_title", &Language::langTitle), required("short", &Language::shortCode),
    required("direction", &Language::direction), required("image", &Language::image)};

// Author marks logo required and holds it in a plain QString, unlike Translator and Publisher,
// whose logo is optional.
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

// parent is a required number held in a qint64 member, unlike the ids, which are texts.
template <>
constexpr auto kFields<Category> = std::tuple{
    required("id", &Category::id), required("web_id", &Category::webId), required("parent", &Category::parent),
    required("title", &Category::title), optional("icon", &Category::icon)};

template <>
constexpr auto kFields<Tag> = std::tuple{
    required("id", &Tag::id), required("web_id", &Tag::webId), required("title", &Tag::title)};

// links is kept as a raw QJsonObject; Meta and Comments below nest this record, so a comments map
// reaches it through "meta", then "pagination".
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
// Only id, web_id and title use identity, the three keys the header names as all the import
// reading needs; the asText fields are QString members that start as "null", and the nested
// records start from the empty() forms set in the header.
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
}  // namespace jsonfields

// Explicit instantiation definitions: each JsonRecord specialization is emitted in this file,
// where the field lists above are visible.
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
  // color and logo become engaged optionals holding a null QString, rather than nullopt.
  Publisher p;
  p.color = p.logo = QString();
  return p;
}

// docType and native become 0, and parentId becomes "0" in place of the member default "null";
// logo is an engaged null QString.
Producer Producer::empty() {
  Producer p;
  p.docType = p.native = 0;
  p.parentId = QStringLiteral("0");
  p.logo = QString();
  return p;
}

// Delegates wholly to jsonfields::convert, with its flag set to true, over the same field list the
// other readings follow.
std::optional<DocumentModel> DocumentModel::fromImportMap(const QJsonObject &map, QString *error) {
  return jsonfields::convert<DocumentModel>(map, true, error);
}

// For "1234-abc" the dash at index 4 gives "1234"; " 56 " has no dash and trims to "56"; "12-3-4"
// gives "12", since only the first dash counts; "-x" gives an empty key, because a dash at index 0
// leaves nothing before it.
QString DocumentModel::bookKey() const {
  const qsizetype dash = webId.indexOf(QLatin1Char('-'));
  return (dash < 0 ? webId : webId.left(dash)).trimmed();
}
