#pragma once
// The side pane of the continuous PDF reader: the title (mobile layout
// only), a strip of three tabs (search, pages, bookmarks) and the selected
// tab's content. The search panel is built each time its tab is shown.
#include "core/pdf_engine.h"
#include "screens/book_viewers/pdf_search_panel.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ThumbnailsView;

class PdfSidePane final : public QWidget {
  Q_OBJECT
public:
  enum Tab { SearchTab = 0, PagesTab = 1, BookmarksTab = 2 };

  explicit PdfSidePane(QWidget *parent = nullptr);

  void setTitle(const QString &title, bool shown);
  void setDocument(std::shared_ptr<PdfDocument> document);
  // The search tab shows nothing without a searcher.
  void setSearcher(PdfTextSearcher *searcher);
  void setBookmarks(const QList<int> &pages);
  void showTab(int tab);
  [[nodiscard]] int currentTab() const { return tab_; }

  [[nodiscard]] TextSearchView *searchView() const { return searchView_; }
  [[nodiscard]] ThumbnailsView *thumbnails() const { return thumbnails_; }
  [[nodiscard]] QList<QToolButton *> bookmarkRows() const { return bookmarkRows_; }
  [[nodiscard]] QLabel *titleLabel() const { return title_; }
  [[nodiscard]] QList<QToolButton *> tabButtons() const { return tabs_; }

Q_SIGNALS:
  // A 1-based page to go to.
  void pageRequested(int pageNumber, bool anchorLastAtBottom);

private:
  void rebuildSearch();
  void rebuildBookmarks();

  int tab_ = SearchTab;
  QPointer<PdfTextSearcher> searcher_;
  QList<int> bookmarks_;
  QWidget *titleRow_;
  QLabel *title_;
  QList<QToolButton *> tabs_;
  QStackedWidget *stack_;
  QWidget *searchHost_;
  QPointer<TextSearchView> searchView_;
  ThumbnailsView *thumbnails_;
  QWidget *bookmarksPage_;
  QVBoxLayout *bookmarkColumn_;
  QList<QToolButton *> bookmarkRows_;
};
