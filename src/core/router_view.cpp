#include "core/router_view.h"

#include "core/router.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>

namespace {
bool animationsOn = true;
constexpr int kSlideMs = 300;
// Pages kept alive below the current one. A step back (pop) returns to
// these as they were; an entry deeper in the history keeps its place there
// and gets its page built anew when a step back reaches it. Unbounded, every
// page ever visited stayed in memory and went on answering the account's
// changes with requests of its own.
constexpr qsizetype kKeptBelow = 2;
}  // namespace

RouterPageHost::RouterPageHost(QWidget *parent) : QWidget(parent) {}

void RouterPageHost::showPage(QWidget *page, bool slide) {
  if (!page) return;
  if (page == current_ && page->parentWidget() == this) {
    if (!page->isVisible()) page->show();
    return;
  }
  finishSlide();
  QWidget *old = current_;
  current_ = page;
  if (page->parentWidget() != this) page->setParent(this);
  page->setGeometry(rect());
  page->show();
  page->raise();
  const bool oldHere = old && old != page && old->parentWidget() == this;
  if (!slide || !oldHere || !RouterView::animationsEnabled() || !isVisible() || width() <= 0) {
    if (oldHere) old->hide();
    return;
  }
  leaving_ = old;
  auto *anim = new QPropertyAnimation(page, "pos", page);
  anim->setDuration(kSlideMs);
  anim->setStartValue(QPoint(-width(), 0));
  anim->setEndValue(QPoint(0, 0));
  page->move(-width(), 0);
  connect(anim, &QPropertyAnimation::finished, this, [this] { finishSlide(); });
  slide_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouterPageHost::finishSlide() {
  if (slide_) {
    QPropertyAnimation *anim = slide_;
    slide_ = nullptr;
    anim->stop();
  }
  if (current_ && current_->parentWidget() == this) current_->setGeometry(rect());
  if (leaving_ && leaving_ != current_ && leaving_->parentWidget() == this) leaving_->hide();
  leaving_ = nullptr;
}

void RouterPageHost::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (current_ && current_->parentWidget() == this) {
    if (slide_)
      current_->resize(size());
    else
      current_->setGeometry(rect());
  }
  if (leaving_ && leaving_->parentWidget() == this) leaving_->setGeometry(rect());
}

RouterOutlet::RouterOutlet(QWidget *parent) : RouterPageHost(parent) {}

RouterOutlet::~RouterOutlet() {
  closing_ = true;
  if (!view_ || view_->closing_ || !view_->parking_) return;
  const auto pages = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget *page : pages) page->setParent(view_->parking_);
}

void RouterOutlet::showEvent(QShowEvent *event) {
  RouterPageHost::showEvent(event);
  if (!view_) {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
      if (auto *v = qobject_cast<RouterView *>(w)) {
        view_ = v;
        break;
      }
    }
  }
  // A layout that was rebuilt or switched shows its outlet: move the child in.
  if (view_ && !view_->closing_) view_->sync();
}

RouterView::RouterView(Router *router, QWidget *parent) : RouterPageHost(parent), router_(router) {
  parking_ = new QWidget(this);
  parking_->setObjectName(QStringLiteral("routerParking"));
  parking_->hide();
  if (router_) {
    connect(router_, &Router::changed, this, &RouterView::sync);
    sync();
  }
}

RouterView::~RouterView() {
  // Pages go while this view is whole: their outlets look at it on the way out.
  closing_ = true;
  for (Top &t : tops_) delete t.widget;
  tops_.clear();
  for (auto &[serial, page] : children_) delete page;
  children_.clear();
  // So do pages still on their way out (a replaced page awaiting its deferred
  // delete) and the parked ones.
  const auto rest = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget *w : rest) delete w;
  parking_ = nullptr;
}

void RouterView::setAnimationsEnabled(bool on) { animationsOn = on; }

bool RouterView::animationsEnabled() {
  return animationsOn && qgetenv("LORVENDA_NO_ANIMATIONS") != "1";
}

QWidget *RouterView::currentChild() const {
  const auto it = children_.find(currentSerial_);
  return it == children_.end() ? nullptr : it->second.data();
}

void RouterView::sync() {
  // A builder may navigate; the change is drawn once the current pass ends.
  if (syncing_) {
    again_ = true;
    return;
  }
  syncing_ = true;
  QPointer<RouterView> self(this);
  do {
    again_ = false;
    syncOnce();
  } while (self && again_ && router_);
  if (self) syncing_ = false;
}

void RouterView::discard(QWidget *widget) {
  if (!widget) return;
  // Later, not now: the page may be the one whose button asked to leave.
  widget->hide();
  widget->deleteLater();
}

namespace {
// A menu or list a page opened goes with the page when another is shown
// (a download that ends opens its book under the header's menu).
void closePopupsWithin(const QWidget *view) {
  QWidget *popup = QApplication::activePopupWidget();
  while (popup) {
    const QWidget *w = popup->parentWidget();
    while (w && w != view) w = w->parentWidget();
    if (!w || !popup->close()) return;
    QWidget *next = QApplication::activePopupWidget();
    if (next == popup) return;
    popup = next;
  }
}
}  // namespace

void RouterView::syncOnce() {
  if (!router_) return;
  const QList<RouteMatch> stack = router_->stack();
  if (stack.isEmpty() || stack.last().serial != currentSerial_) closePopupsWithin(this);

  const auto live = stack.end() - std::min(stack.size(), kKeptBelow + 1);
  auto referenced = [&](const Top &t) {
    return std::any_of(live, stack.end(), [&](const RouteMatch &e) {
      return t.shared ? e.sharedTop() == t.shared : e.serial == t.serial;
    });
  };
  for (auto it = tops_.begin(); it != tops_.end();) {
    if (!it->widget || !referenced(*it)) {
      discard(it->widget);
      it = tops_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = children_.begin(); it != children_.end();) {
    const quint64 serial = it->first;
    const bool kept = it->second && std::any_of(live, stack.end(), [&](const RouteMatch &e) { return e.serial == serial; });
    if (!kept) {
      discard(it->second);
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
  if (stack.isEmpty()) {
    currentSerial_ = 0;
    return;
  }

  const RouteMatch &cur = stack.last();
  currentSerial_ = cur.serial;
  const auto shared = cur.sharedTop();
  QPointer<QWidget> top;
  for (const Top &t : tops_) {
    if (shared ? t.shared == shared : (!t.shared && t.serial == cur.serial)) top = t.widget;
  }
  bool freshTop = false;
  if (!top) {
    QWidget *w = cur.hasParent() ? cur.buildParent() : cur.buildPage();
    if (!w) w = new QWidget;
    w->setParent(this);
    w->hide();
    top = w;
    tops_.push_back(Top{shared, shared ? 0 : cur.serial, w});
    freshTop = true;
  }
  const RouteTransition topTransition = cur.hasParent() ? cur.parentTransition : cur.transition;
  if (top) showPage(top, freshTop && topTransition == RouteTransition::LeftToRight);

  if (!cur.hasParent() || !top) return;
  QPointer<QWidget> &slot = children_[cur.serial];
  bool freshChild = false;
  if (!slot) {
    QWidget *w = cur.buildPage();
    if (!w) w = new QWidget;
    if (parking_) w->setParent(parking_);
    slot = w;
    freshChild = true;
  }
  QPointer<QWidget> child = slot;
  if (child) placeChild(top, child, freshChild && !freshTop && cur.transition == RouteTransition::LeftToRight);
}

void RouterView::placeChild(QWidget *top, QWidget *child, bool slide) {
  const auto outlets = top->findChildren<RouterOutlet *>();
  RouterOutlet *outlet = nullptr;
  for (RouterOutlet *o : outlets) {
    if (!o->closing_ && o->isVisibleTo(top)) {
      outlet = o;
      break;
    }
  }
  if (!outlet) {
    for (RouterOutlet *o : outlets) {
      if (!o->closing_) {
        outlet = o;
        break;
      }
    }
  }
  if (!outlet) {
    // No outlet yet (its layout is built later): the page waits, hidden.
    if (parking_ && child->parentWidget() != parking_) child->setParent(parking_);
    return;
  }
  outlet->view_ = this;
  outlet->showPage(child, slide);
}
