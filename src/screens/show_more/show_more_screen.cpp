/*
 * Shows every document of one contributor through a StateFrame that holds one view per state: a
 * spinner, an error, or a ListBody with a header and a grid. The screen listens to the shared
 * ShowMoreCubit and drops any state for another contributor. A success state of the same
 * generation refreshes the grid in place; any other builds a new body and connects its scroll to
 * paging. The loading-more marker follows the holder's loading flag after each success and each
 * page request.
 */
#include "screens/show_more/show_more_screen.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/catalogue/list_page.h"
#include "screens/show_more/cubit/show_more_cubit.h"
#include "screens/show_more/show_more_item_builder_widget.h"
#include "widgets/error_widget.h"

#include <QVBoxLayout>

ShowMoreScreen::ShowMoreScreen(const QString &id, const QString &staff, ShowMoreCubit *cubit, QWidget *parent)
    : QWidget(parent), id_(id), staff_(staff), cubit_(cubit ? cubit : AppScope::instance().get<ShowMoreCubit>()),
      frame_(new StateFrame(this)) {
  setObjectName(QStringLiteral("showMoreScreen"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(frame_);
  // The spinner is shown before any state arrives, so the frame is never empty.
  frame_->show(listpage::loading(), QStringLiteral("loading"));
  if (cubit_) {
    cubit_->listen([this](const ShowMoreState &state) { render(state); }, this);
    reload();
  }
}

QString ShowMoreScreen::headerFor(const QJsonValue &entity) {
  const QString title = json::text(json::object(entity), QStringLiteral("title"));
  // A missing or empty title gives the localized "all"; otherwise the header reads "documents"
  // then the title.
  if (title.isEmpty()) return loc::t("all");
  return loc::t("documents") + QLatin1Char(' ') + title;
}

ListBody *ShowMoreScreen::body() const {
  // The body exists only while the success view is shown; otherwise this returns null, and so does
  // grid().
  return frame_->state() == QLatin1String("success") ? qobject_cast<ListBody *>(frame_->view()) : nullptr;
}

ShowMoreItemBuilderWidget *ShowMoreScreen::grid() const {
  return body() ? qobject_cast<ShowMoreItemBuilderWidget *>(body()->grid()) : nullptr;
}

void ShowMoreScreen::reload() {
  if (!cubit_) return;
  cubit_->getData(staff_, id_);
  render(cubit_->state());
}

void ShowMoreScreen::render(const ShowMoreState &state) {
  const QString kind = entitykind::contributor(staff_);
  if (const auto *loading = std::get_if<ShowMoreLoadingState>(&state)) {
    if (loading->kind != kind || loading->id != id_) return;
    // A repeated loading state leaves the current spinner as it is.
    if (frame_->state() != QLatin1String("loading")) frame_->show(listpage::loading(), QStringLiteral("loading"));
  } else if (const auto *error = std::get_if<ShowMoreErrorState>(&state)) {
    if (error->kind != kind || error->id != id_) return;
    frame_->show(new AppErrorWidget([this] {
                   if (cubit_) cubit_->getData(staff_, id_);
                 }),
                 QStringLiteral("error"));
  } else if (const auto *success = std::get_if<ShowMoreSuccessState>(&state)) {
    if (success->kind != kind || success->id != id_) return;
    ListBody *current = body();
    // A body of the same generation takes the new documents into its grid; a new generation, or no
    // body yet, builds a fresh body with its header.
    if (current && success->shape.generation == generation_) {
      if (ShowMoreItemBuilderWidget *g = grid()) g->setData(success->documents, success->shape.generation);
    } else {
      title_ = headerFor(success->entity);
      current = new ListBody(listpage::header(title_, false),
                             new ShowMoreItemBuilderWidget(success->documents, success->shape.generation));
      // Each new body brings its own scroll area, so paging has to be connected again every time
      // one is built.
      connect(current->scroll(), &PagingScrollArea::nearEnd, this, [this] { scrollListener_(); });
      frame_->show(current, QStringLiteral("success"));
      generation_ = success->shape.generation;
    }
    // The loading-more marker shows while the holder is still fetching and goes away once it
    // stops.
    current->setLoadingMore(cubit_ && cubit_->isLoading());
    current->scroll()->checkSoon();
  }
}

void ShowMoreScreen::scrollListener_() {
  ListBody *current = body();
  // Until a success body is shown, scrolling asks for no further pages.
  if (!current || !cubit_) return;
  cubit_->loadMoreData(staff_, id_);
  current->setLoadingMore(cubit_->isLoading());
}

void ShowMoreScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // As on the section page, the first show is skipped, since the constructor already loaded.
  if (shownOnce_ && cubit_ && !cubit_->holds(staff_, id_)) reload();
  shownOnce_ = true;
}
