#pragma once
// What a free sample changes in the shared chrome: PNG icons, the three
// fonts of the samples, white night text, no highlights action, Enter in the
// go-to field does nothing and the back action only closes (a sample never
// synchronises).
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

inline ReaderChromeOptions sampleChromeOptions(ReaderChromeOptions o = {}) {
  o.actions.removeAll(ReaderAction::Highlights);
  o.showAllHighlights = nullptr;
  o.menuIcon = QStringLiteral(":/assets/icons/menu_book_icon.png");
  o.searchIcon = QStringLiteral(":/assets/icons/search_book_icon.png");
  o.settingsIcon = QStringLiteral(":/assets/icons/setting_book_icon.png");
  o.bookmarksIcon = QStringLiteral(":/assets/icons/bookmark_book_icon.png");
  o.contentsIcon = QStringLiteral(":/assets/icons/menu_book_icon.png");
  o.backIcon = QStringLiteral(":/assets/icons/arrow_left_icon.png");
  o.fonts = reader_fonts::sampleViewers();
  o.nightText = QColor(reader_theme::kNightTextWhite);
  o.enterSubmitsGoTo = false;
  o.backSynchronises = false;
  return o;
}
