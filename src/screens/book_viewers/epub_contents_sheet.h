#pragma once
// The EPUB reader's contents sheet: a modal bottom sheet half the window's
// height with the title "roster" and one row per entry of the book's table of
// contents. A tap on a row opens its chapter, where it has one, and closes
// the sheet.
#include <QWidget>

class EpubBookModel;
class OverlayHandle;
class QListWidget;

class EpubContentsSheet final : public QWidget {
  Q_OBJECT
public:
  explicit EpubContentsSheet(EpubBookModel *model, QWidget *parent = nullptr);
  // `_showChaptersDialog`
  static OverlayHandle *show(QWidget *context, EpubBookModel *model);

  [[nodiscard]] QListWidget *list() const { return list_; }
  // Taller than any window: the overlay cuts it to half the window.
  [[nodiscard]] QSize sizeHint() const override { return {400, 100000}; }

Q_SIGNALS:
  void entryChosen(int position);

private:
  QListWidget *list_;
};
