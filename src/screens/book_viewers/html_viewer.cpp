/*
 * Draws one page, or one EPUB chapter, from an HtmlPage and the page settings through PageView,
 * and manages the selection toolbar and taps on highlights. setPage stores the page, settings and
 * toolbar, then rebuilds. Each rebuild hides the toolbar and passes the HTML, highlights, keyword
 * and theme colours to draw. Tapping a text run that belongs to a highlight opens a dialog showing
 * only the tapped piece. Deleting from that dialog removes the stored row, drops it from the
 * page's copy, emits highlightDeleted and reads the page's rows again.
 */
#include "screens/book_viewers/html_viewer.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/page_dialogs.h"
#include "services/book_database.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>

HtmlViewer::HtmlViewer(QWidget *parent) : PageView(parent) {
  setObjectName(QStringLiteral("htmlViewer"));
  // Highlights are made tappable so that taps on them reach onRunTapped.
  textView()->setHighlightsTappable(true);
  connect(textView(), &PageTextView::selectionFinished, this, &HtmlViewer::showToolbar);
  // The toolbar is hidden when the selection is cleared or the view moves, so it never stays at an
  // outdated position.
  auto hide = [this] {
    if (controls_) controls_->hideToolbar();
  };
  connect(textView(), &PageTextView::selectionCleared, this, hide);
  connect(textView(), &PageTextView::viewMoved, this, hide);
}

void HtmlViewer::setPage(const HtmlPage &page, const PageSettings &settings, BookDatabase *db,
                         CustomTextSelectionControls *selectionToolbar) {
  // The old toolbar is hidden only when a different one replaces it; the same toolbar is hidden by
  // rebuild anyway.
  if (controls_ && controls_ != selectionToolbar) controls_->hideToolbar();
  page_ = page;
  settings_ = settings;
  controls_ = selectionToolbar;
  setPlace(db, page.bookId, page.pageNumber);
  rebuild();
}

CustomTextSelectionControls *HtmlViewer::selectionToolbar() const { return controls_; }

void HtmlViewer::rebuild() {
  if (controls_) controls_->hideToolbar();
  PageModelInput in;
  in.html = page_.html;
  in.display = page_.display;
  in.highlights = page_.highlights;
  in.keyword = page_.keyword;
  in.textColor = settings_.textColor;
  in.backgroundColor = settings_.backgroundColor;
  draw(std::move(in), false, settings_);
}

void HtmlViewer::showToolbar() {
  // The toolbar is shown at the selection's midpoint, and only when there is both a toolbar and a
  // selection.
  if (!controls_ || !textView()->hasSelection()) return;
  controls_->showToolbar(textView()->textRegion(), textView()->selectionMidpoint(), textView());
}

QCoro::Task<> HtmlViewer::refreshPageHighlights() {
  QPointer self(this);
  BookDatabase *database = db();
  if (!database) co_return;
  // The page number is kept before the await so that a page change during the query can be
  // detected afterwards.
  const int pageNumber = page_.pageNumber;
  auto task = database->getHighlightsForPage(page_.documentId, pageNumber);
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  if (!self) co_return;
  // On a read error the page keeps its current highlights and its drawing.
  if (!rows.ok()) {
    qWarning() << "highlights of page" << pageNumber << ":" << rows.error();
    co_return;
  }
  // Example: if the read for page 4 is still running when setPage moves to page 5,
  // page_.pageNumber is 5 and the rows for page 4 are dropped.
  if (page_.pageNumber != pageNumber) co_return;  // another page came meanwhile
  QList<HighlightRange> ranges;
  for (const DbRow &row : rows.value()) ranges << HighlightRange::fromRow(row);
  page_.highlights = ranges;
  rebuild();
  Q_EMIT highlightsRefreshed();
}

void HtmlViewer::onRunTapped(int run) {
  const PageRun &r = model().runs().at(run);
  // Only text runs that belong to a highlight range open the dialog. All other runs get PageView's
  // default handling.
  if (r.kind == PageRun::Kind::Text && r.range >= 0)
    showSpanDialog(run);
  else
    PageView::onRunTapped(run);
}

void HtmlViewer::showSpanDialog(int run) {
  const QList<PageRun> &runs = model().runs();
  const PageRun &r = runs.at(run);
  const HighlightRange range = model().ranges().at(r.range);
  // Only the tapped piece: the text between the two nearest boundaries, as
  // drawn (a piece may be drawn in several runs).
  int first = run, last = run;
  // The search walks outward from the tapped run. A run of the same segment moves the bound, a
  // displayOnly run is stepped over without becoming a bound, and any other run stops the walk.
  // Example: tapping run 7 with runs 7 and 9 in segment 2, run 8 displayOnly and run 10 in segment
  // 3 gives first 7 and last 9.
  for (int i = run - 1; i >= 0 && (runs.at(i).segment == r.segment || runs.at(i).displayOnly); --i)
    if (runs.at(i).segment == r.segment) first = i;
  for (int i = run + 1; i < runs.size() && (runs.at(i).segment == r.segment || runs.at(i).displayOnly); ++i)
    if (runs.at(i).segment == r.segment) last = i;
  QString segment;
  for (int i = first; i <= last; ++i) {
    const PageRun &piece = runs.at(i);
    // Runs of other kinds between first and last add no text.
    if (piece.kind == PageRun::Kind::Text || piece.kind == PageRun::Kind::Space) segment += piece.shown;
  }
  // Non-breaking spaces are turned into ordinary spaces, both in the dialog and in the copied
  // text.
  segment.replace(QChar(0x00A0), QLatin1Char(' '));
  auto *dialog = new HighlightDialog(segment, range.note);
  Overlay *overlay = Overlay::of(this);
  // The dialog has no parent, so it is deleted here when there is no overlay to show it.
  if (!overlay) {
    delete dialog;
    return;
  }
  QPointer<OverlayHandle> handle = overlay->showDialog(dialog);
  // handle is a QPointer, so the close call is skipped if the overlay handle is already gone.
  connect(dialog, &HighlightDialog::closeClicked, dialog, [handle] {
    if (handle) handle->close();
  });
  // The copied text is the segment, a blank line, and then the note, or the translated "no note"
  // text when the note is empty.
  connect(dialog, &HighlightDialog::copyClicked, dialog, [dialog, segment, note = range.note] {
    QApplication::clipboard()->setText(segment + QStringLiteral("\n\n") + (note.isEmpty() ? loc::t("no_note") : note));
    page_dialogs::plainNotice(dialog, loc::t("copied_to_clipboard"));
  });
  // The connection uses this as context, so a delete request does nothing once the viewer is
  // destroyed.
  connect(dialog, &HighlightDialog::deleteClicked, this, [this, range, handle] { deleteFromDialog(range, handle); });
}

QCoro::Task<> HtmlViewer::deleteFromDialog(HighlightRange range, QPointer<OverlayHandle> dialog) {
  QPointer self(this);
  BookDatabase *database = db();
  // A search mark is no stored row, whatever its id: it is never deleted.
  if (!range.isKeyword) {
    if (!database) co_return;
    auto task = database->deleteHighlight(range.id);
    const DbResult<void> deleted = co_await std::move(task);
    if (!self) co_return;
    if (!deleted.ok()) {
      // The dialog stays open and nothing is redrawn.
      qWarning() << "highlight" << range.id << "not deleted:" << deleted.error();
      co_return;
    }
    // The local copy is updated at once, and the signal lets the screen drop the row from its own
    // copy.
    page_.highlights.removeIf([&](const HighlightRange &h) { return h.id == range.id; });
    Q_EMIT highlightDeleted(range.id);
  }
  // The refresh is not awaited, so the dialog closes before the rows are read again.
  refreshPageHighlights();
  if (dialog) dialog->close();
}
