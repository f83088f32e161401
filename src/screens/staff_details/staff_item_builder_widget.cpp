/*
 * Shows a contributor's documents as a header row over a carousel that does not wrap. The carousel
 * builds each card from documents_ by index. setDocuments compares generations: within one
 * generation it adds new documents at the carousel's end, and otherwise it rebuilds all items.
 * check emits nearEnd while the widget is visible and close to the end; it runs after each page
 * change and after new data. The widget's height is fixed from the window's height, and the number
 * of cards in view follows its width.
 */
#include "screens/staff_details/staff_item_builder_widget.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/catalogue/catalogue_links.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "screens/dashboard/widgets/document_card.h"
#include "screens/dashboard/widgets/home_style.h"
#include "widgets/carousel.h"
#include "widgets/hover_text.h"

#include <QTimer>
#include <cmath>

namespace {
constexpr int kGap = 10;  // between the header row and the carousel

// Neighbouring cards touch: no margin between them.
QWidget *card(const QJsonObject &document) {
  auto *c = new DocumentCard(document, {}, nullptr, false);
  c->setSideMargin(0);
  return c;
}
}  // namespace

StaffItemBuilderWidget::StaffItemBuilderWidget(const QJsonArray &documents, const QJsonObject &staffData,
                                               const QString &staff, quint64 generation, QWidget *parent)
    : QWidget(parent), generation_(generation) {
  setObjectName(QStringLiteral("staffItemBuilder"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Entries that are not objects are dropped, so a carousel index always names a document object.
  for (const QJsonValue &v : documents)
    if (v.isObject()) documents_.append(v);
  title_ = loc::t("books_of") + QLatin1Char(' ') + json::text(staffData, QStringLiteral("title"));
  showMore_ = cataloguelinks::path(QStringLiteral("/show-more/") + staff + QLatin1Char('/'),
                                   json::text(staffData, QStringLiteral("web_id")));
  std::optional<CarouselWidget::Link> link;
  // An empty show-more path leaves the link without a target.
  if (!showMore_.isEmpty()) link = CarouselWidget::Link{showMore_, {}};
  auto *hover = new HoverText(new ShowMoreLink(link), home::hoverRed);
  hover->setObjectName(QStringLiteral("showMore"));
  // The hover wrapper is fixed to the size of the link inside it.
  hover->setFixedSize(hover->child()->size());
  header_ = new SectionHeader(title_, hover, this, QColor::fromRgba(0xDE000000));

  carousel_ = new Carousel(this);
  CarouselOptions o;
  o.viewportFraction = 1.0 / 3;
  o.enableInfiniteScroll = false;
  o.autoPlay = false;
  o.padEnds = false;
  o.pageSnapping = true;
  carousel_->setOptions(o);
  carousel_->setItems(static_cast<int>(documents_.size()), [this](int index) -> QWidget * {
    return card(documents_.at(index).toObject());
  });
  connect(carousel_, &Carousel::pageChanged, this, [this] { check(); });
  new home::WindowSizeWatcher(this, [this] { followWindow(); });
  followWindow();
}

void StaffItemBuilderWidget::setDocuments(const QJsonArray &documents, quint64 generation) {
  QJsonArray objects;
  for (const QJsonValue &v : documents)
    if (v.isObject()) objects.append(v);
  const qsizetype before = documents_.size();
  // Same generation and at least as many objects as before counts as more: 8 before and 12 now
  // appends 4 items, while a new generation or a shorter list rebuilds them all.
  const bool more = generation == generation_ && objects.size() >= before;
  documents_ = objects;
  generation_ = generation;
  if (more) {
    carousel_->appendItems(static_cast<int>(documents_.size() - before));
  } else {
    carousel_->setItems(static_cast<int>(documents_.size()), [this](int index) -> QWidget * {
      return card(documents_.at(index).toObject());
    });
  }
  // The check waits for the event loop, so it sees the carousel after the new items have been
  // taken in.
  QTimer::singleShot(0, this, [this] { check(); });
}

bool StaffItemBuilderWidget::isNearEnd() const {
  // Before the first layout perView_ is 0, so 3 is assumed. With 10 documents and 3 in view,
  // position 5 leaves 2, which is more than 1.5, while position 6 leaves 1, which is near; 2
  // documents at position 0 give -1, also near, because they do not fill the view.
  const double n = perView_ > 0 ? perView_ : 3;
  return documents_.size() - (carousel_->position() + n) <= n / 2;
}

void StaffItemBuilderWidget::check() {
  // A hidden carousel never asks for more.
  if (isVisible() && isNearEnd()) Q_EMIT nearEnd();
}

void StaffItemBuilderWidget::followWindow() {
  // The height is the window-based view height plus a margin above and below; it is set only when
  // it differs, so an unchanged window causes no new layout.
  const int total = CarouselWidget::viewHeight(home::windowHeight(this)) + static_cast<int>(2 * CarouselWidget::verticalMargin);
  if (height() != total || minimumHeight() != total) setFixedHeight(total);
  layoutChildren();
}

QSize StaffItemBuilderWidget::sizeHint() const {
  return {400, CarouselWidget::viewHeight(home::windowHeight(this)) + static_cast<int>(2 * CarouselWidget::verticalMargin)};
}

QSize StaffItemBuilderWidget::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StaffItemBuilderWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void StaffItemBuilderWidget::layoutChildren() {
  const int top = static_cast<int>(std::ceil(CarouselWidget::verticalMargin));
  header_->setGeometry(0, top, width(), CarouselWidget::headerHeight);
  const int carouselTop = top + CarouselWidget::headerHeight + kGap;
  // The carousel gets its own height, capped by what is left below the header, the gap and the
  // bottom margin, and never less than 0.
  const int carouselHeight = qMin(CarouselWidget::carouselHeight(home::windowHeight(this)),
                                  qMax(0, height() - carouselTop - top));
  carousel_->setGeometry(0, carouselTop, width(), carouselHeight);
  const int n = CarouselWidget::itemsPerView(width());
  // The viewport fraction changes only when the count in view changes: 5 cards in view gives 0.2.
  if (n != perView_) {
    perView_ = n;
    CarouselOptions o = carousel_->options();
    o.viewportFraction = 1.0 / n;
    carousel_->setOptions(o);
  }
}
