#pragma once
// What a PDF reader hands to the other mode when it replaces itself: the
// page shown and whether the reader is a sample's. Kept in memory only, for
// the book key and file of the switch, and taken once by the reader that
// opens next. The sample mark travels on with every later switch, so a
// sample opened in either mode never passes for the bought book.
#include <QString>
#include <optional>

namespace pdfhandover {
struct Entry {
  QString bookId;
  QString filePath;
  std::optional<int> page;  // none when the document was not open yet
  bool sample = false;
};

inline std::optional<Entry> &slot() {
  static std::optional<Entry> entry;
  return entry;
}

inline void put(const QString &bookId, const QString &filePath, std::optional<int> page, bool sample = false) {
  slot() = Entry{bookId, filePath, page, sample};
}

// The entry for this book and file, once; nothing for another book.
inline std::optional<Entry> takeEntry(const QString &bookId, const QString &filePath) {
  std::optional<Entry> &e = slot();
  if (!e || e->bookId != bookId || e->filePath != filePath) return std::nullopt;
  std::optional<Entry> out = std::move(e);
  e.reset();
  return out;
}

// The handed-over page alone.
inline std::optional<int> take(const QString &bookId, const QString &filePath) {
  const std::optional<Entry> e = takeEntry(bookId, filePath);
  return e ? e->page : std::nullopt;
}

}  // namespace pdfhandover
