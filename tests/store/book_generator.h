#pragma once
// Synthetic books for the local test store, the tests and the benchmarks:
// text books as the SQL script the service sends (pages in the book markup,
// table of contents, footnotes), EPUB and PDF files, and the zip archives
// that carry them. Everything is deterministic for a given seed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace bookgen {

// One entry of a zip archive. The optional fields make archives that lie.
struct ZipEntry {
  QString name;
  QByteArray data;
  bool deflate = true;
  std::optional<quint32> declaredSize;  // uncompressed size the headers claim
  bool encrypted = false;               // sets the "encrypted" flag bit
};
ZipEntry entry(QString name, QByteArray data, bool deflate = true);
// A zip archive of the entries, in order.
QByteArray zip(const QList<ZipEntry> &entries);

struct TextBookOptions {
  QString bookKey = QStringLiteral("1");
  int pages = 10;
  int pageChars = 1200;       // letters of running text per page, about
  bool footnotes = true;      // footnote references and their extra_text rows
  bool tables = true;         // a table every few pages
  bool images = true;         // a small inline image every few pages
  bool arabicLetters = true;  // Arabic kaf, yeh and alef maksura among the letters
  int pagesPerChapter = 10;   // a heading and a contents entry per chapter
  int firstPage = 1;          // the number of the first page (a sample starts inside its book)
  // Levels of the contents below its root: 1 chapters; 2 also a section
  // every two pages of a chapter; 3 also an entry per page of a section.
  int treeDepth = 1;
  quint32 seed = 1;
};

struct TextBook {
  QByteArray script;  // UTF-8, one statement over several lines per page
  int pages = 0;
  int titles = 0;     // contents rows, the root included
  int footnotes = 0;
};

TextBook textBook(const TextBookOptions &options);
// The script as "<book key>.txt" inside a zip archive.
QByteArray textBookArchive(const TextBookOptions &options);

// A content file of an EPUB's manifest, written as it stands.
struct EpubFile {
  enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };
  QString href;  // relative to the package document
  QString html;  // the whole document
  Encoding encoding = Encoding::Utf8;
  QString mediaType = QStringLiteral("application/xhtml+xml");
};

struct EpubOptions {
  QString title = QStringLiteral("کتاب نمونه");
  int chapters = 3;
  int paragraphsPerChapter = 6;
  int paragraphChars = 300;     // letters per paragraph, about
  bool varySize = false;        // chapters from half to one and a half times the size
  bool rich = true;             // spans, bold, no-break spaces, links and a picture, as real books carry
  bool cover = true;            // a "cover.xhtml" page in the manifest
  QString namePattern = QStringLiteral("chapter%1.xhtml");
  QString navName = QStringLiteral("book_toc.xhtml");  // the navigation document
  QString packageFolder = QStringLiteral("OEBPS");
  // When not empty: exactly these content files, and no cover, navigation or NCX.
  QList<EpubFile> files;
  quint32 seed = 1;
};
// The entries of the EPUB's zip archive, for tests that alter them.
QList<ZipEntry> epubEntries(const EpubOptions &options);
QByteArray epub(const EpubOptions &options);
// The EPUB as "book.epub" inside a zip archive.
QByteArray epubArchive(const EpubOptions &options);
// An XHTML document with a title and a body as given.
QString xhtmlDocument(const QString &title, const QString &body);
// A book of 300 chapters holding about 20 MB of chapter text, for benchmarks.
EpubOptions largeEpub();

struct PdfOptions {
  QString title = QStringLiteral("Sample");
  int pages = 3;
};
QByteArray pdf(const PdfOptions &options);
// The PDF as "book.pdf" inside a zip archive.
QByteArray pdfArchive(const PdfOptions &options);

}  // namespace bookgen
