#pragma once
// One node of a text book's table of contents, as read from the local store.
#include <QString>

struct TreeItem {
  int id = 0;        // node id; 1 is the root
  QString title;     // heading
  int parentId = 0;  // node id of the parent
  QString page;      // number of the page the entry leads to
};
