/*
 * Shows one competition. The screen makes its own CompetitionDetailCubit, listens to it, paints
 * the current state once, and then asks for the competition by id. Each state becomes a fresh body
 * that statebody::replace swaps into the stacked layout. A success builds one scrolling page: a
 * card with the picture, the introduction, title and description, and then the book, award and
 * winner blocks that have entries. Links in the description go only through followDescriptionLink.
 */
#include "screens/competitions/competition_detail_screen.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "screens/competitions/widgets/competition_awards_list.h"
#include "screens/competitions/widgets/competition_book_list.h"
#include "screens/competitions/widgets/competition_winners_list.h"
#include "widgets/clamped_text.h"
#include "widgets/error_widget.h"
#include "widgets/inert_html_view.h"
#include "widgets/loading_widget.h"
#include "widgets/picture_box.h"
#include "widgets/state_body.h"

#include <QDebug>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>


CompetitionDetailScreen::CompetitionDetailScreen(QString id, QWidget *parent)
    : QWidget(parent), id_(std::move(id)), cubit_(new CompetitionDetailCubit(this)) {
  setObjectName(QStringLiteral("competitionDetailScreen"));
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The listener is bound to the screen as its context. It is attached before getData, so the
  // loading state that follows reaches render. The explicit render gives the stack a body before
  // any state changes.
  cubit_->listen([this](const CompetitionDetailState &state) { render(state); }, this);
  render(cubit_->state());
  cubit_->getData(id_);
}

// A missing or non-text description, such as null or a number, shows the localized placeholder; an
// empty string stays empty.
QString CompetitionDetailScreen::descriptionOf(const QJsonObject &competition) {
  const QJsonValue description = competition.value(QStringLiteral("description"));
  if (description.isString()) return description.toString();
  return loc::t("information_not_registered");
}

// InertHtmlView::followLink decides. A refused link is logged in its fully encoded form, cut to
// 200 characters.
bool CompetitionDetailScreen::followDescriptionLink(const QUrl &link) {
  if (InertHtmlView::followLink(link)) return true;
  qWarning().noquote() << "comp link ignored:" << link.toString(QUrl::FullyEncoded).left(200);
  return false;
}

// When no branch matches, next stays null and the current body stays in place.
void CompetitionDetailScreen::render(const CompetitionDetailState &state) {
  QWidget *next = nullptr;
  QString name;
  if (std::holds_alternative<CompetitionDetailInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<CompetitionDetailLoadingState>(state)) {
    next = statebody::centred(new LoadingWidget);
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<CompetitionDetailErrorState>(state)) {
    // The retry asks again for the same id.
    next = new AppErrorWidget([this] { cubit_->getData(id_); });
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<CompetitionDetailSuccessState>(&state)) {
    next = page(success->data);
    name = QStringLiteral("success");
  }
  if (!next) return;
  // statebody::replace puts next in the stack in place of body_, under the shared object name and
  // this state's name.
  statebody::replace(stack_, body_, next, QStringLiteral("competitionDetailBody"), name);
}

// Each success builds fresh widgets. The card sits at the top of the content, with a stretch below
// it, and the whole content goes into a community scroll area.
QWidget *CompetitionDetailScreen::page(const QJsonObject &competition) {
  auto *content = new QWidget;
  auto *outer = new QVBoxLayout(content);
  outer->setContentsMargins(16, 16, 16, 16);
  // Radius 16 with no elevation, so the card keeps no shadow margins.
  auto *card = new community::Card(16);
  card->setObjectName(QStringLiteral("competitionCard"));
  outer->addWidget(card);
  outer->addStretch(1);

  auto *column = new QVBoxLayout(card);
  // No top or side margins, so the picture reaches the card's edges; only 16 is left below the
  // last block.
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(12);
  // Nothing takes the picture's place when it cannot be had.
  auto *picture = new PictureBox(card);
  picture->setObjectName(QStringLiteral("competitionImage"));
  picture->setRadius(16, 0);
  // The picture's height follows the aspect of its image, and its top corners match the card's
  // radius of 16.
  picture->setFollowAspect(true);
  picture->setSource(json::text(competition, QStringLiteral("image")), PictureBox::Fit::Fill);
  column->addWidget(picture);

  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(16, 0, 16, 0);
  texts->setSpacing(10);
  auto *introduction = new ClampedText(loc::t("introduction"), community::font("sans", 20, QFont::DemiBold),
                                       community::brand, 0, Qt::AlignHCenter, card);
  introduction->setObjectName(QStringLiteral("introduction"));
  texts->addWidget(introduction);
  auto *title = new ClampedText(json::text(competition, QStringLiteral("title")),
                                community::font("sans", 18, QFont::DemiBold), community::dark, 0, Qt::AlignLeading, card);
  title->setObjectName(QStringLiteral("competitionTitle"));
  texts->addWidget(title);
  auto *description = new InertHtmlView(card);
  InertHtmlView::Style style;
  style.font = community::font("sans", 14, QFont::Medium);
  description->setContent(descriptionOf(competition), style);
  description->setFitToContent(true);
  // Every existing anchorClicked connection of the view is cut first, so a tap runs only
  // followDescriptionLink.
  disconnect(description, &QTextBrowser::anchorClicked, nullptr, nullptr);
  connect(description, &QTextBrowser::anchorClicked, description, [](const QUrl &link) { followDescriptionLink(link); });
  description->setObjectName(QStringLiteral("competitionDescription"));
  texts->addWidget(description);
  column->addLayout(texts);

  auto *blocks = new QVBoxLayout;
  blocks->setContentsMargins(16, 0, 16, 0);
  blocks->setSpacing(0);
  // Each block is added only when hasEntries accepts its value, and the order is books, then
  // awards, then winners.
  if (CompetitionBlock::hasEntries(competition.value(QStringLiteral("documents"))))
    blocks->addWidget(new CompetitionBookList(competition.value(QStringLiteral("documents")), card));
  if (CompetitionBlock::hasEntries(competition.value(QStringLiteral("awards"))))
    blocks->addWidget(new CompetitionAwardsList(competition.value(QStringLiteral("awards")), card));
  if (CompetitionBlock::hasEntries(competition.value(QStringLiteral("winners"))))
    blocks->addWidget(new CompetitionWinnersList(competition.value(QStringLiteral("winners")), card));
  column->addLayout(blocks);

  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("competitionPage"));
  return area;
}
