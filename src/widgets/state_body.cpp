/*
 * Builds the plain bodies that replace() swaps into a page: a widget filled with a fixed green
 * window colour, and a margin-free page holding one child centred.
 */
#include "widgets/state_body.h"

#include <QColor>
#include <QPalette>
#include <QVBoxLayout>

namespace statebody {

QWidget *initialView(QWidget *parent) {
  auto *page = new QWidget(parent);
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, QColor(0xFF4CAF50));
  page->setPalette(pal);
  return page;
}

QWidget *centred(QWidget *child) {
  auto *page = new QWidget;
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(child, 0, Qt::AlignCenter);
  return page;
}

}  // namespace statebody
