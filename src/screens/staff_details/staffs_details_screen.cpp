/*
 * Builds one contributor's page from a StaffDetailsCubit's states, shown through a StateFrame that
 * holds loading, error, noData or success. The constructor resolves the path and role, shows
 * loading, subscribes to the holder, asks for page 1 and draws the current state. render()
 * rebuilds the success page (profile card over carousel, inside a PagingScrollArea) only when the
 * data generation changes; otherwise it hands the carousel its longer document list. Two triggers
 * ask for the next page: the carousel's nearEnd signal and the page's scroll bar reaching its
 * maximum, both through scrollListener_.
 */
#include "screens/staff_details/staffs_details_screen.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/catalogue/list_page.h"
#include "screens/dashboard/widgets/home_style.h"
#include "screens/section_details/sections_details_screen.h"
#include "screens/staff_details/cubit/staff_details_cubit.h"
#include "screens/staff_details/staff_item_builder_widget.h"
#include "screens/staff_details/staff_profile_card.h"
#include "widgets/error_widget.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

StaffsDetailsScreen::StaffsDetailsScreen(const QString &id, const QString &path, StaffDetailsCubit *cubit, QWidget *parent)
    : QWidget(parent), id_(id), path_(path), frame_(new StateFrame(this)) {
  setObjectName(QStringLiteral("staffsDetailsScreen"));
  // With no router running the path stays empty, and staff() then derives its kind from an empty
  // path.
  if (path_.isEmpty())
    if (const Router *router = Router::instance()) path_ = router->currentPath();
  // Computed once: a singular or plural kind maps to the same label, e.g. "authors" and "author"
  // both give the "author" text; any other kind leaves the role empty.
  staffRole_ = roleFor(staff());
  // The page's own holder, gone with the page: a reply after that changes nothing.
  cubit_ = cubit ? cubit : new StaffDetailsCubit(this);
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(frame_);
  // Loading is shown before subscribing, so the frame is never empty while the first reply is
  // awaited.
  frame_->show(listpage::loading(), QStringLiteral("loading"));
  cubit_->listen([this](const StaffDetailsState &state) { render(state); }, this);
  cubit_->getData(staff(), id_);
  // Draws the holder's present state now instead of waiting for its next change.
  render(cubit_->state());
}

QString StaffsDetailsScreen::staff() const { return SectionsDetailsScreen::kindOf(path_); }

QString StaffsDetailsScreen::roleFor(const QString &kind) {
  if (kind == QLatin1String("publisher") || kind == QLatin1String("publishers")) return loc::t("publisher");
  if (kind == QLatin1String("author") || kind == QLatin1String("authors")) return loc::t("author");
  if (kind == QLatin1String("producer") || kind == QLatin1String("producers")) return loc::t("producer");
  return {};
}

// A null value, an array or an empty object "{}" all fail here and lead to the noData view.
bool StaffsDetailsScreen::hasEntity(const QJsonValue &entity) { return entity.isObject() && !entity.toObject().isEmpty(); }

QWidget *StaffsDetailsScreen::topWidget(const QJsonObject &entity) {
  // A fresh card on each rebuild, with no parent until the layout adopts it; card_ is a QPointer,
  // so it reads null once the old content is destroyed.
  card_ = new StaffProfileCard(entity, staffRole_);
  return card_;
}

StaffItemBuilderWidget *StaffsDetailsScreen::carouselWidget(const QJsonArray &documents, const QJsonObject &entity,
                                                            const QString &kind, quint64 generation) {
  carousel_ = new StaffItemBuilderWidget(documents, entity, kind, generation);
  // A carousel that scrolls near its end asks for more, like the page's own scroll bar does.
  connect(carousel_, &StaffItemBuilderWidget::nearEnd, this, [this] { scrollListener_(); });
  return carousel_;
}

QWidget *StaffsDetailsScreen::noDataView() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("noDataView"));
  auto *col = new QVBoxLayout(page);
  col->addStretch(1);
  auto *image = new QLabel;
  image->setFixedSize(160, 200);
  // The icon is scaled in device pixels and then tagged with the ratio: at a ratio of 2 it is
  // 320x400 pixels drawn into the 160x200 box, so it stays sharp.
  const qreal dpr = devicePixelRatioF();
  QPixmap pm = QPixmap(QString::fromLatin1(assets::noDataIcon)).scaled(QSize(160, 200) * dpr, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation);
  pm.setDevicePixelRatio(dpr);
  image->setPixmap(pm);
  col->addWidget(image, 0, Qt::AlignHCenter);
  auto *text = new QLabel(loc::t("information_not_registered"));
  text->setObjectName(QStringLiteral("noDataText"));
  text->setFont(home::font("sans", 20));
  text->setAlignment(Qt::AlignCenter);
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, home::brand);
  text->setPalette(pal);
  col->addWidget(text);
  col->addStretch(1);
  return page;
}

void StaffsDetailsScreen::render(const StaffDetailsState &state) {
  if (std::holds_alternative<StaffDetailsLoadingState>(state)) {
    // An already shown loading view is kept instead of being replaced by a new one.
    if (frame_->state() != QLatin1String("loading")) frame_->show(listpage::loading(), QStringLiteral("loading"));
  } else if (std::holds_alternative<StaffDetailsErrorState>(state)) {
    frame_->show(new AppErrorWidget([this] {
                   // The retry repeats the first request; cubit_ is checked because the QPointer
                   // reads null once the holder is gone.
                   if (cubit_) cubit_->getData(staff(), id_);
                 }),
                 QStringLiteral("error"));
  } else if (const auto *success = std::get_if<StaffDetailsSuccessState>(&state)) {
    if (!hasEntity(success->entity)) {
      frame_->show(noDataView(), QStringLiteral("noData"));
      return;
    }
    // Same generation while success is shown: the list only grew, so just the carousel gets the
    // documents and the card and scroll position stay. A new generation, or a carousel already
    // gone, rebuilds everything below.
    if (frame_->state() == QLatin1String("success") && carousel_ && success->shape.generation == generation_) {
      carousel_->setDocuments(success->documents, success->shape.generation);
      return;
    }
    const QJsonObject entity = success->entity.toObject();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    col->addWidget(topWidget(entity));
    col->addWidget(carouselWidget(success->documents, entity, staff(), success->shape.generation));
    col->addStretch(1);
    scroll_ = new PagingScrollArea(content);
    scroll_->enableDragScroll();
    // The page's own end: once the reader scrolls all the way down.
    QScrollBar *bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
      if (value == bar->maximum()) scrollListener_();
    });
    // Stored before showing, so the next state of this generation takes the update path above.
    generation_ = success->shape.generation;
    frame_->show(scroll_, QStringLiteral("success"));
  }
}

void StaffsDetailsScreen::scrollListener_() {
  // Loading, error and noData states ignore scroll triggers, so a failed page is not asked for
  // again by scrolling.
  if (cubit_ && frame_->state() == QLatin1String("success")) cubit_->loadMoreData(staff(), id_);
}

StaffDetailsCubit *StaffsDetailsScreen::cubit() const { return cubit_; }

StaffProfileCard *StaffsDetailsScreen::profileCard() const { return card_; }

StaffItemBuilderWidget *StaffsDetailsScreen::carousel() const { return carousel_; }

PagingScrollArea *StaffsDetailsScreen::scroll() const { return scroll_; }
