#pragma once
// An EPUB file read into memory: the HTML content files of its package's
// manifest, by file name, with their text, and the book's navigation. The
// archive comes from outside, so the zip caps hold (entries, sizes, ratio),
// encrypted entries and content files the book marks as encrypted are
// refused, and every failure is an error text, never a crash. A content file
// that cannot be read costs that file only. Reading is
// synchronous and touches no QObject, so it can run on any thread.
#include "core/zip_archive.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One HTML content file: its name as the manifest gives it (relative to the
// package document) and its text, decoded by its byte order mark (UTF-8 when
// there is none). A file that cannot be read (missing, damaged, encrypted)
// has no text and says why.
struct EpubTextContentFile {
  QString fileName;
  QString content;
  QString error;
};

// An entry of the book's own table of contents: its title and the content
// file it points at (a name as in EpubContent::html, without the fragment).
struct EpubNavigationPoint {
  QString title;
  QString fileName;
  int depth = 0;  // 0 for the top level
};

struct EpubContent {
  // The manifest's HTML files by file name.
  QMap<QString, EpubTextContentFile> html;
};

struct EpubBook {
  QString title;
  EpubContent content;
  QList<EpubNavigationPoint> navigation;  // in reading order, flattened

  // Caps for a book held whole in memory.
  static ZipLimits limits();

  // Reads a book from a file or from its bytes; nullopt with *error when it
  // cannot be read, is not an EPUB or breaks a cap as a whole.
  static std::optional<EpubBook> open(const QString &path, QString *error = nullptr);
  static std::optional<EpubBook> fromData(const QByteArray &data, QString *error = nullptr);
};

// An EPUB whose container and package document are read; its HTML content
// files are read when asked for, so one of them can be had before the rest.
// Not for use on two threads at once.
class EpubPackage final {
public:
  static std::unique_ptr<EpubPackage> open(const QString &path, QString *error = nullptr);
  static std::unique_ptr<EpubPackage> fromData(const QByteArray &data, QString *error = nullptr);
  ~EpubPackage();
  EpubPackage(const EpubPackage &) = delete;
  EpubPackage &operator=(const EpubPackage &) = delete;

  [[nodiscard]] const QString &title() const;
  // The manifest's HTML content files by name, in manifest order.
  [[nodiscard]] const QStringList &htmlFiles() const;
  // One of them with its text; nullopt with *error when it cannot be read.
  std::optional<EpubTextContentFile> readHtml(const QString &fileName, QString *error = nullptr);
  // The bytes of a file that a content file refers to (a picture's "src"),
  // resolved against that file's folder; nullopt with *error when the
  // address leaves the book, names no file of it, or cannot be read.
  std::optional<QByteArray> readResource(const QString &fileName, const QString &href, QString *error = nullptr);
  // All of them (each that cannot be read with its error) and the navigation.
  EpubBook readBook();

private:
  struct Private;
  EpubPackage();
  static std::unique_ptr<EpubPackage> load(std::unique_ptr<ZipArchive> zip, QString *error);
  std::unique_ptr<Private> d;
};

namespace epub {
// Text of a content file: UTF-8, or UTF-16 in either byte order, told by the
// byte order mark; UTF-8 without one.
QString decodeText(const QByteArray &bytes);
// A manifest reference resolved against the folder of the package document:
// percent escapes decoded, "." and ".." folded, the fragment dropped. Empty
// when it leaves the archive or is an absolute address.
QString resolveHref(const QString &baseFolder, const QString &href);
}  // namespace epub
