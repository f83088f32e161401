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

struct EpubOptions {
  QString title = QStringLiteral("کتاب نمونه");
  int chapters = 3;
  int paragraphsPerChapter = 6;
  quint32 seed = 1;
};
QByteArray epub(const EpubOptions &options);
// The EPUB as "book.epub" inside a zip archive.
QByteArray epubArchive(const EpubOptions &options);

struct PdfOptions {
  QString title = QStringLiteral("Sample");
  int pages = 3;
};
QByteArray pdf(const PdfOptions &options);
// The PDF as "book.pdf" inside a zip archive.
QByteArray pdfArchive(const PdfOptions &options);

}  // namespace bookgen
