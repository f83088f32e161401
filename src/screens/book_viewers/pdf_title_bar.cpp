/*
 * Builds the parts of a reader's top bar. fill colours the bar through its palette, fixes its
 * height and returns an empty horizontal row. The other helpers create buttons and a title label
 * as children of the bar but do not add them to that row, so the caller places them in order.
 */
#include "screens/book_viewers/pdf_title_bar.h"

#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "widgets/key_activation.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace pdf_title_bar {
QHBoxLayout *fill(QWidget *bar, int sideMargin) {
  // Without auto fill the palette's Window colour would not be painted behind the bar.
  bar->setAutoFillBackground(true);
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, reader_style::kBrand);
  pal.setColor(QPalette::WindowText, Qt::white);
  pal.setColor(QPalette::ButtonText, Qt::white);
  bar->setPalette(pal);
  bar->setFixedHeight(60);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(sideMargin, 0, sideMargin, 0);
  row->setSpacing(4);
  return row;
}

QToolButton *iconButton(QWidget *bar, const char *name, const QIcon &icon) {
  auto *b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  // A null icon is skipped, so the button keeps no icon.
  if (!icon.isNull()) b->setIcon(icon);
  b->setIconSize(QSize(24, 24));
  b->setStyleSheet(reader_style::kBarButtonStyle);
  keys::markKeyboardFocus(b);
  return b;
}

QToolButton *action(QWidget *bar, const char *name, const QString &label, const QIcon &icon) {
  auto *b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setIcon(icon);
  b->setIconSize(QSize(22, 22));
  b->setText(label);
  b->setFont(reader_style::sans(10));
  b->setStyleSheet(reader_style::kBarButtonStyle);
  keys::markKeyboardFocus(b);
  return b;
}

QLabel *title(QWidget *bar, const char *name) {
  auto *t = new QLabel(bar);
  t->setObjectName(QString::fromLatin1(name));
  t->setFont(reader_style::sans(16, true));
  t->setStyleSheet(QStringLiteral("color: white;"));
  // The Ignored horizontal policy lets the label shrink below its text width, so a long title
  // cannot widen the bar or push the actions out.
  t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return t;
}
}  // namespace pdf_title_bar
