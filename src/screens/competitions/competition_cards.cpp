/*
 * Builds the two competition cards from one item of the competitions list. Each reads web_id,
 * thumb, title, summary, term_service and date from the JSON object. Each wraps its content in a
 * community::Card with a shadow and makes the whole card tappable, which pushes
 * /competitions/<web_id>. The desktop card sets the picture beside a scrolling text column. It
 * keeps the show-more box as a free child of the text part, moved by an event filter when that
 * part is resized or changes direction. The mobile card stacks the picture, with its title over a
 * dark veil, above the summary, terms, date and button.
 */
#include "screens/competitions/competition_cards.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "widgets/clamped_text.h"
#include "widgets/picture_box.h"
#include "widgets/tappable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Given to PictureBox as the fallback asset of both cards.
const QString kAppIcon = QStringLiteral(":/assets/icons/main_icon.png");
// Prefix for openId: a card opens this plus its web_id as one segment.
const QString kPrefix = QStringLiteral("/competitions/");
constexpr int kRadius = 12;
constexpr int kElevation = 6;

}  // namespace

// webId_ is set in the initializer list, before the tap lambda below copies it, so the handler
// holds its own id.
CompetitionCard::CompetitionCard(const QJsonObject &item, bool isRTL, QWidget *parent)
    : QWidget(parent), webId_(json::text(item, QStringLiteral("web_id"))), isRTL_(isRTL) {
  setObjectName(QStringLiteral("competitionCard"));
  // The card fills the whole fixed 290 through the zero-margin outer layout, less the shadow
  // margins Card keeps.
  setFixedHeight(height);
  auto *card = new community::Card(kRadius, kElevation, this);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);

  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The picture first in reading order, the texts twice as wide.
  picture_ = new PictureBox(card);
  picture_->setObjectName(QStringLiteral("competitionPicture"));
  picture_->setCornerRadii(kRadius, 0, kRadius, 0);
  picture_->setFallbackAsset(kAppIcon, PictureBox::Fit::Contain);
  picture_->setSource(json::text(item, QStringLiteral("thumb")), PictureBox::Fit::Cover);
  // Stretch 1 against 2: a 600-wide card has 588 inside its shadow margins, giving the picture
  // about 196 and the texts about 392.
  row->addWidget(picture_, 1);

  textPart_ = new QWidget(card);
  textPart_->setObjectName(QStringLiteral("competitionTexts"));
  row->addWidget(textPart_, 2);
  auto *partBox = new QVBoxLayout(textPart_);
  partBox->setContentsMargins(0, 0, 0, 0);

  auto *column = new QWidget;
  // The bottom margins make room for the button: 72 clears the 50-high box lifted 16 from the
  // bottom (66) in right to left, and 48 clears the 40-high box sitting on the bottom edge
  // otherwise.
  auto *texts = new QVBoxLayout(column);
  // Room at the bottom for the button in its corner.
  texts->setContentsMargins(20, 16, 20, isRTL_ ? 72 : 48);
  texts->setSpacing(10);
  const QFont titleFont = community::font("sans", 22, QFont::Bold);
  texts->addWidget(new ClampedText(json::text(item, QStringLiteral("title")), titleFont, community::dark, 0,
                                   Qt::AlignLeading, column));
  texts->addWidget(new ClampedText(json::text(item, QStringLiteral("term_service")), community::font("sans", 14),
                                   community::grey, 2, Qt::AlignJustify, column));
  auto *readMore =
      community::plainLabel(loc::t("read_more"), community::font("sans", 14, QFont::DemiBold), community::brand, column);
  readMore->setObjectName(QStringLiteral("readMore"));
  readMore_ = readMore;
  texts->addWidget(readMore, 0, Qt::AlignLeading);
  texts->addWidget(new ClampedText(json::text(item, QStringLiteral("summary")), community::font("sans", 15),
                                   community::brand, 1, Qt::AlignLeading, column));
  texts->addWidget(new ClampedText(json::text(item, QStringLiteral("date")), community::font("sans", 13),
                                   community::grey, 1, Qt::AlignHCenter, column));
  // The stretch keeps the texts packed at the top when the column is taller than they are.
  texts->addStretch(1);
  QScrollArea *scroll = community::scrolling(column);
  scroll->setObjectName(QStringLiteral("competitionTextScroll"));
  partBox->addWidget(scroll);

  // The box is 130 wide, and 50 high in right to left or 40 otherwise. No layout places it;
  // placeButton does.
  showMore_ = new community::OutlineBox(loc::t("show_more"), community::font("sans", 14),
                                        QSize(130, isRTL_ ? 50 : 40), textPart_);
  showMore_->setObjectName(QStringLiteral("showMore"));
  // Raised so the free child paints above the scroll area, which was added to textPart_ before it.
  showMore_->raise();
  // Until the first Resize of textPart_ reaches this filter, the box sits at 0,0; that event runs
  // the first placeButton.
  textPart_->installEventFilter(this);

  // The link and the button open the competition like the rest of the card.
  Tappable::attach(this, [id = webId_] { community::openId(kPrefix, id); });
}

// Only textPart_'s resize and direction change move the button; the base handler's result is still
// returned, so the event goes on.
bool CompetitionCard::eventFilter(QObject *watched, QEvent *event) {
  if (watched == textPart_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
    placeButton();
  return QWidget::eventFilter(watched, event);
}

void CompetitionCard::placeButton() {
  const QRect area = textPart_->rect();
  // Right to left: the bottom left corner, 16 in from both edges; otherwise
  // the bottom right corner, 16 in from the right, on the bottom edge.
  const int x = isRTL_ ? 16 : area.width() - 16 - showMore_->width();
  const int y = isRTL_ ? area.height() - 16 - showMore_->height() : area.height() - showMore_->height();
  // For example, a 400 by 274 text part puts the 130 by 50 box at 16,208 in right to left, and the
  // 130 by 40 box at 254,234 otherwise.
  showMore_->move(x, y);
}

CompetitionCardMobile::CompetitionCardMobile(const QJsonObject &item, QWidget *parent)
    : QWidget(parent), webId_(json::text(item, QStringLiteral("web_id"))) {
  setObjectName(QStringLiteral("competitionCardMobile"));
  // The picture and the lower half get stretch 1 each, so they share the fixed 360 evenly.
  setFixedHeight(height);
  auto *card = new community::Card(kRadius, kElevation, this);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  auto *halves = new QVBoxLayout(card);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(0);

  picture_ = new PictureBox(card);
  picture_->setObjectName(QStringLiteral("competitionPicture"));
  picture_->setRadius(kRadius, 0);
  picture_->setFallbackAsset(kAppIcon, PictureBox::Fit::Fill);
  // A black veil at alpha 64 of 255 lies over the picture, under the white title.
  picture_->setVeil(QColor(0, 0, 0, 64));
  picture_->setSource(json::text(item, QStringLiteral("thumb")), PictureBox::Fit::Fill);
  // The title is laid out inside picture_, and the stretch before it pushes it to the bottom.
  auto *over = new QVBoxLayout(picture_);
  over->setContentsMargins(14, 10, 14, 10);
  over->addStretch(1);
  // White over the veil, at the bottom right corner.
  over->addWidget(new ClampedText(json::text(item, QStringLiteral("title")), community::font("sans", 18, QFont::Bold),
                                  Qt::white, 1, Qt::AlignRight | Qt::AlignAbsolute, picture_));
  halves->addWidget(picture_, 1);

  auto *lower = new QWidget(card);
  auto *column = new QVBoxLayout(lower);
  column->setContentsMargins(14, 10, 14, 12);
  column->setSpacing(6);
  // AlignRight with AlignAbsolute keeps the summary on the right in both directions, unlike the
  // leading alignment of the date.
  column->addWidget(new ClampedText(json::text(item, QStringLiteral("summary")), community::font("sans", 14),
                                    community::dark, 3, Qt::AlignRight | Qt::AlignAbsolute, lower));
  column->addWidget(new ClampedText(json::text(item, QStringLiteral("term_service")), community::font("sans", 13),
                                    community::grey, 2, Qt::AlignJustify, lower));
  column->addStretch(1);
  auto *bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto *date = new ClampedText(json::text(item, QStringLiteral("date")), community::font("sans", 13), community::grey, 1,
                               Qt::AlignLeading, lower);
  bottom->addWidget(date, 1, Qt::AlignVCenter);
  // Here the box sits in the row layout at 100 by 35 in every direction, so no event filter is
  // needed.
  showMore_ = new community::OutlineBox(loc::t("show_more"), community::font("sans", 13), QSize(100, 35), lower);
  showMore_->setObjectName(QStringLiteral("showMore"));
  bottom->addWidget(showMore_, 0, Qt::AlignVCenter);
  column->addLayout(bottom);
  halves->addWidget(lower, 1);

  // This is the same tap route as the desktop card.
  Tappable::attach(this, [id = webId_] { community::openId(kPrefix, id); });
}
