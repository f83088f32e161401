/*
 * Builds the sideways strip of comment cards. The constructor walks the array and makes one card
 * per object entry, with a one-pixel rule between neighbours, inside a strip held by the scroll
 * area. commentItem lays out a card's header (avatar, name, stars, date) and its text. When the
 * record has a non-null answer, it adds a rule and the administrator's reply. cards_ counts the
 * cards made.
 */
#include "screens/book_details/comment_carousel_widget.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/document_style.h"
#include "widgets/drag_scroll.h"
#include "widgets/star_rating.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace docpage;

namespace {
// A one-pixel-wide filled widget in the divider colour; its height follows the layout row.
QWidget *verticalRule(QWidget *parent) {
  auto *line = new QWidget(parent);
  line->setFixedWidth(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, divider);
  line->setPalette(pal);
  return line;
}

// The writer's picture: the same sample avatar for everyone, in a circle.
class Avatar final : public QWidget {
public:
  // Fixed at 50 to match the card header's fixed height.
  explicit Avatar(QWidget *parent) : QWidget(parent) {
    setFixedSize(50, 50);
    // Read from the resource once per avatar. A missing file leaves image_ null, and paintEvent
    // then fills the circle with grey.
    image_ = QImage(QStringLiteral(":/assets/icons/profile_sample.png"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(rect()));
    // Clipping to the inscribed ellipse makes both the picture and the grey fallback round.
    p.setClipPath(clip);
    if (image_.isNull())
      p.fillRect(rect(), QColor(0xFFE0E0E0));
    else
      p.drawImage(QRectF(rect()), image_);
  }

private:
  QImage image_;
};
}  // namespace

CommentCarouselWidget::CommentCarouselWidget(const QJsonArray &data, QWidget *parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("commentCarousel"));
  // Resizable, so the strip takes the viewport's height; scrolling is only sideways.
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The cards are made inside the strip in its place.
  auto *strip = new QWidget(viewport());
  strip->setObjectName(QStringLiteral("commentStrip"));
  auto *h = new QHBoxLayout(strip);
  h->setContentsMargins(0, 7, 0, 7);
  h->setSpacing(8);
  setWidget(strip);
  // Entries that are not objects are skipped and not counted. Three objects and one string give
  // three cards and two rules.
  for (const QJsonValue &v : data) {
    if (!v.isObject()) continue;
    // A rule goes before every card except the first.
    if (cards_ > 0) h->addWidget(verticalRule(strip));
    h->addWidget(commentItem(v.toObject(), strip));
    ++cards_;
  }
  // The stretch keeps the cards packed at the start when they do not fill the width.
  h->addStretch(1);
  plainScrolling(this);
  new DragScroll(this, Qt::Horizontal);
}

QWidget *CommentCarouselWidget::commentItem(const QJsonObject &record, QWidget *parent) {
  auto *card = new QWidget(parent);
  card->setObjectName(QStringLiteral("commentCard"));
  // Every card is cardWidth wide. CommentsWidget::arrange uses that width to decide whether the
  // list fits beside the form.
  card->setFixedWidth(cardWidth);
  auto *v = new QVBoxLayout(card);
  v->setContentsMargins(4, 0, 4, 0);
  v->setSpacing(6);

  auto *header = new QWidget(card);
  header->setFixedHeight(50);
  auto *h = new QHBoxLayout(header);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new Avatar(header));
  auto *who = new QWidget(header);
  // 50 for the avatar, 8 of spacing and 250 here keep the header within the card's 320 less its
  // 4-pixel margins.
  who->setFixedWidth(250);
  auto *w = new QVBoxLayout(who);
  w->setContentsMargins(0, 0, 0, 0);
  w->setSpacing(2);
  // The name comes from the record's "user" object, under "nikename".
  QLabel *name = label(json::text(json::object(record, QStringLiteral("user")), QStringLiteral("nikename")),
                       docpage::font("sans", 14, true), ink, who);
  name->setObjectName(QStringLiteral("commentName"));
  w->addWidget(name);
  auto *meta = new QWidget(who);
  auto *m = new QHBoxLayout(meta);
  m->setContentsMargins(0, 0, 0, 0);
  StarRating::Options o;
  o.spacing = 4;
  o.interactive = false;
  o.animationMs = 0;
  // Every published comment shows three stars; the records carry no rating.
  m->addWidget(new StarRating(3, o, meta));
  m->addStretch(1);
  QLabel *date = label(json::text(record, QStringLiteral("date")), docpage::font("sans", 12), grey, meta);
  date->setObjectName(QStringLiteral("commentDate"));
  m->addWidget(date);
  w->addWidget(meta);
  h->addWidget(who);
  h->addStretch(1);
  v->addWidget(header);

  QLabel *text = label(json::text(record, QStringLiteral("comment")), docpage::font("sans", 14), ink, card);
  text->setObjectName(QStringLiteral("commentText"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignTop | Qt::AlignLeading);
  v->addWidget(text);

  // A missing or null "answer" adds nothing. Any other value adds the rule and the reply.
  if (record.contains(QStringLiteral("answer")) && !record.value(QStringLiteral("answer")).isNull()) {
    v->addSpacing(12);
    auto *rule = new QWidget(card);
    rule->setObjectName(QStringLiteral("answerDivider"));
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, divider);
    rule->setPalette(pal);
    v->addWidget(rule);
    const QString answer = json::text(record, QStringLiteral("answer"));
    // An empty answer text leaves the reply label empty, though the rule above it stays.
    QLabel *reply = label(answer.isEmpty() ? QString() : loc::t("system_admin") + QStringLiteral(": ") + answer,
                          docpage::font("sans", 13), brand, card);
    reply->setObjectName(QStringLiteral("commentAnswer"));
    reply->setWordWrap(true);
    v->addWidget(reply);
  }
  // The stretch keeps a card's content at the top when its neighbours are taller.
  v->addStretch(1);
  return card;
}
