#pragma once
// The page a PDF reader hands to the other mode when it replaces itself:
// kept in memory only, for the book key and file of the switch, and taken
// once by the reader that opens next.
#include <QString>
#include <optional>

namespace pdfhandover {
struct Entry {
  QString bookId;
  QString filePath;
  int page = 0;
};

inline std::optional<Entry> &slot() {
  static std::optional<Entry> entry;
  return entry;
}

inline void put(const QString &bookId, const QString &filePath, int page) { slot() = Entry{bookId, filePath, page}; }

// The handed-over page for this book and file, once; nothing for another book.
inline std::optional<int> take(const QString &bookId, const QString &filePath) {
  std::optional<Entry> &e = slot();
  if (!e || e->bookId != bookId || e->filePath != filePath) return std::nullopt;
  const int page = e->page;
  e.reset();
  return page;
}
}  // namespace pdfhandover
