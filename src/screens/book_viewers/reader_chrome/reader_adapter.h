#pragma once
// A reader plugs into ReaderChrome by implementing ReaderAdapter (where it stands and how it moves) and choosing
// its differences in ReaderChromeOptions; the chrome owns the bars, bookmarks, go-to box, settings, drawers and full screen.
#include "screens/book_viewers/reader_chrome/reader_settings.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The labelled actions of the reader's app bar.
enum class ReaderAction { Search, Settings, Bookmarks, Highlights, Contents, Back };

class ReaderAdapter {
public:
  virtual ~ReaderAdapter() = default;

  // True until the first page or chapter is shown.
  [[nodiscard]] virtual bool isLoading() const = 0;
  // The document map's "title".
  [[nodiscard]] virtual QString title() const = 0;

  // The position stored in bookmarks and shown in the bottom bar: a page
  // number in the text readers, a chapter index in the EPUB readers.
  [[nodiscard]] virtual int currentPosition() const = 0;
  // The slider's range.
  [[nodiscard]] virtual int firstPosition() const = 0;
  [[nodiscard]] virtual int lastPosition() const = 0;
  // How a position reads on screen (a chapter index reads one higher).
  [[nodiscard]] virtual int shownPosition(int position) const { return position; }
  // False for a book with nothing to show (an EPUB without chapters): no
  // bottom bar then.
  [[nodiscard]] virtual bool hasPositions() const { return true; }

  virtual void goToNext() = 0;
  virtual void goToPrevious() = 0;
  // The slider was released at `value` (already a whole position).
  virtual void goToSliderValue(int value) = 0;
  // The go-to box's number, as typed.
  virtual void goToTyped(int number) = 0;
  // A row of the bookmarks sheet.
  virtual void goToBookmark(int position) = 0;

  // The contents action.
  virtual void openContents() = 0;
  // The back action of the full readers: starts the synchronisation, which
  // must not need the screen; the chrome closes the screen right after.
  virtual void startSync() {}
  // The display settings changed: redraw the page.
  virtual void settingsChanged() = 0;
};

struct ReaderChromeOptions {
  // The app bar's actions, in order.
  QList<ReaderAction> actions{ReaderAction::Search,     ReaderAction::Settings, ReaderAction::Bookmarks,
                              ReaderAction::Highlights, ReaderAction::Contents, ReaderAction::Back};
  QString bookmarksLabelKey = QStringLiteral("bookmarks");  // "pages" in the EPUB readers

  // Resource paths of the app bar's icons (SVG in the full readers, PNG in
  // the sample viewers).
  QString menuIcon = QStringLiteral(":/assets/icons/menu_icon.svg");
  QString searchIcon = QStringLiteral(":/assets/icons/search_white.svg");
  QString settingsIcon = QStringLiteral(":/assets/icons/setting_white.svg");
  QString bookmarksIcon = QStringLiteral(":/assets/icons/pin_icon.svg");
  QString contentsIcon = QStringLiteral(":/assets/icons/menu_icon.svg");
  QString backIcon = QStringLiteral(":/assets/icons/arrow_left_white.svg");

  // Settings: the fonts offered, the night text colour, the values shown
  // before the stored ones are read.
  QList<ReaderFont> fonts = reader_fonts::fullReaders();
  QColor nightText = QColor(reader_theme::kNightTextTextReader);
  ReaderSettings initial{ThemeMode::day, QStringLiteral("sans"), 18, 2.0};
  // Text screens: the theme toggle has grey borders and a blue one for the
  // chosen theme, the go-to card and the bar's button labels follow the page
  // theme. EPUB screens: the toolkit's colours, a white card, default labels.
  bool themedControls = true;
  // The screen's own background behind the panels; invalid: the page's.
  QColor screenBackground;

  // Enter in the go-to field jumps too (text reader only).
  bool enterSubmitsGoTo = true;
  // The back action synchronises first (the full readers).
  bool backSynchronises = true;

  // The reader drawer (start side) and the highlights list come with the
  // reader extras; until a builder is set the menu icon and the highlights
  // action are not shown.
  std::function<QWidget *()> buildStartDrawer;
  std::function<void()> showAllHighlights;
};
