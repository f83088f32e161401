/*
 * Shows the questions and answers held by the cubit. Every state change rebuilds the page body
 * through render, which puts in an initial, loading, error or success view. In list mode the
 * service's flat records are grouped by buildHierarchy into top-level topics, drawn as cards two
 * to a row. Tapping a card stores the topic and switches to detail mode, where its children become
 * accordion sections holding their HTML answers. The header arrow goes back to the list, and both
 * openTopic and closeTopic rebuild the whole body rather than change it in place.
 */
#include "screens/faq/faq_screen.h"

#include "core/html_tree.h"
#include "core/localization.h"
#include "screens/competitions/community_style.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/accordion.h"
#include "widgets/clamped_text.h"
#include "widgets/fitted_label.h"
#include "widgets/inert_html_view.h"
#include "widgets/loading_widget.h"
#include "widgets/state_body.h"
#include "widgets/tappable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace {
constexpr int kHeaderHeight = 50;
constexpr int kColumnGap = 35;
constexpr int kRowGap = 25;

// An integer of the service; none for any other value.
std::optional<int> integer(const QJsonValue &value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  // JSON numbers arrive as doubles: 3.0 gives 3, while 3.5, infinity, NaN or 3e9 give none, so the
  // int cast below never overflows.
  if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 2147483647.0) return std::nullopt;
  return int(d);
}

// The arrow that follows the topic's title in detail mode: it points
// forward in the reading direction.
class ForwardArrow final : public QWidget {
public:
  explicit ForwardArrow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("faqBackArrow"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In right-to-left layouts the painter is mirrored about the widget's vertical centre, so the
    // same strokes point left.
    if (layoutDirection() == Qt::RightToLeft) {
      p.translate(width(), 0);
      p.scale(-1, 1);
    }
    p.setPen(QPen(community::dark, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A shaft along the middle line from x 8 to x 24, then two strokes meeting its tip at (24, 16)
    // to form the head.
    p.drawLine(QPointF(8, 16), QPointF(24, 16));
    p.drawLine(QPointF(17, 9), QPointF(24, 16));
    p.drawLine(QPointF(17, 23), QPointF(24, 16));
  }
};

// A grid cell: the topic card keeps the 5 : 1 shape of its column, but is
// never lower than its title over one line of its description (two columns
// in a phone's width would cut the title through its letters); the
// description shows as many whole lines as the card has room for.
class TopicCard final : public QWidget {
public:
  explicit TopicCard(QWidget *parent = nullptr) : QWidget(parent) {
    // Expanding horizontally, so the two grid columns split the width between their cards.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // The title over the description, placed by the card itself: a layout
  // would make the grid ask it, not the card, how high the card is.
  void setTexts(ClampedText *title, ClampedText *description, const QFont &descriptionFont) {
    title_ = title;
    description_ = description;
    // Kept at 1 or more, so dividing the room by it in resizeEvent never divides by zero.
    lineSpacing_ = qMax(1, QFontMetrics(descriptionFont).lineSpacing());
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // Top margin 8, the title at the width less 16 on each side, a gap of 4, one description line,
    // bottom margin 8. For example, at w 400 with a 24-px title and 20-px lines, least is 64 and w
    // / 5 is 80, so 80. At w 150, least 64 beats 30.
    const int least = title_ ? 8 + title_->heightForWidth(qMax(1, w - 32)) + 4 + lineSpacing_ + 8 : 1;
    return qMax(least, w / 5);
  }
  QSize sizeHint() const override { return {400, 80}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QWidget::resizeEvent(event);
    if (!title_ || !description_) return;
    // The same insets that heightForWidth counts: 16 at each side, 8 above and below.
    const QRect inner = rect().adjusted(16, 8, -16, -8);
    // The title never gets more height than the inner area has.
    const int titleHeight = qMin(qMax(0, inner.height()), title_->heightForWidth(qMax(1, inner.width())));
    title_->setGeometry(inner.left(), inner.top(), inner.width(), titleHeight);
    const int top = inner.top() + titleHeight + 4;
    // QRect's bottom is inclusive, hence the +1. With a card 80 high, inner runs from 8 to 71; a
    // 24-px title puts top at 36, room is 36, and 20-px lines give 1 line.
    const int room = qMax(0, inner.bottom() + 1 - top);
    const int lines = room / lineSpacing_;
    description_->setMaxLines(qMax(1, lines));
    // When not even one whole line fits, the description is hidden rather than shown cut.
    description_->setVisible(lines > 0);
    description_->setGeometry(inner.left(), top, inner.width(), room);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(community::brand, 2));
    p.setBrush(Qt::white);
    // Inset by 1 so the 2-px pen is not clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }

private:
  QPointer<ClampedText> title_;
  QPointer<ClampedText> description_;
  int lineSpacing_ = 1;
};

// Three horizontal strokes at 30, 50 and 70 percent of the box's height, inset 20 percent from
// each side; passed as the icon of every accordion section in detailWidget.
void menuIcon(QPainter &p, const QRectF &box, const QColor &color) {
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  const double x0 = box.left() + box.width() * 0.2, x1 = box.right() - box.width() * 0.2;
  for (double f : {0.3, 0.5, 0.7}) p.drawLine(QPointF(x0, box.top() + box.height() * f), QPointF(x1, box.top() + box.height() * f));
}

// A description as plain text: the markup read, its text kept.
QString plainOf(const QString &html) {
  // Text with neither '<' nor '&' holds no tags or entities, so it is returned unchanged without
  // parsing.
  if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&'))) return html;
  const html::Document doc = html::Document::parse(html);
  const html::Node *body = doc.body();
  // Whitespace from the markup is collapsed. A document without a body gives an empty string.
  return body ? body->textContent().simplified() : QString();
}
}  // namespace

FAQScreen::FAQScreen(FAQCubit *cubit, QWidget *parent) : QWidget(parent), cubit_(cubit), headerTitle_(loc::t("FAQ")) {
  setObjectName(QStringLiteral("faqScreen"));
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  if (cubit_) {
    // Every state change re-renders the page; `this` as context ties the listener to the page's
    // lifetime.
    cubit_->listen([this](const FAQState &) { render(); }, this);
    // A failed load, or one in another language, is made again.
    if (cubit_->isStale(SharedPreferencesManager::instance().getString(QStringLiteral("lang")))) cubit_->getData();
  }
  // Renders once at once, so the body reflects the current state even when no new state is
  // emitted.
  render();
}

QList<FAQItem> FAQScreen::buildHierarchy(const QJsonArray &list) {
  // By id, in the order each id first appeared.
  std::vector<int> order;
  std::map<int, FAQItem> byId;
  for (const QJsonValue &value : list) {
    const QJsonObject record = value.toObject();
    const std::optional<int> id = integer(record.value(QStringLiteral("id")));
    const std::optional<int> parent = integer(record.value(QStringLiteral("parent")));
    // A record without an integer parent is dropped as well, so a top-level entry needs an
    // explicit parent of 0.
    if (!id || !parent) continue;
    FAQItem item;
    item.id = *id;
    item.parent = *parent;
    item.title = record.value(QStringLiteral("title")).toString();
    item.description = record.value(QStringLiteral("description")).toString();
    // A repeated id keeps its first place but takes the latest record's contents. Ids 5, 7, 5 give
    // the order [5, 7], and 5 holds the third record.
    if (byId.find(*id) == byId.end()) order.push_back(*id);
    byId[*id] = std::move(item);
  }
  // Two levels by id, never following a chain: a record that is its own
  // parent, or a cycle, only ever sits below a topic it is not.
  auto childrenOf = [&](int parentId, bool withGrandchildren) {
    QList<FAQItem> out;
    for (int id : order) {
      const FAQItem &candidate = byId.at(id);
      // Without the second test, a top-level topic whose id is 0 would take every other top-level
      // entry as its child.
      if (candidate.parent != parentId || candidate.parent == 0) continue;
      FAQItem child = candidate;
      child.children.clear();
      if (withGrandchildren)
        for (int gid : order) {
          const FAQItem &g = byId.at(gid);
          // Grandchildren are copied with no children of their own, which caps the depth at two.
          if (g.parent == child.id && g.id != child.id) child.children.append(FAQItem{g.id, g.title, g.parent, g.description, {}});
        }
      out.append(std::move(child));
    }
    return out;
  };
  QList<FAQItem> result;
  for (int id : order) {
    const FAQItem &item = byId.at(id);
    // Only parent-0 records become topics. A record whose parent is neither a topic nor a topic's
    // child appears nowhere.
    if (item.parent != 0) continue;
    FAQItem top = item;
    top.children = childrenOf(item.id, true);
    result.append(std::move(top));
  }
  return result;
}

void FAQScreen::openTopic(const FAQItem &item) {
  detail_ = true;
  headerTitle_ = item.title;
  topic_ = item;
  render();
}

void FAQScreen::closeTopic() {
  detail_ = false;
  headerTitle_ = loc::t("FAQ");
  topic_ = FAQItem{};
  render();
}

void FAQScreen::render() {
  QWidget *next = nullptr;
  QString name;
  // Without a cubit the page shows the error view.
  const FAQState state = cubit_ ? cubit_->state() : FAQState{FAQErrorState{}};
  if (std::holds_alternative<FAQInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<FAQLoadingState>(state)) {
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new LoadingWidget, 0, Qt::AlignCenter);
    // The box is at least the window's height, so the spinner sits at the middle of the screen.
    box->setMinimumHeight(home::windowHeight(this));
    next = box;
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<FAQErrorState>(state)) {
    next = community::closeIconView();
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<FAQSuccessState>(&state)) {
    next = successView(success->data);
    name = QStringLiteral("success");
  }
  // A state that matched no branch leaves the current body in place.
  if (!next) return;
  // Each render builds a fresh view; body_ is passed along with it.
  statebody::replace(stack_, body_, next, QStringLiteral("faqBody"), name);
}

QWidget *FAQScreen::successView(const QJsonArray &list) {
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(8 + 16, 8, 8 + 16, 8);
  column->setSpacing(0);

  auto *header = new QWidget(content);
  header->setObjectName(QStringLiteral("faqHeader"));
  header->setFixedHeight(kHeaderHeight);
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  // A topic's title longer than the page is cut, so the arrow back stays.
  auto *title = new FittedLabel(headerTitle_, header);
  title->setObjectName(QStringLiteral("faqTitle"));
  title->setFont(community::font("yekan", 24, QFont::Bold));
  row->addWidget(title);
  if (detail_) {
    auto *arrow = new ForwardArrow(header);
    // closeTopic rebuilds the body and destroys this header with its arrow. Queuing it lets the
    // tap handler return before the arrow goes away.
    Tappable::attach(arrow, [this] { QMetaObject::invokeMethod(this, [this] { closeTopic(); }, Qt::QueuedConnection); });
    row->addWidget(arrow);
  }
  row->addStretch(1);
  column->addWidget(header);

  if (detail_) {
    column->addSpacing(16);
    column->addWidget(detailWidget());
  } else {
    column->addSpacing(26);
    // The hierarchy is rebuilt from the raw records on every render of list mode.
    column->addWidget(faqList(buildHierarchy(list)));
  }
  column->addStretch(1);
  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("faqPage"));
  return area;
}

QWidget *FAQScreen::faqList(const QList<FAQItem> &items) {
  auto *grid = new QWidget;
  grid->setObjectName(QStringLiteral("faqGrid"));
  auto *layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(kColumnGap);
  layout->setVerticalSpacing(kRowGap);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  for (int i = 0; i < items.size(); ++i)
    layout->addWidget(faqItem(items.at(i).title, items.at(i).description, items.at(i)), i / 2, i % 2);
  return grid;
}

QWidget *FAQScreen::faqItem(const QString &title, const QString &description, const FAQItem &item) {
  auto *card = new TopicCard;
  card->setObjectName(QStringLiteral("faqTopic"));
  card->setProperty("topicId", item.id);
  auto *heading = new ClampedText(title, community::font("sans", 18, QFont::Bold), community::brand, 1, Qt::AlignLeading, card);
  heading->setObjectName(QStringLiteral("topicTitle"));
  const QFont descriptionFont = community::font("yekan", 14);
  // It starts with 0 lines; the card's resizeEvent sets the real count once the card has a size.
  auto *text = new ClampedText(plainOf(description), descriptionFont, community::grey, 0, Qt::AlignLeading, card);
  text->setObjectName(QStringLiteral("topicDescription"));
  card->setTexts(heading, text, descriptionFont);
  // The item is captured by value, so the handler keeps its own copy after the list it came from
  // is gone.
  Tappable::attach(card, [this, item] {
    // The card goes with the view it rebuilds.
    QMetaObject::invokeMethod(this, [this, item] { openTopic(item); }, Qt::QueuedConnection);
  });
  return card;
}

QWidget *FAQScreen::detailWidget() {
  Accordion::Style style;
  style.font = community::font("yekan", 16, QFont::Bold);
  auto *accordion = new Accordion(style);
  accordion->setObjectName(QStringLiteral("faqAccordion"));
  InertHtmlView::Style body;
  body.font = community::font("yekan", 14, QFont::DemiBold);
  // Only the topic's direct children become sections, and each answer is that child's description.
  for (const FAQItem &child : topic_.children) {
    auto *answer = new InertHtmlView;
    answer->setObjectName(QStringLiteral("faqAnswer"));
    // Links in an answer do nothing.
    disconnect(answer, &QTextBrowser::anchorClicked, nullptr, nullptr);
    answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answer->setContent(child.description, body);
    // Each answer takes the height of its content instead of scrolling inside its section.
    answer->setFitToContent(true);
    accordion->addSection(child.title, menuIcon, answer);
  }
  return accordion;
}
