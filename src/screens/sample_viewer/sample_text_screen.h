#pragma once
// The free sample of a text book ("/txtViewer/sample"): the text reader's
// page model, cache, navigation, contents tree and search over the pages
// stored under the sample's key (the book key followed by "000000"), drawn
// without highlights or look-ups. A sample keeps no position and queues no
// progress; every read and write goes by the route's key, so it never
// passes for the bought book. The frame is the shared ReaderChrome with the
// sample's options.
#include "screens/book_viewers/page_document.h"
#include "screens/book_viewers/text_reader_base.h"

class SampleHtmlViewer;

class SampleTextScreen final : public TextReaderBase {
  Q_OBJECT
public:
  // `db` is the store to read; null takes the process-wide one.
  SampleTextScreen(QString bookId, QVariantMap data, BookDatabase *db = nullptr, QWidget *parent = nullptr);
  ~SampleTextScreen() override;

  [[nodiscard]] SampleHtmlViewer *viewer() const { return viewer_; }

  // Every move asks for its page and is made only when no later move was
  // asked for while it loaded: the newest jump wins. The page view reports
  // item `index`: its page becomes current once read, and both numeric
  // neighbours are read ahead.
  QCoro::Task<> onPageChange(int index);
  // The page view jumps to item `index`, kept inside the page range.
  void jumpToItem(int index);

  // The snippet as text (tags dropped, entities decoded, escaped again)
  // with each case-insensitive, literal occurrence of `text` in a yellow
  // bold span: page markup never reaches the result list.
  static QString searchHighlightText(const QString &snippet, const QString &text);

  // ReaderAdapter.
  void goToTyped(int number) override { jumpToItem(pages_.itemOf(number)); }
  void goToBookmark(int position) override { jumpToItem(pages_.itemOf(position)); }

protected:
  void drawPageItem() override;
  void turnTo(int pageNumber) override;
  void goToSearchResult(int pageNumber) override { jumpToItem(pages_.itemOf(pageNumber)); }
  [[nodiscard]] QString markSnippet(const QString &snippet, const QString &text) const override {
    return searchHighlightText(snippet, text);
  }
  QWidget *contentsSheetFrame(ContentsSheet *sheet, SheetOptions &options) override;

private:
  SampleHtmlViewer *viewer_ = nullptr;
  QString drawnHtml_;
  PageSettings drawnSettings_;
};
