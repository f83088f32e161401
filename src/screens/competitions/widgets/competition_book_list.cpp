/*
 * Builds the books block: each entry of the documents' "data" list becomes a BookCard with a cover
 * over a white Panel of texts, a shadow under both, and a tap handler for its document page.
 * describe reads the texts leniently, and bookItem_ sizes the panel from the carousel's height.
 * When resized, BookCard splits its own height between cover and panel by kCoverPart. The number
 * of cards across, and so each card's width, comes from itemsAcross.
 */
#include "screens/competitions/widgets/competition_book_list.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "screens/dashboard/widgets/card_paint.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/clamped_text.h"
#include "widgets/picture_box.h"
#include "widgets/tappable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Part of the card's height the cover takes; the panel gets the rest.
constexpr double kCoverPart = 0.65;
constexpr double kRadius = 15;
// Room under the card for its shadow.
constexpr int kShadowRoom = 8;

// The white panel under the cover, its lower corners rounded.
class Panel final : public QWidget {
public:
  Panel() { setObjectName(QStringLiteral("bookPanel")); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The square top over the rounded shape: both filled, the overlap too.
    QPainterPath path;
    // Winding fill paints the union of the rounded shape and the strip over its top, so only the
    // lower corners look round.
    path.setFillRule(Qt::WindingFill);
    const QRectF r = rect();
    path.addRoundedRect(r, kRadius, kRadius);
    path.addRect(QRectF(r.left(), r.top(), r.width(), kRadius));
    p.drawPath(path);
  }
};

// The star and the rating after it.
class StarRow final : public QWidget {
public:
  StarRow(QString rate, bool full) : rate_(std::move(rate)), full_(full) {
    setObjectName(QStringLiteral("starRow"));
    setFixedHeight(20);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFont f = community::font("sans", 12);
    const double textWidth = QFontMetricsF(f).horizontalAdvance(rate_) + 2;
    // Both at the right edge, the star first in reading order.
    const double right = width();
    // At width 100 with a 30-wide rating: right to left, the star spans 80–100 and the text 46–76;
    // left to right, the star spans 46–66 and the text 70–100.
    const QRectF star = rtl ? QRectF(right - 20, 0, 20, 20) : QRectF(right - 24 - textWidth, 0, 20, 20);
    const QRectF text = rtl ? QRectF(right - 24 - textWidth, 0, textWidth, 20) : QRectF(right - textWidth, 0, textWidth, 20);
    cardpaint::star(p, star, home::amber, full_, rtl);
    p.setFont(f);
    p.setPen(QColor(0xFF424242));
    p.drawText(text, Qt::AlignCenter, rate_);
  }

private:
  QString rate_;
  bool full_;
};

// A book card: the cover over the top 65 %, the panel over the rest, a
// soft shadow under both.
class BookCard final : public QWidget {
public:
  BookCard(const QJsonObject &entry, QWidget *panel) : panel_(panel) {
    setObjectName(QStringLiteral("competitionBook"));
    cover_ = new PictureBox(this);
    cover_->setObjectName(QStringLiteral("bookCover"));
    cover_->setRadius(kRadius, 0);
    cover_->setFallbackColor(home::placeholderGrey);
    cover_->setSource(json::text(entry, QStringLiteral("image")), PictureBox::Fit::Fill);
    // The panel is already sized; it becomes a child so resizeEvent can place it under the cover.
    panel_->setParent(this);
  }

protected:
  void resizeEvent(QResizeEvent *) override {
    const QRect card = cardRect();
    // A 210-high widget gives a 200-high card: 130 of cover and 70 of panel.
    const int coverH = int(std::lround(card.height() * kCoverPart));
    cover_->setGeometry(card.left(), card.top(), card.width(), coverH);
    panel_->setGeometry(card.left(), card.top() + coverH, card.width(), card.height() - coverH);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect();
    // Skips the shadow while the card is too small to draw it.
    if (card.width() > 4 && card.height() > 4) cardpaint::shadow(p, card, kRadius);
  }

private:
  QRect cardRect() const { return rect().adjusted(0, 2, 0, -kShadowRoom); }
  PictureBox *cover_;
  QWidget *panel_;
};
}  // namespace

CompetitionBookList::CompetitionBookList(const QJsonValue &documents, QWidget *parent)
    : CompetitionBlock(documents, Look{loc::t("books"), Qt::white, community::brand}, parent) {
  setObjectName(QStringLiteral("competitionBookList"));
  build();
}

int CompetitionBookList::itemsAcross(double width) {
  // The comparisons are strict: exactly 800 gives 2, and 1000 gives 4.
  if (width > 1200) return 5;
  if (width > 800) return 4;
  return 2;
}

double CompetitionBookList::viewportFraction(double blockWidth) const { return 1.0 / itemsAcross(blockWidth); }

QWidget *CompetitionBookList::itemWidget(const QJsonObject &entry) {
  // Width of one carousel page, 0 while there is no carousel.
  return bookItem_(entry, carousel() ? carousel()->pageExtent() : 0);
}

CompetitionBookList::Texts CompetitionBookList::describe(const QJsonObject &entry) {
  Texts t;
  t.title = json::text(entry, QStringLiteral("title"));
  const QJsonArray authors = json::array(json::object(entry, QStringLiteral("authors")), QStringLiteral("data"));
  // Only the first author is shown; with none, the author stays empty.
  if (!authors.isEmpty()) t.author = json::text(json::object(authors.first()), QStringLiteral("title"));
  t.publisher = json::text(json::object(entry, QStringLiteral("publisher")), QStringLiteral("title"));

  const QJsonValue rate = entry.value(QStringLiteral("rate"));
  const std::optional<double> rateNumber = json::optionalNumber(rate);
  // A "rate" that is not a number shows "0" and an empty star.
  t.rate = rateNumber ? json::text(rate).trimmed() : QStringLiteral("0");
  // 3 gives a full star; 2.5 does not.
  t.fullStar = rateNumber && *rateNumber > 2.5;

  t.price = price::of(entry, price::Suffix::Toman).price;
  return t;
}

QWidget *CompetitionBookList::bookItem_(const QJsonObject &entry, double width) {
  // Uses the carousel's height once it exists, else the height it would get from the window.
  const int h = carousel() ? carousel()->height() : carouselHeight(home::windowHeight(this));
  // Matches BookCard: the card is the item less 10, and the panel is its last 35 %. At 547 high,
  // 537 × 0.35 = 187.95, rounded to 188 below.
  const double panelHeight = (h - kShadowRoom - 2) * (1 - kCoverPart);
  auto *card = new BookCard(entry, buildItemDescription_(entry, QSize(int(width), h), panelHeight));
  const QString webId = json::text(entry, QStringLiteral("web_id"));
  Tappable::attach(card, [webId] { community::openId(QStringLiteral("/document/"), webId); });
  return card;
}

QWidget *CompetitionBookList::buildItemDescription_(const QJsonObject &entry, QSize limits, double panelHeight) {
  const Texts t = describe(entry);
  auto *panel = new Panel;
  auto *column = new QVBoxLayout(panel);
  const int pad = 8;
  column->setContentsMargins(pad, pad, pad, 4);
  column->setSpacing(0);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
  // Each text gets one line, passed AlignRight with AlignAbsolute, which in Qt means the right
  // edge in either direction. A stretch follows each line, so spare height spreads between the
  // lines.
  auto line = [&](const QString &text, const QFont &font, const QColor &color, const char *name) {
    auto *label = new ClampedText(text, font, color, 1, right, panel);
    label->setObjectName(QString::fromLatin1(name));
    column->addWidget(label);
    column->addStretch(1);
  };
  line(t.title, community::font("sans", 14, QFont::DemiBold), community::dark, "bookTitle");
  line(t.author, community::font("sans", 12), QColor(0xFF424242), "bookAuthor");
  line(t.publisher, community::font("sans", 12), community::grey, "bookPublisher");
  column->addWidget(new StarRow(t.rate, t.fullStar));
  column->addStretch(1);
  auto *divider = new QWidget(panel);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette pal = divider->palette();
  // Black at alpha 50 gives a faint grey divider.
  pal.setColor(QPalette::Window, QColor(0, 0, 0, 50));
  divider->setPalette(pal);
  column->addWidget(divider);
  column->addStretch(1);
  auto *price = new ClampedText(t.price, community::font("sans", 14), community::dark, 1, Qt::AlignHCenter, panel);
  price->setObjectName(QStringLiteral("bookPrice"));
  price->setFixedHeight(24);
  // 95 % of the card's width: the panel's padding takes the rest.
  column->addWidget(price);
  // The panel is sized here, before the card's first resize moves it.
  panel->resize(limits.width(), int(std::lround(panelHeight)));
  return panel;
}
