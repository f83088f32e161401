/*
 * Builds the reader's frame as a column of the app bar over a body; the body holds the loading
 * view, the reader's page, the bottom bar, both side tabs and the bookmark toggle, while the go-to
 * box and both drawers sit directly on the chrome. Clicks, keys and the slider are forwarded to
 * the ReaderAdapter, and refresh reads the adapter's state back into the widgets before placeBody
 * lays them out by hand. Settings live in settings_; applyTheme derives the two colours from them,
 * redraws and then tells the adapter. Bookmarked positions are kept in memory and mirrored to the
 * book database by coroutines, which need db_ to have been set or opened first.
 */
#include "screens/book_viewers/reader_chrome/reader_chrome.h"

#include "core/overlay.h"
#include "core/router.h"
#include "screens/book_viewers/list_keys.h"
#include "screens/book_viewers/reader_chrome/reader_bars.h"
#include "screens/book_viewers/reader_chrome/reader_panels.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_database.h"
#include "services/book_database.h"
#include "widgets/loading_widget.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

ReaderChrome::ReaderChrome(ReaderAdapter *adapter, QString bookKey, ReaderChromeOptions options, QWidget *parent)
    : QWidget(parent), adapter_(adapter), bookKey_(std::move(bookKey)), options_(std::move(options)) {
  setObjectName(QStringLiteral("readerChrome"));
  settings_ = options_.initial;
  // routeSerial_ stays 0 when there is no router or current route, and closeScreen then never
  // pops.
  if (Router *router = Router::instance(); router && router->current()) routeSerial_ = router->current()->serial;

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar_ = new ReaderAppBar(options_, this);
  column->addWidget(appBar_);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("readerBody"));
  // Children of the body are placed by hand rather than by a layout, so each resize of the body
  // has to place them again.
  body_->installEventFilter(this);
  column->addWidget(body_, 1);

  loading_ = new LoadingWidget(body_);
  bottomBar_ = new ReaderBottomBar(options_.themedControls, body_);
  // The previous tab goes on the right edge and the next tab on the left; placeBody moves them
  // there.
  previousTab_ = new SideTab(SideTab::Edge::Right, body_);
  nextTab_ = new SideTab(SideTab::Edge::Left, body_);
  bookmark_ = new BookmarkToggle(body_);
  goTo_ = new GoToBox(options_.enterSubmitsGoTo, this);
  goTo_->hide();
  endDrawer_ = new SideDrawer(SideDrawer::Side::End, this);
  startDrawer_ = new SideDrawer(SideDrawer::Side::Start, this);

  connect(appBar_, &ReaderAppBar::actionTriggered, this, &ReaderChrome::onAction);
  connect(appBar_, &ReaderAppBar::menuClicked, this, &ReaderChrome::openStartDrawer);
  connect(bottomBar_, &ReaderBottomBar::previousClicked, this, [this] { adapter_->goToPrevious(); });
  connect(bottomBar_, &ReaderBottomBar::nextClicked, this, [this] { adapter_->goToNext(); });
  connect(bottomBar_, &ReaderBottomBar::sliderReleased, this, [this](int v) { adapter_->goToSliderValue(v); });
  connect(bottomBar_, &ReaderBottomBar::goToToggled, this, &ReaderChrome::toggleTextField);
  connect(previousTab_, &SideTab::clicked, this, [this] { adapter_->goToPrevious(); });
  connect(nextTab_, &SideTab::clicked, this, [this] { adapter_->goToNext(); });
  connect(bookmark_, &BookmarkToggle::clicked, this, [this] { toggleBookmark(); });
  // Text that parseGoToNumber rejects turns no page, but the box still hides.
  connect(goTo_, &GoToBox::submitted, this, [this](const QString &text) {
    if (const std::optional<int> n = parseGoToNumber(text)) adapter_->goToTyped(*n);
    hideTextField();
  });

  // A book from right to left: the left arrow key goes on, the right one
  // back; Page Down and Page Up go on and back in every language.
  auto key = [this](Qt::Key k, bool next) {
    auto *s = new QShortcut(QKeySequence(k), this);
    // These keys fire only while focus is inside the chrome, which is why the chrome takes strong
    // focus and hideTextField hands focus back to it.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [this, next] {
      // updatePageKeys already turns the keys off for open drawers; only this check covers
      // loading.
      if (adapter_->isLoading() || isSearchDrawerOpen() || startDrawer_->isOpen()) return;
      next ? adapter_->goToNext() : adapter_->goToPrevious();
    });
    pageKeys_ << s;
  };
  key(Qt::Key_Left, true);
  key(Qt::Key_Right, false);
  key(Qt::Key_PageDown, true);
  key(Qt::Key_PageUp, false);
  // An open drawer keeps its keys: Page Down pages through the results.
  for (SideDrawer *drawer : {endDrawer_, startDrawer_}) {
    // Opening and closing both recompute, so the keys come back once both drawers are shut.
    connect(drawer, &SideDrawer::opened, this, &ReaderChrome::updatePageKeys);
    connect(drawer, &SideDrawer::closed, this, &ReaderChrome::updatePageKeys);
  }
  setFocusPolicy(Qt::StrongFocus);
  // The lists of the reader's sheets ask whether a key opened them.
  list_keys::watchPresses();

  // The colours of the values shown before the stored ones are read; the
  // reader applies them (and so draws) once it is set up.
  background_ = reader_theme::background(settings_.theme);
  text_ = reader_theme::text(settings_.theme, options_.nightText);
}

ReaderChrome::~ReaderChrome() {
  // Sheets of this reader live on the window's overlay: they go with it.
  for (const QPointer<OverlayHandle> &sheet : sheets_)
    if (sheet) sheet->close();
}

void ReaderChrome::updatePageKeys() {
  const bool free = !isSearchDrawerOpen() && !startDrawer_->isOpen();
  for (QShortcut *s : std::as_const(pageKeys_)) s->setEnabled(free);
}

void ReaderChrome::setPage(QWidget *page) {
  // page_ is a QPointer, so a page already deleted elsewhere is simply null here.
  if (page_) page_->deleteLater();
  page_ = page;
  // The old page's scroll bar box stops reporting to this filter before the new one is looked up.
  if (pageScrollBar_) pageScrollBar_->removeEventFilter(this);
  pageScrollBar_ = nullptr;
  if (page) {
    page->setParent(body_);
    page->show();
    // The bookmark keeps clear of the page's scroll bar, which comes and goes
    // with the page's length (its box is what is shown and hidden).
    if (auto *area = page->findChild<QAbstractScrollArea *>()) {
      // The box holding the vertical scroll bar is what the scroll area shows and hides, so that
      // box is watched rather than the bar itself.
      pageScrollBar_ = area->verticalScrollBar()->parentWidget();
      if (pageScrollBar_) pageScrollBar_->installEventFilter(this);
    }
  }
  placeBody();
}

void ReaderChrome::placeBookmark() {
  int right = body_->width() - 12;
  if (pageScrollBar_ && pageScrollBar_->isVisibleTo(body_)) {
    const QRect bar(pageScrollBar_->mapTo(body_, QPoint(0, 0)), pageScrollBar_->size());
    // Example: body 400 wide, bookmark 40 wide gives right 388 and x 348; a visible bar box at
    // left 386, top 0, width 14 (right edge 399) overlaps 348..388, so right becomes 382 and the
    // bookmark moves to x 342.
    if (bar.top() < bookmark_->height() && bar.left() < right && bar.right() >= right - bookmark_->width())
      right = bar.left() - 4;
  }
  bookmark_->move(right - bookmark_->width(), 0);
}

void ReaderChrome::setSearchDrawer(SearchDrawer *drawer) {
  search_ = drawer;
  endDrawer_->setContent(drawer);
  if (drawer) drawer->setSnippetFamily(settings_.fontFamily);
}

PageSettings ReaderChrome::pageSettings() const {
  PageSettings s;
  s.fontFamily = settings_.fontFamily;
  s.fontSize = settings_.fontSize;
  s.lineHeight = settings_.lineHeight;
  s.textColor = text_;
  s.backgroundColor = background_;
  return s;
}

// ---------------------------------------------------------------- state to widgets

void ReaderChrome::refresh() {
  const bool loading = adapter_->isLoading();
  appBar_->setVisible(!fullscreen_);
  appBar_->setLoaded(!loading, adapter_->title());
  loading_->setVisible(loading);
  if (page_) page_->setVisible(!loading);
  const bool loaded = !loading;
  // The bottom bar needs a loaded book, no full screen and positions from the adapter.
  bottomBar_->setVisible(loaded && !fullscreen_ && adapter_->hasPositions());
  previousTab_->setVisible(loaded);
  nextTab_->setVisible(loaded);
  bookmark_->setVisible(loaded);
  if (loaded) {
    const int current = adapter_->currentPosition();
    bottomBar_->update(adapter_->firstPosition(), adapter_->lastPosition(), current, adapter_->shownPosition(current),
                       adapter_->shownPosition(adapter_->lastPosition()), background_, text_);
    // The toggle is filled only when the current position is in bookmarkedPages_.
    bookmark_->setBookmarked(bookmarkedPages_.contains(current));
  }
  goTo_->setColors(options_.themedControls ? background_ : QColor(Qt::white),
                   options_.themedControls ? text_ : QColor(0xDD000000));
  // Placement runs last because the bottom bar's visibility, set above, decides whether the go-to
  // box shows.
  placeBody();
  update();
  body_->update();
}

void ReaderChrome::placeBody() {
  const QRect r = body_->rect();
  loading_->setGeometry(r);
  if (page_) page_->setGeometry(r.adjusted(14, 0, -14, 0));
  bottomBar_->setGeometry(0, r.height() - ReaderBottomBar::kHeight, r.width(), ReaderBottomBar::kHeight);
  // Lower end at half the window's height less 40 from the bottom.
  const int tabBottom = r.height() - (height() / 2 - 40);
  // The max keeps the upper bound from dropping below 0 when the body is shorter than a tab, which
  // std::clamp requires.
  const int tabTop = std::clamp(tabBottom - 60, 0, std::max(0, r.height() - 60));
  previousTab_->move(r.width() - previousTab_->width(), tabTop);
  nextTab_->move(0, tabTop);
  placeBookmark();
  // A page set after these controls were made would stack above them; raising keeps them on top.
  for (QWidget *w : {static_cast<QWidget *>(bottomBar_), static_cast<QWidget *>(previousTab_),
                     static_cast<QWidget *>(nextTab_), static_cast<QWidget *>(bookmark_)})
    w->raise();
  placeGoToBox();
}

void ReaderChrome::placeGoToBox() {
  // Tied to the bottom bar: drawn only while the bar is on screen.
  const bool visible = goToShown_ && bottomBar_->isVisible();
  goTo_->setVisible(visible);
  if (!visible) return;
  goTo_->adjustSize();
  const QPoint barTopLeft = bottomBar_->mapTo(this, QPoint(0, 0));
  goTo_->move(barTopLeft.x() + width() / 2 - 75, barTopLeft.y() - 25);
  goTo_->raise();
}

bool ReaderChrome::eventFilter(QObject *watched, QEvent *event) {
  if (watched == body_ && event->type() == QEvent::Resize) placeBody();
  if (watched == pageScrollBar_) {
    const QEvent::Type type = event->type();
    // Events of the scroll bar box are only watched, never consumed.
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) placeBookmark();
    return false;
  }
  // Only widgets given to watchDoubleClicks reach this; a left double click outside loading
  // toggles full screen and is consumed.
  if (event->type() == QEvent::MouseButtonDblClick && watched != body_) {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() == Qt::LeftButton && !adapter_->isLoading()) {
      toggleFullscreen();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ReaderChrome::watchDoubleClicks(QWidget *w) {
  if (w) w->installEventFilter(this);
}

void ReaderChrome::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // A valid screenBackground paints the whole chrome; the body's area is then always painted in
  // the page's colour.
  p.fillRect(rect(), options_.screenBackground.isValid() ? options_.screenBackground : background_);
  // The page area and the strips beside it take the page's background.
  p.fillRect(QRect(body_->mapTo(this, QPoint(0, 0)), body_->size()), background_);
}

void ReaderChrome::resizeEvent(QResizeEvent *) { placeBody(); }

// ---------------------------------------------------------------- actions

void ReaderChrome::onAction(ReaderAction action) {
  switch (action) {
  case ReaderAction::Search:
    openSearchDrawer();
    break;
  case ReaderAction::Settings:
    openSettingsModal();
    break;
  case ReaderAction::Bookmarks:
    showBookmarks();
    break;
  case ReaderAction::Highlights:
    // The highlights action does nothing when the options give no callback.
    if (options_.showAllHighlights) options_.showAllHighlights();
    break;
  case ReaderAction::Contents:
    adapter_->openContents();
    break;
  case ReaderAction::Back:
    back();
    break;
  }
}

void ReaderChrome::back() {
  // Synchronising is started, not awaited, before the screen closes.
  if (options_.backSynchronises) adapter_->startSync();
  closeScreen();
}

void ReaderChrome::closeScreen() {
  hideTextField();
  Q_EMIT closeRequested();
  Router *router = Router::instance();
  // Popping only while the route current at construction is still current keeps a late or repeated
  // close from removing another screen's route.
  if (router && routeSerial_ != 0 && router->current() && router->current()->serial == routeSerial_) router->pop();
}

void ReaderChrome::keepSheet(OverlayHandle *sheet) {
  // Handles of sheets already closed are dropped first, so the list does not grow with each sheet.
  sheets_.removeIf([](const QPointer<OverlayHandle> &h) { return h.isNull(); });
  if (sheet) sheets_.append(sheet);
}

// ---------------------------------------------------------------- settings

void ReaderChrome::loadSettings() {
  settings_ = ReaderSettings::load(bookKey_, options_.fonts);
  applyTheme();
}

void ReaderChrome::saveSettings() { settings_.save(bookKey_); }

void ReaderChrome::applyTheme() {
  background_ = reader_theme::background(settings_.theme);
  text_ = reader_theme::text(settings_.theme, options_.nightText);
  if (search_) search_->setSnippetFamily(settings_.fontFamily);
  refresh();
  // The chrome redraws with the new colours before the adapter is told of the change.
  adapter_->settingsChanged();
}

void ReaderChrome::openSettingsModal() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  auto *sheet = new SettingsSheet(settings_, options_.fonts, options_.themedControls);
  // A theme change recomputes the colours and redraws the chrome; the other settings only save and
  // notify the adapter, leaving the colours as they are.
  connect(sheet, &SettingsSheet::themeChanged, this, [this](const ReaderSettings &s) {
    settings_ = s;
    applyTheme();
    saveSettings();
  });
  connect(sheet, &SettingsSheet::settingsChanged, this, [this](const ReaderSettings &s) {
    settings_ = s;
    saveSettings();
    if (search_) search_->setSnippetFamily(settings_.fontFamily);
    adapter_->settingsChanged();
  });
  SheetOptions o;
  o.maxHeightFraction = 0.9;
  keepSheet(overlay->showBottomSheet(sheet, o));
}

// ---------------------------------------------------------------- bookmarks

QCoro::Task<BookDatabase *> ReaderChrome::openDatabase(BookDatabase *given) {
  // The chrome may be destroyed while the database opens; db_ is written only if it still exists,
  // and the database is returned either way.
  QPointer self(this);
  auto task = readerDatabase(given);
  BookDatabase *db = co_await std::move(task);
  if (self) db_ = db;
  co_return db;
}

QCoro::Task<> ReaderChrome::loadBookmarks() {
  QPointer self(this);
  // With no database the bookmark list is left as it was.
  if (!db_) co_return;
  auto task = db_->getBookmarks(bookKey_);
  const DbResult<QList<DbRow>> rows = co_await std::move(task);
  if (!self) co_return;
  if (!rows.ok()) {
    // The list stays as it was.
    qWarning() << "bookmarks of" << bookKey_ << ":" << rows.error();
    co_return;
  }
  QList<int> pages;
  // Each row's "page" value becomes an int; a value that does not convert gives 0.
  for (const DbRow &row : rows.value()) pages << row.value(QStringLiteral("page")).toInt();
  bookmarkedPages_ = pages;
  refresh();
}

QCoro::Task<> ReaderChrome::toggleBookmark() {
  // The list decides and changes first; the table follows in toggle order.
  const int position = adapter_->currentPosition();
  BookDatabase *db = db_;
  const QString key = bookKey_;
  const bool remove = bookmarkedPages_.contains(position);
  if (remove)
    bookmarkedPages_.removeOne(position);
  else
    bookmarkedPages_.append(position);
  refresh();
  // Without a database the change stays in memory only.
  if (!db) co_return;
  auto task = remove ? db->removeBookmark(key, position) : db->insertBookmark(key, position);
  const DbResult<void> written = co_await std::move(task);
  if (!written.ok()) qWarning() << "bookmark" << position << "of" << key << "not written:" << written.error();
}

void ReaderChrome::showBookmarks() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  QList<int> shown;
  // Each stored position is shown by the number the adapter gives it, in list order.
  for (int p : bookmarkedPages_) shown << adapter_->shownPosition(p);
  auto *sheet = new BookmarksSheet(bookmarkedPages_, shown);
  SheetOptions o;
  o.maxHeightFraction = 0.5;
  // The row handler closes the sheet only if its handle has not already gone.
  QPointer<OverlayHandle> handle = overlay->showBottomSheet(sheet, o);
  keepSheet(handle);
  connect(sheet, &BookmarksSheet::rowClicked, this, [this, handle](int position) {
    adapter_->goToBookmark(position);
    if (handle) handle->close();
  });
}

// ---------------------------------------------------------------- go-to box

void ReaderChrome::toggleTextField() {
  if (goToShown_)
    hideTextField();
  else
    showTextField();
}

void ReaderChrome::showTextField() {
  if (goToShown_) return;
  goToShown_ = true;
  placeGoToBox();
  // A hidden bottom bar leaves the box shown in state only; focus and selection wait until it is
  // visible.
  if (!goTo_->isVisible()) return;
  goTo_->field()->setFocus();
  // The last number stays in sight, selected: a new one typed replaces it.
  goTo_->field()->selectAll();
}

void ReaderChrome::hideTextField() {
  if (!goToShown_) return;
  goToShown_ = false;
  goTo_->hide();
  // Focus returns to the chrome so the page keys work again.
  setFocus();
}

// ---------------------------------------------------------------- full screen, drawers

void ReaderChrome::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  // Entering full screen shuts both drawers; refresh then hides the app bar and bottom bar.
  if (fullscreen_) {
    closeSearchDrawer();
    startDrawer_->close();
  }
  refresh();
}

void ReaderChrome::openSearchDrawer() {
  if (fullscreen_ || !search_) return;
  endDrawer_->open();
  search_->field()->setFocus();
}

void ReaderChrome::closeSearchDrawer() { endDrawer_->close(); }

bool ReaderChrome::isSearchDrawerOpen() const { return endDrawer_->isOpen(); }

void ReaderChrome::openStartDrawer() {
  if (fullscreen_ || adapter_->isLoading() || !options_.buildStartDrawer) return;
  // The start drawer's content is built afresh on every open.
  startDrawer_->setContent(options_.buildStartDrawer());
  startDrawer_->open();
}
