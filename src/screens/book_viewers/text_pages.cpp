/*
 * Answers page questions by binary search over available, which must be ascending. next takes the
 * first number above the current one (upper_bound), and previous takes the last number below it
 * (lower_bound, then one step back). startPage builds on these, and cleanUpPageCache trims a page
 * cache around the current page.
 */
#include "screens/book_viewers/text_pages.h"

#include <algorithm>

bool TextPages::isStored(int page) const { return std::binary_search(available.cbegin(), available.cend(), page); }

std::optional<int> TextPages::next(int current) const {
  // The first stored number above the current one, so a page stored twice
  // is passed over once.
  const auto it = std::upper_bound(available.cbegin(), available.cend(), current);
  if (it == available.cend()) return std::nullopt;
  return *it;
}

std::optional<int> TextPages::previous(int current) const {
  const auto it = std::lower_bound(available.cbegin(), available.cend(), current);
  if (it == available.cbegin()) return std::nullopt;
  return *std::prev(it);
}

// With available {3, 5, 9}: stored 7 opens 9, 1 opens 3 and 12 opens 9. With no stored pages the
// position is clamped into first..last, and the max keeps that range ordered.
int TextPages::startPage(std::optional<int> stored) const {
  if (!stored) return first;
  if (available.isEmpty()) return std::clamp(*stored, first, std::max(first, last));
  if (isStored(*stored)) return *stored;
  if (*stored < available.constFirst()) return available.constFirst();
  if (*stored > available.constLast()) return available.constLast();
  return *next(*stored);
}

// With 21 cached pages and current 50, only pages 45 to 55 stay.
void cleanUpPageCache(QHash<int, QString> &cache, int current) {
  if (cache.size() <= 20) return;
  cache.removeIf([current](const QHash<int, QString>::iterator &it) {
    return it.key() < current - 5 || it.key() > current + 5;
  });
}
