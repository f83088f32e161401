#include "core/epub_book.h"

#include "core/html_tree.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

const QString kContainer = QStringLiteral("META-INF/container.xml");
const QString kEncryption = QStringLiteral("META-INF/encryption.xml");

void setError(QString *error, const QString &text) {
  if (error) *error = text;
}

bool isHtmlType(const QString &mediaType) {
  const QString t = mediaType.trimmed().toLower();
  return t == QLatin1String("application/xhtml+xml") || t == QLatin1String("text/html");
}

QString folderOf(const QString &path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

// Reads a whole entry that must be there; nullopt with the error otherwise.
std::optional<QByteArray> readEntry(ZipArchive &zip, const QString &name, QString *error) {
  const int index = zip.find(name);
  if (index < 0) {
    setError(error, QStringLiteral("the book has no %1").arg(name));
    return std::nullopt;
  }
  if (zip.isEncrypted(index)) {
    setError(error, QStringLiteral("%1 is encrypted").arg(name));
    return std::nullopt;
  }
  QString why;
  std::optional<QByteArray> bytes = zip.read(index, &why);
  if (!bytes) setError(error, QStringLiteral("%1 cannot be read: %2").arg(name, why));
  return bytes;
}

QString xmlError(const QString &name, const QXmlStreamReader &xml) {
  return QStringLiteral("%1 is not well-formed XML (line %2: %3)")
      .arg(name)
      .arg(xml.lineNumber())
      .arg(xml.errorString());
}

// The package document named by container.xml.
std::optional<QString> packagePath(ZipArchive &zip, QString *error) {
  const std::optional<QByteArray> bytes = readEntry(zip, kContainer, error);
  if (!bytes) return std::nullopt;
  QXmlStreamReader xml(*bytes);
  QString first, package;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("rootfile")) continue;
    const QString path = xml.attributes().value(QLatin1String("full-path")).toString().trimmed();
    if (path.isEmpty()) continue;
    if (first.isEmpty()) first = path;
    const QString type = xml.attributes().value(QLatin1String("media-type")).toString().trimmed();
    if (type.compare(QLatin1String("application/oebps-package+xml"), Qt::CaseInsensitive) == 0) {
      package = path;
      break;
    }
  }
  if (xml.hasError() && package.isEmpty()) {
    setError(error, xmlError(kContainer, xml));
    return std::nullopt;
  }
  if (package.isEmpty()) package = first;
  if (package.isEmpty()) {
    setError(error, QStringLiteral("%1 names no package document").arg(kContainer));
    return std::nullopt;
  }
  const QString resolved = epub::resolveHref(QString(), package);
  if (resolved.isEmpty()) {
    setError(error, QStringLiteral("%1 names a package outside the book").arg(kContainer));
    return std::nullopt;
  }
  return resolved;
}

struct ManifestItem {
  QString id;
  QString href;  // as written, percent escapes decoded
  QString path;  // the archive entry
  QString mediaType;
  QString properties;
};

struct Package {
  QString title;
  QList<ManifestItem> items;
  QString tocId;  // the spine's NCX
};

std::optional<Package> readPackage(ZipArchive &zip, const QString &path, QString *error) {
  const std::optional<QByteArray> bytes = readEntry(zip, path, error);
  if (!bytes) return std::nullopt;
  const QString folder = folderOf(path);
  Package package;
  QXmlStreamReader xml(*bytes);
  bool inMetadata = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("metadata")) inMetadata = false;
    if (token != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    const QXmlStreamAttributes a = xml.attributes();
    if (name == QLatin1String("metadata")) {
      inMetadata = true;
    } else if (inMetadata && name == QLatin1String("title") && package.title.isEmpty()) {
      package.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    } else if (name == QLatin1String("item")) {
      ManifestItem item;
      item.id = a.value(QLatin1String("id")).toString();
      const QString href = a.value(QLatin1String("href")).toString().trimmed();
      item.href = QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 0, 0).toUtf8());
      item.path = epub::resolveHref(folder, href);
      item.mediaType = a.value(QLatin1String("media-type")).toString();
      item.properties = a.value(QLatin1String("properties")).toString();
      package.items << item;
    } else if (name == QLatin1String("spine")) {
      package.tocId = a.value(QLatin1String("toc")).toString();
    }
  }
  if (xml.hasError()) {
    setError(error, xmlError(path, xml));
    return std::nullopt;
  }
  return package;
}

// Entries that META-INF/encryption.xml lists; their bytes are ciphertext.
std::optional<QSet<QString>> encryptedEntries(ZipArchive &zip, QString *error) {
  QSet<QString> out;
  if (zip.find(kEncryption) < 0) return out;
  const std::optional<QByteArray> bytes = readEntry(zip, kEncryption, error);
  if (!bytes) return std::nullopt;
  QXmlStreamReader xml(*bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("CipherReference")) continue;
    const QString uri = epub::resolveHref(QString(), xml.attributes().value(QLatin1String("URI")).toString());
    if (!uri.isEmpty()) out.insert(uri);
  }
  if (xml.hasError()) {
    setError(error, xmlError(kEncryption, xml));
    return std::nullopt;
  }
  return out;
}

// The table of contents of an EPUB 3 navigation document: the links of its
// "toc" nav (or of its first nav), with their nesting.
QList<EpubNavigationPoint> navFromDocument(const QString &text, const QString &folder,
                                           const QHash<QString, QString> &nameOfPath) {
  QList<EpubNavigationPoint> out;
  const html::Document doc = html::Document::parse(text);
  const QList<html::Node *> navs = doc.body()->elementsByTagName(u"nav");
  const html::Node *toc = nullptr;
  for (const html::Node *nav : navs) {
    if (nav->attribute(u"epub:type").split(QLatin1Char(' ')).contains(QLatin1String("toc"))) {
      toc = nav;
      break;
    }
  }
  if (!toc && !navs.isEmpty()) toc = navs.first();
  if (!toc) return out;
  for (const html::Node *a : toc->elementsByTagName(u"a")) {
    const QString path = epub::resolveHref(folder, a->attribute(u"href"));
    const QString title = a->textContent().simplified();
    if (title.isEmpty() || !nameOfPath.contains(path)) continue;
    int depth = -1;
    for (const html::Node *p = a; p && p != toc; p = p->parent())
      if (p->isElement(u"ol") || p->isElement(u"ul")) ++depth;
    out << EpubNavigationPoint{title, nameOfPath.value(path), std::max(0, depth)};
  }
  return out;
}

// The table of contents of an EPUB 2 NCX file: its navPoints, nested.
QList<EpubNavigationPoint> navFromNcx(const QByteArray &bytes, const QString &folder,
                                      const QHash<QString, QString> &nameOfPath) {
  QList<EpubNavigationPoint> out;
  QXmlStreamReader xml(bytes);
  int depth = -1;
  QList<int> open;  // index in `out` of each open navPoint, or -1
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("navPoint")) {
      --depth;
      if (!open.isEmpty()) open.removeLast();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("navPoint")) {
      ++depth;
      out << EpubNavigationPoint{QString(), QString(), std::max(0, depth)};
      open << static_cast<int>(out.size() - 1);
    } else if (xml.name() == QLatin1String("text") && !open.isEmpty()) {
      EpubNavigationPoint &point = out[open.last()];
      // A title may hold markup of its own (<tt>, <i>): its text is the title.
      if (point.title.isEmpty()) point.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    } else if (xml.name() == QLatin1String("content") && !open.isEmpty()) {
      EpubNavigationPoint &point = out[open.last()];
      const QString path = epub::resolveHref(folder, xml.attributes().value(QLatin1String("src")).toString());
      if (point.fileName.isEmpty()) point.fileName = nameOfPath.value(path);
    }
  }
  // A broken NCX costs the contents list, not the book.
  out.removeIf([](const EpubNavigationPoint &p) { return p.title.isEmpty() || p.fileName.isEmpty(); });
  return out;
}

}  // namespace

struct EpubPackage::Private {
  std::unique_ptr<ZipArchive> zip;
  QString title;
  QStringList names;                 // HTML content files, manifest order
  QHash<QString, QString> pathOf;    // file name -> archive entry
  QHash<QString, QString> nameOfPath;
  QSet<QString> encrypted;
  std::optional<ManifestItem> nav;
  std::optional<ManifestItem> ncx;
};

EpubPackage::EpubPackage() : d(std::make_unique<Private>()) {}
EpubPackage::~EpubPackage() = default;

std::unique_ptr<EpubPackage> EpubPackage::load(std::unique_ptr<ZipArchive> zip, QString *error) {
  const std::optional<QString> opf = packagePath(*zip, error);
  if (!opf) return nullptr;
  const std::optional<Package> package = readPackage(*zip, *opf, error);
  if (!package) return nullptr;
  std::optional<QSet<QString>> encrypted = encryptedEntries(*zip, error);
  if (!encrypted) return nullptr;

  std::unique_ptr<EpubPackage> out(new EpubPackage);
  Private &p = *out->d;
  p.title = package->title;
  p.encrypted = std::move(*encrypted);
  for (const ManifestItem &item : package->items) {
    if (item.properties.split(QLatin1Char(' ')).contains(QLatin1String("nav"))) p.nav = item;
    if (!package->tocId.isEmpty() && item.id == package->tocId) p.ncx = item;
    if (!isHtmlType(item.mediaType)) continue;
    if (item.href.isEmpty()) {
      setError(error, QStringLiteral("the manifest item \"%1\" has no file name").arg(item.id));
      return nullptr;
    }
    if (item.path.isEmpty()) {
      setError(error, QStringLiteral("%1 lies outside the book").arg(item.href));
      return nullptr;
    }
    if (p.pathOf.contains(item.href)) continue;
    // A file that is missing or encrypted is still a chapter: reading it
    // fails, and costs that chapter only.
    p.names << item.href;
    p.pathOf.insert(item.href, item.path);
    p.nameOfPath.insert(item.path, item.href);
  }
  p.zip = std::move(zip);
  return out;
}

std::unique_ptr<EpubPackage> EpubPackage::open(const QString &path, QString *error) {
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    setError(error, QStringLiteral("cannot read %1: %2").arg(info.fileName(),
                                                               info.exists() ? QStringLiteral("not a readable file")
                                                                             : QStringLiteral("no such file")));
    return nullptr;
  }
  QString why;
  std::unique_ptr<ZipArchive> zip = ZipArchive::open(path, EpubBook::limits(), &why);
  if (!zip) {
    setError(error, QStringLiteral("not an EPUB book: %1").arg(why));
    return nullptr;
  }
  return load(std::move(zip), error);
}

std::unique_ptr<EpubPackage> EpubPackage::fromData(const QByteArray &data, QString *error) {
  QString why;
  std::unique_ptr<ZipArchive> zip = ZipArchive::fromData(data, EpubBook::limits(), &why);
  if (!zip) {
    setError(error, QStringLiteral("not an EPUB book: %1").arg(why));
    return nullptr;
  }
  return load(std::move(zip), error);
}

const QString &EpubPackage::title() const { return d->title; }
const QStringList &EpubPackage::htmlFiles() const { return d->names; }

std::optional<EpubTextContentFile> EpubPackage::readHtml(const QString &fileName, QString *error) {
  const auto it = d->pathOf.constFind(fileName);
  if (it == d->pathOf.constEnd()) {
    setError(error, QStringLiteral("the book has no %1").arg(fileName));
    return std::nullopt;
  }
  if (d->encrypted.contains(*it)) {
    setError(error, QStringLiteral("%1 is encrypted").arg(fileName));
    return std::nullopt;
  }
  const std::optional<QByteArray> bytes = readEntry(*d->zip, *it, error);
  if (!bytes) return std::nullopt;
  return EpubTextContentFile{fileName, epub::decodeText(*bytes), QString()};
}

std::optional<QByteArray> EpubPackage::readResource(const QString &fileName, const QString &href, QString *error) {
  const auto it = d->pathOf.constFind(fileName);
  if (it == d->pathOf.constEnd()) {
    setError(error, QStringLiteral("the book has no %1").arg(fileName));
    return std::nullopt;
  }
  const QString path = epub::resolveHref(folderOf(*it), href);
  if (path.isEmpty()) {
    setError(error, QStringLiteral("%1 is no file of the book").arg(href));
    return std::nullopt;
  }
  if (d->encrypted.contains(path)) {
    setError(error, QStringLiteral("%1 is encrypted").arg(path));
    return std::nullopt;
  }
  return readEntry(*d->zip, path, error);
}

EpubBook EpubPackage::readBook() {
  EpubBook book;
  book.title = d->title;
  for (const QString &name : d->names) {
    QString why;
    std::optional<EpubTextContentFile> file = readHtml(name, &why);
    book.content.html.insert(name, file ? std::move(*file) : EpubTextContentFile{name, QString(), why});
  }
  if (d->nav && book.content.html.contains(d->nav->href)) {
    book.navigation = navFromDocument(book.content.html.value(d->nav->href).content, folderOf(d->nav->path),
                                      d->nameOfPath);
  } else if (d->ncx && !d->ncx->path.isEmpty() && !d->encrypted.contains(d->ncx->path)) {
    QString ignored;
    if (const std::optional<QByteArray> bytes = readEntry(*d->zip, d->ncx->path, &ignored))
      book.navigation = navFromNcx(*bytes, folderOf(d->ncx->path), d->nameOfPath);
  }
  return book;
}

ZipLimits EpubBook::limits() {
  ZipLimits l;
  l.maxEntries = 10000;
  l.maxEntrySize = qint64(64) << 20;
  l.maxTotalSize = qint64(512) << 20;
  l.maxRatio = 100;
  return l;
}

std::optional<EpubBook> EpubBook::open(const QString &path, QString *error) {
  std::unique_ptr<EpubPackage> package = EpubPackage::open(path, error);
  if (!package) return std::nullopt;
  return package->readBook();
}

std::optional<EpubBook> EpubBook::fromData(const QByteArray &data, QString *error) {
  std::unique_ptr<EpubPackage> package = EpubPackage::fromData(data, error);
  if (!package) return std::nullopt;
  return package->readBook();
}

namespace epub {

QString decodeText(const QByteArray &bytes) {
  const auto starts = [&](std::initializer_list<uchar> bom) {
    if (bytes.size() < static_cast<qsizetype>(bom.size())) return false;
    qsizetype i = 0;
    for (const uchar b : bom)
      if (static_cast<uchar>(bytes.at(i++)) != b) return false;
    return true;
  };
  std::optional<QStringConverter::Encoding> encoding;
  if (starts({0xFF, 0xFE}))
    encoding = QStringConverter::Utf16LE;
  else if (starts({0xFE, 0xFF}))
    encoding = QStringConverter::Utf16BE;
  if (!encoding) {
    // UTF-8, its mark dropped when there is one.
    if (starts({0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
  }
  QStringDecoder decoder(*encoding, QStringConverter::Flag::Default);  // the mark is skipped
  return decoder.decode(bytes);
}

QString resolveHref(const QString &baseFolder, const QString &href) {
  QString h = href.trimmed();
  const qsizetype hash = h.indexOf(QLatin1Char('#'));
  if (hash >= 0) h.truncate(hash);
  const qsizetype query = h.indexOf(QLatin1Char('?'));
  if (query >= 0) h.truncate(query);
  if (h.isEmpty()) return {};
  // An address with a scheme ("http:", "file:") is not a part of the book.
  const qsizetype colon = h.indexOf(QLatin1Char(':'));
  const qsizetype slash = h.indexOf(QLatin1Char('/'));
  if (colon >= 0 && (slash < 0 || colon < slash)) return {};
  h = QUrl::fromPercentEncoding(h.toUtf8());
  const bool fromRoot = h.startsWith(QLatin1Char('/'));
  QStringList parts = fromRoot ? QStringList() : baseFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString &part : h.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (parts.isEmpty()) return {};
      parts.removeLast();
      continue;
    }
    parts << part;
  }
  return parts.join(QLatin1Char('/'));
}

}  // namespace epub
