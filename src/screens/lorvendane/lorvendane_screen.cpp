/*
 * Shows the LorvendaneCubit's states in one column inside a PagingScrollArea wrapped in a
 * PullToRefresh. render picks a view for each state and hands it to show, which swaps it into the
 * column and records its name in shownState_. A success of the same generation only gives the
 * existing grid new data; any other success builds the header, grid and loading footer afresh.
 * Scrolling near the end asks for the next page, and pulling asks for page 1.
 */
#include "screens/lorvendane/lorvendane_screen.h"

#include "core/app_scope.h"
#include "core/localization.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/catalogue/list_page.h"
#include "screens/dashboard/widgets/home_style.h"
#include "screens/lorvendane/cubit/lorvendane_cubit.h"
#include "screens/lorvendane/lorvendane_builder_widget.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/rounded_panel.h"
#include "widgets/state_body.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The branded header: a white box with the section's name and a rule.
class Header final : public RoundedPanel {
public:
  Header() : RoundedPanel(Qt::white, 16) {
    setObjectName(QStringLiteral("lorvendaneHeader"));
    setFixedHeight(90);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    auto *title = new QLabel(loc::t("lorvendane"));
    title->setObjectName(QStringLiteral("lorvendaneTitle"));
    title->setFont(home::font("yekan", 26, QFont::Bold));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(0xDE000000));
    title->setPalette(pal);
    column->addWidget(title);
    column->addStretch(1);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    column->addWidget(rule);
  }
};
}  // namespace

LorvendaneScreen::LorvendaneScreen(LorvendaneCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit ? cubit : AppScope::instance().get<LorvendaneCubit>()) {
  setObjectName(QStringLiteral("lorvendaneScreen"));
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("lorvendaneContent"));
  column_ = new QVBoxLayout(content);
  // The column's side margin subtracts the card overhang, and the header's wrapper adds it back,
  // so the header sits 8 in from each side.
  const int side = 8 - GridCardStyle::overhang;
  column_->setContentsMargins(side, 0, side, 0);
  column_->setSpacing(0);
  scroll_ = new PagingScrollArea(content);
  connect(scroll_, &PagingScrollArea::nearEnd, this, [this] { scrollListener_(); });
  pull_ = new PullToRefresh(scroll_, [this] { return refresh(); });
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 8, 0, 8);
  box->addWidget(pull_);
  if (cubit_) {
    // Rendering the current state right after listening shows a holder that has already loaded at
    // once.
    cubit_->listen([this](const LorvendaneState &state) { render(state); }, this);
    render(cubit_->state());
  }
}

bool LorvendaneScreen::isLoadingMore() const { return footer_ && footer_->isVisibleTo(this); }

QWidget *LorvendaneScreen::header() { return new Header; }

void LorvendaneScreen::show(QWidget *view, const QString &state) {
  statebody::replace(column_, view_, view, state);
  shownState_ = state;
}

void LorvendaneScreen::render(const LorvendaneState &state) {
  if (std::holds_alternative<LorvendaneInitial>(state) || std::holds_alternative<LorvendaneLoadingState>(state)) {
    // Initial and loading share one view, which is not rebuilt while it is already shown.
    if (shownState_ == QLatin1String("loading")) return;
    // As large as the window: the loading view fills the page.
    auto *page = listpage::loading();
    // Example: a window 800 high gives 680; any window up to 420 high gets the floor of 300.
    page->setMinimumHeight(qMax(300, window()->height() - 120));
    show(page, QStringLiteral("loading"));
    return;
  }
  if (std::holds_alternative<LorvendaneErrorState>(state)) {
    show(new AppErrorWidget([this] {
           // Retry asks for page 1 again.
           if (cubit_) cubit_->getData();
         }),
         QStringLiteral("error"));
    return;
  }
  const auto &success = std::get<LorvendaneSuccessState>(state);
  // Same generation means more of the same list, so the grid only takes the new array. Another
  // generation, or arriving from another view, rebuilds the whole page.
  if (shownState_ == QLatin1String("success") && grid_ && success.shape.generation == generation_) {
    grid_->setData(success.data, success.shape.generation);
  } else {
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(0);
    auto *wrap = new QWidget;
    auto *wrapBox = new QVBoxLayout(wrap);
    wrapBox->setContentsMargins(GridCardStyle::overhang, 0, GridCardStyle::overhang, 0);
    wrapBox->addWidget(header());
    col->addWidget(wrap);
    col->addSpacing(15);
    grid_ = new LorvendaneBuilderWidget(success.data, success.shape.generation);
    grid_->followScrollArea(scroll_);
    col->addWidget(grid_);
    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("loadingMore"));
    auto *footerBox = new QVBoxLayout(footer_);
    footerBox->setContentsMargins(0, 8, 0, 0);
    footerBox->addWidget(new LoadingWidget, 0, Qt::AlignHCenter);
    col->addWidget(footer_);
    col->addStretch(1);
    generation_ = success.shape.generation;
    show(page, QStringLiteral("success"));
  }
  // The footer shows while the cubit still loads a page; checkSoon asks the scroll area to look at
  // its position again after the content changed.
  if (footer_) footer_->setVisible(cubit_ && cubit_->isLoading());
  scroll_->checkSoon();
}

void LorvendaneScreen::scrollListener_() {
  if (!cubit_) return;
  cubit_->loadMoreData();
  // The task is not awaited; the footer follows whatever isLoading reports right after the call.
  if (footer_ && shownState_ == QLatin1String("success")) footer_->setVisible(cubit_->isLoading());
}

QCoro::Task<void> LorvendaneScreen::refresh() {
  // The returned task lets the pull-to-refresh wait until page 1 has finished.
  const QPointer<LorvendaneCubit> cubit = cubit_;
  if (!cubit) co_return;
  QCoro::Task<void> task = cubit->getData();
  co_await task;
}

LorvendaneBuilderWidget *LorvendaneScreen::grid() const { return grid_; }
