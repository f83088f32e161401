#pragma once
// A full reader's highlights list: the sheet that lists every highlight of
// the open book, the sheet that edits one, and the delete. Each change is
// one book-store call awaited before anything else happens; the list is
// then read anew. The sheets belong to the reader: one list at a time, none
// after the reader closed, hidden while another page covers the reader.
#include "screens/book_viewers/page_model.h"
#include "screens/book_viewers/reader_chrome/highlights_list_view.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class BookDatabase;
class HighlightEditSheet;
class HighlightsListSheet;
class OverlayHandle;
class ReaderChrome;

namespace highlights_list {
// An edited or deleted row leaves a reader's per-page highlight cache: it is
// dropped from every page, and its own page (unless it is on screen, which
// the reader reads at once) reads its rows again when next shown.
void forget(QHash<int, QList<HighlightRange>> &cache, const HighlightRow &row, int pageOnScreen);
}  // namespace highlights_list

class HighlightsList final : public QObject {
  Q_OBJECT
public:
  struct Options {
    HighlightsListKind kind = HighlightsListKind::TextReader;
    std::function<BookDatabase *()> database;
    std::function<QString()> documentId;
    // A tap on a row (the text reader's `goToPage`); empty: a tap does nothing.
    std::function<void(int page)> goToPage;
    // An edit or delete landed: the reader forgets the row in its highlight
    // caches and draws the page on screen again.
    std::function<void(const HighlightRow &row)> changed;
  };

  // Lives as long as `reader` (its parent); sheets are kept with `chrome`.
  HighlightsList(QWidget *reader, ReaderChrome *chrome, Options options);
  ~HighlightsList() override;

  // Reads the book's highlights and opens the list with them (replacing an
  // open one). A read that fails opens nothing.
  QCoro::Task<> showAllHighlights_();
  // Opens the edit sheet for a row of the open list.
  void editHighlight_(qint64 id, const QString &note, const QString &color);
  // Deletes at once; the list is read anew.
  QCoro::Task<> deleteHighlight_(qint64 id);
  // The edit sheet's save.
  QCoro::Task<> saveEdit();
  // After a synchronisation replaced the rows: an open list reads them again.
  QCoro::Task<> readAgainIfOpen();

  [[nodiscard]] HighlightsListSheet *listSheet() const;
  [[nodiscard]] HighlightEditSheet *editSheet() const;
  [[nodiscard]] bool isBusy() const { return busy_; }
  // How many lists opened so far (each reading anew opens one).
  [[nodiscard]] int openings() const { return openings_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void openList(QList<HighlightRow> rows);
  void closeAll();
  void setBusy(bool busy);
  void keep(OverlayHandle *handle);
  void showSheets(bool visible);
  [[nodiscard]] std::optional<HighlightRow> rowOf(qint64 id) const;
  [[nodiscard]] bool canOpen() const;

  QPointer<QWidget> reader_;
  QPointer<ReaderChrome> chrome_;
  Options options_;
  QPointer<OverlayHandle> list_;
  QPointer<OverlayHandle> edit_;
  quint64 reads_ = 0;  // the latest read wins
  int restoreScroll_ = -1;  // where a list read anew after a change scrolls to
  bool busy_ = false;  // a save or a delete is under way
  bool closed_ = false;
  int openings_ = 0;
};
