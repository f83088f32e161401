/*
 * Runs the quick search panel: typed text goes through setText_ into a debounce that calls search_
 * after debounceDelay, and search_ sends one request, stores the four kinds' hits and totals
 * through applyReply_, then redraw_ fills the form on screen. A serial taken by each search,
 * together with the closed_ flag, makes stale replies and late timer callbacks do nothing.
 * showEvent finds the overlay holding the panel and watches its window's resizes, and chooseForm_
 * picks the desktop or mobile form from the offered width, rebuilding widgets only when the form
 * changes. An event filter on the field and tiles handles Escape, Ctrl+Tab between tabs, arrow-key
 * moves and scrolling a focused tile into view.
 */
#include "screens/main_view/search_view.h"

#include "core/api_client.h"
#include "core/json.h"
#include "core/overlay.h"
#include "core/router.h"
#include "utils/utils.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The default debounce: a single-shot QTimer that holds only the callback of the latest start; the
// constructor uses it when no timer is passed in.
class QtDebounceTimer final : public DebounceTimer {
public:
  QtDebounceTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The callback may restart the timer; take it out first.
      auto fire = std::move(fire_);
      // Clearing fire_ before calling means a later timeout with no new start runs nothing, while
      // a start made inside the callback installs its own fire_.
      fire_ = nullptr;
      if (fire) fire();
    });
  }
  // Each start replaces the pending callback and restarts the countdown, so of several quick calls
  // only the last one fires.
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    fire_ = std::move(fire);
    timer_.start(delay);
  }
  // Dropping the callback as well as stopping the timer means a stopped debounce can never fire
  // later.
  void stop() override {
    timer_.stop();
    fire_ = nullptr;
  }
  [[nodiscard]] bool isActive() const override { return timer_.isActive(); }

private:
  QTimer timer_;
  std::function<void()> fire_;
};

// The order in which applyReply_ reads the reply's parts; index(kind) casts the enum, so the hits_
// and totals_ slots follow the enum's values, not this order.
constexpr searchhits::Kind kKinds[] = {searchhits::Kind::Book, searchhits::Kind::Publisher,
                                       searchhits::Kind::Producer, searchhits::Kind::Author};

// The key of each kind in the reply's "data".
QString replyKey(searchhits::Kind kind) {
  switch (kind) {
    case searchhits::Kind::Book: return QStringLiteral("documents");
    case searchhits::Kind::Publisher: return QStringLiteral("publishers");
    case searchhits::Kind::Producer: return QStringLiteral("producers");
    case searchhits::Kind::Author: return QStringLiteral("authors");
  }
  return {};
}
}  // namespace

// A null timer falls back to QtDebounceTimer; a test passes its own so it decides when the search
// fires.
SearchView::SearchView(const QString &initialText, QWidget *parent, std::unique_ptr<DebounceTimer> timer)
    : QWidget(parent), initialText(initialText), debounce_(timer ? std::move(timer) : std::make_unique<QtDebounceTimer>()) {
  setObjectName(QStringLiteral("searchView"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  isRtl_ = Utils::isAppDirectionRTL();

  // Opening: the first tab, the field's text, one search for the word. The
  // text is set without starting the debounce, so the word goes out once.
  tabController_ = 0;
  // Setting text_ directly skips setText_, so no debounce starts; makeField_ later copies text_
  // into the field before connecting textChanged.
  text_ = initialText;
  search_(initialText);
  // lastWord_ takes the opening word without waiting for the reply, so a show-more link tapped
  // before the reply lands uses it.
  lastWord_ = initialText;
}

SearchView::~SearchView() {
  // A pending debounce callback would otherwise still be held by the timer after the panel is
  // gone.
  if (debounce_) debounce_->stop();
}

void SearchView::setCurrentTab(int tab) {
  // Out-of-range tabs are clamped, e.g. 7 becomes 3 and -1 becomes 0. Only the desktop form
  // redraws, since the mobile form has no tabs.
  tab = qBound(0, tab, kindCount - 1);
  if (tab == tabController_) return;
  tabController_ = tab;
  if (tabs_) tabs_->setCurrent(tab);
  if (form_ == Responsive::Form::Desktop) fillDesktopPage_();
}

QList<SearchTile *> SearchView::focusables() const {
  QList<SearchTile *> out;
  // tiles_ holds QPointers, so tiles deleted with an old form come out null and are skipped;
  // isVisibleTo also drops tiles hidden inside this panel.
  for (const auto &t : tiles_) {
    if (t && t->isVisibleTo(const_cast<SearchView *>(this))) out << t;
  }
  return out;
}

// ---------------------------------------------------------------- search

QCoro::Task<void> SearchView::search_(QString word) {
  // The panel may be deleted while the request is out; self is checked after the await.
  QPointer<SearchView> self(this);
  // Each call takes a new serial; a reply whose serial no longer matches belongs to an older
  // search and is dropped.
  const quint64 serial = ++searchSerial_;
  // An empty word sends nothing: the previous hits and totals stay, only loading ends and the form
  // redraws.
  if (word.isEmpty()) {
    isLoading_ = false;
    redraw_();
    Q_EMIT searchEnded();
    co_return;
  }
  // The word goes out as typed, one query value; the service folds letters.
  const ApiRequest request = ApiRequest::get(QStringLiteral("/v1/search/auto"),
                                             {{QStringLiteral("limit"), QStringLiteral("6")},
                                              {QStringLiteral("word"), word}});
  const ApiClient client;
  auto task = client.send(request);
  const ApiResponse reply = co_await std::move(task);
  // By now the panel may be gone or closed, or a newer search or closePanel may have bumped the
  // serial; any of these drops the reply.
  if (!self || closed_ || serial != searchSerial_) co_return;
  const QJsonValue data = reply.data();
  // Hits are replaced only on a 200 reply with an object body; on any failure the old hits stay
  // and lastWord_ keeps the earlier word. The warning is logged only when there is error text.
  if (reply.ok() && reply.status == 200 && data.isObject()) {
    lastWord_ = word;
    applyReply_(data.toObject());
  } else if (!reply.error.isEmpty()) {
    qWarning().noquote() << "Quick search:" << reply.error;
  }
  // Loading ends and searchEnded fires for success and failure alike.
  isLoading_ = false;
  redraw_();
  Q_EMIT searchEnded();
}

// For each kind, keeps only the object entries of data[key].data and reads
// data[key].meta.pagination.total, clamping a negative total to 0.
void SearchView::applyReply_(const QJsonObject &data) {
  for (Kind kind : kKinds) {
    const QJsonObject part = json::object(data, replyKey(kind));
    QJsonArray list;
    for (const QJsonValue &v : json::array(part, QStringLiteral("data"))) {
      if (v.isObject()) list.append(v);
    }
    hits_[index(kind)] = list;
    const QJsonObject pagination = json::object(json::object(part, QStringLiteral("meta")), QStringLiteral("pagination"));
    totals_[index(kind)] = qMax<qint64>(0, json::integer(pagination, QStringLiteral("total")));
  }
}

void SearchView::onSearchChanged_() {
  if (closed_) return;
  debounce_->stop();
  QPointer<SearchView> self(this);
  // Each change restarts the countdown, so a search goes out only after debounceDelay (1000 ms)
  // without typing: "a", "ab", "abc" typed within a second send one search. The callback reads
  // text_ when it fires, not the text at scheduling.
  debounce_->start(debounceDelay, [self] {
    if (self && !self->closed_) self->search_(self->text_);
  });
}

void SearchView::setText_(const QString &text) {
  // Unchanged text returns here, so re-setting the same text starts no search.
  if (text == text_) return;
  text_ = text;
  onSearchChanged_();
}

// The mobile field's search action and its search icon: one explicit search.
void SearchView::submit_() {
  if (closed_) return;
  debounce_->stop();
  // Unlike the debounce path, an explicit submit shows the loading state before the request goes
  // out.
  isLoading_ = true;
  redraw_();
  search_(text_);
}

// ---------------------------------------------------------------- actions

std::optional<QString> SearchView::hitPath(Kind kind, const QJsonObject &hit, bool desktop) {
  // Without a usable web_id there is no page; the tile is still wired, but open_ ignores nullopt.
  const std::optional<QString> id = searchhits::webId(hit);
  if (!id) return std::nullopt;
  QString prefix;
  switch (kind) {
    case Kind::Book: prefix = QStringLiteral("/document/"); break;
    // The desktop form uses the plural route, the mobile form the singular one; books use
    // "/document/" in both. A publisher on the desktop thus gives "/publishers/" followed by
    // ApiClient::segment of its id.
    case Kind::Publisher: prefix = desktop ? QStringLiteral("/publishers/") : QStringLiteral("/publisher/"); break;
    case Kind::Producer: prefix = desktop ? QStringLiteral("/producers/") : QStringLiteral("/producer/"); break;
    case Kind::Author: prefix = desktop ? QStringLiteral("/authors/") : QStringLiteral("/author/"); break;
  }
  return prefix + ApiClient::segment(*id);
}

QString SearchView::showMorePath(Kind kind, const QString &word) {
  QString list;
  switch (kind) {
    case Kind::Book: list = QStringLiteral("/document/all/"); break;
    case Kind::Publisher: list = QStringLiteral("/publishers/all/"); break;
    case Kind::Producer: list = QStringLiteral("/producers/all/"); break;
    case Kind::Author: list = QStringLiteral("/authors/all/"); break;
  }
  // For Author and a word w this gives "/authors/all/title:" followed by ApiClient::segment(w).
  return list + QStringLiteral("title:") + ApiClient::segment(word);
}

void SearchView::open_(const std::optional<QString> &path) {
  if (!path || closed_) return;
  // The panel is closed before the push, so the overlay is already going when the router shows the
  // new page.
  closePanel();
  if (Router *router = Router::instance()) router->push(*path);
}

void SearchView::openOnTap_(SearchTile *tile, Kind kind, const QJsonObject &hit, bool desktop) {
  // The path is worked out once, when the tile is built, and captured by value for every later
  // tap.
  const std::optional<QString> path = hitPath(kind, hit, desktop);
  QPointer<SearchView> self(this);
  connect(tile, &SearchTile::activated, this, [self, path] {
    if (self) self->open_(path);
  });
}

void SearchView::closePanel() {
  if (closed_) return;
  // Setting closed_ first makes every later closePanel and redraw_ return early; the serial bump
  // drops a reply still in flight.
  closed_ = true;
  debounce_->stop();
  ++searchSerial_;
  // Closes the overlay remembered at showEvent if it is still open, else any overlay holding the
  // panel, else just hides the panel; closed is emitted in all three cases.
  if (handle_ && handle_->isOpen()) {
    handle_->close();
  } else if (OverlayHandle *h = OverlayHandle::containing(this)) {
    h->close();
  } else {
    hide();
  }
  Q_EMIT closed();
}

// ---------------------------------------------------------------- keyboard

void SearchView::watch_(QWidget *w) {
  // Every watched widget routes its events through eventFilter below.
  if (w) w->installEventFilter(this);
}

bool SearchView::eventFilter(QObject *watched, QEvent *event) {
  // The window is watched only for resizes, which can change the offered width; its events are
  // never consumed.
  if (watched == watchedWindow_) {
    if (event->type() == QEvent::Resize) chooseForm_();
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusIn) {
    // A hit reached by the keyboard scrolls into view, in its strip too.
    if (auto *tile = qobject_cast<SearchTile *>(watched)) {
      // Walks up to this panel so that every scroll area around the tile, the horizontal strip and
      // the vertical page alike, brings it into view.
      for (QWidget *w = tile->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) scrollIntoView_(scroll, tile);
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // Escape closes the panel from the field or from any tile.
  if (key->key() == Qt::Key_Escape) {
    closePanel();
    return true;
  }
  if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
    // The mobile form has no tabs; the key is still consumed.
    if (form_ != Responsive::Form::Desktop) return true;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // Adding kindCount - 1 steps back with wrap-around: back from tab 0 gives (0 + 3) % 4 = 3,
    // forward from tab 3 gives 0. A backward move may arrive as Backtab or as Tab with Shift held.
    setCurrentTab((tabController_ + (back ? kindCount - 1 : 1)) % kindCount);
    return true;
  }
  if (key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) return QWidget::eventFilter(watched, event);
  const QList<SearchTile *> order = focusables();
  const bool down = key->key() == Qt::Key_Down;
  // From the field, Down enters the first visible tile; Up is consumed and does nothing.
  if (watched == field_) {
    if (down && !order.isEmpty()) order.first()->setFocus(Qt::TabFocusReason);
    return true;
  }
  const qsizetype at = order.indexOf(qobject_cast<SearchTile *>(watched));
  // A widget outside the visible list, such as a hidden tile, keeps its default handling.
  if (at < 0) return QWidget::eventFilter(watched, event);
  if (down) {
    // Down on the last tile stays put; Up on the first returns to the field.
    if (at + 1 < order.size()) order.at(at + 1)->setFocus(Qt::TabFocusReason);
  } else if (at == 0) {
    focusField_();
  } else {
    order.at(at - 1)->setFocus(Qt::TabFocusReason);
  }
  return true;
}

// QScrollArea::ensureWidgetVisible reads a right-to-left strip's bar the
// wrong way round; this moves each bar by as much as the tile lies outside.
void SearchView::scrollIntoView_(QScrollArea *scroll, QWidget *tile) {
  constexpr int kMargin = 8;
  QWidget *port = scroll->viewport();
  const auto rect = [&] { return QRect(tile->mapTo(port, QPoint(0, 0)), tile->size()); };
  // Returns how far the tile lies past a band kept 8 px from each edge, negative for a move toward
  // the start. Port 300 wide, tile from 280 to 340: 340 > 292, so qMin(48, 272) = 48. For a tile
  // wider than the band, qMin picks low - kMargin so its start shows.
  const auto overflow = [](int low, int high, int size) {
    if (low < kMargin) return low - kMargin;
    if (high > size - kMargin) return qMin(high - (size - kMargin), low - kMargin);
    return 0;
  };
  // A bar whose maximum is 0 has nothing to scroll and is skipped.
  if (QScrollBar *bar = scroll->horizontalScrollBar(); bar->maximum() > 0) {
    const QRect r = rect();
    if (const int dx = overflow(r.left(), r.right() + 1, port->width())) {
      // Right to left, a larger value moves the content the other way.
      bar->setValue(bar->value() + (scroll->isRightToLeft() ? -dx : dx));
    }
  }
  if (QScrollBar *bar = scroll->verticalScrollBar(); bar->maximum() > 0) {
    // The rectangle is read again for each bar, so it reflects any horizontal move just made.
    const QRect r = rect();
    if (const int dy = overflow(r.top(), r.bottom() + 1, port->height())) bar->setValue(bar->value() + dy);
  }
}

void SearchView::focusField_() {
  if (!field_ || !field_->isVisibleTo(this) || closed_) return;
  field_->setFocus(Qt::OtherFocusReason);
  // Puts the cursor after the text without selecting it.
  field_->end(false);
}

// ---------------------------------------------------------------- form

int SearchView::offeredWidth_() const {
  // A dialog offers the window's width less its insets, a sheet the whole
  // width; outside the overlay the panel decides by its own width.
  const QWidget *win = window();
  // For example, a 1200 px window with left and right insets of 40 offers 1120 to a dialog; the
  // insets come from a default-constructed DialogOptions.
  if (const OverlayHandle *h = OverlayHandle::containing(this); h && win && win != this) {
    if (h->isSheet()) return win->width();
    const QMargins insets = DialogOptions{}.insets;
    return win->width() - insets.left() - insets.right();
  }
  if (parentWidget()) return parentWidget()->width();
  return width();
}

void SearchView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The overlay is looked up once, on the first show inside one.
  if (!handle_) {
    handle_ = OverlayHandle::containing(this);
    if (handle_) {
      QPointer<SearchView> self(this);
      // Dismissed from outside (Esc on the layer, a click beside it).
      connect(handle_, &OverlayHandle::closed, this, [self] {
        // Same bookkeeping as closePanel but without closing the overlay, which is already
        // closing.
        if (!self || self->closed_) return;
        self->closed_ = true;
        self->debounce_->stop();
        ++self->searchSerial_;
        Q_EMIT self->closed();
      });
    }
  }
  QWidget *win = window();
  // Moves the filter when the panel lands in another top-level window; a panel that is its own
  // window is not watched.
  if (win != this && win != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = win;
    win->installEventFilter(this);
  }
  // The field is focused only after chooseForm_, so it belongs to the form now on screen.
  chooseForm_();
  focusField_();
}

void SearchView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Only a panel without overlay or parent reacts to its own resizes; otherwise offeredWidth_ does
  // not read this panel's width.
  if (!OverlayHandle::containing(this) && !parentWidget()) chooseForm_();
}

void SearchView::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // The interface language changed under the open panel: draw the form anew.
  if (event->type() == QEvent::LayoutDirectionChange && form_ != Responsive::Form::None) {
    // Resetting form_ forces chooseForm_ to rebuild even when the width maps to the same form.
    form_ = Responsive::Form::None;
    chooseForm_();
  }
}

void SearchView::chooseForm_() {
  if (closed_ || !isVisible()) return;
  const int width = offeredWidth_();
  // A zero width, as before the first layout, keeps the current form.
  if (width <= 0) return;
  const Responsive::Form form = Responsive::formForWidth(width);
  // Same form with a live root: nothing is rebuilt, so text, hits and focus survive resizes within
  // one form.
  if (form == form_ && formRoot_) return;
  const bool hadFocus = field_ && field_->hasFocus();
  form_ = form;
  isRtl_ = Utils::isAppDirectionRTL();
  // The builders of the new form append its tiles.
  tiles_.clear();
  if (formRoot_) {
    formRoot_->hide();
    // deleteLater keeps the old root alive until control returns to the event loop.
    formRoot_->deleteLater();
  }
  QWidget *root = form == Responsive::Form::Desktop ? desktopWidget_() : mobileWidget_();
  formRoot_ = root;
  layout()->addWidget(root);
  root->show();
  redraw_();
  updateGeometry();
  // Focus moves to the new field when the old field had it, when nothing has focus, or when the
  // focused widget lies outside the panel.
  if (hadFocus || !focusWidget() || !isAncestorOf(focusWidget())) focusField_();
}

// Shows the state: tab labels and the chosen page on the desktop, the
// loading view or the sections on the mobile form.
void SearchView::redraw_() {
  // Nothing is drawn before a form exists or after the panel closed.
  if (!formRoot_ || closed_) return;
  isRtl_ = Utils::isAppDirectionRTL();
  if (form_ == Responsive::Form::Desktop) {
    fillDesktopPage_();
  } else {
    fillMobileSections_();
  }
}
