/*
 * Draws the DashboardCubit's state as one body in a stacked layout, swapping that body on each
 * state change. A success builds a responsive view: narrow widths get NarrowBody, with the
 * publisher strip second, and desktop widths get DashboardWidgetSelector, both wrapped in a
 * pull-to-refresh that reloads through the holder. Favourites are fetched once at construction and
 * then kept current through FavoriteNotifier, and each card takes the list as it is when built.
 * After the first show, the stored language is compared with the one of the last drawn success,
 * and a difference triggers one reload.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "screens/dashboard/cubit/dashboard_cubit.h"
#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/publishers_widget.h"
#include "services/auth_service.h"
#include "services/favorite_service.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The narrow home body: the sections one below the other, the publisher
// strip second.
class NarrowBody final : public QScrollArea {
public:
  // Takes the success state and the favourites at construction; later changes to either reach it
  // only through a rebuilt body.
  NarrowBody(const DashboardSuccessState &state, const QJsonArray &favorites) {
    setObjectName(QStringLiteral("dashboardNarrowBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(DashboardWidgetSelector::scrollBarStyle());
    viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    // A narrower side margin than the desktop body's 16.
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(0);
    // narrowOrder yields only sections that have a view plus the strip marker, so each index maps
    // to exactly one widget.
    for (int index : DashboardWidgetSelector::narrowOrder(state.data)) {
      QWidget *view = index == DashboardWidgetSelector::publisherStrip
                          ? new PublisherWidget(state.publishers)
                          : DashboardWidgetSelector::buildView(state.data.at(index), favorites);
      if (view) column->addWidget(view);
    }
    // The stretch takes leftover height, so the views stay at the top when the content is shorter
    // than the viewport.
    column->addStretch(1);
    setWidget(content);
  }
};

}  // namespace

// The holder may be null; the screen then draws nothing until a body is set elsewhere.
DashboardScreen::DashboardScreen(DashboardCubit *cubit, QWidget *parent) : QWidget(parent), cubit_(cubit) {
  setObjectName(QStringLiteral("dashboardScreen"));
  // Transparent: the shell's page colour shows through.
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Cards built later take the list as it is now.
  connect(&FavoriteNotifier::instance(), &FavoriteNotifier::changed, this,
          [this](const QJsonArray &list) { favorites_ = list; });
  // Started without waiting: the render below may build cards while favorites_ is still empty.
  getFavorites();
  if (cubit_) {
    cubit_->listen([this](const DashboardState &state) { render(state); }, this);
    // The current state is drawn at once rather than waiting for the next emit.
    render(cubit_->state());
  }
}

PullToRefresh *DashboardScreen::pullToRefresh() const {
  // Null when no body exists or the body is not a success view holding a pull-to-refresh.
  return body_ ? body_->findChild<PullToRefresh *>() : nullptr;
}

QCoro::Task<void> DashboardScreen::getFavorites() {
  QPointer<DashboardScreen> self(this);
  // A signed-out reader gets an empty list without a favourites request.
  const bool signedIn = co_await AuthService::checkWithInjected();
  if (!self) co_return;
  if (!signedIn) {
    favorites_ = QJsonArray();
    co_return;
  }
  FavoriteService service;
  QCoro::Task<std::optional<QJsonArray>> task = service.getAllFav();
  const std::optional<QJsonArray> list = co_await task;
  if (!self) co_return;
  // A failed fetch leaves an empty list.
  favorites_ = list.value_or(QJsonArray());
}

void DashboardScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The flag makes the language check run once per screen, not on each reshow.
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  // Once the first frame is out.
  QTimer::singleShot(0, this, [this] { checkLanguage(); });
}

QCoro::Task<void> DashboardScreen::checkLanguage() {
  // An unset preference equals only a language never drawn; the empty text
  // of a load without one differs from it.
  const std::optional<QString> stored = SharedPreferencesManager::instance().getString(QStringLiteral("lang"));
  // Example: before any success lang_ is absent, so an unset preference returns here; once a
  // success in "en" is drawn, a stored "fr" triggers a reload.
  if (stored == lang_) co_return;
  QCoro::Task<void> task = reload();
  co_await task;
}

QCoro::Task<void> DashboardScreen::reload() {
  // The holder belongs to the route and may already be destroyed, so it is checked through a
  // guarded copy.
  const QPointer<DashboardCubit> cubit = cubit_;
  if (!cubit) co_return;
  QCoro::Task<void> task = cubit->getData();
  co_await task;
}

void DashboardScreen::render(const DashboardState &state) {
  // A repeated loading state keeps its view (and its animation).
  if (body_ && std::holds_alternative<DashboardLoadingState>(state) &&
      body_->property("state").toString() == QLatin1String("loading"))
    return;
  QWidget *next = nullptr;
  QString name;
  if (std::holds_alternative<DashboardInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<DashboardLoadingState>(state)) {
    next = statebody::centred(new LoadingWidget);
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<DashboardErrorState>(state)) {
    // The retry calls reload without waiting for it; the new states arrive through the listener.
    next = new AppErrorWidget([this] { reload(); });
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<DashboardSuccessState>(&state)) {
    // Set before the view is built, so checkLanguage compares against the language of the data
    // drawn last.
    lang_ = success->lang;
    next = successView(*success);
    name = QStringLiteral("success");
  }
  if (!next) return;
  statebody::replace(stack_, body_, next, QStringLiteral("dashboardBody"), name);
}

QWidget *DashboardScreen::successView(const DashboardSuccessState &state) {
  // Tablet and mobile widths share the narrow body.
  auto narrow = [this, state] { return narrowBody(state); };
  return new Responsive(narrow, narrow, [this, state] { return desktopBody(state); });
}

QWidget *DashboardScreen::desktopBody(const DashboardSuccessState &state) {
  // favorites_ is read at build time, so this body keeps the list as it was then.
  auto *selector = new DashboardWidgetSelector(state.data, state.publishers, favorites_);
  return new PullToRefresh(selector, [this] { return reload(); });
}

QWidget *DashboardScreen::narrowBody(const DashboardSuccessState &state) {
  return new PullToRefresh(new NarrowBody(state, favorites_), [this] { return reload(); });
}
