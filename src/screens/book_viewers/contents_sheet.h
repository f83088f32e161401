#pragma once
// The text reader's contents sheet: the book's table of contents as a tree
// below the root node, entries with children expandable (collapsed at
// first), the others leading to their page.
#include "data/models/tree_model.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// Parent node id to its children, in the order the rows came; the root row
// (id 1) is left out.
using ContentsTree = QMap<int, QList<TreeItem>>;
ContentsTree buildTreeStructure(const QList<TreeItem> &items);

class ContentsSheet final : public QWidget {
  Q_OBJECT
public:
  explicit ContentsSheet(const ContentsTree &tree, QWidget *parent = nullptr);
  [[nodiscard]] QTreeWidget *tree() const { return tree_; }
  [[nodiscard]] QSize sizeHint() const override { return {800, 10000}; }

Q_SIGNALS:
  // A leaf was clicked; `page` is its target page as stored.
  void leafClicked(const QString &page);

private:
  // A leaf leads to its page; an entry with children opens or closes.
  void choose(QTreeWidgetItem *item);
  // `buildTree`: the children of node `id` below `parent`. An id already on
  // the way down is not entered again (a table that loops stays finite).
  void buildTree(const ContentsTree &tree, int id, QTreeWidgetItem *parent, QList<int> &path);

  QTreeWidget *tree_;
};
