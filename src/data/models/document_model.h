#pragma once
// Typed form of a document map on the import path: the book's local `books`
// row is written from it. fromJson is the strict reading (a missing required
// key or a value of another kind fails it as a whole); fromImportMap is the
// reading the archive import uses, which needs only "id", "web_id" and
// "title" and lets every other key fall back to its default.
//
// Each record lists its fields once, with their keys and how they are read
// (document_model.cpp); reading and writing both follow that list. A key that
// is absent or null, or unusable on the import path, leaves the member at its
// initial value below.
#include "core/json_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct Publisher : JsonRecord<Publisher> {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<QString> color;
  std::optional<QString> logo;

  static Publisher empty();
};

struct Producer : JsonRecord<Producer> {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<qint64> docType;
  std::optional<qint64> native;
  QString parentId = QStringLiteral("null");
  std::optional<QString> logo;

  static Producer empty();
};

struct DocumentType : JsonRecord<DocumentType> {
  QString id;
  QString title;
  QString webId;

  static DocumentType empty() { return {}; }
};

struct Language : JsonRecord<Language> {
  QString id;
  QString webId;
  QString title;
  QString langTitle;
  QString shortCode;  // the key "short"
  QString direction;
  QString image;

  static Language empty() { return {}; }
};

struct Author : JsonRecord<Author> {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  QString logo;
};

struct Translator : JsonRecord<Translator> {
  QString id;
  QString webId;
  QString documentsLink;
  QString title;
  std::optional<QString> logo;
};

struct Category : JsonRecord<Category> {
  QString id;
  QString webId;
  qint64 parent = 0;
  QString title;
  std::optional<QString> icon;
};

struct Tag : JsonRecord<Tag> {
  QString id;
  QString webId;
  QString title;
};

struct Pagination : JsonRecord<Pagination> {
  qint64 total = 0;
  qint64 count = 0;
  qint64 perPage = 0;
  qint64 currentPage = 0;
  qint64 totalPages = 0;
  QJsonObject links;
};

struct Meta : JsonRecord<Meta> {
  Pagination pagination;
};

struct Comments : JsonRecord<Comments> {
  QJsonArray data;
  std::optional<Meta> meta;

  static Comments empty() { return {}; }
};

struct DocumentModel : JsonRecord<DocumentModel> {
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

  static std::optional<DocumentModel> fromImportMap(const QJsonObject &map, QString *error = nullptr);
  // The numeric part of "web_id": the text before the first "-", trimmed.
  [[nodiscard]] QString bookKey() const;
};
