#pragma once
// The chapter view of the EPUB reader: the current chapter, prepared and
// drawn by the page renderer with its highlights and the search keyword, in
// the page's colours, with room below its end for the bottom bar. The
// screen's chrome sets it in from the window's edges. It never
// follows swipes; it shows whatever chapter the book model makes current.
// A double tap on the page asks for full-screen reading.
#include "screens/book_viewers/epub_reader_base.h"

#include <QPointer>
#include <QString>
#include <functional>

class CustomTextSelectionControls;
class HtmlViewer;

class EpubChapterView final : public EpubChapterViewBase {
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
  [[nodiscard]] HtmlViewer *viewer() const { return viewer_; }

  void showChapter() override;

protected:
  [[nodiscard]] QString shownHtml() const override;

private:
  void redrawIfChanged(int chapter);

  HtmlViewer *viewer_;
  LookUps lookUps_;
  QPointer<CustomTextSelectionControls> toolbar_;
};
