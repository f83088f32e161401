#pragma once
// The plain values the PDF engine and its module exchange: header-only, so
// that the module needs nothing of the application's own code.
#include <QFile>
#include <QHashFunctions>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <sys/stat.h>

struct PdfFileId {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1;
  qint64 mtimeNs = 0;

  // The identity of the file at `path` now; invalid when it cannot be read.
  static PdfFileId of(const QString &path) {
    PdfFileId id;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.device = static_cast<quint64>(st.st_dev);
    id.inode = static_cast<quint64>(st.st_ino);
    id.size = static_cast<qint64>(st.st_size);
    id.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
  }
  [[nodiscard]] bool isValid() const { return size >= 0; }
  bool operator==(const PdfFileId &o) const {
    return device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
  }
  bool operator!=(const PdfFileId &o) const { return !(*this == o); }
};
inline size_t qHash(const PdfFileId &id, size_t seed = 0) noexcept {
  return qHashMulti(seed, id.device, id.inode, id.size, id.mtimeNs);
}

// Unavailable: the engine's module cannot be loaded, so no book opens.
enum class PdfOpenError { None, NotFound, NotPdf, Password, NoPages, Unavailable };

// A link annotation of a page. Rectangles are in page points, origin at the
// top left of the page as it is shown.
struct PdfLink {
  enum class Kind { Web, Internal, Other };
  Kind kind = Kind::Other;
  QRectF rect;
  QString url;            // Web: the address as the file gives it
  int destPage = -1;      // Internal: 0-based target page
  qreal destTop = -1;     // Internal: target top in page points, -1 for the page top
  QString action;         // Other: the action type ("Launch", "JavaScript", ...)
};

struct PdfSelectionResult {
  QList<QPolygonF> bounds;  // page points
  QString text;
  int startIndex = -1;
  int length = 0;
};
