/*
 * Shows the category browser. The cubit's states become an initial, loading, error or success view
 * in a StateFrame, and a success builds a Responsive page whose builders read the last success
 * kept in shown_. Desktop and tablet put the picked category's documents beside the category list.
 * Mobile shows either the list or the documents, switched by showDocuments_, which pick, showList,
 * refresh and the error retry set. A success for the same category and generation only feeds the
 * existing grid, and nearing the end of the documents asks the cubit for more.
 */
#include "screens/categories/categories_screen.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/document_style.h"
#include "screens/catalogue/list_page.h"
#include "screens/categories/categories_builder_widget.h"
#include "screens/categories/cubit/categories_cubit.h"
#include "screens/dashboard/dashboard_widget_selector.h"
#include "screens/dashboard/widgets/home_style.h"
#include "services/favorite_service.h"
#include "widgets/clear_scroll.h"
#include "widgets/drag_scroll.h"
#include "widgets/error_widget.h"
#include "widgets/hover_text.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QColor kText = QColor::fromRgba(0xDE000000);  // black at 87 %

// An arrow in the brand colour: forward in the reading direction, or the
// chevron of the mobile rows, which points left.
class Arrow final : public QWidget {
public:
  // Forward and RoundedForward are drawn alike by paintEvent; only ChevronLeft takes another shape
  // and a 2.2 pen instead of 1.8.
  enum class Kind { Forward, ChevronLeft, RoundedForward };
  Arrow(Kind kind, int side) : kind_(kind) { setFixedSize(side, side); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(home::brand, kind_ == Kind::ChevronLeft ? 2.2 : 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The strokes stay 3 in from each edge: for a side of 16 the arrow spans 3 to 13 on both axes,
    // with its centre line at 8.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double y = r.center().y();
    if (kind_ == Kind::ChevronLeft) {
      // The chevron ignores the layout direction: its point is always 4 left of centre, and its
      // ends are 3 right of centre and 2 in from top and bottom.
      p.drawLine(QPointF(r.center().x() + 3, r.top() + 2), QPointF(r.center().x() - 4, y));
      p.drawLine(QPointF(r.center().x() - 4, y), QPointF(r.center().x() + 3, r.bottom() - 2));
      return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double tip = rtl ? r.left() : r.right();
    const double tail = rtl ? r.right() : r.left();
    // The barbs start 40 % of the width back from the tip. In the 16 wide left-to-right case, the
    // tip is at 13 and the barbs start at 9, ending at heights 4 and 12. Right to left, the tip
    // moves to the left edge and the head turns with it.
    const double head = rtl ? tip + r.width() * 0.4 : tip - r.width() * 0.4;
    p.drawLine(QPointF(tail, y), QPointF(tip, y));
    p.drawLine(QPointF(tip, y), QPointF(head, y - r.height() * 0.4));
    p.drawLine(QPointF(tip, y), QPointF(head, y + r.height() * 0.4));
  }

private:
  Kind kind_;
};

// The interface's leading edge for a label: a Persian title in a
// left-to-right interface starts where the other texts do, not where its
// own direction would put it.
Qt::Alignment leading() { return docpage::start(QGuiApplication::isRightToLeft()) | Qt::AlignVCenter; }

// A row of the category list; a tap picks its category.
class CategoryRow final : public QWidget {
public:
  CategoryRow(const QJsonObject &category, bool mobile, std::function<void(const QString &)> onPick)
      : webId_(json::text(category, QStringLiteral("web_id"))), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("categoryRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(25);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(4, 0, 4, 0);
    box->setSpacing(6);
    auto *title = new QLabel(json::text(category, QStringLiteral("title")));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(leading());
    title->setFont(home::font("sans", 14));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, mobile ? kText : home::brand);
    title->setPalette(pal);
    // On mobile the title comes first and the chevron after it; elsewhere the arrow leads. The box
    // layout follows the widget's direction, so in a right-to-left interface these orders show
    // mirrored.
    if (mobile) {
      box->addWidget(title, 1);
      box->addWidget(new Arrow(Arrow::Kind::ChevronLeft, 24));
    } else {
      box->addWidget(new Arrow(Arrow::Kind::Forward, 16));
      box->addWidget(title, 1);
    }
  }
  [[nodiscard]] QString webId() const { return webId_; }

protected:
  void mousePressEvent(QMouseEvent *event) override {
    // Only a left press arms the row; any other button clears the arm, so its release picks
    // nothing.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    const bool was = pressed_;
    pressed_ = false;
    event->accept();
    // A pick needs a left press on this row and a release still inside it, so dragging off before
    // letting go cancels it.
    if (was && rect().contains(event->position().toPoint()) && onPick_) onPick_(webId_);
  }

private:
  QString webId_;
  std::function<void(const QString &)> onPick_;
  bool pressed_ = false;
};

// A white box with rounded corners around its layout.
class Card final : public QWidget {
public:
  explicit Card(int radius) : radius_(radius) {}

protected:
  // Only the rounded white ground is painted; the layout's children draw over it, and the corners
  // outside the radius stay unpainted.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

private:
  int radius_;
};

// Wraps content in a frameless vertical scroller whose content is resized to the area's width and
// never scrolls sideways.
QScrollArea *scrolling(QWidget *content) {
  auto *area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->verticalScrollBar()->setStyleSheet(DashboardWidgetSelector::scrollBarStyle());
  clear_scroll::setContent(area, content);
  return area;
}
}  // namespace

// Without a given cubit, the one in the application scope is used; if that is null too, no state
// is listened to and the frame stays as built here.
CategoriesScreen::CategoriesScreen(CategoriesCubit *cubit, QWidget *parent)
    : QWidget(parent), cubit_(cubit ? cubit : AppScope::instance().get<CategoriesCubit>()), frame_(new StateFrame(this)) {
  setObjectName(QStringLiteral("categoriesScreen"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(frame_);
  getFavorites();
  if (cubit_) {
    // Listening with this screen as the context and then drawing the current state at once means
    // the first view does not wait for the next change.
    cubit_->listen([this](const CategoriesState &state) { render(state); }, this);
    render(cubit_->state());
  }
}

CategoriesBuilderWidget *CategoriesScreen::grid() const {
  return documents_ ? qobject_cast<CategoriesBuilderWidget *>(documents_->grid()) : nullptr;
}

QCoro::Task<void> CategoriesScreen::getFavorites() {
  // The bookmarks start from the copy kept and follow the fresh list.
  FavoriteService service;
  QCoro::Task<std::optional<QJsonArray>> task = service.getAllFav();
  co_await task;
}

void CategoriesScreen::render(const CategoriesState &state) {
  if (std::holds_alternative<CategoriesInitial>(state)) {
    frame_->show(statebody::initialView(), QStringLiteral("initial"));
  } else if (std::holds_alternative<CategoriesLoadingState>(state)) {
    // A loading view already shown is kept, so repeated loading states do not replace it.
    if (frame_->state() != QLatin1String("loading")) frame_->show(listpage::loading(), QStringLiteral("loading"));
  } else if (const auto *error = std::get_if<CategoriesErrorState>(&state)) {
    // The retry asks again for the category that failed.
    const QString failed = error->webId;
    // On mobile the retry also turns the view back to the category list, so the success that
    // follows shows the list rather than documents.
    frame_->show(new AppErrorWidget([this, failed] {
                   if (responsive_ && responsive_->form() == Responsive::Form::Mobile) showDocuments_ = false;
                   if (cubit_) cubit_->getData(failed);
                 }),
                 QStringLiteral("error"));
  } else if (const auto *success = std::get_if<CategoriesSuccessState>(&state)) {
    // A success counts as more of the same list only when a success is on screen for the same
    // category and generation. For example, generation 5 of the shown category arriving as
    // generation 5 only feeds the grid, while another category or a new generation rebuilds the
    // page.
    const bool more = frame_->state() == QLatin1String("success") && shown_ && shown_->webId == success->webId &&
                      shown_->shape.generation == success->shape.generation;
    // shown_ is set before the page is built because the Responsive builders and documentsWidget_
    // read it.
    shown_ = *success;
    if (more) {
      if (CategoriesBuilderWidget *g = grid()) g->setData(success->documents, success->shape.generation);
      if (documents_) documents_->scroll()->checkSoon();
      return;
    }
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(8, 8, 8, 8);
    // The builders read shown_ when the Responsive widget calls them, not this success directly.
    responsive_ = new Responsive([this] { return mobileWidget_(); }, [this] { return tabletWidget_(); },
                                 [this] { return desktopWidget_(); });
    box->addWidget(responsive_);
    frame_->show(page, QStringLiteral("success"));
  }
}

// Builds the 85 high white card above the documents, with the category's title on the leading side
// and a tappable link back to the list.
QWidget *CategoriesScreen::header(const CategoriesSuccessState &state) {
  auto *card = new Card(16);
  card->setObjectName(QStringLiteral("categoriesHeader"));
  card->setFixedHeight(85);
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(4);
  auto *row = new QHBoxLayout;
  auto *title = new QLabel(json::text(json::object(state.category), QStringLiteral("title")));
  title->setObjectName(QStringLiteral("categoryTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(leading());
  title->setFont(home::font("yekan", 26, QFont::Bold));
  QPalette pal = title->palette();
  pal.setColor(QPalette::WindowText, kText);
  title->setPalette(pal);
  row->addWidget(title, 1);

  // The link back to the list: the text and a rounded forward arrow.
  auto *link = new QWidget;
  link->setObjectName(QStringLiteral("categoriesLink"));
  link->setCursor(Qt::PointingHandCursor);
  auto *linkBox = new QHBoxLayout(link);
  linkBox->setContentsMargins(0, 0, 0, 0);
  linkBox->setSpacing(4);
  auto *text = new QLabel(loc::t("categories"));
  text->setFont(home::font("yekan", 16));
  QPalette brand = text->palette();
  brand.setColor(QPalette::WindowText, home::brand);
  text->setPalette(brand);
  linkBox->addWidget(text);
  linkBox->addWidget(new Arrow(Arrow::Kind::RoundedForward, 20));
  // The link only calls showList: it rebuilds the forms without asking the cubit for anything.
  listpage::onTap(link, [this] { showList(); });
  row->addWidget(link);
  column->addLayout(row);
  auto *rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
  column->addWidget(rule);

  return card;
}

// Of the builders, only mobileWidget_ reads showDocuments_, so on tablet and desktop the rebuild
// shows the same two panes again.
void CategoriesScreen::showList() {
  showDocuments_ = false;
  if (responsive_) responsive_->rebuild();
}

// The flag is set before the load so that, once the cubit's success arrives, the mobile form shows
// the documents rather than the list.
void CategoriesScreen::pick(const QString &webId) {
  webId_ = webId;
  showDocuments_ = true;
  if (cubit_) cubit_->getData(webId);
}

QWidget *CategoriesScreen::categoriesWidget_(const QJsonArray &categories) {
  auto *card = new Card(16);
  card->setObjectName(QStringLiteral("categoriesCard"));
  auto *outer = new QVBoxLayout(card);
  outer->setContentsMargins(0, 8, 0, 0);
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(8, 0, 8, 0);
  column->setSpacing(0);
  auto *title = new QLabel(loc::t("roster"));
  title->setFixedHeight(30);
  title->setFont(home::font("yekan", 22));
  // AlignAbsolute keeps this title on the right edge in both layout directions, unlike the
  // leading() alignment of the rows.
  title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  QPalette pal = title->palette();
  pal.setColor(QPalette::WindowText, kText);
  title->setPalette(pal);
  column->addWidget(title);
  auto *list = new QWidget;
  auto *rows = new QVBoxLayout(list);
  rows->setContentsMargins(16, 16, 16, 16);
  rows->setSpacing(2);
  // Entries that are not JSON objects are skipped without a row.
  for (const QJsonValue &v : categories) {
    if (!v.isObject()) continue;
    rows->addWidget(new HoverText(new CategoryRow(v.toObject(), false, [this](const QString &w) { pick(w); }),
                                  QColor(0, 0, 0, 89)));
  }
  rows->addStretch(1);
  column->addWidget(list);
  QScrollArea *area = scrolling(content);
  new DragScroll(area, Qt::Vertical);
  outer->addWidget(area);
  return card;
}

QWidget *CategoriesScreen::categoriesWidgetMobile_(const QJsonArray &categories) {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("categoriesMobile"));
  auto *rows = new QVBoxLayout(content);
  rows->setContentsMargins(16, 16, 16, 16);
  rows->setSpacing(6);
  bool first = true;
  for (const QJsonValue &v : categories) {
    if (!v.isObject()) continue;
    // A rule goes between rows and never before the first, so n object entries give n − 1 rules.
    if (!first) {
      auto *rule = new QFrame;
      rule->setFrameShape(QFrame::HLine);
      rule->setStyleSheet(QStringLiteral("color: rgba(158,158,158,128);"));
      rows->addWidget(rule);
    }
    first = false;
    rows->addWidget(new HoverText(new CategoryRow(v.toObject(), true, [this](const QString &w) { pick(w); }),
                                  QColor(0, 0, 0, 89)));
  }
  rows->addStretch(1);
  QScrollArea *area = scrolling(content);
  // The pull goes back to the list and loads the opening category.
  return new PullToRefresh(area, [this] { return refresh(true); });
}

QWidget *CategoriesScreen::documentsWidget_(bool withRefresh, bool backToList) {
  // Precondition: shown_ holds a success; every caller checks it before building.
  const CategoriesSuccessState &state = *shown_;
  ListBody::Options options;
  options.inset = 8;
  // Only with withRefresh does the body get a pull action; backToList decides whether that pull
  // also returns the mobile form to the list.
  if (withRefresh) options.refresh = [this, backToList] { return refresh(backToList); };
  auto *body = new ListBody(header(state), new CategoriesBuilderWidget(state.documents, state.shape.generation), options);
  body->setObjectName(QStringLiteral("categoriesDocuments"));
  connect(body->scroll(), &PagingScrollArea::nearEnd, this, [this] { scrollListener_(); });
  // Kept so that grid(), documentsArea() and scrollListener_ reach the documents now on screen.
  documents_ = body;
  return body;
}

QWidget *CategoriesScreen::wide(bool withRefresh) {
  auto *row = new QWidget;
  auto *box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(16);
  // Stretch 3 to 1: of the width left after the 16 gap, three quarters go to the documents and one
  // quarter to the list.
  box->addWidget(documentsWidget_(withRefresh), 3);
  box->addWidget(categoriesWidget_(shown_->categories), 1);
  return row;
}

// Desktop gets the pull to refresh on the documents; tablet builds the same panes without it.
QWidget *CategoriesScreen::desktopWidget_() { return shown_ ? wide(true) : nullptr; }

QWidget *CategoriesScreen::tabletWidget_() { return shown_ ? wide(false) : nullptr; }

QWidget *CategoriesScreen::mobileWidget_() {
  if (!shown_) return nullptr;
  // The pull goes back to the list as well as reloading.
  if (showDocuments_) return documentsWidget_(true, true);
  // Cleared while the list is shown, so nearing an end cannot load more documents and grid() gives
  // null.
  documents_ = nullptr;
  return categoriesWidgetMobile_(shown_->categories);
}

void CategoriesScreen::scrollListener_() {
  // More is asked for only while the success page is up and a documents body exists.
  if (cubit_ && documents_ && frame_->state() == QLatin1String("success")) cubit_->loadMoreData();
}

QCoro::Task<void> CategoriesScreen::refresh(bool backToList) {
  QPointer<CategoriesScreen> self(this);
  // The rebuild to the list happens before the load, so the list is on screen while the opening
  // category loads.
  if (backToList) {
    // The list is drawn again before the load starts.
    showDocuments_ = false;
    if (responsive_) responsive_->rebuild();
  }
  // The cubit is held by a guarded pointer and checked before use; with none, the task ends at
  // once.
  const QPointer<CategoriesCubit> cubit = cubit_;
  if (!cubit) co_return;
  // The load is always for CategoriesCubit::openingCategory, not the category on screen.
  QCoro::Task<void> task = cubit->getData(CategoriesCubit::openingCategory);
  co_await task;
}

Responsive *CategoriesScreen::responsive() const { return responsive_; }

ListBody *CategoriesScreen::documentsArea() const { return documents_; }
