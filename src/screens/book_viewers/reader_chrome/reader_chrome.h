#pragma once
// The frame every text and EPUB reader shares: app bar, page area with its
// side tabs and bookmark toggle, bottom bar with the go-to box, settings and
// themes, bookmarks, the search and reader drawers, full screen and the back
// action. The reader hands in its page widget and answers ReaderAdapter.
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class BookDatabase;
class BookmarkToggle;
class GoToBox;
class OverlayHandle;
class QShortcut;
class ReaderAppBar;
class ReaderBottomBar;
class SearchDrawer;
class SettingsSheet;
class SideDrawer;
class SideTab;

class ReaderChrome final : public QWidget {
  Q_OBJECT
public:
  ReaderChrome(ReaderAdapter *adapter, QString bookKey, ReaderChromeOptions options, QWidget *parent = nullptr);
  ~ReaderChrome() override;

  // The page area's widget (taken over), drawn inset 14 pixels left and right.
  void setPage(QWidget *page);
  void setDatabase(BookDatabase *db) { db_ = db; }
  // The reader's database (readerDatabase), kept here too once open.
  QCoro::Task<BookDatabase *> openDatabase(BookDatabase *given);
  // The search drawer at the end side (taken over).
  void setSearchDrawer(SearchDrawer *drawer);
  [[nodiscard]] SearchDrawer *searchDrawer() const { return search_; }
  // Draws the chrome again from the adapter's state.
  void refresh();
  // A double click on `w` (the page) toggles full screen.
  void watchDoubleClicks(QWidget *w);

  // Settings and themes.
  [[nodiscard]] const ReaderSettings &settings() const { return settings_; }
  [[nodiscard]] QColor backgroundColor() const { return background_; }
  [[nodiscard]] QColor textColor() const { return text_; }
  [[nodiscard]] PageSettings pageSettings() const;
  // `_loadSettings`: the book's stored settings, then `_applyTheme`.
  void loadSettings();
  void saveSettings();
  // Colours from the theme; the page redraws.
  void applyTheme();
  void openSettingsModal();

  // Bookmarks.
  [[nodiscard]] const QList<int> &bookmarkedPages() const { return bookmarkedPages_; }
  QCoro::Task<> loadBookmarks();
  QCoro::Task<> toggleBookmark();
  void showBookmarks();

  // The go-to box.
  void toggleTextField();
  void showTextField();
  void hideTextField();
  [[nodiscard]] bool isTextFieldShown() const { return goToShown_; }
  [[nodiscard]] GoToBox *goToBox() const { return goTo_; }

  // Full screen.
  void toggleFullscreen();
  [[nodiscard]] bool isFullscreen() const { return fullscreen_; }

  // Drawers.
  void openSearchDrawer();
  void closeSearchDrawer();
  [[nodiscard]] bool isSearchDrawerOpen() const;
  void openStartDrawer();
  [[nodiscard]] SideDrawer *startDrawer() const { return startDrawer_; }

  // The back action: synchronise (full readers), then close the screen.
  void back();
  // Closes the screen: its route is removed when it is the current one.
  void closeScreen();
  // A sheet of this reader on the window's overlay; it closes with the reader.
  void keepSheet(OverlayHandle *sheet);

  [[nodiscard]] ReaderAppBar *appBar() const { return appBar_; }
  [[nodiscard]] ReaderBottomBar *bottomBar() const { return bottomBar_; }
  [[nodiscard]] SideTab *previousTab() const { return previousTab_; }
  [[nodiscard]] SideTab *nextTab() const { return nextTab_; }
  [[nodiscard]] BookmarkToggle *bookmarkToggle() const { return bookmark_; }
  [[nodiscard]] QWidget *body() const { return body_; }
  [[nodiscard]] QWidget *loadingView() const { return loading_; }
  [[nodiscard]] const ReaderChromeOptions &options() const { return options_; }

Q_SIGNALS:
  // The screen is leaving (back, or an error that closes it).
  void closeRequested();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;

private:
  void onAction(ReaderAction action);
  void placeBody();
  void placeBookmark();
  void placeGoToBox();
  // The page keys are off while a drawer is open.
  void updatePageKeys();

  ReaderAdapter *adapter_;
  QString bookKey_;
  ReaderChromeOptions options_;
  BookDatabase *db_ = nullptr;

  ReaderSettings settings_;
  QColor background_ = Qt::white;
  QColor text_ = Qt::black;
  QList<int> bookmarkedPages_;
  bool goToShown_ = false;
  bool fullscreen_ = false;
  quint64 routeSerial_ = 0;

  ReaderAppBar *appBar_;
  QWidget *body_;
  QWidget *loading_;
  QPointer<QWidget> page_;
  QPointer<QWidget> pageScrollBar_;  // the box of the page's vertical scroll bar
  ReaderBottomBar *bottomBar_;
  SideTab *previousTab_;
  SideTab *nextTab_;
  BookmarkToggle *bookmark_;
  GoToBox *goTo_;
  SideDrawer *endDrawer_;
  SideDrawer *startDrawer_;
  QPointer<SearchDrawer> search_;
  QList<QPointer<OverlayHandle>> sheets_;
  QList<QShortcut *> pageKeys_;
};
