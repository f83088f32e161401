/*
 * Shows one catalogue section as a page in a single scroll area; only one view sits in the column
 * at a time, and it is swapped as the states change. The screen listens to the shared
 * SectionDetailsCubit and ignores every state whose kind and id are not its own. A success state
 * of the same generation feeds the existing grid in place; any other success state builds a new
 * header and grid. When the scroll nears its end, the screen asks for the next page, and on being
 * uncovered it reloads if the holder has moved to another section.
 */
#include "screens/section_details/sections_details_screen.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/router.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/catalogue/list_page.h"
#include "screens/section_details/cubit/section_details_cubit.h"
#include "screens/section_details/section_item_builder_widget.h"
#include "widgets/error_widget.h"
#include "widgets/state_body.h"

#include <QUrl>
#include <QVBoxLayout>

SectionsDetailsScreen::SectionsDetailsScreen(const QString &id, const QString &path, SectionDetailsCubit *cubit,
                                             QWidget *parent)
    : QWidget(parent), id_(id), cubit_(cubit ? cubit : AppScope::instance().get<SectionDetailsCubit>()) {
  setObjectName(QStringLiteral("sectionsDetailsScreen"));
  path_ = path;
  // An empty path is read from the router, because kind() takes its first segment.
  if (path_.isEmpty())
    if (const Router *router = Router::instance()) path_ = router->currentPath();
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("sectionContent"));
  column_ = new QVBoxLayout(content);
  // The cards reach past their cells by the overhang, so the side margin is cut by that much; the
  // header wrapper adds it back (see below), so the header still sits 16 in.
  const int side = 16 - GridCardStyle::overhang;
  column_->setContentsMargins(side, 16, side, 16);
  column_->setSpacing(0);
  scroll_ = new PagingScrollArea(content);
  scroll_->enableDragScroll();
  connect(scroll_, &PagingScrollArea::nearEnd, this, [this] { scrollListener_(); });
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(scroll_);
  if (cubit_) {
    // render runs for every state the holder emits; reload then draws the state that is current
    // now.
    cubit_->listen([this](const SectionDetailsState &state) { render(state); }, this);
    reload();
  }
}

QString SectionsDetailsScreen::kindOf(const QString &path) {
  const QStringList parts = routing::pathSegments(path);
  // The first segment is percent-decoded; a path with no segments gives an empty kind.
  return parts.isEmpty() ? QString() : QUrl::fromPercentEncoding(parts.first().toUtf8());
}

QString SectionsDetailsScreen::kind() const { return kindOf(path_); }

QString SectionsDetailsScreen::headerText() const { return title_; }

void SectionsDetailsScreen::reload() {
  if (!cubit_) return;
  // Asks for this section's first page, then draws at once whatever state the holder is in after
  // the request.
  cubit_->getData(kind(), id_);
  render(cubit_->state());
}

void SectionsDetailsScreen::show(QWidget *view, const QString &state) {
  statebody::replace(column_, view_, view, state);
  shownState_ = state;
}

void SectionsDetailsScreen::render(const SectionDetailsState &state) {
  // The route's kind is mapped to the form the states carry, so states meant for other sections,
  // served by the same holder, are filtered out.
  const QString kind = entitykind::section(this->kind());
  if (const auto *loading = std::get_if<SectionDetailsLoadingState>(&state)) {
    // A second loading state for the same section leaves the spinner that is already shown in
    // place.
    if (loading->kind != kind || loading->id != id_ || shownState_ == QLatin1String("loading")) return;
    auto *page = listpage::loading();
    // The spinner page is at least 300 high, or the window's height less 160 when that is larger.
    page->setMinimumHeight(qMax(300, window()->height() - 160));
    show(page, QStringLiteral("loading"));
  } else if (const auto *error = std::get_if<SectionDetailsErrorState>(&state)) {
    if (error->kind != kind || error->id != id_) return;
    // Retry asks for the same section's first page again.
    show(new AppErrorWidget([this] {
           if (cubit_) cubit_->getData(this->kind(), id_);
         }),
         QStringLiteral("error"));
  } else if (const auto *success = std::get_if<SectionDetailsSuccessState>(&state)) {
    if (success->kind != kind || success->id != id_) return;
    // Same generation while the success view is shown and the grid is still alive: the new
    // documents go into the grid and the view stays, and so does the scroll position.
    if (shownState_ == QLatin1String("success") && grid_ && success->shape.generation == generation_) {
      grid_->setData(success->documents, success->shape.generation);
    } else {
      // Without a title the id stands in, as the path holds it.
      title_ = json::text(json::object(success->entity), QStringLiteral("title"));
      if (title_.isEmpty()) title_ = id_;
      auto *page = new QWidget;
      auto *col = new QVBoxLayout(page);
      col->setContentsMargins(0, 0, 0, 0);
      col->setSpacing(0);
      auto *wrap = new QWidget;
      auto *wrapBox = new QVBoxLayout(wrap);
      // Putting the overhang back on the header's sides lines it up with the cards' visible edges.
      wrapBox->setContentsMargins(GridCardStyle::overhang, 0, GridCardStyle::overhang, 0);
      wrapBox->addWidget(listpage::header(title_, false));
      col->addWidget(wrap);
      grid_ = new SectionItemBuilderWidget(success->documents, success->shape.generation);
      grid_->followScrollArea(scroll_);
      col->addWidget(grid_);
      col->addStretch(1);
      generation_ = success->shape.generation;
      show(page, QStringLiteral("success"));
    }
    scroll_->checkSoon();
  }
}

void SectionsDetailsScreen::scrollListener_() {
  // Each near-end signal asks the holder for this section's next page.
  if (cubit_) cubit_->loadMoreData(kind(), id_);
}

void SectionsDetailsScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Uncovered while the holder went on to another section: this one again.
  if (shownOnce_ && cubit_ && !cubit_->holds(kind(), id_)) reload();
  shownOnce_ = true;
}

SectionItemBuilderWidget *SectionsDetailsScreen::grid() const { return grid_; }
