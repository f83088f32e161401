// The desktop form of the quick search: the field, the four tabs with the
// totals, and the chosen tab's numbered hits with its show-more link.
#include "screens/main_view/search_view.h"

#include "core/json.h"
#include "core/localization.h"
#include "utils/utils.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The brand colour shared by the field text, the page fill and the mobile show-more link.
const QColor kBrand(0xFF009883);

// A box with a fill, a border and separate radii for its upper and lower corners.
class RoundedBox final : public QWidget {
public:
  // upper is the radius of both top corners, lower that of both bottom corners; 0 gives square
  // corners.
  RoundedBox(QColor fill, QColor border, qreal borderWidth, qreal upper, qreal lower, QWidget *parent = nullptr)
      : QWidget(parent), fill_(fill), border_(border), borderWidth_(borderWidth), upper_(upper), lower_(lower) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The path runs through the middle of the border, so insetting by half the pen width keeps the
    // stroke inside the widget; a 1 px border insets 0.5 on each side.
    const qreal inset = borderWidth_ / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    // Traced clockwise from the top edge; each arcTo sweeps -90 degrees, which in Qt's angles runs
    // clockwise.
    path.moveTo(r.left() + upper_, r.top());
    path.lineTo(r.right() - upper_, r.top());
    path.arcTo(QRectF(r.right() - 2 * upper_, r.top(), 2 * upper_, 2 * upper_), 90, -90);
    path.lineTo(r.right(), r.bottom() - lower_);
    path.arcTo(QRectF(r.right() - 2 * lower_, r.bottom() - 2 * lower_, 2 * lower_, 2 * lower_), 0, -90);
    path.lineTo(r.left() + lower_, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * lower_, 2 * lower_, 2 * lower_), 270, -90);
    path.lineTo(r.left(), r.top() + upper_);
    path.arcTo(QRectF(r.left(), r.top(), 2 * upper_, 2 * upper_), 180, -90);
    path.closeSubpath();
    p.fillPath(path, fill_);
    if (borderWidth_ > 0) {
      p.setPen(QPen(border_, borderWidth_));
      p.drawPath(path);
    }
  }

private:
  QColor fill_;
  QColor border_;
  qreal borderWidth_;
  qreal upper_;
  qreal lower_;
};

// The magnifier of the desktop field.
class SearchGlyph final : public QWidget {
public:
  SearchGlyph(QColor color, int size, QWidget *parent = nullptr) : QWidget(parent), color_(color) {
    setFixedSize(size, size);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All parts scale with the size: at 22 px the pen is 2.2 px, the ring sits at 9.24 with radius
    // 5.72, and the handle runs from 13.42 to 18.92 on both axes.
    const qreal s = width();
    p.setPen(QPen(color_, s / 10.0, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.26, s * 0.26);
    p.drawLine(QPointF(s * 0.61, s * 0.61), QPointF(s * 0.86, s * 0.86));
  }

private:
  QColor color_;
};

QString tabLabel(const char *key, qint64 total) {
  // For "book" with a total of 12 this gives the translated word followed by "(12)"; fitTab later
  // keeps that bracketed part when shortening.
  return loc::t(key) + QStringLiteral("(") + QString::number(total) + QStringLiteral(")");
}
}  // namespace

QLineEdit *SearchView::makeField_(bool desktop) {
  auto *field = new QLineEdit;
  field->setObjectName(QStringLiteral("searchViewField"));
  field->setFrame(false);
  field->setPlaceholderText(loc::t("search_dots"));
  // The text is set before textChanged is connected, so building a form never starts a search.
  field->setText(text_);
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Typed text in the brand colour, the hint in black at 26 %.
  const bool sans = !desktop || isRtl_;
  QFont f = searchhits::font(sans ? "sans" : "yekan", 14, QFont::Bold);
  field->setFont(f);
  QPalette pal = field->palette();
  pal.setColor(QPalette::Text, kBrand);
  // An alpha of 66 out of 255 is about 26 %.
  pal.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 66));
  pal.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(pal);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  const bool right = !desktop || isRtl_;
  // AlignAbsolute makes AlignRight mean the physical right edge whatever the layout direction.
  field->setAlignment(Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  QPointer<SearchView> self(this);
  // Goes through setText_, so text equal to the current text starts nothing.
  connect(field, &QLineEdit::textChanged, this, [self](const QString &t) {
    if (self) self->setText_(t);
  });
  watch_(field);
  return field;
}

QWidget *SearchView::desktopWidget_() {
  auto *root = new QWidget;
  root->setObjectName(QStringLiteral("searchDesktop"));
  // 550 of content plus a 12 px margin on each side.
  root->setFixedSize(550 + 24, 500 + 24);
  auto *column = new QVBoxLayout(root);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);

  // The field: white at 80 %, a white outline, radius 24.
  auto *fieldBox = new RoundedBox(QColor(255, 255, 255, 204), Qt::white, 1, 24, 24, root);
  fieldBox->setFixedSize(550, 50);
  auto *fieldRow = new QHBoxLayout(fieldBox);
  fieldRow->setContentsMargins(16, 0, 16, 0);
  fieldRow->setSpacing(8);
  fieldRow->addWidget(new SearchGlyph(QColor(0, 0, 0, 66), 22, fieldBox));
  // field_, tabs_ and page_ are overwritten on each build; the old ones go with the old root.
  field_ = makeField_(true);
  fieldRow->addWidget(field_, 1);
  column->addWidget(fieldBox);
  column->addSpacing(12);

  tabs_ = new SearchTabStrip(root);
  tabs_->setFixedSize(550, 46);
  tabs_->setCurrent(tabController_);
  QPointer<SearchView> self(this);
  // Clicks go through setCurrentTab, which clamps the index and refills the page.
  connect(tabs_, &SearchTabStrip::tabClicked, this, [self](int tab) {
    if (self) self->setCurrentTab(tab);
  });
  column->addWidget(tabs_);

  // The page area: a grey frame with lower corners of radius 24.
  auto *frame = new RoundedBox(Qt::transparent, QColor(0x9E, 0x9E, 0x9E), 0.5, 0, 24, root);
  frame->setFixedSize(550, 270);
  auto *frameBox = new QVBoxLayout(frame);
  frameBox->setContentsMargins(0, 0, 0, 0);
  auto *page = new RoundedBox(kBrand, Qt::transparent, 0, 0, 24, frame);
  page->setObjectName(QStringLiteral("searchPage"));
  auto *pageBox = new QVBoxLayout(page);
  pageBox->setContentsMargins(0, 0, 0, 8);
  auto *scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // No horizontal scrolling: rows wrap or elide within the page width.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  pageBox->addWidget(scroll);
  // page_ holds the scroll area itself; fillDesktopPage_ casts it back.
  page_ = scroll;
  frameBox->addWidget(page);
  column->addWidget(frame);
  // Fixed heights take 50 + 12 + 46 + 270 = 378 of the 500; the stretch takes the rest.
  column->addStretch(1);
  return root;
}

void SearchView::fillDesktopPage_() {
  // Before the desktop form is built there is nothing to fill.
  if (!tabs_ || !page_) return;
  tabs_->setLabels({tabLabel("book", total(Kind::Book)), tabLabel("publishers", total(Kind::Publisher)),
                    tabLabel("producers", total(Kind::Producer)), tabLabel("author", total(Kind::Author))});
  tabs_->setCurrent(tabController_);
  constexpr Kind kTabKinds[] = {Kind::Book, Kind::Publisher, Kind::Producer, Kind::Author};
  // tabController_ is kept within 0 to 3 by the constructor and setCurrentTab.
  const Kind kind = kTabKinds[tabController_];
  auto *scroll = static_cast<QScrollArea *>(page_.data());
  // Checked before the old content goes, since deleting it would take the focus with it; focus
  // then returns to the field.
  const bool hadFocus = focusWidget() && scroll->isAncestorOf(focusWidget());
  // The old tiles go with the old content; bookListMaker_ and showMoreLink_ refill the list.
  tiles_.clear();
  QWidget *content = bookListMaker_(hits(kind), kind);
  // takeWidget hands ownership back, so the old content must be deleted here.
  if (QWidget *old = scroll->takeWidget()) old->deleteLater();
  scroll->setWidget(content);
  content->show();
  if (hadFocus) focusField_();
}

QWidget *SearchView::bookListMaker_(const QJsonArray &list, Kind kind) {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("searchList_") + searchhits::kindName(kind));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  const QFont textFont = searchhits::font(isRtl_ ? "sans" : "yekan", 14);
  int position = 0;
  // Rows are numbered from 1: "1. " plus the title, then "2. ", and so on.
  for (const QJsonValue &v : list) {
    const QJsonObject hit = v.toObject();
    auto *row = new SearchTile(content);
    row->setObjectName(QStringLiteral("searchRow"));
    row->setFrame(8, Qt::white);
    auto *line = new QHBoxLayout(row);
    // A little less than 8 above and below, so six rows and the link fit the page.
    line->setContentsMargins(8, 5, 8, 5);
    line->setSpacing(0);
    // The line runs in the interface's direction, whatever the title's
    // first letter: the number stands at the start side.
    const QString label = Utils::inInterfaceDirection(QString::number(++position) + QStringLiteral(". ") +
                                                      json::text(hit, QStringLiteral("title")));
    line->addWidget(new ElidedText(label, textFont, Qt::white, 2, Qt::AlignLeading | Qt::AlignVCenter, row), 1);
    // The star and rating text appear only when "rate" is a finite number or numeric text.
    if (const std::optional<double> rate = searchhits::rate(hit)) {
      line->addSpacing(8);
      line->addWidget(new RateStar(*rate, 20, Qt::white, row));
      line->addSpacing(3);
      auto *rateText =
          new ElidedText(searchhits::rateText(hit), searchhits::font("sans", 12), Qt::white, 1, Qt::AlignVCenter, row);
      rateText->setObjectName(QStringLiteral("searchRate"));
      // Fixed to its natural width so the title, with stretch 1, takes what remains.
      rateText->setFixedWidth(rateText->sizeHint().width());
      line->addWidget(rateText);
    }
    openOnTap_(row, kind, hit, true);
    column->addWidget(row);
    tiles_ << row;
    watch_(row);
  }
  column->addSpacing(16);
  // The link shows only when the service reports a total above 0 for this kind.
  if (total(kind) > 0) {
    SearchTile *link = showMoreLink_(kind, true);
    column->addWidget(link, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return content;
}

SearchTile *SearchView::showMoreLink_(Kind kind, bool desktop) {
  auto *link = new SearchTile;
  link->setObjectName(QStringLiteral("searchShowMore_") + searchhits::kindName(kind));
  auto *row = new QHBoxLayout(link);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(4);
  if (desktop) {
    link->setFrame(6, Qt::white);
    auto *text = new ElidedText(loc::t("show_more"), searchhits::font(isRtl_ ? "sans" : "yekan", 14), Qt::white, 1,
                                Qt::AlignCenter, link);
    text->setUnderline(true);
    // Fixed width so the centred link does not stretch across the row.
    text->setFixedWidth(text->sizeHint().width() + 2);
    row->addWidget(text);
  } else {
    link->setFrame(6, kBrand);
    auto *text = new ElidedText(loc::t("show_more"), searchhits::font("yekan", 14), kBrand, 1, Qt::AlignVCenter, link);
    text->setFixedWidth(text->sizeHint().width() + 2);
    row->addWidget(text);
    row->addWidget(new ForwardArrow(kBrand, 14, link));
  }
  QPointer<SearchView> self(this);
  // lastWord_ is read at the tap, so the link opens the list for the word of the latest successful
  // search.
  connect(link, &SearchTile::activated, this, [self, kind] {
    if (self) self->open_(showMorePath(kind, self->lastWord_));
  });
  // Added after the rows, so the link comes last in keyboard order.
  tiles_ << link;
  watch_(link);
  return link;
}
