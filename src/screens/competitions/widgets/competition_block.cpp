/*
 * Shared base for the competition blocks: the constructor reads the "data" entries and builds the
 * heading, and the subclass calls build() to create the carousel. followWindow and layoutChildren
 * then size everything from the window's height. Cells are made on demand from items_ through the
 * virtual itemWidget, and the page width comes from viewportFraction each time the block is laid
 * out. A valid background colour both draws the rounded box and adds its inner padding.
 */
#include "screens/competitions/widgets/competition_block.h"

#include "core/json.h"
#include "screens/competitions/community_style.h"
#include "screens/dashboard/widgets/home_style.h"

#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {
// Inside a block drawn on a box, its items keep this far from the box's edges.
constexpr int kBoxPadding = 10;

// A carousel page: its item with five of margin at the left and the right.
class Cell final : public QWidget {
public:
  explicit Cell(QWidget *item) : item_(item) {
    setObjectName(QStringLiteral("blockCell"));
    item_->setParent(this);
  }

protected:
  void resizeEvent(QResizeEvent *) override {
    // Each item is inset itemMargin on the left and the right, so neighbouring items end up ten
    // apart.
    item_->setGeometry(rect().adjusted(CompetitionBlock::itemMargin, 0, -CompetitionBlock::itemMargin, 0));
  }

private:
  QWidget *item_;
};
}  // namespace

// A 1000-high window gives 760.
int CompetitionBlock::blockHeight(int windowHeight) { return int(std::lround(0.76 * windowHeight)); }

// A 1000-high window gives lround(547.2) = 547.
int CompetitionBlock::carouselHeight(int windowHeight) { return int(std::lround(0.72 * 0.76 * windowHeight)); }

QJsonArray CompetitionBlock::entriesOf(const QJsonValue &object) {
  return json::array(json::object(object), QStringLiteral("data"));
}

CompetitionBlock::CompetitionBlock(const QJsonValue &object, Look look, QWidget *parent)
    : QWidget(parent), items_(entriesOf(object)), look_(std::move(look)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (!look_.heading.isEmpty()) {
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("blockHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setText(look_.heading);
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setFont(community::font("sans", 24, QFont::Bold));
    QPalette pal = heading_->palette();
    pal.setColor(QPalette::WindowText, look_.headingColor);
    heading_->setPalette(pal);
  }
  // Each window size change the watcher reports re-runs followWindow, since the heights depend on
  // the window, not on the parent.
  new home::WindowSizeWatcher(this, [this] { followWindow(); });
}

CarouselOptions CompetitionBlock::carouselOptions() const {
  CarouselOptions o;
  o.enableInfiniteScroll = false;
  // The first item at the start edge, nothing before it.
  o.padEnds = false;
  return o;
}

void CompetitionBlock::build() {
  carousel_ = new Carousel(this);
  CarouselOptions o = carouselOptions();
  // Before the block is laid out its width is 0, so 1280 is used until layoutChildren sets the
  // fraction for the real width.
  o.viewportFraction = viewportFraction(width() > 0 ? width() : 1280);
  carousel_->setOptions(o);
  carousel_->setItems(int(items_.size()), [this](int index) -> QWidget * {
    auto *cell = new Cell(itemWidget(items_.at(index).toObject()));
    cell->setProperty("itemIndex", index);
    return cell;
  });
  followWindow();
}

void CompetitionBlock::followWindow() {
  const int h = blockHeight(home::windowHeight(this));
  const int margin = int(std::lround(verticalMargin));
  // A 1000-high window gives 760 + 2 × lround(7.5) = 776.
  setFixedHeight(h + 2 * margin);
  layoutChildren();
}

QSize CompetitionBlock::sizeHint() const {
  return {600, blockHeight(home::windowHeight(this)) + 2 * int(std::lround(verticalMargin))};
}

// Any width will do, but never less than the full height.
QSize CompetitionBlock::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CompetitionBlock::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void CompetitionBlock::layoutChildren() {
  if (!carousel_) return;
  const int margin = int(std::lround(verticalMargin));
  const int windowH = home::windowHeight(this);
  const QRect box(0, margin, width(), blockHeight(windowH));
  const int pad = look_.background.isValid() ? kBoxPadding : 0;
  int top = box.top();
  if (heading_) {
    heading_->setGeometry(box.left() + pad, top, box.width() - 2 * pad, headingHeight);
    top += headingHeight + headingGap;
  }
  // For a 1000-high window with a heading, the box spans 8 to 767 and the carousel starts at 63.
  // min(547, 705) = 547 leaves 158 spare, so the carousel moves down 79.
  const int carouselH = qMin(carouselHeight(windowH), box.bottom() + 1 - top);
  // The carousel stands in the middle of the room left below the heading.
  const int spare = qMax(0, box.bottom() + 1 - top - carouselH);
  const QRect area(box.left() + pad, top + spare / 2, qMax(0, box.width() - 2 * pad), carouselH);
  CarouselOptions o = carousel_->options();
  const double fraction = viewportFraction(width());
  // Options are set again only when the fraction changes, as when the width crosses 800 or 1200
  // for the book list.
  if (!qFuzzyCompare(o.viewportFraction, fraction)) {
    o.viewportFraction = fraction;
    carousel_->setOptions(o);
  }
  carousel_->setGeometry(area);
}

void CompetitionBlock::paintEvent(QPaintEvent *) {
  if (!look_.background.isValid()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(look_.background);
  const int margin = int(std::lround(verticalMargin));
  p.drawRoundedRect(QRectF(0, margin, width(), blockHeight(home::windowHeight(this))), 16, 16);
}
