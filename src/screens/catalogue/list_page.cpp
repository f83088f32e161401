/*
 * Provides the parts that list screens are built from. PagingScrollArea emits nearEnd when the
 * reader nears the bottom or the content ends up too short to scroll. StateFrame swaps the view
 * shown for each state. The listpage helpers make the loading page, the header with its back
 * button, and tap handling for any widget. ListBody stacks an optional header, a PagedGrid and a
 * loading footer inside that scroll area, wrapped in pull-to-refresh when a refresh action is
 * given and with drag scrolling otherwise.
 */
#include "screens/catalogue/list_page.h"

#include "core/router.h"
#include "screens/book_details/document_style.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/catalogue/paged_grid.h"
#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/drag_scroll.h"
#include "widgets/loading_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/state_body.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------- scroll

PagingScrollArea::PagingScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("pagingScrollArea"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setStyleSheet(DashboardWidgetSelector::scrollBarStyle());
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  setWidget(content);
  // Scrolling checks at once with the looser near-end test; a range change waits until layout has
  // finished.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { check(); });
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkSoon(); });
}

void PagingScrollArea::enableDragScroll() {
  if (!drag_) drag_ = new DragScroll(this);
}

bool PagingScrollArea::isNearEnd() const {
  const QScrollBar *bar = verticalScrollBar();
  // The end is near when the scroll left is at most half a viewport high. With an 800-high
  // viewport and a maximum of 5000, any value from 4600 up counts.
  return bar->maximum() - bar->value() <= viewport()->height() / 2;
}

void PagingScrollArea::checkSoon() {
  // Coalesces several range changes and resizes arriving together into a single deferred check.
  if (queued_) return;
  queued_ = true;
  // After the layout: a grid that just grew has its height by then.
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    checkUnmoved();
  });
}

void PagingScrollArea::check() {
  // A hidden list never asks for another page.
  if (isVisible() && isNearEnd()) Q_EMIT nearEnd();
}

void PagingScrollArea::checkUnmoved() {
  const QScrollBar *bar = verticalScrollBar();
  // Emits only when the view sits exactly at the bottom. This includes content too short to scroll
  // (maximum 0, value 0), so a first page that does not fill the view asks for more.
  if (isVisible() && bar->value() >= bar->maximum()) Q_EMIT nearEnd();
}

void PagingScrollArea::resizeEvent(QResizeEvent *event) {
  QScrollArea::resizeEvent(event);
  // A resize changes the viewport and possibly the maximum, so the end is checked again after
  // layout.
  checkSoon();
}

// ---------------------------------------------------------------- frame

StateFrame::StateFrame(QWidget *parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("stateFrame"));
  stack_->setContentsMargins(0, 0, 0, 0);
}

void StateFrame::show(QWidget *view, const QString &state) {
  statebody::replace(stack_, view_, view, state);
  state_ = state;
}

// ---------------------------------------------------------------- header

namespace {
constexpr int kHeaderHeight = 80;
constexpr int kInset = 16;

class BackButton final : public QWidget {
public:
  BackButton() {
    setObjectName(QStringLiteral("backButton"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 18));
    // A faint shape shifted 2 down is drawn first; the white face over it is 1 shorter, which
    // leaves a thin shadow along the bottom.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 16, 16);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 16, 16);
    // A left-pointing arrow, 24 across, in the brand colour.
    QPen pen(home::brand, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QRectF a(8, 8, 24, 24);
    const double y = a.center().y();
    // The arrow's shaft runs from x 12 to 28 at y 20. Its two head strokes meet at (12, 20) and
    // end at (19, 13) and (19, 27).
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.right() - 4, y));
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.left() + 11, y - 7));
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.left() + 11, y + 7));
  }
  void mousePressEvent(QMouseEvent *event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    const bool was = pressed_;
    pressed_ = false;
    event->accept();
    // Popping needs a left press followed by a release inside the button; dragging off the button
    // before releasing cancels it.
    if (!was || !rect().contains(event->position().toPoint())) return;
    // Nothing happens when no router exists.
    if (Router *router = Router::instance()) router->pop();
  }

private:
  bool pressed_ = false;
};
}  // namespace

namespace listpage {
QWidget *loading() {
  auto *page = new QWidget;
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new LoadingWidget, 0, Qt::AlignCenter);
  return page;
}

QWidget *backButton() { return new BackButton; }

namespace {
class TapFilter final : public QObject {
public:
  TapFilter(QWidget *w, std::function<void()> action) : QObject(w), widget_(w), action_(std::move(action)) {}
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      pressed_ = static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
      // A left press is consumed so the widget never sees it; other buttons pass through.
      return pressed_;
    }
    if (e->type() == QEvent::MouseButtonRelease && pressed_) {
      pressed_ = false;
      const auto *me = static_cast<QMouseEvent *>(e);
      if (me->button() == Qt::LeftButton && widget_->rect().contains(me->position().toPoint()) && action_) action_();
      // Once a left press was taken, any release is consumed. The action runs only for a
      // left-button release inside the widget.
      return true;
    }
    return false;
  }

private:
  QWidget *widget_;
  std::function<void()> action_;
  bool pressed_ = false;
};
}  // namespace

void onTap(QWidget *w, std::function<void()> action) {
  if (!w) return;
  // The filter is parented to the widget, so it is deleted along with the widget.
  w->installEventFilter(new TapFilter(w, std::move(action)));
  w->setCursor(Qt::PointingHandCursor);
}

QWidget *header(const QString &title, bool withBack) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("listHeader"));
  row->setFixedHeight(kHeaderHeight);
  auto *box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  auto *text = new QLabel(title);
  text->setObjectName(QStringLiteral("listTitle"));
  text->setFont(home::font("yekan", 20));
  text->setTextFormat(Qt::PlainText);
  // A Persian title starts where the interface's texts start.
  text->setAlignment(docpage::start(QGuiApplication::isRightToLeft()) | Qt::AlignVCenter);
  box->addWidget(text, 1);
  if (withBack) box->addWidget(backButton(), 0, Qt::AlignVCenter);
  return row;
}
}  // namespace listpage

// ---------------------------------------------------------------- body

ListBody::ListBody(QWidget *header, PagedGrid *grid, Options options, QWidget *parent)
    : QWidget(parent), grid_(grid), inset_(options.inset) {
  setObjectName(QStringLiteral("listBody"));
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("listContent"));
  column_ = new QVBoxLayout(content);
  // The grid keeps room for its cards' shadows at its sides.
  const int side = qMax(0, inset_ - GridCardStyle::overhang);
  column_->setContentsMargins(side, inset_, side, inset_);
  column_->setSpacing(0);
  header_ = header;
  if (header) {
    auto *wrap = new QWidget;
    auto *box = new QVBoxLayout(wrap);
    const int pad = inset_ - side;
    box->setContentsMargins(pad, 0, pad, 0);
    box->addWidget(header);
    header_ = wrap;
    column_->addWidget(wrap);
  }
  column_->addWidget(grid);
  footer_ = new QWidget;
  footer_->setObjectName(QStringLiteral("loadingMore"));
  auto *footerBox = new QVBoxLayout(footer_);
  footerBox->setContentsMargins(0, 8, 0, 0);
  footerBox->addWidget(new LoadingWidget, 0, Qt::AlignHCenter);
  footer_->hide();
  column_->addWidget(footer_);
  // The stretch keeps the grid and footer at the top when the content is shorter than the view.
  column_->addStretch(1);

  scroll_ = new PagingScrollArea(content);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // With a refresh action, the scroll area goes inside pull-to-refresh; without one, it gets drag
  // scrolling instead.
  if (options.refresh) {
    pull_ = new PullToRefresh(scroll_, options.refresh, this);
    box->addWidget(pull_);
  } else {
    scroll_->enableDragScroll();
    box->addWidget(scroll_);
  }
  grid_->followScrollArea(scroll_);
}

QWidget *ListBody::content() const { return scroll_->widget(); }

void ListBody::setLoadingMore(bool on) {
  // Visibility is measured relative to the body, so the state is right even while the body itself
  // is hidden, and an unchanged state triggers no relayout.
  if (footer_->isVisibleTo(this) == on) return;
  footer_->setVisible(on);
}

bool ListBody::isLoadingMore() const { return footer_->isVisibleTo(this); }

void ListBody::setHeader(QWidget *header) {
  if (header_) {
    column_->removeWidget(header_);
    // The old wrapper is deleted together with the header it holds, so a header passed in earlier
    // must not be reused after it is replaced.
    header_->deleteLater();
  }
  header_ = nullptr;
  if (!header) return;
  auto *wrap = new QWidget;
  auto *box = new QVBoxLayout(wrap);
  // Uses the same padding formula as the constructor, so a replaced header lines up with the first
  // one.
  const int pad = inset_ - qMax(0, inset_ - GridCardStyle::overhang);
  box->setContentsMargins(pad, 0, pad, 0);
  box->addWidget(header);
  header_ = wrap;
  // Inserted at index 0, so it always sits above the grid.
  column_->insertWidget(0, wrap);
}
