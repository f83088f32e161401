/*
 * Keeps a reader's highlight sheets: the list and the edit sheet open as bottom sheets on the
 * reader's overlay, are tracked by guarded handles, and are closed together. Reads, saves and
 * deletes are coroutines that await the book store. After each await they check that this object
 * still exists, and a read also checks that it is still the latest one (reads_), so a late answer
 * never replaces a newer list. A save or delete sets busy_, which gates further actions here and
 * in the list view; on success the list is read anew and reopens at the remembered scroll offset.
 * An event filter on the reader hides and shows the sheets' layers along with the reader.
 */
#include "screens/book_viewers/reader_chrome/highlights_list.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/highlights_sheets.h"
#include "screens/book_viewers/reader_chrome/reader_chrome.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/book_database.h"
#include "services/message_service.h"

#include <QDebug>
#include <QEvent>
#include <QScrollBar>

namespace {
// The widget of a sheet that sits on the window (the dimmed layer).
QWidget *layerOf(OverlayHandle *handle) {
  // Climbs from the sheet's panel to the ancestor just below the top-level window, so hiding that
  // widget takes the dimmed layer along with the panel; a null or closed handle yields null.
  QWidget *w = handle && handle->isOpen() ? handle->panel() : nullptr;
  while (w && w->parentWidget() && !w->parentWidget()->isWindow()) w = w->parentWidget();
  return w;
}
}  // namespace

// Keyword ranges share the cache but are never dropped here; only ranges carrying the row's id go.
// Example: row id 7 on page 3 with page 5 on screen: id-7 ranges leave every page and page 3's
// entry is removed so it is read again; were page 3 on screen, its entry would only lose the id-7
// ranges.
void highlights_list::forget(QHash<int, QList<HighlightRange>> &cache, const HighlightRow &row, int pageOnScreen) {
  for (auto it = cache.begin(); it != cache.end(); ++it)
    it->removeIf([&row](const HighlightRange &h) { return !h.isKeyword && h.id == row.id; });
  if (row.page && *row.page != pageOnScreen) cache.remove(*row.page);
}

HighlightsList::HighlightsList(QWidget *reader, ReaderChrome *chrome, Options options)
    : QObject(reader), reader_(reader), chrome_(chrome), options_(std::move(options)) {
  setObjectName(QStringLiteral("highlightsList"));
  // The filter watches the reader's own Hide and Show events to mirror them onto the sheets (see
  // eventFilter).
  reader->installEventFilter(this);
  if (chrome) {
    // Leaving the reader takes its sheets along, and none opens after.
    connect(chrome, &ReaderChrome::closeRequested, this, [this] {
      // closed_ is set before closing, so canOpen and deleteHighlight_ refuse anything started
      // later, including reads still awaiting the store.
      closed_ = true;
      closeAll();
    });
  }
}

HighlightsList::~HighlightsList() { closeAll(); }

// Opening needs both guarded pointers alive and an overlay above the reader; once the chrome asked
// to close, closed_ stays set for good.
bool HighlightsList::canOpen() const { return !closed_ && reader_ && chrome_ && Overlay::of(reader_); }

HighlightsListSheet *HighlightsList::listSheet() const {
  // A handle can outlive its sheet's closing, so isOpen is checked before its panel is used.
  return list_ && list_->isOpen() ? qobject_cast<HighlightsListSheet *>(list_->panel()) : nullptr;
}

HighlightEditSheet *HighlightsList::editSheet() const {
  return edit_ && edit_->isOpen() ? qobject_cast<HighlightEditSheet *>(edit_->panel()) : nullptr;
}

// Looks only in the open list's rows; with no list, or an id not there, callers fall back to a
// default row carrying just the id.
std::optional<HighlightRow> HighlightsList::rowOf(qint64 id) const {
  if (HighlightsListSheet *sheet = listSheet())
    for (const HighlightRow &row : sheet->view()->rows())
      if (row.id == id) return row;
  return std::nullopt;
}

void HighlightsList::keep(OverlayHandle *handle) {
  // If the reader is not visible in its window right now, the new layer is hidden at once;
  // eventFilter shows it again when the reader returns.
  if (chrome_) chrome_->keepSheet(handle);
  // Opened while another page covers the reader: hidden until it shows again.
  if (reader_ && !reader_->isVisibleTo(reader_->window()))
    if (QWidget *layer = layerOf(handle)) layer->hide();
}

void HighlightsList::showSheets(bool visible) {
  // A null or closed handle gives no layer and is skipped.
  for (OverlayHandle *h : {list_.data(), edit_.data()}) {
    QWidget *layer = layerOf(h);
    if (!layer) continue;
    layer->setVisible(visible);
    if (visible) layer->raise();
  }
  // The edit sheet stays above the list.
  if (visible)
    if (QWidget *layer = layerOf(edit_)) layer->raise();
}

bool HighlightsList::eventFilter(QObject *watched, QEvent *event) {
  // Only non-spontaneous events count, i.e. the application itself hiding or showing the reader,
  // not the window system acting on the window.
  if (watched == reader_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show) &&
      !event->spontaneous())
    showSheets(reader_->isVisibleTo(reader_->window()));
  // The event is never consumed; the reader still receives it.
  return QObject::eventFilter(watched, event);
}

void HighlightsList::closeAll() {
  if (edit_) edit_->close();
  if (list_) list_->close();
}

void HighlightsList::setBusy(bool busy) {
  // The flag gates edit, save and delete here; the open view gets it too, so its taps are ignored
  // meanwhile.
  busy_ = busy;
  if (HighlightsListSheet *sheet = listSheet()) sheet->view()->setBusy(busy);
}

// ---------------------------------------------------------------- the list

QCoro::Task<> HighlightsList::showAllHighlights_() {
  // The guard shows after the await whether this object was destroyed meanwhile; members must not
  // be touched if it was.
  QPointer self(this);
  BookDatabase *db = options_.database ? options_.database() : nullptr;
  if (!canOpen() || !db) co_return;
  // Each read takes a new number; a read whose number is no longer reads_ after its await was
  // overtaken by a later read (from here or readAgainIfOpen) and drops its rows.
  const quint64 read = ++reads_;
  auto task = db->getAllHighlights(options_.documentId ? options_.documentId() : QString());
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  // Only the latest opening shows, and only while the reader is open.
  if (!self || read != reads_ || !canOpen()) co_return;
  // A failed read is only logged; whatever sheets are open stay as they were.
  if (!rows.ok()) {
    qWarning() << "highlights list:" << rows.error();
    co_return;
  }
  QList<HighlightRow> list;
  list.reserve(rows.value().size());
  for (const DbRow &row : rows.value()) list << HighlightRow::fromDb(row);
  openList(std::move(list));
}

void HighlightsList::openList(QList<HighlightRow> rows) {
  // Any open list and edit sheet are closed first, so one of each exists at most.
  closeAll();
  ++openings_;
  HighlightsListSheet *sheet = highlights_list::buildHighlightsList(options_.kind, std::move(rows));
  HighlightsListView *view = sheet->view();
  // The slots index the view's rows when the signal fires, so after setRows a tap maps to the
  // current rows.
  connect(view, &HighlightsListView::rowTapped, this, [this, view](int i) {
    const HighlightRow &row = view->rows().at(i);
    if (options_.goToPage && row.page) options_.goToPage(*row.page);
  });
  connect(view, &HighlightsListView::editClicked, this, [this, view](int i) {
    const HighlightRow &row = view->rows().at(i);
    editHighlight_(row.id, row.note, row.color);
  });
  connect(view, &HighlightsListView::deleteClicked, this,
          [this, view](int i) { deleteHighlight_(view->rows().at(i).id); });
  SheetOptions o;
  o.maxHeightFraction = highlights_list::listHeightFraction(options_.kind);
  list_ = Overlay::of(reader_)->showBottomSheet(sheet, o);
  // The offset saved by a save or delete is applied once (the view defers it until it has a
  // height) and then cleared, so a plain reopen starts at the top.
  if (restoreScroll_ >= 0) view->scrollToOffset(restoreScroll_);
  restoreScroll_ = -1;
  keep(list_);
}

QCoro::Task<> HighlightsList::readAgainIfOpen() {
  QPointer self(this);
  BookDatabase *db = options_.database ? options_.database() : nullptr;
  // Acts only if a list is open now; it shares reads_ with showAllHighlights_, so of two
  // overlapping reads only the later one lands.
  if (!listSheet() || !db) co_return;
  const quint64 read = ++reads_;
  auto task = db->getAllHighlights(options_.documentId ? options_.documentId() : QString());
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  if (!self || read != reads_ || !rows.ok()) co_return;
  // The sheet is looked up again after the await, since the list may have closed or been replaced;
  // rows are swapped in place without reopening, so openings_ does not grow.
  HighlightsListSheet *sheet = listSheet();
  if (!sheet) co_return;
  QList<HighlightRow> list;
  list.reserve(rows.value().size());
  for (const DbRow &row : rows.value()) list << HighlightRow::fromDb(row);
  sheet->setRows(std::move(list));
}

// ---------------------------------------------------------------- edit and delete

void HighlightsList::editHighlight_(qint64 id, const QString &note, const QString &color) {
  if (!canOpen() || busy_) return;
  // The list's row supplies page and text; the caller's note and colour override the list's
  // values.
  HighlightRow row = rowOf(id).value_or(HighlightRow{});
  row.id = id;
  row.note = note;
  row.color = color;
  if (edit_) edit_->close();
  auto *sheet = new HighlightEditSheet(options_.kind, row);
  connect(sheet, &HighlightEditSheet::saveClicked, this, [this] { saveEdit(); });
  SheetOptions o;
  o.maxHeightFraction = highlights_list::editHeightFraction(options_.kind);
  edit_ = Overlay::of(reader_)->showBottomSheet(sheet, o);
  keep(edit_);
  // Focus goes to the field so typing can start at once.
  sheet->field()->setFocus();
}

QCoro::Task<> HighlightsList::saveEdit() {
  QPointer self(this);
  // Sheet and handle are guarded because either may close while the update is awaited.
  QPointer<HighlightEditSheet> sheet = editSheet();
  QPointer<OverlayHandle> handle = edit_;
  BookDatabase *db = options_.database ? options_.database() : nullptr;
  // One save at a time: a second click while one runs stores nothing more.
  if (!sheet || !db || busy_) co_return;
  const HighlightRow row = sheet->row();
  setBusy(true);
  sheet->setSaving(true);
  // Note and colour are taken before the await; typing during the save is not stored by this call.
  auto task = db->updateHighlight(row.id, sheet->noteToStore(), sheet->chosenColor());
  const DbResult<bool> edited = co_await std::move(task);
  if (!self) co_return;
  setBusy(false);
  // A sheet closed during the save gets neither an error message nor a reopened list.
  const bool sheetOpen = sheet && handle && handle->isOpen();
  if (!edited.ok()) {
    qWarning() << "highlight" << row.id << "not edited:" << edited.error();
    // The sheet stays as it was, its text too.
    if (sheetOpen) {
      sheet->setSaving(false);
      MessageService::errorMsg(reader_, loc::t("an_error_occurred"));
    }
    co_return;
  }
  // A row gone or already deleted got no copy; the list is read anew all the same.
  if (edited.value() && options_.changed) options_.changed(row);
  if (!sheetOpen) co_return;
  // The scroll offset is captured before closeAll, so the new list opens where this one was.
  if (HighlightsListSheet *list = listSheet()) restoreScroll_ = list->view()->verticalScrollBar()->value();
  closeAll();
  showAllHighlights_();
}

QCoro::Task<> HighlightsList::deleteHighlight_(qint64 id) {
  QPointer self(this);
  BookDatabase *db = options_.database ? options_.database() : nullptr;
  // Delete needs only that the reader has not closed, not canOpen's overlay check.
  if (closed_ || !db || busy_) co_return;
  // The row is captured before deleting, while the list still holds it; changed later gets its
  // page and id.
  HighlightRow row = rowOf(id).value_or(HighlightRow{});
  row.id = id;
  QPointer<OverlayHandle> handle = list_;
  setBusy(true);
  auto task = db->deleteHighlight(id);
  const DbResult<void> deleted = co_await std::move(task);
  if (!self) co_return;
  setBusy(false);
  // The handle captured before the await tells whether that same list is still open; a list
  // replaced meanwhile counts as closed.
  const bool listOpen = handle && handle->isOpen();
  if (!deleted.ok()) {
    qWarning() << "highlight" << id << "not deleted:" << deleted.error();
    if (listOpen) MessageService::errorMsg(reader_, loc::t("an_error_occurred"));
    co_return;
  }
  // Unlike a save, every successful delete calls changed.
  if (options_.changed) options_.changed(row);
  if (!listOpen) co_return;
  if (HighlightsListSheet *list = listSheet()) restoreScroll_ = list->view()->verticalScrollBar()->value();
  closeAll();
  showAllHighlights_();
}
