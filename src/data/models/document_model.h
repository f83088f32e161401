#pragma once
// Typed form of a document map on the import path: the book's local `books`
// row is written from it. fromJson is the strict reading (a missing required
// key or a value of another kind fails it as a whole); fromImportMap is the
// reading the archive import uses, which needs only "id", "web_id" and
// "title" and lets every other key fall back to its default.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class JsonRecordReader;

struct Publisher {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<QString> color;
  std::optional<QString> logo;

  static Publisher empty();
  static std::optional<Publisher> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Publisher read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Producer {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<qint64> docType;
  std::optional<qint64> native;
  QString parentId = QStringLiteral("null");
  std::optional<QString> logo;

  static Producer empty();
  static std::optional<Producer> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Producer read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct DocumentType {
  QString id;
  QString title;
  QString webId;

  static DocumentType empty();
  static std::optional<DocumentType> fromJson(const QJsonObject &map, QString *error = nullptr);
  static DocumentType read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Language {
  QString id;
  QString webId;
  QString title;
  QString langTitle;
  QString shortCode;  // the key "short"
  QString direction;
  QString image;

  static Language empty();
  static std::optional<Language> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Language read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Author {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  QString logo;

  static std::optional<Author> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Author read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Translator {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<QString> logo;

  static std::optional<Translator> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Translator read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Category {
  QString id;
  QString webId;
  qint64 parent = 0;
  QString title;
  std::optional<QString> icon;

  static std::optional<Category> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Category read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Tag {
  QString id;
  QString webId;
  QString title;

  static std::optional<Tag> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Tag read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Pagination {
  qint64 total = 0;
  qint64 count = 0;
  qint64 perPage = 0;
  qint64 currentPage = 0;
  qint64 totalPages = 0;
  QJsonObject links;

  static std::optional<Pagination> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Pagination read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Meta {
  Pagination pagination;

  static std::optional<Meta> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Meta read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct Comments {
  QJsonArray data;
  std::optional<Meta> meta;

  static Comments empty();
  static std::optional<Comments> fromJson(const QJsonObject &map, QString *error = nullptr);
  static Comments read(JsonRecordReader &r);
  [[nodiscard]] QJsonObject toJson() const;
};

struct DocumentModel {
  QString id;
  QString webId;
  QString title;
  double coverPrice = 0;
  double digitalPrice = 0;
  QString unit;
  QString description;
  QString contents;
  QString summary;
  QString printedEdition;
  QString publishDate;
  QString digitalPublishDate = QStringLiteral("null");
  QString publishDateFa = QStringLiteral("null");
  qint64 page = 1;
  double size = 1;
  qint64 isPdf = 0;
  qint64 fileType = 0;  // 1 text, 2 PDF, 3 EPUB
  QString rateCount = QStringLiteral("null");
  QString rate = QStringLiteral("null");
  QString isbn;
  QString nbn;
  QString lcc;
  QString ddc;
  QString video;
  bool isBought = true;
  bool hasSample = false;
  QString image;
  Publisher publisher = Publisher::empty();
  Producer producer = Producer::empty();
  DocumentType type = DocumentType::empty();
  Language language = Language::empty();
  double discount = 0;
  QList<Author> authors;
  QList<Translator> translaters;
  Comments comments = Comments::empty();
  QList<Category> categories;
  QList<Tag> tags;
  qint64 addToLibraryDate = 1;

  // Keys the source map carried with a usable value, nested ones as
  // "publisher/title"; a refresh of a stored row writes only what these cover.
  QSet<QString> presentKeys;
  [[nodiscard]] bool carries(const QString &key) const { return presentKeys.contains(key); }

  static std::optional<DocumentModel> fromJson(const QJsonObject &map, QString *error = nullptr);
  static std::optional<DocumentModel> fromImportMap(const QJsonObject &map, QString *error = nullptr);
  [[nodiscard]] QJsonObject toJson() const;
  // The numeric part of "web_id": the text before the first "-", trimmed.
  [[nodiscard]] QString bookKey() const;

private:
  static DocumentModel read(JsonRecordReader &r);
};
