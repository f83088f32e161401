/*
 * Shows one body at a time for a profile page and swaps it as the profile cubit's state changes.
 * The desktop kind starts the cubit at once. The narrow kind first waits for the screen's login
 * check and shows a busy bar or a login prompt, starting the cubit only once the user is known to
 * be logged in. draw_ hands each loaded state to the ProfileScreen before asking it for the
 * widgets that read that data. show_ replaces the old body and emits bodyChanged.
 */
#include "screens/profile/profile_layout.h"

#include "screens/profile/cubit/profile_cubit.h"
#include "screens/profile/profile_screen.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/login_needed_widget.h"
#include "widgets/pull_to_refresh.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Merges the lambdas given to it into one visitor, so std::visit in draw_ can pick the lambda by
// the state's type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Stretches above and below keep the widget in the middle vertically, and the alignment keeps it
// in the middle horizontally.
QWidget *centred(QWidget *w) {
  auto *box = new QWidget;
  auto *l = new QVBoxLayout(box);
  l->addStretch();
  l->addWidget(w, 0, Qt::AlignCenter);
  l->addStretch();
  return box;
}
}  // namespace

ProfileLayout::ProfileLayout(ProfileScreen *screen, Kind kind, QWidget *parent)
    : QWidget(parent), screen_(screen), kind_(kind), box_(new QVBoxLayout(this)) {
  setObjectName(kind == Kind::Desktop ? QStringLiteral("profileDesktop") : QStringLiteral("profileNarrow"));
  box_->setContentsMargins(0, 0, 0, 0);
  if (kind == Kind::Desktop) {
    start_();
  } else {
    gate_();
  }
}

// Re-entered when loginCheckDone fires. The single-shot connection drops itself after one call, so
// each wait adds exactly one handler and none pile up.
void ProfileLayout::gate_() {
  if (!screen_->loginChecked()) {
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar an endless busy indicator rather than a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    show_(centred(spinner), "loginWaiting");
    connect(screen_, &ProfileScreen::loginCheckDone, this, &ProfileLayout::gate_, Qt::SingleShotConnection);
    return;
  }
  if (!screen_->isLoggedIn()) {
    show_(new LoginNeededWidget, "loginNeeded");
    return;
  }
  start_();
}

void ProfileLayout::start_() {
  // The cubit is parented to this layout and goes away with it. The state it already holds is
  // drawn at once, and each later one through listen.
  cubit_ = new ProfileCubit(this);
  cubit_->listen([this](const ProfileState &s) { draw_(s); }, this);
  draw_(cubit_->state());
}

void ProfileLayout::show_(QWidget *body, const char *name) {
  body->setObjectName(QString::fromLatin1(name));
  // The old body is deleted later, not at once, so a body whose own signal led here is not
  // destroyed while that handler is still running.
  if (body_) {
    box_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = body;
  box_->addWidget(body_);
  Q_EMIT bodyChanged();
}

void ProfileLayout::draw_(const ProfileState &state) {
  ProfileScreen *screen = screen_;
  if (!screen) return;
  // Retry and refresh callbacks hold this QPointer, so they do nothing once the cubit is gone.
  QPointer<ProfileCubit> cubit(cubit_);
  std::visit(Overloaded{
                 [&](const ProfileInitial &) {},
                 [&](const ProfileLoadingState &) { show_(centred(new LoadingWidget), "loading"); },
                 [&](const ProfileErrorState &) {
                   show_(new AppErrorWidget([cubit] {
                           if (cubit) cubit->getData();
                         }),
                         "error");
                 },
                 [&](const ProfileSuccessState &s) {
                   // The screen takes the data first because the widgets built next read it from
                   // the screen.
                   screen->takeSuccess(s);
                   if (kind_ == Kind::Desktop) {
                     show_(desktopColumns_(s.user, s.cities.value_or(QJsonArray()), s.degrees.value_or(QJsonArray()),
                                           s.jobs.value_or(QJsonArray())),
                           "success");
                   } else {
                     show_(narrowColumn_(false), "success");
                   }
                 },
                 [&](const ProfileOfflineState &s) {
                   // Only the narrow kind strips the image, credit and lists in takeOffline.
                   // Desktop passes empty lists, so the form's choice boxes build to nullptr and
                   // are left out.
                   screen->takeOffline(s.user, kind_ == Kind::Narrow);
                   if (kind_ == Kind::Desktop) {
                     show_(desktopColumns_(s.user, {}, {}, {}), "offline");
                   } else {
                     show_(narrowColumn_(true), "offline");
                   }
                 },
             },
             state);
}

QWidget *ProfileLayout::desktopColumns_(const QJsonObject &user, const QJsonArray &cities, const QJsonArray &degrees,
                                        const QJsonArray &jobs) {
  auto *w = new QWidget;
  auto *row = new QHBoxLayout(w);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  // The two columns share the width 2 to 5.
  row->addWidget(screen_->rightWidget(user), 2);
  row->addWidget(screen_->leftWidget(user, cities, degrees, jobs), 5);
  return w;
}

QWidget *ProfileLayout::narrowColumn_(bool pullToRefresh) {
  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("profileScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *column = new QWidget;
  column->setObjectName(QStringLiteral("profileColumn"));
  auto *l = new QVBoxLayout(column);
  l->setContentsMargins(0, 0, 0, 16);
  l->setSpacing(0);
  l->addWidget(screen_->profileMobileWidget());
  l->addWidget(screen_->authedMobileWidget());
  l->addWidget(screen_->profileListMobileWidget());
  l->addStretch();
  scroll->setWidget(column);
  column->setAutoFillBackground(false);  // setWidget turns it on
  scroll->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  if (!pullToRefresh) return scroll;
  QPointer<ProfileCubit> cubit(cubit_);
  // The callback must return a task. When the cubit is gone, it returns one that finishes at once,
  // so the pull gesture still ends.
  return new PullToRefresh(scroll, [cubit]() -> QCoro::Task<void> {
    if (!cubit) return []() -> QCoro::Task<void> { co_return; }();
    return cubit->getData();
  });
}
