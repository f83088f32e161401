/*
 * Turns the table-of-contents rows into a map from parent to children and shows it as a one-column
 * tree that opens entries and reports leaf pages. buildTreeStructure groups the rows by parent id,
 * and ContentsSheet walks that map down from node 1 with buildTree, storing each entry's page and
 * whether it is a leaf in item data roles. choose reads those roles on a click, or on Enter or
 * Space through list_keys.
 */
#include "screens/book_viewers/contents_sheet.h"

#include "core/localization.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Data roles above Qt::UserRole: the entry's page as given, and whether it is a leaf.
constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kLeafRole = Qt::UserRole + 2;
}  // namespace

ContentsTree buildTreeStructure(const QList<TreeItem> &items) {
  ContentsTree tree;
  for (const TreeItem &item : items) {
    // Row 1 is the root. It is left out as a child, but its id is the key buildTree starts from,
    // so rows whose parentId is 1 form the top level.
    if (item.id == 1) continue;
    // Rows keep their input order under each parent; a row whose parent is never reached from 1
    // stays in the map but is never shown.
    tree[item.parentId].append(item);
  }
  return tree;
}

ContentsSheet::ContentsSheet(const ContentsTree &tree, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readerContentsSheet"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(0);
  auto *title = new QLabel(loc::t("roster"), this);
  title->setFont(reader_style::sans(20, true));
  box->addWidget(title);
  box->addSpacing(35);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("readerContentsTree"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setFont(reader_style::sans(16));
  tree_->setIndentation(20);
  tree_->setFrameShape(QFrame::NoFrame);
  // Expanding is left to choose alone; a double click does not also open or close the entry.
  tree_->setExpandsOnDoubleClick(false);
  tree_->setSelectionMode(QAbstractItemView::NoSelection);
  tree_->setWordWrap(true);
  tree_->setUniformRowHeights(false);
  tree_->setCursor(Qt::PointingHandCursor);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { background: transparent; color: #DD000000; }"
                                      "QTreeWidget::item { padding: 10px 4px; border-bottom: 1px solid #F0F0F0; }"
                                      "QTreeWidget::item:hover { background: #F2FAF8; }"));
  tree_->header()->setStretchLastSection(true);
  QList<int> path;
  // The walk starts below the root, id 1, with an empty path.
  buildTree(tree, 1, nullptr, path);
  box->addWidget(tree_, 1);

  connect(tree_, &QTreeWidget::itemClicked, this, &ContentsSheet::choose);
  // The tree takes the keyboard as the sheet opens; Enter and Space act as a click.
  tree_->setItemDelegate(new list_keys::RingDelegate(tree_));
  list_keys::attach(tree_, [this](const QModelIndex &index) {
    if (QTreeWidgetItem *item = tree_->itemFromIndex(index)) choose(item);
  });
}

void ContentsSheet::choose(QTreeWidgetItem *item) {
  // A leaf emits its stored page; any other entry flips between open and closed.
  if (item->data(0, kLeafRole).toBool())
    Q_EMIT leafClicked(item->data(0, kPageRole).toString());
  else
    item->setExpanded(!item->isExpanded());
}

void ContentsSheet::buildTree(const ContentsTree &tree, int id, QTreeWidgetItem *parent, QList<int> &path) {
  const auto it = tree.constFind(id);
  if (it == tree.cend()) return;
  // path holds the ids from the root down to node id while its children are built, and the last
  // one is removed again on the way out.
  path.append(id);
  for (const TreeItem &child : *it) {
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, child.title);
    item->setData(0, kPageRole, child.page);
    // An entry is a leaf when the map has no children for it, or when its id is already on the
    // path. For example, with 1→5→7 and 7 listing 5 as a child, 5 appears again under 7, but as a
    // leaf, and the walk stops there.
    const bool hasChildren = tree.contains(child.id) && !path.contains(child.id);
    item->setData(0, kLeafRole, !hasChildren);
    if (hasChildren) buildTree(tree, child.id, item, path);
  }
  path.removeLast();
}
