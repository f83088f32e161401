#pragma once
// The argument map of the reader routes.
//   "/txtViewer", "/txtViewer/sample":   "bookId", "textFilePath", "data"
//   "/pdfViewer", "/pdfViewer/sample", "/epubViewer", "/epubViewer/sample":
//                                        "filePath", "data", "bookId"
#include <QString>
#include <QVariantMap>

struct ViewerArguments {
  QString bookId;        // the book key in decimal; on the sample routes followed by "000000"
  QString filePath;      // the extracted PDF or EPUB file
  QString textFilePath;  // the extracted script (text routes; the readers read pages from the store)
  QVariantMap data;      // the document map as the caller gave it

  // The map of a text route.
  [[nodiscard]] QVariantMap textRoute() const {
    return {{QStringLiteral("bookId"), bookId}, {QStringLiteral("textFilePath"), textFilePath},
            {QStringLiteral("data"), data}};
  }
  // The map of a PDF or EPUB route.
  [[nodiscard]] QVariantMap fileRoute() const {
    return {{QStringLiteral("filePath"), filePath}, {QStringLiteral("data"), data}, {QStringLiteral("bookId"), bookId}};
  }
  static ViewerArguments fromMap(const QVariantMap &args) {
    ViewerArguments a;
    a.bookId = args.value(QStringLiteral("bookId")).toString();
    a.filePath = args.value(QStringLiteral("filePath")).toString();
    a.textFilePath = args.value(QStringLiteral("textFilePath")).toString();
    a.data = args.value(QStringLiteral("data")).toMap();
    return a;
  }
  // The document the readers show: the map's "document" where it holds one
  // (a study-list record), else the map itself.
  [[nodiscard]] QVariantMap document() const { return documentOf(data); }
  static QVariantMap documentOf(const QVariantMap &map) {
    const QVariant inner = map.value(QStringLiteral("document"));
    return inner.isValid() && !inner.isNull() && inner.canConvert<QVariantMap>() ? inner.toMap() : map;
  }
};

// What a reader screen takes from its route's argument map.
struct ReaderArgs {
  QString filePath;   // the extracted file (EPUB and PDF readers)
  QString bookId;     // the book key
  QVariantMap data;   // the document map
};
