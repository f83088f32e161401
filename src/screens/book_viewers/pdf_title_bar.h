#pragma once
// The brand-coloured title bar the two PDF readers share: a menu button, the
// book's title and labelled actions, all white on the brand colour.
#include <QIcon>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace pdf_title_bar {
// Colours `bar` and gives it its height and its row of widgets.
QHBoxLayout *fill(QWidget *bar, int sideMargin);
// A bare icon button (the menu, close).
QToolButton *iconButton(QWidget *bar, const char *name, const QIcon &icon);
// An action with its label under the icon.
QToolButton *action(QWidget *bar, const char *name, const QString &label, const QIcon &icon);
// The book's title, taking what room the row leaves.
QLabel *title(QWidget *bar, const char *name);
}  // namespace pdf_title_bar
