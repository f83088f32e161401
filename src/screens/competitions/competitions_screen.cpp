/*
 * Shows the competitions list by turning each state of the page's own CompetitionsCubit into a
 * body widget. The four bodies are a blank initial view, a centred spinner, an error view whose
 * retry calls getData again, or a Responsive switch built from the success array. The constructor
 * creates the cubit, subscribes render to its changes and renders the state held now, so the stack
 * has a body from the start. Each render passes the new widget to statebody::replace with stack_
 * and body_. The desktop builder hands isRTL_ to every card, so the direction is read again before
 * building.
 */
#include "screens/competitions/competitions_screen.h"

#include "screens/competitions/community_style.h"
#include "screens/competitions/competition_cards.h"
#include "utils/utils.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

CompetitionsScreen::CompetitionsScreen(QWidget *parent) : QWidget(parent), cubit_(new CompetitionsCubit(this)) {
  setObjectName(QStringLiteral("competitionsScreen"));
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  cubit_->listen([this](const CompetitionsState &state) { render(state); }, this);
  render(cubit_->state());
}

// Null when body_ is gone or the current body is not a Responsive, as in the initial, loading and
// error states.
Responsive *CompetitionsScreen::responsive() const { return qobject_cast<Responsive *>(body_.data()); }

void CompetitionsScreen::render(const CompetitionsState &state) {
  isRTL_ = Utils::isAppDirectionRTL();
  QWidget *next = nullptr;
  QString name;
  if (std::holds_alternative<CompetitionsInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<CompetitionsLoadingState>(state)) {
    next = statebody::centred(new LoadingWidget);
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<CompetitionsErrorState>(state)) {
    next = new AppErrorWidget([this] { cubit_->getData(); });
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<CompetitionsSuccessState>(&state)) {
    // The array is captured by value, so the builders still hold it when Responsive calls them
    // after this state is replaced.
    const QJsonArray list = success->data;
    // Tablet widths get the desktop cards.
    next = new Responsive([this, list] { return mobileWidget_(list); }, [this, list] { return desktopWidget_(list); },
                          [this, list] { return desktopWidget_(list); });
    name = QStringLiteral("success");
  }
  if (!next) return;
  statebody::replace(stack_, body_, next, QStringLiteral("competitionsBody"), name);
}

QWidget *CompetitionsScreen::desktopWidget_(const QJsonArray &list) {
  isRTL_ = Utils::isAppDirectionRTL();
  auto *page = new QWidget;
  auto *box = new QVBoxLayout(page);
  box->setContentsMargins(16, 16, 16, 16);
  box->addWidget(mainWidget(list));
  return page;
}

// Cards sit 16 apart, and the trailing stretch keeps them at the top of a short list; both
// builders name their scroll area "competitionsList".
QWidget *CompetitionsScreen::mainWidget(const QJsonArray &list) {
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  for (const QJsonValue &item : list) column->addWidget(matchItems(item.toObject()));
  column->addStretch(1);
  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("competitionsList"));
  return area;
}

QWidget *CompetitionsScreen::mobileWidget_(const QJsonArray &list) {
  isRTL_ = Utils::isAppDirectionRTL();
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  for (const QJsonValue &item : list) column->addWidget(matchItemsMobile(item.toObject()));
  column->addStretch(1);
  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("competitionsList"));
  return area;
}

QWidget *CompetitionsScreen::matchItems(const QJsonObject &item) { return new CompetitionCard(item, isRTL_); }

QWidget *CompetitionsScreen::matchItemsMobile(const QJsonObject &item) { return new CompetitionCardMobile(item); }
