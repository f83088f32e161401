/*
 * Draws in-window overlays on top of a top-level widget: a queue of notice bars shown one at a
 * time at the bottom, and dialog or bottom-sheet layers that dim the window and hold a panel on a
 * card. Overlay is a per-window object, found or created by Overlay::of, that watches the window's
 * resize and child-added events to place and raise again what it shows. Each dialog or sheet is an
 * OverlayLayer that owns an OverlayCard and an OverlayHandle; closing through the handle runs the
 * layer's finish, which drops it from the overlay's list, gives focus back, emits closed and
 * deletes the layer later. Notices wait in queue_ while one is current, and a single-shot timer
 * ends each timed notice and shows the next.
 */
#include "core/overlay.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int kDialogMinWidth = 280;
// QMargins takes left, top, right, bottom, so a floating notice sits 15 px in from each side, 5 px
// below the top and 10 px above the bottom.
constexpr QMargins kFloatingMargins(15, 5, 15, 10);

// The pen is NoPen, so only the fill is drawn; a radius of zero or less gives square corners.
void paintRounded(QWidget *w, const QColor &color, int radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  if (radius > 0)
    p.drawRoundedRect(QRectF(w->rect()), radius, radius);
  else
    p.drawRect(w->rect());
}

// Uses height-for-width when the widget supports it, such as a word-wrapped label at a given
// width; a negative answer falls back to the size hint.
int preferredHeight(QWidget *w, int width) {
  const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
  return h >= 0 ? h : w->sizeHint().height();
}
}  // namespace

// One bar at the bottom of the window.
class NoticeBar final : public QWidget {
public:
  // Given content, the bar adopts and shows it; otherwise it builds a label from the options' font
  // and colour. text_ is kept either way for currentNoticeText.
  NoticeBar(QWidget *window, const QString &text, QWidget *content, const NoticeOptions &o)
      : QWidget(window), options_(o), text_(text) {
    setObjectName(QStringLiteral("overlayNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    if (content) {
      content->setParent(this);
      content->show();
      row->addWidget(content);
    } else {
      auto *label = new QLabel(text, this);
      label->setObjectName(QStringLiteral("overlayNoticeText"));
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
      // Plain text, so markup in a notice is shown literally and never rendered.
      label->setTextFormat(Qt::PlainText);
      QFont f = label->font();
      if (!o.fontFamily.isEmpty()) f.setFamily(o.fontFamily);
      if (o.fontPixelSize > 0) f.setPixelSize(o.fontPixelSize);
      label->setFont(f);
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, o.textColor);
      label->setPalette(pal);
      row->addWidget(label);
    }
  }
  [[nodiscard]] const NoticeOptions &options() const { return options_; }
  [[nodiscard]] const QString &text() const { return text_; }

protected:
  void paintEvent(QPaintEvent *) override { paintRounded(this, options_.background, options_.radius); }
  // Accepted, so a click on the bar stops here and does not pass on to the window behind it.
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }

private:
  NoticeOptions options_;
  QString text_;
};

// The card that holds a dialog's or sheet's panel; it keeps clicks to itself
// so they never reach the dimmed layer behind it.
class OverlayCard final : public QWidget {
public:
  // Zero margins, so the panel fills the card; a transparent card paints nothing, leaving only the
  // panel's own drawing.
  OverlayCard(QWidget *parent, QWidget *panel, bool transparent, QColor bg, int radius)
      : QWidget(parent), transparent_(transparent), bg_(bg), radius_(radius) {
    setObjectName(QStringLiteral("overlayCard"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(panel);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    if (!transparent_) paintRounded(this, bg_, radius_);
  }
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
  bool transparent_;
  QColor bg_;
  int radius_;
};

// Returns true in every case, so Qt never moves focus outside the container. An empty candidate
// list leaves focus where it is. Worked example with three candidates: focus on the first and
// going back gives (0 + 2) % 3 = 2, the last one; focus outside the list (at = -1) goes to the
// first.
bool cycleFocusWithin(QWidget *container, bool next) {
  QList<QWidget *> chain;
  for (QWidget *w : container->findChildren<QWidget *>()) {
    if (w->isVisibleTo(container) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain << w;
  }
  if (chain.isEmpty()) return true;
  // Order the candidates as the window's focus chain has them.
  QList<QWidget *> ordered;
  QWidget *w = chain.first();
  // The walk starts at the first candidate and follows nextInFocusChain; the 10000 cap ends it if
  // the chain cycles before every candidate has been met.
  for (int i = 0; i < 10000 && ordered.size() < chain.size(); ++i) {
    if (chain.contains(w) && !ordered.contains(w)) ordered << w;
    w = w->nextInFocusChain();
    if (!w) break;
  }
  const int at = ordered.indexOf(QApplication::focusWidget());
  const int n = static_cast<int>(ordered.size());
  const int to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
  ordered.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// A dimmed layer over the whole window with one card on it.
class OverlayLayer final : public QWidget {
public:
  // The layer is a child of the window and takes ClickFocus, so it can hold focus itself when the
  // panel has no focusable field (see takeFocus).
  OverlayLayer(Overlay *overlay, QWidget *window, QWidget *panel, bool sheet, bool dismissible,
               bool transparent, QColor bg, QColor barrier, int radius)
      : QWidget(window), overlay_(overlay), sheet_(sheet), dismissible_(dismissible), barrier_(barrier) {
    setObjectName(sheet ? QStringLiteral("overlaySheet") : QStringLiteral("overlayDialog"));
    setFocusPolicy(Qt::ClickFocus);
    // Taken before the panel is in the window: a panel that focuses its own
    // field would otherwise be taken for what had the keyboard.
    previousFocus_ = window ? window->focusWidget() : nullptr;
    panel_ = panel;
    card_ = new OverlayCard(this, panel, transparent, bg, radius);
    handle_ = new OverlayHandle(this, sheet);
    // A panel whose size hint changes (a form built once it knows its
    // width) is placed again.
    card_->installEventFilter(this);
  }

  // A transparent card gets no minimum width; any other card is at least 280 px wide, when the
  // window has room for that.
  void setDialogGeometry(Qt::Alignment alignment, QMargins insets, bool transparent) {
    alignment_ = alignment;
    insets_ = insets;
    minWidth_ = transparent ? 0 : kDialogMinWidth;
  }
  void setSheetLimits(double maxHeightFraction) { maxHeightFraction_ = maxHeightFraction; }

  // Moves slide_ from 0 to 1 and places the card again on every step. With ms of zero or less,
  // slide_ stays 1 and the sheet appears at once. The animation deletes itself when it stops.
  void slideIn(int ms) {
    if (ms <= 0) return;
    slide_ = 0.0;
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      slide_ = v.toDouble();
      place();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }

  // Sheet worked example: window 600 high, fraction 0.5, preferred height 400 gives h = 300; slide
  // 0 puts y at 600, just below the window, and slide 1 puts it at 300.
  void place() {
    QWidget *win = parentWidget();
    if (!win) return;
    setGeometry(win->rect());
    const QRect all = rect();
    if (sheet_) {
      const int w = all.width();
      const int maxH = std::max(0, static_cast<int>(all.height() * maxHeightFraction_));
      const int h = std::clamp(preferredHeight(card_, w), 0, maxH);
      const int y = all.height() - h + static_cast<int>((1.0 - slide_) * h);
      card_->setGeometry(0, y, w, h);
      return;
    }
    const QRect avail = all.marginsRemoved(insets_);
    const int maxW = std::max(0, avail.width());
    // The lower bound is min(280, maxW), so it never passes the upper one: with 200 px available
    // and a hint of 150, w = 200.
    const int w = std::clamp(card_->sizeHint().width(), std::min(minWidth_, maxW), maxW);
    const int h = std::clamp(preferredHeight(card_, w), 0, std::max(0, avail.height()));
    int x = avail.x() + (avail.width() - w) / 2;
    int y = avail.y() + (avail.height() - h) / 2;
    // visualAlignment turns a non-absolute left or right into its mirror in a right-to-left
    // layout. Vertical flags do not depend on direction, so they are read from alignment_
    // directly.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment_);
    if (a & Qt::AlignLeft) x = avail.x();
    // QRect::right() is x + width - 1, hence the + 1 that puts the card flush with the right
    // inset.
    if (a & Qt::AlignRight) x = avail.right() + 1 - w;
    if (alignment_ & Qt::AlignTop) y = avail.y();
    if (alignment_ & Qt::AlignBottom) y = avail.bottom() + 1 - h;
    card_->setGeometry(x, y, w, h);
  }

  void takeFocus() {
    QWidget *first = firstFocusable();
    (first ? first : this)->setFocus(Qt::OtherFocusReason);
  }

  // The order matters. Hiding first stops the layer covering the window, and layerGone keeps
  // topDialog and openDialogs from returning it. Focus goes back before closed is emitted. The
  // QPointers guard against a closed slot deleting the handle or the layer. deleteLater is used
  // because finish can run inside this layer's own mouse or key handler.
  void finish(const QVariant &result) {
    QPointer<OverlayLayer> self(this);
    QPointer<OverlayHandle> handle(handle_);
    hide();
    if (overlay_) overlay_->layerGone(this);
    // Focus returns only to a widget that still exists and is visible, and only when
    // closeForGoneOwner has not turned this off.
    if (restoreFocus_ && previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::OtherFocusReason);
    if (handle) Q_EMIT handle->closed(result);
    if (self) deleteLater();
  }

  [[nodiscard]] OverlayHandle *handle() const { return handle_; }
  [[nodiscard]] QWidget *panel() const { return panel_; }
  void keepFocus() { restoreFocus_ = false; }

protected:
  // Layout requests from the card while hidden are skipped; the event is never consumed.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == card_ && event->type() == QEvent::LayoutRequest && isVisible()) place();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), barrier_);
  }
  // Every press is accepted, so none reaches the window beneath; a press outside the card closes a
  // dismissible layer.
  void mousePressEvent(QMouseEvent *e) override {
    e->accept();
    if (dismissible_ && !card_->geometry().contains(e->position().toPoint())) handle_->close();
  }
  void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
  void wheelEvent(QWheelEvent *e) override { e->accept(); }
  // All keys are accepted, so none passes on to the window behind the layer; Esc closes only a
  // dismissible one.
  void keyPressEvent(QKeyEvent *e) override {
    e->accept();
    if (e->key() == Qt::Key_Escape && dismissible_) handle_->close();
  }
  // Tab stays inside the open dialog.
  bool focusNextPrevChild(bool next) override { return cycleFocusWithin(card_, next); }

private:
  // Only what the card shows: focus given to a page its stack hides goes
  // nowhere, and Esc would then miss the layer.
  QWidget *firstFocusable() const {
    // Takes the first match in findChildren order, which is not necessarily the focus-chain order
    // that cycleFocusWithin uses.
    for (QWidget *w : card_->findChildren<QWidget *>()) {
      if (w->isVisibleTo(card_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    return nullptr;
  }

  QPointer<Overlay> overlay_;
  bool sheet_;
  bool dismissible_;
  QColor barrier_;
  QWidget *panel_ = nullptr;
  OverlayCard *card_ = nullptr;
  OverlayHandle *handle_ = nullptr;
  QPointer<QWidget> previousFocus_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  QMargins insets_;
  int minWidth_ = kDialogMinWidth;
  double maxHeightFraction_ = 1.0;
  // 1.0 is the card fully in place; 0.0 puts a sheet wholly below the window's bottom edge.
  double slide_ = 1.0;
  bool restoreFocus_ = true;
};

// ---------------------------------------------------------------- handle

OverlayHandle::OverlayHandle(OverlayLayer *layer, bool sheet) : QObject(layer), layer_(layer), sheet_(sheet) {}

QWidget *OverlayHandle::panel() const { return layer_ ? layer_->panel() : nullptr; }

// Stops at the nearest enclosing layer and gives its handle only while it is open, so a widget in
// a closing layer gets null.
OverlayHandle *OverlayHandle::containing(const QWidget *widget) {
  for (const QWidget *w = widget; w; w = w->parentWidget()) {
    if (auto *layer = dynamic_cast<const OverlayLayer *>(w)) return layer->handle()->isOpen() ? layer->handle() : nullptr;
  }
  return nullptr;
}

// Does nothing on a closed handle or when the state does not change. Resuming places the layer
// before showing it, because eventFilter skips the card's layout requests while the layer is
// hidden, and raises it above what was added in the meantime. A suspended layer is left out of
// topDialog and openDialogs.
void OverlayHandle::setSuspended(bool suspended) {
  if (!open_ || suspended_ == suspended) return;
  suspended_ = suspended;
  if (!layer_) return;
  if (!suspended) layer_->place();
  layer_->setVisible(!suspended);
  if (!suspended) layer_->raise();
}

// The owner is gone, so focus is not sent back to what had it before the layer opened.
void OverlayHandle::closeForGoneOwner() {
  if (layer_) layer_->keepFocus();
  close();
}

// open_ is cleared before finish, so a second close, for example from a slot on closed, does
// nothing.
void OverlayHandle::close(const QVariant &result) {
  if (!open_) return;
  open_ = false;
  if (layer_) layer_->finish(result);
}

// ---------------------------------------------------------------- overlay

Overlay *Overlay::of(QWidget *anyWidgetInWindow) {
  // One overlay per top-level window, found as a direct child of it; created on first use and
  // parented to the window, so it lives as long as the window does.
  if (!anyWidgetInWindow) return nullptr;
  QWidget *win = anyWidgetInWindow->window();
  if (auto *found = win->findChild<Overlay *>(QString(), Qt::FindDirectChildrenOnly)) return found;
  return new Overlay(win);
}

Overlay::Overlay(QWidget *window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("overlay"));
  noticeTimer_ = new QTimer(this);
  noticeTimer_->setSingleShot(true);
  noticeTimer_->setTimerType(Qt::PreciseTimer);  // a coarse timer may end a notice early
  // A timed notice ends here, and the next queued one takes its place.
  connect(noticeTimer_, &QTimer::timeout, this, [this] {
    dropCurrent();
    showNext();
  });
  window->installEventFilter(this);
}

// showNotice gives waiting content to the window, so the window would keep it hidden; it is
// deleted here only if nothing moved it elsewhere.
Overlay::~Overlay() {
  // The window deletes the bars and layers it holds; waiting content is ours.
  for (auto &n : queue_) {
    if (n.content && n.content->parent() == window_) n.content->deleteLater();
  }
}

int Overlay::showNotice(const QString &text, const NoticeOptions &options) {
  PendingNotice n;
  n.text = text;
  n.options = options;
  return enqueue(std::move(n));
}

int Overlay::showNotice(QWidget *content, const NoticeOptions &options) {
  PendingNotice n;
  n.options = options;
  if (content && window_) {
    // Hidden and given to the window, so queued content stays alive and out of sight until its
    // turn.
    content->hide();
    content->setParent(window_);
    n.content = content;
  }
  return enqueue(std::move(n));
}

// A notice is shown at once only when none is current; otherwise it waits in order.
// currentNoticeId and removeNotice read id 0 as no notice.
int Overlay::enqueue(PendingNotice notice) {
  notice.id = nextId_++;
  const int id = notice.id;
  queue_.push_back(std::move(notice));
  if (!current_) showNext();
  return id;
}

// The bar is placed before it is shown, so it never appears at a wrong position. A duration of
// zero or less keeps it until it is removed.
void Overlay::showNext() {
  if (current_ || queue_.empty() || !window_) return;
  PendingNotice n = std::move(queue_.front());
  queue_.pop_front();
  current_ = new NoticeBar(window_, n.text, n.content, n.options);
  currentId_ = n.id;
  relayout();
  current_->show();
  current_->raise();
  if (n.options.durationMs > 0) noticeTimer_->start(n.options.durationMs);
}

// The timer is stopped first, so a timeout left over from this notice cannot end the next one.
void Overlay::dropCurrent() {
  noticeTimer_->stop();
  if (current_) {
    current_->hide();
    current_->deleteLater();
  }
  current_ = nullptr;
  currentId_ = 0;
}

void Overlay::removeCurrentNotice() {
  if (!current_) return;
  dropCurrent();
  showNext();
}

// Each removal brings the next queued notice up as current, so the loop runs until both the bar
// and the queue are empty.
void Overlay::removeAllNotices() {
  while (hasNotice()) removeCurrentNotice();
}

// The current notice gives way to the next one; a queued notice is erased and its content deleted;
// an unknown id changes nothing.
void Overlay::removeNotice(int id) {
  if (id != 0 && id == currentId_) {
    removeCurrentNotice();
    return;
  }
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->id != id) continue;
    if (it->content) it->content->deleteLater();
    queue_.erase(it);
    return;
  }
}

// The geometry is set and the card placed before show, so the layer appears in place. raiseAll
// keeps notices above it, and focus is taken only after show, when the panel's widgets are
// visible.
OverlayHandle *Overlay::showDialog(QWidget *panel, const DialogOptions &o) {
  if (!panel || !window_) return nullptr;
  auto *layer = new OverlayLayer(this, window_, panel, false, o.dismissible, o.transparentBackground,
                                 o.background, o.barrier, o.radius);
  layer->setDialogGeometry(o.alignment, o.insets, o.transparentBackground);
  layers_.emplace_back(layer);
  layer->place();
  layer->show();
  raiseAll();
  layer->takeFocus();
  return layer->handle();
}

OverlayHandle *Overlay::showBottomSheet(QWidget *panel, const SheetOptions &o) {
  if (!panel || !window_) return nullptr;
  auto *layer = new OverlayLayer(this, window_, panel, true, o.dismissible, o.transparentBackground,
                                 o.background, o.barrier, o.radius);
  // The fraction is clamped to 0..1. slideIn runs before the first place, so the sheet starts just
  // below the window.
  layer->setSheetLimits(std::clamp(o.maxHeightFraction, 0.0, 1.0));
  layers_.emplace_back(layer);
  layer->slideIn(o.slideMs);
  layer->place();
  layer->show();
  raiseAll();
  layer->takeFocus();
  return layer->handle();
}

bool Overlay::hasNotice() const { return !current_.isNull(); }
int Overlay::currentNoticeId() const { return current_ ? currentId_ : 0; }
QString Overlay::currentNoticeText() const { return current_ ? current_->text() : QString(); }
QColor Overlay::currentNoticeColor() const { return current_ ? current_->options().background : QColor(); }
QWidget *Overlay::currentNoticeBar() const { return current_; }

// layers_ is in opening order, so walking it backwards finds the newest open, unsuspended layer.
OverlayHandle *Overlay::topDialog() const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (*it && (*it)->handle()->isOpen() && !(*it)->handle()->isSuspended()) return (*it)->handle();
  }
  return nullptr;
}

QList<OverlayHandle *> Overlay::openDialogs() const {
  QList<OverlayHandle *> out;
  for (const auto &l : layers_) {
    if (l && l->handle()->isOpen() && !l->handle()->isSuspended()) out << l->handle();
  }
  return out;
}

// Also drops entries whose layer has already been destroyed.
void Overlay::layerGone(OverlayLayer *layer) {
  layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                               [layer](const QPointer<OverlayLayer> &l) { return !l || l == layer; }),
                layers_.end());
}

void Overlay::relayout() {
  if (!window_) return;
  for (const auto &l : layers_) {
    if (l) l->place();
  }
  if (current_) {
    const bool floating = current_->options().floating;
    const QRect area = floating ? window_->rect().marginsRemoved(kFloatingMargins) : window_->rect();
    const int w = std::max(0, area.width());
    // The bar is no taller than the window and sits on the bottom of its area. Worked example: a
    // floating notice in an 800 x 600 window has an area at x = 15, 770 wide, with bottom() = 589,
    // so its top is 590 - h.
    const int h = std::min(preferredHeight(current_, w), window_->height());
    current_->setGeometry(area.x(), area.bottom() + 1 - h, w, h);
  }
}

// Layers are raised in opening order and the notice last, so the notice stays on top and newer
// layers cover older ones.
void Overlay::raiseAll() {
  for (const auto &l : layers_) {
    if (l) l->raise();
  }
  if (current_) current_->raise();
}

bool Overlay::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Resize:
        relayout();
        break;
      // The queued call merges many child additions into a single raise that runs once they are
      // set up; the overlay's own bars and layers trigger it too.
      case QEvent::ChildAdded:
        // Widgets added later stack above ours; lift the overlay again.
        if (!raiseQueued_) {
          raiseQueued_ = true;
          QMetaObject::invokeMethod(this, [this] {
            raiseQueued_ = false;
            raiseAll();
          }, Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
