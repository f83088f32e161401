// Archives of bought books and of free samples, made by the book generator
// from each catalogue document's file type: a text book's SQL script, a PDF
// or an EPUB, zipped. Both downloads want the demo account's bearer token; a
// book also has to be among the account's bought documents.
#include "store_routes.h"

#include "book_generator.h"
#include "local_store.h"
#include "pdf_generator.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QTemporaryDir>

namespace storeroutes {
namespace {

// The bought documents of the books fixture (documents_books.json).
const char *const kBought[] = {"2001", "2002", "2003"};

QString idText(const QJsonValue &v) { return v.isString() ? v.toString() : QString::number(v.toInteger()); }

bool isBought(LocalStore &store, const QString &id) {
  for (const QJsonValue &v : store.state(QStringLiteral("bought")).toArray())
    if (idText(v) == id) return true;
  return false;
}

QString bookKeyOf(const QJsonObject &doc) {
  return doc.value(QStringLiteral("web_id")).toString().section(QLatin1Char('-'), 0, 0).trimmed();
}

// A PDF sample: 20 pages, each with its number printed large and a line
// that tells it from the book's own pages.
QByteArray pdfSampleArchive(const QString &title) {
  constexpr int kPages = 20;
  QList<pdfgen::Page> pages;
  for (int i = 1; i <= kPages; ++i) {
    pdfgen::Page page;
    page.number = i;
    page.lines = {title, QStringLiteral("نمونه، صفحه %1 از %2").arg(i).arg(kPages),
                  QStringLiteral("Sample page %1 of %2").arg(i).arg(kPages)};
    pages << page;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sample.pdf"));
  QFile file(path);
  if (!pdfgen::writePages(path, pages) || !file.open(QIODevice::ReadOnly)) return {};
  return bookgen::zip({bookgen::entry(QStringLiteral("sample.pdf"), file.readAll())});
}

// Book 2002, a Persian guide, is set the way typesetting tools set such
// books, one page for each kind of text that is hard to read back: fonts
// that map only some glyphs or name no map, non-joiners inside words,
// vowelled Arabic, a word hyphenated at a line end.
QByteArray hardTextArchive() {
  using pdfgen::TextCase;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("book.pdf"));
  QFile file(path);
  const QList<TextCase> pages{TextCase::UnmappedNamed, TextCase::UnmappedCharMap, TextCase::UnmappedBare,
                              TextCase::JoinerAsSpace, TextCase::JoinerGlyph,     TextCase::Vowelled,
                              TextCase::Hyphenated,    TextCase::NoMapJoiner,     TextCase::NoMapVowelled};
  if (!pdfgen::writeTextCases(path, pages) || !file.open(QIODevice::ReadOnly)) return {};
  return bookgen::zip({bookgen::entry(QStringLiteral("book.pdf"), file.readAll())});
}

// Small books, so tests stay quick; every document gets its own text.
QByteArray archiveFor(const QJsonObject &doc, bool sample) {
  const QString id = idText(doc.value(QStringLiteral("id")));
  const quint32 seed = id.toUInt() + (sample ? 7919 : 0);
  const QString title = doc.value(QStringLiteral("title")).toString();
  switch (doc.value(QStringLiteral("file_type")).toInt()) {
  case 1: {
    bookgen::TextBookOptions o;
    o.bookKey = bookKeyOf(doc);
    o.pages = sample ? 12 : 24;
    o.pageChars = 700;
    o.pagesPerChapter = sample ? 4 : 8;
    // The sample is pages 5 to 16 of its book, with a deeper contents.
    o.firstPage = sample ? 5 : 1;
    o.treeDepth = sample ? 3 : 1;
    o.seed = seed;
    return bookgen::textBookArchive(o);
  }
  case 2: {
    if (sample) return pdfSampleArchive(title);
    if (id == QLatin1String("2002")) return hardTextArchive();
    bookgen::PdfOptions o;
    o.title = title;
    o.pages = 6;
    return bookgen::pdfArchive(o);
  }
  case 3: {
    bookgen::EpubOptions o;
    o.title = title;
    o.chapters = sample ? 4 : 5;
    o.cover = true;
    o.seed = seed;
    return bookgen::epubArchive(o);
  }
  default:
    return {};
  }
}

QByteArray cachedArchive(const QJsonObject &doc, bool sample) {
  static QHash<QString, QByteArray> cache;
  const QString key = idText(doc.value(QStringLiteral("id"))) + (sample ? QStringLiteral("/sample") : QString());
  auto it = cache.constFind(key);
  if (it == cache.constEnd()) it = cache.insert(key, archiveFor(doc, sample));
  return *it;
}

StoreReply notFound() { return StoreReply::message(404, QStringLiteral("Not found.")); }

// GET /v2/documents/{id}/download
StoreReply download(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QString id = request.params.value(QStringLiteral("id"));
  const QJsonObject doc = store.document(id);
  if (doc.isEmpty()) return notFound();
  if (!isBought(store, id)) return StoreReply::message(403, QStringLiteral("This document has not been bought."));
  const QByteArray zip = cachedArchive(doc, false);
  if (zip.isEmpty()) return notFound();
  return StoreReply::bytes(zip, "application/zip");
}

// GET /v2/documents/{id}/download/sample/zip
StoreReply sample(LocalStore &store, const StoreRequest &request) {
  if (!isDemo(request)) return unauthenticated();
  const QJsonObject doc = store.document(request.params.value(QStringLiteral("id")));
  if (doc.isEmpty() || !doc.value(QStringLiteral("has_sample")).toBool()) return notFound();
  const QByteArray zip = cachedArchive(doc, true);
  if (zip.isEmpty()) return notFound();
  return StoreReply::bytes(zip, "application/zip");
}
}  // namespace

void installBooks(LocalStore &store) {
  QJsonArray bought = store.state(QStringLiteral("bought")).toArray();
  for (const char *id : kBought) {
    const QString text = QString::fromLatin1(id);
    bool present = false;
    for (const QJsonValue &v : bought) present = present || idText(v) == text;
    if (!present) bought.append(text);
  }
  store.setState(QStringLiteral("bought"), bought);
  store.route("GET", QStringLiteral("/v2/documents/:id/download"),
              [&store](const StoreRequest &r) { return download(store, r); });
  store.route("GET", QStringLiteral("/v2/documents/:id/download/sample/zip"),
              [&store](const StoreRequest &r) { return sample(store, r); });
}

}  // namespace storeroutes
