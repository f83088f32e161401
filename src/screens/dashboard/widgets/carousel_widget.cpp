/*
 * Builds a titled document carousel: a SectionHeader that holds a ShowMoreLink wrapped in
 * HoverText, above a Carousel whose pages are DocumentCards built on demand from the section's
 * object items. The show-more route is worked out once from the section's "meta" at construction,
 * and a completed tap pushes it. Heights follow the window: followWindow fixes the widget's height
 * to viewHeight plus both margins whenever the window watcher fires. layoutChildren places the
 * header at the top margin and the carousel under it, and it changes the viewport fraction only
 * when the cards-per-view count changes.
 */
#include "screens/dashboard/widgets/carousel_widget.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/carousel.h"
#include "widgets/hover_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr int kLinkTextSize = 16;
constexpr int kArrowSize = 14;
constexpr int kArrowSpace = 8;
constexpr int kRuleInset = 16;

}  // namespace

ShowMoreLink::ShowMoreLink(std::optional<CarouselWidget::Link> link, QWidget *parent) : QWidget(parent), link_(std::move(link)) {
  setObjectName(QStringLiteral("showMoreLink"));
  setCursor(Qt::PointingHandCursor);
  text_ = loc::t("show_more");
  const QFontMetrics fm(home::font("yekan", kLinkTextSize));
  // Width is the text's advance plus a 6 px gap, the arrow and 8 px of free space; height equals
  // the header row so the header can centre the link.
  setFixedSize(fm.horizontalAdvance(text_) + 6 + kArrowSize + kArrowSpace, CarouselWidget::headerHeight);
}

void ShowMoreLink::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QFont f = home::font("yekan", kLinkTextSize);
  p.setFont(f);
  p.setPen(home::brand);
  // Text first in reading order, the arrow after it; 8 px free on the
  // arrow's right side.
  const int textWidth = width() - kArrowSize - kArrowSpace - 6;
  const QRect textRect = rtl ? QRect(width() - textWidth, 0, textWidth, height()) : QRect(0, 0, textWidth, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), text_);
  // Example with width 100: textWidth = 100 - 14 - 8 - 6 = 72; left to right the arrow spans
  // 78..92, and right to left it spans 8..22.
  const double arrowLeft = rtl ? width() - textWidth - 6 - kArrowSize : textWidth + 6;
  const QRectF a(arrowLeft, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
  QPen pen(home::brand, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  const double y = a.center().y();
  // The tip sits at the arrow box's reading end; the head point is 5 px back toward the tail, and
  // the two strokes at ±5 px form the chevron.
  const double tip = rtl ? a.left() + 1 : a.right() - 1;
  const double tail = rtl ? a.right() - 1 : a.left() + 1;
  const double head = rtl ? tip + 5 : tip - 5;
  p.drawLine(QPointF(tail, y), QPointF(tip, y));
  p.drawLine(QPointF(tip, y), QPointF(head, y - 5));
  p.drawLine(QPointF(tip, y), QPointF(head, y + 5));
}

void ShowMoreLink::mousePressEvent(QMouseEvent *event) {
  // Only a left press arms the release, but every press is accepted so it does not reach the
  // parent.
  if (event->button() == Qt::LeftButton) pressed_ = true;
  event->accept();
}

void ShowMoreLink::mouseReleaseEvent(QMouseEvent *event) {
  const bool was = pressed_;
  pressed_ = false;
  // pressed_ is cleared before any check, so one press yields at most one push. A release counts
  // only when it is armed, made with the left button and inside the widget.
  if (!was || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // Exactly one route per tap.
  if (link_) home::push(link_->path, link_->args);
}

SectionHeader::SectionHeader(const QString &title, QWidget *link, QWidget *parent, const QColor &titleColor)
    : QWidget(parent), title_(title), link_(link), titleColor_(titleColor) {
  setObjectName(QStringLiteral("sectionHeader"));
  // Reparenting makes the header the link's owner, so the link is placed in header coordinates.
  link_->setParent(this);
}

void SectionHeader::resizeEvent(QResizeEvent *) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The link sits at the reading end and is centred vertically in the row.
  link_->move(rtl ? 0 : width() - link_->width(), (height() - link_->height()) / 2);
}

void SectionHeader::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QFont f = home::font("yekan", 24, QFont::Bold);
  const QFontMetrics fm(f);
  // Title room is the width minus the link, both rule insets and 24 more; qMax keeps the elide
  // width from going negative.
  const int room = qMax(0, width() - link_->width() - 2 * kRuleInset - 24);
  const QString shown = fm.elidedText(title_, Qt::ElideRight, room);
  // An empty title measures 0, so the rule then starts 16 px from the edge.
  const int titleWidth = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
  p.setFont(f);
  p.setPen(titleColor_);
  const QRect titleRect = rtl ? QRect(width() - titleWidth, 0, titleWidth, height()) : QRect(0, 0, titleWidth, height());
  p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
  // The rule fills what is left, 16 in from the title and the link.
  const int ruleStart = titleWidth + kRuleInset;
  const int ruleEnd = width() - link_->width() - kRuleInset;
  // Example: width 600, link 100, title 200 give a rule from 216 to 484; with no room at all, no
  // rule is drawn.
  if (ruleEnd > ruleStart) {
    // The half pixel centres the 1 px line on a pixel row.
    const double y = height() / 2.0 + 0.5;
    // Right to left, the span is mirrored across the width.
    const double x0 = rtl ? width() - ruleEnd : ruleStart;
    const double x1 = rtl ? width() - ruleStart : ruleEnd;
    p.setPen(QPen(QColor(0, 0, 0, 40), 1.0));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
  }
}

int CarouselWidget::itemsPerView(double width) {
  // The bounds are strict, so a width of exactly 1200 gives 5 cards and exactly 800 gives 3.
  if (width > 1200) return 7;
  if (width > 800) return 5;
  return 3;
}

int CarouselWidget::viewHeight(int windowHeight) {
  // Example: a window of 700 gives 532; a window of 900 would give 684, which is capped at 610.
  return static_cast<int>(std::lround(qMin(0.76 * windowHeight, 610.0)));
}

int CarouselWidget::carouselHeight(int windowHeight) {
  // The carousel takes 72% of the view height, capped at 550; a window of 700 gives 383.04,
  // rounded to 383.
  return static_cast<int>(std::lround(qMin(0.72 * 0.76 * windowHeight, 550.0)));
}

QString CarouselWidget::titleFor(const QJsonObject &section, const QString &title) {
  const QString fromMeta = json::text(json::object(section, QStringLiteral("meta")), QStringLiteral("title"));
  return !fromMeta.isEmpty() ? fromMeta : title;
}

std::optional<CarouselWidget::Link> CarouselWidget::showMoreRoute(const QJsonObject &section) {
  const QJsonObject meta = json::object(section, QStringLiteral("meta"));
  const QJsonValue typeValue = meta.value(QStringLiteral("type"));
  // A missing or null type falls back to the publisher route.
  if (typeValue.isUndefined() || typeValue.isNull()) {
    // The related documents of a document page: its first document's publisher.
    const QJsonArray data = json::array(section, QStringLiteral("data"));
    const QString publisher = data.isEmpty() ? QString()
                                             : json::text(json::object(json::object(data.first()), QStringLiteral("publisher")),
                                                          QStringLiteral("web_id"));
    // With no items, or no publisher web_id on the first item, the section has no link.
    if (publisher.isEmpty()) return std::nullopt;
    return Link{home::routePath(QStringLiteral("/publishers/"), publisher), {{QStringLiteral("arguments"), publisher}}};
  }
  const QString type = json::text(typeValue);
  const QString webId = json::text(meta, QStringLiteral("web_id"));
  const QString link2 = json::text(meta, QStringLiteral("link2"));
  // "." and ".." would be read as steps of the path, not as an id.
  auto isDots = [](const QString &t) { return t.trimmed() == QLatin1String(".") || t.trimmed() == QLatin1String(".."); };
  // For "all", link2 becomes the path segment, so that is the value checked; every other type
  // checks web_id.
  if (isDots(type) || isDots(type == QLatin1String("all") ? link2 : webId)) return std::nullopt;
  // Every typed route carries the same argument, "webId?link2".
  const QVariantMap args{{QStringLiteral("arguments"), webId + QLatin1Char('?') + link2}};
  if (type == QLatin1String("publisher") || type == QLatin1String("author") || type == QLatin1String("producer") ||
      type == QLatin1String("group"))
    return Link{home::routePath(QLatin1Char('/') + type + QStringLiteral("s/"), webId), args};
  if (type == QLatin1String("all")) return Link{home::routePath(QStringLiteral("/document/all/"), link2), args};
  if (type == QLatin1String("category")) return Link{home::routePath(QStringLiteral("/categories/"), webId), args};
  // Any other type routes under "/<type>/" followed by web_id.
  return Link{home::routePath(home::routePath(QStringLiteral("/"), type) + QLatin1Char('/'), webId), args};
}

CarouselWidget::CarouselWidget(const QJsonObject &section, const QJsonArray &favorites, const QString &title,
                               QWidget *parent)
    : QWidget(parent), section_(section), favorites_(favorites), title_(titleFor(section, title)) {
  setObjectName(QStringLiteral("carouselWidget"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Non-object entries are dropped, so the card factory's index always names an object.
  for (const QJsonValue &v : json::array(section, QStringLiteral("data")))
    if (v.isObject()) items_.append(v);

  // The link is built without a parent; SectionHeader takes ownership, and the HoverText is fixed
  // to the link's size so the header's width math holds.
  auto *link = new HoverText(new ShowMoreLink(showMoreRoute(section), nullptr), home::hoverRed);
  link->setObjectName(QStringLiteral("showMore"));
  link->setFixedSize(link->child()->size());
  header_ = new SectionHeader(title_, link, this);

  carousel_ = new Carousel(this);
  CarouselOptions o;
  // This 1/3 is provisional: the first layoutChildren replaces it, because perView_ starts at 0.
  o.viewportFraction = 1.0 / 3;
  o.enableInfiniteScroll = true;  // only with two items or more
  o.autoPlay = false;
  o.padEnds = false;
  o.pageSnapping = true;
  carousel_->setOptions(o);
  // The factory builds cards by index on demand and reads items_ and favorites_ through this.
  carousel_->setItems(static_cast<int>(items_.size()), [this](int index) -> QWidget * {
    return new DocumentCard(items_.at(index).toObject(), favorites_);
  });
  new home::WindowSizeWatcher(this, [this] { followWindow(); });
  // The immediate call sets the height before the watcher has fired once.
  followWindow();
}

// This searches by the object name that ShowMoreLink's constructor sets, so it returns null if
// that name changes.
QWidget *CarouselWidget::showMoreLink() const { return header_->findChild<QWidget *>(QStringLiteral("showMoreLink")); }

void CarouselWidget::followWindow() {
  const int total = viewHeight(home::windowHeight(this)) + static_cast<int>(2 * verticalMargin);
  // The height is reset only when it differs, which avoids needless relayouts.
  if (height() != total || minimumHeight() != total) setFixedHeight(total);
  layoutChildren();
}

QSize CarouselWidget::sizeHint() const {
  // This is the same total as followWindow; 400 is only a nominal width.
  return {400, viewHeight(home::windowHeight(this)) + static_cast<int>(2 * verticalMargin)};
}

QSize CarouselWidget::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CarouselWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void CarouselWidget::layoutChildren() {
  // ceil(7.5) = 8, so the header starts at y 8.
  const int top = static_cast<int>(std::ceil(verticalMargin));
  header_->setGeometry(0, top, width(), headerHeight);
  // Example for a window of 700: the widget is 547 high, the header spans 8..53 and the carousel
  // spans 53..436.
  carousel_->setGeometry(0, top + headerHeight, width(), carouselHeight(home::windowHeight(this)));
  const int n = itemsPerView(width());
  // The fraction is only rewritten when a width crossing changes the count, for example from 801
  // to 800.
  if (n != perView_) {
    perView_ = n;
    CarouselOptions o = carousel_->options();
    o.viewportFraction = 1.0 / n;
    carousel_->setOptions(o);
  }
}
