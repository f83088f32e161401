#pragma once
// The text reader's page model. Pages keep the numbers the import stored
// (they need not start at 1 and may have gaps); the page view has one item
// per number from the first page in reading order to the highest, item i
// standing for page first + i, and only stored pages are ever turned to.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct TextPages {
  int first = 1;          // the first page in reading order
  int last = 1;           // the highest page number
  QList<int> available;   // every stored page number, ascending

  [[nodiscard]] int itemCount() const { return last - first + 1; }
  [[nodiscard]] int pageOfItem(int item) const { return first + item; }
  [[nodiscard]] int itemOf(int page) const { return page - first; }
  [[nodiscard]] bool isStored(int page) const;

  // The stored page after (before) `current`, or none at the end.
  [[nodiscard]] std::optional<int> next(int current) const;
  [[nodiscard]] std::optional<int> previous(int current) const;

  // The page a book opens at: the stored position when it is a stored page;
  // without one (no `books` row, or no position in it) the first page; a
  // position below the stored pages the lowest, above them the highest, in
  // a gap the next stored page.
  [[nodiscard]] int startPage(std::optional<int> stored) const;
};

// Over 20 cached pages, drops every page further than 5 from `current`.
void cleanUpPageCache(QHash<int, QString> &cache, int current);
