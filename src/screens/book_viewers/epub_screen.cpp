/*
 * Builds the EPUB reader screen: it creates the book model, then the shared chrome with the EPUB
 * drawer, then the highlights list, then the chapter view with its four word look-ups, and finally
 * opens the view. The highlights list reads the database and the book's document id through
 * callbacks. When the list reports a changed row, the row is dropped from the model's cache, the
 * affected chapters are read again and the screen rebuilds. A finished synchronisation reloads
 * every chapter's highlights. A toolbar search opens the search drawer with the searched text
 * already in its field.
 */
#include "screens/book_viewers/epub_screen.h"

#include "core/overlay.h"
#include "screens/book_viewers/epub_chapter_view.h"
#include "screens/book_viewers/reader_chrome/highlights_list.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_chrome/word_lookups.h"

#include <QLineEdit>
#include <QPointer>

EpubViewerScreen::EpubViewerScreen(QString filePath, QString bookId, QVariantMap data, BookDatabase *db,
                                   QWidget *parent)
    : EpubReaderBase(db, parent) {
  setObjectName(QStringLiteral("epubViewerScreen"));
  book_ = new EpubBookModel(std::move(filePath), std::move(bookId), std::move(data), this);
  ReaderChromeOptions options = chromeOptions();
  // The lambda reads highlights_ only when it is called, so it can be set up before highlights_ is
  // created below.
  options.showAllHighlights = [this] { highlights_->showAllHighlights_(); };
  buildChrome(options, ReaderDrawerOptions::epubReader());
  HighlightsList::Options highlights;
  highlights.kind = HighlightsListKind::EpubReader;
  highlights.database = [this] { return db_; };
  highlights.documentId = [this] { return book_->documentId(); };
  highlights.changed = [this](const HighlightRow &row) {
    // The row leaves every chapter's cache; its chapter and the one on
    // screen read their rows again.
    book_->dropHighlight(row.id);
    // Example: if a row on chapter 3 changes while chapter 5 is shown, chapter 3 is read again
    // here and chapter 5 on the next line. If the row has no page, or its page is the current
    // chapter, only the current chapter is read again, and only once.
    if (row.page && *row.page != book_->currentChapterIndex()) book_->refreshPageHighlights(*row.page);
    book_->refreshPageHighlights(book_->currentChapterIndex());
    rebuild();
  };
  highlights_ = new HighlightsList(this, chrome_, std::move(highlights));

  view_ = new EpubChapterView(book_);
  // The look-ups may be called after the screen is gone; through the QPointer they then do
  // nothing. The online search needs no screen, so it captures nothing.
  QPointer self(this);
  view_->setLookUps({[self](const QString &text) {
                       if (self) self->openSearchFromToolbar(text);
                     },
                     [](const QString &text) { word_lookups::searchOnline(text); },
                     [self](const QString &text) {
                       if (self) word_lookups::showDictionaryBottomSheet(self, text);
                     },
                     [self](const QString &text) {
                       if (self) word_lookups::showEstelahBottomSheet(self, text);
                     }});
  open(view_);
}

EpubViewerScreen::~EpubViewerScreen() = default;

void EpubViewerScreen::syncHighlights() {
  // The sync may finish after the screen has closed; the QPointer check then skips the reload.
  reader_sync::start(db_, this, [self = QPointer(this)] {
    // The synchronisation replaced rows and their ids: every chapter's
    // highlights are read again, the one on screen first.
    if (!self) return;
    self->book_->reloadHighlights();
    self->highlights_->readAgainIfOpen();
  });
}

void EpubViewerScreen::openSearchFromToolbar(const QString &text) {
  // The search runs first, then the drawer opens. The field is filled only when the chrome has a
  // search drawer.
  performSearch(text);
  chrome_->openSearchDrawer();
  if (SearchDrawer *drawer = chrome_->searchDrawer()) drawer->field()->setText(text);
  handleSearch(text);
}

// Search snippets are marked by the shared EPUB helper, using the searched text.
QString EpubViewerScreen::markSnippet(const QString &snippet, const QString &text) const {
  return epub_reader::searchHighlightText(snippet, text);
}
