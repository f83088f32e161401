/*
 * Builds a bottom sheet that lists the book's table of contents and marks the entry for the
 * chapter being read. Rows follow the model's contentsList, and contentsPageMap maps a row to a
 * one-based chapter number, which is why each lookup subtracts one. A click, or Enter or Space on
 * a row, emits entryChosen, jumps the model to that row's chapter when the map has one, and closes
 * the overlay holding the sheet. show places the sheet in the context's overlay at no more than
 * half its height.
 */
#include "screens/book_viewers/epub_contents_sheet.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/epub_book_model.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/reader_icons.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

EpubContentsSheet::EpubContentsSheet(EpubBookModel *model, QWidget *parent)
    : QWidget(parent), list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("epubContentsSheet"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 8);
  box->setSpacing(0);
  auto *title = new QLabel(loc::t("roster"), this);
  title->setObjectName(QStringLiteral("contentsTitle"));
  title->setFont(fonts::font(QStringLiteral("sans"), -1, QFont::Bold));
  QFont f = title->font();
  f.setPixelSize(20);
  title->setFont(f);
  box->addWidget(title);
  box->addSpacing(35);

  list_->setObjectName(QStringLiteral("contentsList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setIconSize(QSize(22, 22));
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  QFont rowFont = fonts::font(QStringLiteral("sans"));
  rowFont.setPixelSize(15);
  list_->setFont(rowFont);
  list_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 10px 4px; }"));
  const QIcon tree = reader_icons::icon("tree", QColor(0xFF616161), 22);
  for (const EpubBookModel::ContentsEntry &entry : model->contentsList()) {
    // Nested entries stand in from the start side.
    const QString indent(std::min(entry.depth, 4) * 4, QChar(0x2007));
    auto *item = new QListWidgetItem(tree, indent + entry.title, list_);
    item->setToolTip(entry.title);
  }
  box->addWidget(list_, 1);
  // The list's current row is the entry of the chapter being read (left to
  // itself, the list would make its first row current).
  int reading = -1, readingChapter = -1;
  // Keeps the latest chapter not past the current one; among rows of that chapter the lowest wins,
  // whatever order the map yields. Example: current index 5, row 2 maps to 4, rows 7 and 8 map to
  // 6; row 2 gives chapter 3, rows 7 and 8 give chapter 5, so row 7 is kept.
  for (auto it = model->contentsPageMap().cbegin(); it != model->contentsPageMap().cend(); ++it) {
    const int chapter = it.value() - 1;
    if (chapter > model->currentChapterIndex()) continue;
    if (chapter > readingChapter || (chapter == readingChapter && it.key() < reading)) {
      reading = it.key();
      readingChapter = chapter;
    }
  }
  // NoUpdate makes the row current without selecting it. With no row at or before the current
  // chapter, none is made current.
  if (reading >= 0) list_->setCurrentRow(reading, QItemSelectionModel::NoUpdate);

  // The sheet may outlive the model, so the jump checks it first. A row missing from the map jumps
  // nowhere but still emits and closes the sheet.
  QPointer<EpubBookModel> book(model);
  const auto choose = [this, book](int position) {
    Q_EMIT entryChosen(position);
    if (book) {
      const auto it = book->contentsPageMap().constFind(position);
      if (it != book->contentsPageMap().constEnd()) book->jumpTo(*it - 1);
    }
    if (OverlayHandle *h = OverlayHandle::containing(this)) h->close();
  };
  connect(list_, &QListWidget::itemClicked, this, [this, choose](QListWidgetItem *item) { choose(list_->row(item)); });
  // Enter and Space on the current row act as a click on it.
  list_->setItemDelegate(new list_keys::RingDelegate(list_));
  list_keys::attach(list_, [choose](const QModelIndex &index) { choose(index.row()); });
}

OverlayHandle *EpubContentsSheet::show(QWidget *context, EpubBookModel *model) {
  Overlay *overlay = Overlay::of(context);
  // Without an overlay or a model nothing is shown and null is returned.
  if (!overlay || !model) return nullptr;
  SheetOptions o;
  o.maxHeightFraction = 0.5;
  return overlay->showBottomSheet(new EpubContentsSheet(model), o);
}
