#pragma once
// The page renderer of the full text and EPUB readers. The screen hands it
// the page, its highlights and the search keyword, the display settings, the
// open book database and the page's selection toolbar whenever it (re)builds
// the page. It draws the page (justified where that keeps words whole) in
// the theme's colours with the highlights (overlapping ones resolved by the
// boundary sweep), search marks, footnote markers, rules and images; a tap
// on a highlight opens its dialog.
#include "screens/book_viewers/page_view.h"

#include <QList>
#include <QPointer>
#include <QString>

class CustomTextSelectionControls;
class OverlayHandle;

struct HtmlPage {
  QString html;
  QString display;                   // an EPUB chapter's file (PageModelInput::display); empty: none
  QString bookId;                    // the book key, for footnotes
  int pageNumber = 0;                // page number, or chapter index in an EPUB book
  QString documentId;                // the highlight rows' "BookID"
  QList<HighlightRange> highlights;  // the page's rows, as the screen holds them
  QString keyword;                   // the active in-book search; empty: none
};

class HtmlViewer final : public PageView {
  Q_OBJECT
public:
  explicit HtmlViewer(QWidget *parent = nullptr);

  void setPage(const HtmlPage &page, const PageSettings &settings, BookDatabase *db,
               CustomTextSelectionControls *selectionToolbar);
  // Reads the page's rows again and redraws with them.
  QCoro::Task<> refreshPageHighlights();

  [[nodiscard]] const HtmlPage &page() const { return page_; }
  [[nodiscard]] const PageSettings &settings() const { return settings_; }
  [[nodiscard]] CustomTextSelectionControls *selectionToolbar() const;

Q_SIGNALS:
  // A highlight was deleted in its dialog; the screen drops it from its copy.
  void highlightDeleted(qint64 id);
  void highlightsRefreshed();

protected:
  void onRunTapped(int run) override;

private:
  void rebuild();
  // `_showSpanDialog`
  void showSpanDialog(int run);
  QCoro::Task<> deleteFromDialog(HighlightRange range, QPointer<OverlayHandle> dialog);
  void showToolbar();

  HtmlPage page_;
  PageSettings settings_;
  QPointer<CustomTextSelectionControls> controls_;
};
