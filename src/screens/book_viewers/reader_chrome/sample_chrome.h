#pragma once
// The chrome of the sample viewers: PNG icons, the three sample fonts, no
// highlights action and a back action that only closes the screen (a sample
// synchronises nothing). The reader's own choices (actions, colours, the
// go-to field) come in `options` and stay.
#include "screens/book_viewers/reader_chrome/reader_adapter.h"

namespace sample_chrome {
inline ReaderChromeOptions options(ReaderChromeOptions options) {
  options.actions.removeAll(ReaderAction::Highlights);
  options.showAllHighlights = nullptr;
  options.backSynchronises = false;
  options.fonts = reader_fonts::sampleViewers();
  options.menuIcon = QStringLiteral(":/assets/icons/menu_book_icon.png");
  options.searchIcon = QStringLiteral(":/assets/icons/search_book_icon.png");
  options.settingsIcon = QStringLiteral(":/assets/icons/setting_book_icon.png");
  options.bookmarksIcon = QStringLiteral(":/assets/icons/bookmark_book_icon.png");
  options.contentsIcon = QStringLiteral(":/assets/icons/menu_book_icon.png");
  options.backIcon = QStringLiteral(":/assets/icons/arrow_left_icon.png");
  return options;
}
}  // namespace sample_chrome
