/*
 * Shows one search expression's list through a StateFrame. States the holder reports for other
 * expressions are dropped. A success either feeds the grid already shown or builds a new ListBody.
 * When the view nears its end, the holder is asked for the next page.
 */
#include "screens/catalogue/search_list_screen.h"

#include "core/localization.h"
#include "screens/catalogue/paged_grid.h"
#include "widgets/error_widget.h"

#include <QVBoxLayout>

SearchListScreen::SearchListScreen(QString params, QWidget *parent)
    : QWidget(parent), params_(std::move(params)), frame_(new StateFrame(this)) {
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(frame_);
  // The loading view is up before start() asks for data, so the screen has a view before any state
  // arrives.
  frame_->show(listpage::loading(), QStringLiteral("loading"));
}

void SearchListScreen::start(Holder holder) {
  holder_ = std::move(holder);
  if (holder_.getData) holder_.getData(params_);
}

ListBody *SearchListScreen::body() const {
  // A body exists only in the success state, so in every other state this and grid() give null.
  return frame_->state() == QLatin1String("success") ? qobject_cast<ListBody *>(frame_->view()) : nullptr;
}

PagedGrid *SearchListScreen::grid() const { return body() ? body()->grid() : nullptr; }

void SearchListScreen::renderLoading(const QString &params) {
  // The holder can be shared with other lists, so states for any other expression leave this
  // screen unchanged.
  if (params != params_) return;
  // A loading view already on screen is kept rather than replaced by a fresh one.
  if (frame_->state() != QLatin1String("loading")) frame_->show(listpage::loading(), QStringLiteral("loading"));
}

void SearchListScreen::renderError(const QString &params) {
  if (params != params_) return;
  frame_->show(new AppErrorWidget([this] {
                 if (holder_.getData) holder_.getData(params_);
               }),
               QStringLiteral("error"));
}

void SearchListScreen::renderSuccess(const QString &params, const QJsonArray &data, const PagedListShape &shape) {
  if (params != params_) return;
  ListBody *current = body();
  // The same generation means more pages of the list already shown. For example, with generation 3
  // shown, page 2 at generation 3 goes to updateGrid, while a load at generation 4 builds a new
  // body and records 4.
  if (current && shape.generation == shownGeneration_) {
    updateGrid(current->grid(), data, shape.generation);
  } else {
    current = new ListBody(listpage::header(loc::t("all"), true), makeGrid(data, shape.generation));
    connect(current->scroll(), &PagingScrollArea::nearEnd, this, [this] { scrollListener_(); });
    frame_->show(current, QStringLiteral("success"));
    shownGeneration_ = shape.generation;
  }
  current->setLoadingMore(holder_.isLoading && holder_.isLoading());
  current->scroll()->checkSoon();
}

void SearchListScreen::scrollListener_() {
  ListBody *current = body();
  // Without a success body or a loadMoreData, the scroll's signal is ignored.
  if (!current || !holder_.loadMoreData) return;
  holder_.loadMoreData(params_);
  current->setLoadingMore(holder_.isLoading && holder_.isLoading());
}

void SearchListScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Uncovered while the holder went on to another list: this one again.
  if (shownOnce_ && holder_.filter && holder_.filter() != params_ && holder_.getData) holder_.getData(params_);
  // This is set after the check, so the first show never asks again; only a later uncovering can.
  shownOnce_ = true;
}
