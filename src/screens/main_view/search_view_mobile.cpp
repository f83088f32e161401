// The mobile and tablet form of the quick search: the field, then one
// section per kind with hits, each a titled strip of cards.
#include "screens/main_view/search_view.h"

#include "core/assets.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/main_view/shell_widgets.h"
#include "widgets/loading_widget.h"
#include "widgets/drag_scroll.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Brand colour of the field outline, the card focus frames, the "show more" text and its arrow;
// kGrey colours the author and publisher lines, and the card divider's style sheet repeats the
// same value as "#9E9E9E".
const QColor kBrand(0xFF009883);
const QColor kGrey(0xFF9E9E9E);

// The form's light grey ground (0x80D9D9D9).
class MobileGround final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // The fill is half transparent (alpha 0x80 of 0xFF), so whatever lies under the form shows
  // through it.
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xD9, 0xD9, 0xD9, 0x80)); }
};

// The field's frame: a brand outline at 20 % around a white one, radius 8.
class FieldFrame final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor outer = kBrand;
    outer.setAlphaF(0.2);
    p.setPen(QPen(outer, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 7, 7);
  }
};

// The white panel over the foot of a document card, lower corners rounded.
class CardFoot final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // The path has a straight top edge and round lower corners only. It runs down the right side to
  // k above the foot, arcs clockwise from 3 to 6 o'clock inside a 2k square (16×16 for k = 8),
  // crosses the bottom, then arcs from 6 to 9 o'clock and closes up the left side.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const qreal k = 8;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - k);
    path.arcTo(QRectF(r.right() - 2 * k, r.bottom() - 2 * k, 2 * k, 2 * k), 0, -90);
    path.lineTo(r.left() + k, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * k, 2 * k, 2 * k), 270, -90);
    path.closeSubpath();
    p.fillPath(path, Qt::white);
  }
};

// Lets clicks on a card's pieces reach the card.
void passClicks(QWidget *tile) {
  // Every descendant, not only direct children, stops taking the mouse, so press and release reach
  // the SearchTile itself. Only children that exist at the call are marked, so it has to run after
  // the card's last piece is created.
  for (QWidget *w : tile->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The initial "book" is only a default, since every enumerator sets the key. For example,
// Publisher with a total of 12 gives the "publisher" translation followed by "(12)".
QString sectionTitle(searchhits::Kind kind, qint64 total) {
  const char *key = "book";
  switch (kind) {
    case searchhits::Kind::Book: key = "book"; break;
    case searchhits::Kind::Publisher: key = "publisher"; break;
    case searchhits::Kind::Author: key = "author"; break;
    case searchhits::Kind::Producer: key = "producer"; break;
  }
  return loc::t(key) + QStringLiteral("(") + QString::number(total) + QStringLiteral(")");
}

QScrollArea *plainScroll(Qt::Orientation orientation) {
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // A horizontal strip never shows a vertical bar; a vertical area keeps Qt's default vertical
  // policy and hides the horizontal bar.
  if (orientation == Qt::Horizontal) {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // The second selector matches the content widget inside the viewport, so the grey ground shows
  // through instead of the default window colour.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Dragged with the mouse as well as the wheel and the bar.
  new DragScroll(scroll, orientation);
  return scroll;
}
}  // namespace

// The stack's page 0 is the loading indicator and page 1 the scrolled results; fillMobileSections_
// switches between them by these indices, so the order of addWidget calls matters.
QWidget *SearchView::mobileWidget_() {
  auto *root = new MobileGround;
  root->setObjectName(QStringLiteral("searchMobile"));
  auto *outer = new QVBoxLayout(root);
  outer->setContentsMargins(6, 6, 6, 6);
  mobileStack_ = new QStackedWidget(root);
  outer->addWidget(mobileStack_);

  auto *loading = new QWidget;
  auto *loadingBox = new QVBoxLayout(loading);
  loadingBox->addWidget(new LoadingWidget(loading), 0, Qt::AlignCenter);
  mobileStack_->addWidget(loading);

  QScrollArea *scroll = plainScroll(Qt::Vertical);
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(12);

  auto *frame = new FieldFrame(content);
  frame->setObjectName(QStringLiteral("searchFieldFrame"));
  // The frame grows with the sheet up to 550 px wide but always stays 50 px high.
  frame->setMaximumWidth(550);
  frame->setFixedHeight(50);
  auto *row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(6);
  auto *icon = new QToolButton(frame);
  icon->setObjectName(QStringLiteral("searchViewIcon"));
  icon->setAutoRaise(true);
  icon->setCursor(Qt::PointingHandCursor);
  icon->setIcon(QIcon(shell::picture(QStringLiteral(":/assets/icons/search_duotone_line.svg"), QSize(20, 20),
                                     devicePixelRatioF())));
  icon->setIconSize(QSize(20, 20));
  row->addWidget(icon);
  field_ = makeField_(false);
  row->addWidget(field_, 1);
  auto *close = new QToolButton(frame);
  close->setObjectName(QStringLiteral("searchViewClose"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setIcon(QIcon(shell::closeMark(QColor(0, 0, 0, 138), 20, devicePixelRatioF())));
  close->setIconSize(QSize(20, 20));
  row->addWidget(close);
  // As wide as the sheet, 550 at most, from the start side.
  auto *fieldLine = new QHBoxLayout;
  fieldLine->setContentsMargins(0, 0, 0, 0);
  fieldLine->addWidget(frame, 1);
  // The frame has stretch 1 and the spacer 0, so the frame takes the width up to its 550 px
  // maximum and the spacer takes any rest, keeping the frame at the start side in either layout
  // direction.
  fieldLine->addStretch(0);
  column->addLayout(fieldLine);

  // Each lambda checks the guarded pointer before calling, so a click or Return that arrives while
  // the view is being destroyed does nothing.
  QPointer<SearchView> self(this);
  connect(field_, &QLineEdit::returnPressed, this, [self] {
    if (self) self->submit_();
  });
  connect(icon, &QToolButton::clicked, this, [self] {
    if (self) self->submit_();
  });
  connect(close, &QToolButton::clicked, this, [self] {
    if (self) self->closePanel();
  });

  // An empty container that fillMobileSections_ clears and refills; the stretch below keeps a
  // short list at the top of the scroll area.
  sections_ = new QWidget(content);
  sections_->setObjectName(QStringLiteral("searchSections"));
  auto *sectionsBox = new QVBoxLayout(sections_);
  sectionsBox->setContentsMargins(0, 0, 0, 0);
  sectionsBox->setSpacing(0);
  column->addWidget(sections_);
  column->addSpacing(12);
  column->addStretch(1);
  scroll->setWidget(content);
  mobileStack_->addWidget(scroll);
  return root;
}

void SearchView::fillMobileSections_() {
  // Returns early if mobileWidget_ has not built the form yet.
  if (!mobileStack_ || !sections_) return;
  // Read before the switch, so the step from loading to results can be detected below.
  const bool wasLoading = mobileStack_->currentIndex() == 0;
  mobileStack_->setCurrentIndex(isLoading_ ? 0 : 1);
  // Checked before the old sections are removed, because once the focused tile goes, focus would
  // no longer point inside them.
  const bool hadFocus = focusWidget() && sections_->isAncestorOf(focusWidget());
  tiles_.clear();
  auto *box = static_cast<QVBoxLayout *>(sections_->layout());
  // takeAt(0) drains the layout, spacer items included, which have no widget. Widgets are hidden
  // at once so they vanish now, while deleteLater postpones their deletion until control returns
  // to the event loop.
  while (QLayoutItem *item = box->takeAt(0)) {
    if (QWidget *w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Fixed section order. Kinds with no hits are left out: with no publishers, for example, the
  // sections are Book, then Author, then Producer.
  constexpr Kind kOrder[] = {Kind::Book, Kind::Publisher, Kind::Author, Kind::Producer};
  for (Kind kind : kOrder) {
    if (total(kind) <= 0) continue;
    box->addSpacing(12);
    QWidget *section = mobileSection_(kind);
    box->addWidget(section);
    // Shown at once, not on the next turn of the loop: the keyboard may
    // reach its hits right away.
    section->show();
  }
  // The field gets focus back when the focus was inside the removed sections, or when results have
  // just replaced the loading page.
  if (hadFocus || (wasLoading && !isLoading_)) focusField_();
}

QWidget *SearchView::mobileSection_(Kind kind) {
  auto *section = new QWidget;
  section->setObjectName(QStringLiteral("searchSection_") + searchhits::kindName(kind));
  auto *column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The title row: on the documents section only the link reacts, on the
  // others the whole row does.
  const bool wholeRow = kind != Kind::Book;
  // Only non-book rows are SearchTiles, which is what makes the static_cast below valid.
  QWidget *titleRow = wholeRow ? new SearchTile(section) : new QWidget(section);
  titleRow->setObjectName(QStringLiteral("searchSectionTitle"));
  auto *row = new QHBoxLayout(titleRow);
  row->setContentsMargins(8, 2, 8, 2);
  auto *title = new ElidedText(sectionTitle(kind, total(kind)), searchhits::font("sans", 16, QFont::Medium),
                               QColor(0, 0, 0, 222), 1, Qt::AlignLeading | Qt::AlignVCenter, titleRow);
  row->addWidget(title, 1);
  if (wholeRow) {
    auto *tile = static_cast<SearchTile *>(titleRow);
    tile->setFrame(6, kBrand);
    auto *text = new ElidedText(loc::t("show_more"), searchhits::font("yekan", 14), kBrand, 1, Qt::AlignVCenter, tile);
    // Two pixels over its measured width, so the label keeps its single line while the title takes
    // the rest of the row.
    text->setFixedWidth(text->sizeHint().width() + 2);
    row->addWidget(text);
    row->addWidget(new ForwardArrow(kBrand, 14, tile));
    QPointer<SearchView> self(this);
    connect(tile, &SearchTile::activated, this, [self, kind] {
      // lastWord_ is read when the row is activated, not when it is built, so the link follows the
      // most recent search word.
      if (self) self->open_(showMorePath(kind, self->lastWord_));
    });
    tile->setObjectName(QStringLiteral("searchShowMore_") + searchhits::kindName(kind));
    passClicks(tile);
    tiles_ << tile;
    watch_(tile);
  } else {
    row->addWidget(showMoreLink_(kind, false));
  }
  column->addWidget(titleRow);
  column->addSpacing(6);

  // These heights match the fixed card heights below (240, 140 and 120), so each strip fits
  // exactly one row of cards.
  int height = 120;
  if (kind == Kind::Book) height = 240;
  if (kind == Kind::Publisher) height = 140;
  QScrollArea *strip = plainScroll(Qt::Horizontal);
  strip->setObjectName(QStringLiteral("searchStrip"));
  auto *cards = new QWidget;
  auto *line = new QHBoxLayout(cards);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  for (const QJsonValue &v : hits(kind)) {
    const QJsonObject hit = v.toObject();
    SearchTile *card = kind == Kind::Book        ? bookItem_(hit)
                       : kind == Kind::Publisher ? publisherItem_(hit)
                                                 : writerItem_(hit, kind);
    // Four pixels on each side of a card make an 8 px gap between neighbours; the stretch after
    // the loop keeps a few cards at the start side.
    line->addSpacing(4);
    line->addWidget(card);
    line->addSpacing(4);
    tiles_ << card;
    watch_(card);
  }
  line->addStretch(1);
  strip->setWidget(cards);
  // Room for the cards and for the scroll bar shown when they overflow.
  strip->setFixedHeight(height + strip->horizontalScrollBar()->sizeHint().height());
  column->addWidget(strip);
  return section;
}

SearchTile *SearchView::bookItem_(const QJsonObject &hit) {
  auto *card = new SearchTile;
  card->setObjectName(QStringLiteral("searchBookCard"));
  card->setFixedSize(160, 240);
  card->setFrame(8, kBrand);
  // The card has no layout. The picture fills all of it, and the foot, created afterwards, is
  // drawn above the picture's bottom 75 px (from y = 165).
  new HitPicture(json::text(hit, QStringLiteral("image")), QSize(160, 240), 8, true, {}, card);

  auto *foot = new CardFoot(card);
  foot->setGeometry(0, 240 - 75, 160, 75);
  auto *column = new QVBoxLayout(foot);
  column->setContentsMargins(6, 4, 6, 4);
  column->setSpacing(1);
  auto *title = new ElidedText(json::text(hit, QStringLiteral("title")), searchhits::font("yekan", 14, QFont::Medium),
                               QColor(0, 0, 0, 222), 1, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, foot);
  title->setObjectName(QStringLiteral("searchCardTitle"));
  column->addWidget(title);

  auto *people = new QHBoxLayout;
  people->setSpacing(4);
  const QFont small = searchhits::font("yekan", 12);
  const std::optional<QString> publisher = searchhits::publisherTitle(hit);
  auto *author = new ElidedText(searchhits::firstAuthor(hit), small, kGrey, 1,
                                publisher ? Qt::AlignTrailing | Qt::AlignVCenter : Qt::AlignCenter, foot);
  author->setObjectName(QStringLiteral("searchCardAuthor"));
  people->addWidget(author, 1);
  if (publisher) {
    // A hit without a publisher shows its author alone.
    auto *divider = new QWidget(foot);
    divider->setFixedSize(1, 12);
    divider->setStyleSheet(QStringLiteral("background: #9E9E9E;"));
    people->addWidget(divider, 0, Qt::AlignVCenter);
    auto *pub = new ElidedText(*publisher, small, kGrey, 1, Qt::AlignLeading | Qt::AlignVCenter, foot);
    pub->setObjectName(QStringLiteral("searchCardPublisher"));
    people->addWidget(pub, 1);
  }
  column->addLayout(people);

  auto *facts = new QHBoxLayout;
  facts->setSpacing(2);
  // The star and the number appear only when "rate" is a finite number; without them the stretch
  // pushes the price to the far side alone.
  if (const std::optional<double> rate = searchhits::rate(hit)) {
    facts->addWidget(new RateStar(*rate, 20, QColor(0xFFFFC107), foot));
    auto *rateText = new ElidedText(searchhits::rateText(hit), searchhits::font("sans", 12), QColor(0, 0, 0, 222), 1,
                                    Qt::AlignVCenter, foot);
    rateText->setObjectName(QStringLiteral("searchRate"));
    rateText->setFixedWidth(rateText->sizeHint().width());
    facts->addWidget(rateText);
  }
  facts->addStretch(1);
  if (const std::optional<QString> price = searchhits::priceText(hit)) {
    auto *priceText =
        new ElidedText(*price, searchhits::font("sans", 14), QColor(0, 0, 0, 222), 1, Qt::AlignVCenter, foot);
    priceText->setObjectName(QStringLiteral("searchPrice"));
    // Price text is capped at 100 px; a longer price is shown elided.
    priceText->setFixedWidth(qMin(100, priceText->sizeHint().width()));
    facts->addWidget(priceText);
  }
  column->addLayout(facts);
  column->addSpacing(4);
  // Runs after every piece of the foot exists, so none of them catches the click meant for the
  // card.
  passClicks(card);
  openOnTap_(card, Kind::Book, hit, false);
  return card;
}

SearchTile *SearchView::publisherItem_(const QJsonObject &hit) {
  auto *card = new SearchTile;
  card->setObjectName(QStringLiteral("searchPublisherCard"));
  card->setFixedSize(180, 140);
  card->setBackground(Qt::white, 8);
  card->setFrame(8, kBrand);
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(6, 8, 6, 4);
  column->setSpacing(4);
  // The 168 px picture box is the card's 180 px minus the 6 px side margins.
  column->addWidget(new HitPicture(json::text(hit, QStringLiteral("logo")), QSize(168, 80), 8, true, {}, card), 0,
                    Qt::AlignHCenter);
  auto *title = new ElidedText(json::text(hit, QStringLiteral("title")), searchhits::font("yekan", 14, QFont::Medium),
                               QColor(0, 0, 0, 222), 2, Qt::AlignCenter, card);
  title->setObjectName(QStringLiteral("searchCardTitle"));
  column->addWidget(title);
  column->addStretch(1);
  passClicks(card);
  openOnTap_(card, Kind::Publisher, hit, false);
  return card;
}

SearchTile *SearchView::writerItem_(const QJsonObject &hit, Kind kind) {
  auto *card = new SearchTile;
  card->setObjectName(kind == Kind::Author ? QStringLiteral("searchAuthorCard") : QStringLiteral("searchProducerCard"));
  card->setFixedSize(200, 120);
  card->setBackground(Qt::white, 8);
  card->setFrame(8, kBrand);
  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // 60 px for the picture plus the 140 px title fill the 200 px card, as there are no margins or
  // spacing; the picture keeps its box and falls back to the main icon when it cannot be loaded.
  row->addWidget(new HitPicture(json::text(hit, QStringLiteral("logo")), QSize(60, 60), 8, false,
                                QString::fromLatin1(assets::mainIcon), card),
                 0, Qt::AlignVCenter);
  auto *title = new ElidedText(json::text(hit, QStringLiteral("title")), searchhits::font("yekan", 14, QFont::Medium),
                               QColor(0, 0, 0, 222), 3, Qt::AlignCenter, card);
  title->setObjectName(QStringLiteral("searchCardTitle"));
  title->setFixedWidth(140);
  row->addWidget(title, 0, Qt::AlignVCenter);
  passClicks(card);
  openOnTap_(card, kind, hit, false);
  return card;
}
