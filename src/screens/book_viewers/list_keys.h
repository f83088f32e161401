#pragma once
// The readers' lists of entries from the keyboard (contents, search
// results, bookmarked pages): the list takes the keyboard by Tab or as its
// sheet opens, the arrows move its current row, Enter and Space choose that
// row as a click does, and a ring marks the row while the keys lead. A
// click leaves the keyboard where it is and shows no ring.
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QFocusEvent;
class QPainter;

namespace list_keys {

// Starts watching the presses, so that a list opened by a key already
// knows it: a reader calls it as it is made.
void watchPresses();
// Whether the last press was a key's rather than a pointer's.
[[nodiscard]] bool lastPressByKeys();

// Whether the ring shows after a focus event on a list, given whether it
// showed before: a window or a popup passing by keeps it, a click ends it,
// Tab and a list opened by a key bring it.
[[nodiscard]] bool ringAfter(const QFocusEvent *event, bool before);

// `view` from the keyboard; `choose` does what a click on the row does. Up
// on the first row gives the keyboard to `above`, when there is one.
void attach(QAbstractItemView *view, std::function<void(const QModelIndex &)> choose, QWidget *above = nullptr);

// Whether `index` wears the ring in `view` now.
[[nodiscard]] bool ringShown(const QAbstractItemView *view, const QModelIndex &index);

// The ring, drawn inside `rect`.
void paintRing(QPainter *p, const QRectF &rect);

// Draws a row as the view's style does (without the style's own focus
// frame, which a click would show too) and the ring on the current row.
class RingDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

}  // namespace list_keys
