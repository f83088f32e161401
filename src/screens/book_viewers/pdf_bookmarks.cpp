#include "screens/book_viewers/pdf_bookmarks.h"

PdfBookmarkList::Writes PdfBookmarkList::load(const QList<int> &rows) {
  QList<int> pages;
  for (int page : rows)
    if (!pages.contains(page)) pages.append(page);
  pages_ = pages;
  loaded_ = true;
  Writes writes;
  for (const auto &[page, wanted] : std::as_const(intents_)) {
    if (wanted && !pages_.contains(page)) {
      pages_.append(page);
      writes.append({page, Write::Insert});
    } else if (!wanted && pages_.contains(page)) {
      pages_.removeAll(page);
      writes.append({page, Write::Remove});
    }
  }
  intents_.clear();
  return writes;
}

PdfBookmarkList::Writes PdfBookmarkList::toggle(int page) {
  const bool wanted = !pages_.contains(page);
  if (wanted)
    pages_.append(page);
  else
    pages_.removeAll(page);
  if (!loaded_) {
    intents_.removeIf([page](const QPair<int, bool> &i) { return i.first == page; });
    intents_.append({page, wanted});
    return {};
  }
  return {{page, wanted ? Write::Insert : Write::Remove}};
}
