#pragma once
// The chapter view of the EPUB reader: the current chapter, prepared and
// drawn by the page renderer with its highlights and the search keyword, in
// the page's colours, with room below its end for the bottom bar. The
// screen's chrome sets it in from the window's edges. It never
// follows swipes; it shows whatever chapter the book model makes current.
// A double tap on the page asks for full-screen reading.
#include "screens/book_viewers/page_document.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class CustomTextSelectionControls;
class EpubBookModel;
class HtmlViewer;

class EpubChapterView final : public QWidget {
  Q_OBJECT
public:
  // What the selection toolbar's look-ups call with the selected text.
  struct LookUps {
    std::function<void(const QString &)> onSearchInBook;
    std::function<void(const QString &)> onSearchOnline;
    std::function<void(const QString &)> onDictionary;
    std::function<void(const QString &)> onThesaurus;
  };

  explicit EpubChapterView(EpubBookModel *model, QWidget *parent = nullptr);

  void setLookUps(LookUps lookUps) { lookUps_ = std::move(lookUps); }
  // The page's font and colours (the room below the chapter's end is the view's own).
  void setSettings(PageSettings settings);
  [[nodiscard]] const PageSettings &settings() const { return settings_; }
  [[nodiscard]] HtmlViewer *viewer() const { return viewer_; }
  // The chapter drawn last, -1 before any.
  [[nodiscard]] int drawnChapter() const { return drawn_; }

  // Draws the current chapter (again).
  void showChapter();

Q_SIGNALS:
  void doubleTapped();
  void chapterDrawn(int index);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void redrawIfChanged(int chapter);

  EpubBookModel *model_;
  HtmlViewer *viewer_;
  PageSettings settings_;
  LookUps lookUps_;
  QPointer<CustomTextSelectionControls> toolbar_;
  int drawn_ = -1;
};
