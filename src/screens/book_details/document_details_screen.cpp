/*
 * Shows one document's page, driven by a `DocumentDetailCubit`. Each cubit state is rendered into
 * a single body inside a stacked layout: an initial view, a spinner, an error view with retry, or
 * the loaded page. The loaded page is a `Responsive` that holds three builders, one each for
 * mobile, tablet and desktop. Each builder makes a scrolled content widget and fills it with the
 * card, the tabs, the purchase card, the related books, the video and the contents accordion.
 * These parts share `state_`, which carries the direction flag, the favourites and the saved tab
 * indexes.
 */
#include "screens/book_details/document_details_screen.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/cubit/related_books_cubit.h"
#include "screens/book_details/detail_card.h"
#include "screens/book_details/detail_tabs.h"
#include "screens/book_details/document_style.h"
#include "screens/book_details/purchase_card.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "services/account_watch.h"
#include "services/cart_service.h"
#include "utils/utils.h"
#include "widgets/accordion.h"
#include "widgets/error_widget.h"
#include "widgets/iframe_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace docpage;

namespace {
constexpr int kColumnGap = 14;
constexpr int kGap = 12;

// The page's content in a vertical scroll view inside `parent`. The
// content is in its place before anything is put in it: under the style
// sheet, a finished tree moved into place would be styled all over again.
QWidget *scrolled(QWidget *parent, const QString &name) {
  // Returns the content widget rather than the area; `areaOf` gets the area back from it for the
  // caller.
  auto *area = new QScrollArea(parent);
  area->setObjectName(QStringLiteral("documentScroll"));
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *content = new QWidget(area->viewport());
  content->setObjectName(name);
  area->setWidget(content);
  plainScrolling(area);
  // The page scrolls by the arrows and Page keys once Tab reaches it.
  keyRing(area);
  return content;
}

QScrollArea *areaOf(QWidget *content) {
  // Walks up from the content through the viewport to the nearest enclosing scroll area.
  for (QWidget *w = content; w; w = w->parentWidget())
    if (auto *area = qobject_cast<QScrollArea *>(w)) return area;
  return nullptr;
}

// The related books: a spinner while the one request runs, then the
// carousel when the reply lists documents, else nothing.
class RelatedSlot final : public QWidget {
public:
  // Both ids are normalised here and for every reply entry, so the same document matches whichever
  // way its id is written.
  RelatedSlot(const QString &publisherId, const QJsonObject &document, const QJsonArray &favourites,
              QWidget *parent = nullptr)
      : QWidget(parent), favourites_(favourites), documentId_(CartService::normalizeId(json::text(document, QStringLiteral("id")))),
        webId_(json::text(document, QStringLiteral("web_id"))) {
    setObjectName(QStringLiteral("relatedSlot"));
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(6, 6, 6, 6);
    spinner_ = new Spinner(28, this);
    box_->addWidget(spinner_, 0, Qt::AlignCenter);
    setProperty("phase", QStringLiteral("loading"));
    load(publisherId);
  }

private:
  QCoro::Task<void> load(QString publisherId) {
    QPointer<RelatedSlot> self(this);
    // The cubit lives in the coroutine frame, so it stays alive for the whole awaited request.
    RelatedBooksCubit cubit;
    QCoro::Task<QJsonValue> task = cubit.getRelatedDataFuture(publisherId);
    const QJsonValue reply = co_await task;
    // A slot destroyed during the request must not touch its members.
    if (!self) co_return;
    delete spinner_;
    spinner_ = nullptr;
    QJsonObject body = reply.toObject();
    // The page's own document is no related book.
    QJsonArray others;
    for (const QJsonValue &v : json::array(body, QStringLiteral("data"))) {
      const QJsonObject doc = json::object(v);
      const QString id = CartService::normalizeId(json::text(doc, QStringLiteral("id")));
      const QString webId = json::text(doc, QStringLiteral("web_id"));
      // Empty ids are skipped in the comparison, so two documents that both lack an id are not
      // taken as the same.
      if ((!id.isEmpty() && id == documentId_) || (!webId.isEmpty() && webId == webId_)) continue;
      others.append(v);
    }
    // The carousel gets the reply with the filtered list in place of the original.
    body.insert(QStringLiteral("data"), others);
    if (others.isEmpty()) {
      setProperty("phase", QStringLiteral("empty"));
      box_->setContentsMargins(0, 0, 0, 0);
      // A zero height keeps an empty slot from taking space or gaps in the page's column.
      setFixedHeight(0);
      co_return;
    }
    setProperty("phase", QStringLiteral("shown"));
    box_->addWidget(new CarouselWidget(body, favourites_, loc::t("related_books"), this));
  }

  QJsonArray favourites_;
  QString documentId_;
  QString webId_;
  QVBoxLayout *box_;
  QPointer<Spinner> spinner_;
};

// The mobile page's card: white, rounded, holding every part but the related books.
QWidget *mobileCard(QWidget *parent) {
  auto *card = new Panel(16, 2, QColor(), parent);
  card->setObjectName(QStringLiteral("mobileDocumentCard"));
  return card;
}
}  // namespace

DocumentDetailsScreen::DocumentDetailsScreen(QString id, QWidget *parent)
    : QWidget(parent), id_(std::move(id)), state_(new DocumentDetailScreenState(this)), cubit_(new DocumentDetailCubit(this)) {
  setObjectName(QStringLiteral("documentDetailsScreen"));
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The listener is registered before the first render and before `getData`, so no state change is
  // missed.
  cubit_->listen([this](const DocumentDetailState &state) { render(state); }, this);
  render(cubit_->state());
  getCart();
  getFavorites();
  cubit_->getData(id_);
  // A purchase or a gift card elsewhere: the cart button and the read button
  // follow what the account now holds.
  connect(&AccountWatch::instance(), &AccountWatch::refreshWanted, this, [this] {
    getCart();
    cubit_->followAccount(id_);
  });
}

DocumentDetailsScreen::~DocumentDetailsScreen() = default;

Responsive *DocumentDetailsScreen::responsive() const {
  // Null when there is no body or when the body is a loading, error or initial view rather than
  // the loaded page.
  return body_ ? qobject_cast<Responsive *>(body_.data()) : nullptr;
}

QCoro::Task<void> DocumentDetailsScreen::getFavorites() {
  QCoro::Task<void> task = state_->getFavorites();
  co_await task;
}

QCoro::Task<void> DocumentDetailsScreen::getCart() {
  QCoro::Task<void> task = state_->getCart();
  co_await task;
}

void DocumentDetailsScreen::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // Only the flag changes here; parts already built keep the direction they were made with.
  if (event->type() == QEvent::LayoutDirectionChange) state_->isRTL = Utils::isAppDirectionRTL();
}

void DocumentDetailsScreen::render(const DocumentDetailState &state) {
  QWidget *next = nullptr;
  QString name;
  if (std::holds_alternative<DocumentDetailInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<DocumentDetailLoadingState>(state)) {
    // A second loading state keeps the running spinner instead of replacing it with a new one.
    if (body_ && body_->property("state").toString() == QLatin1String("loading")) return;
    next = statebody::centred(new LoadingWidget);
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<DocumentDetailErrorState>(state)) {
    QPointer<DocumentDetailCubit> cubit = cubit_;
    const QString id = id_;
    // The retry holds a guarded cubit and a copy of the id, so a retry after the screen is gone
    // does nothing.
    next = new AppErrorWidget([cubit, id] {
      if (cubit) cubit->getData(id);
    });
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<DocumentDetailSuccessState>(&state)) {
    next = successView(success->data);
    name = QStringLiteral("success");
  }
  // A state matching none of the cases leaves the current body in place.
  if (!next) return;
  statebody::replace(stack_, body_, next, QStringLiteral("documentBody"), name);
}

QWidget *DocumentDetailsScreen::successView(const QJsonObject &doc) {
  // The direction is read again before the builders run, because they read `state_->isRTL`.
  state_->isRTL = Utils::isAppDirectionRTL();
  return new Responsive([this, doc](QWidget *parent) { return mobileWidget(doc, parent); },
                        [this, doc](QWidget *parent) { return tabletWidget(doc, parent); },
                        [this, doc](QWidget *parent) { return desktopWidget(doc, parent); });
}

// ---------------------------------------------------------------- layouts

QWidget *DocumentDetailsScreen::desktopWidget(const QJsonObject &doc, QWidget *parent) {
  QWidget *content = scrolled(parent, QStringLiteral("documentDesktop"));
  auto *v = new QVBoxLayout(content);
  v->setContentsMargins(16, 0, 16, 16);
  v->setSpacing(0);
  v->addWidget(breadcrumbWidget(doc, content));

  auto *columns = new QHBoxLayout;
  columns->setSpacing(kColumnGap);
  v->addLayout(columns);
  auto *first = new QVBoxLayout;
  first->setSpacing(kGap);
  auto *second = new QVBoxLayout;
  second->setSpacing(0);
  // The first column takes two thirds of the width and the second one third.
  columns->addLayout(first, 2);
  columns->addLayout(second, 1);
  first->addWidget(detailWidget(doc, content));
  first->addWidget(detailTabs(doc, content));
  first->addWidget(
      relatedWidget(json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("id")), doc, content));
  first->addStretch(1);
  const QString video = json::text(doc, QStringLiteral("video"));
  if (!video.isEmpty()) {
    auto *viewer = new IframeViewer(video, content);
    second->addWidget(viewer);
    // The gap after the video appears only when the viewer actually shows a video.
    if (viewer->isShowingVideo()) second->addSpacing(kGap);
  }
  second->addWidget(purchaseWidget(doc, content));
  second->addSpacing(kGap);
  second->addWidget(contentsWidget(doc, content));
  second->addStretch(1);
  // The scroll area, not its content, becomes the layout's widget.
  return areaOf(content);
}

QWidget *DocumentDetailsScreen::tabletWidget(const QJsonObject &doc, QWidget *parent) {
  QWidget *content = scrolled(parent, QStringLiteral("documentTablet"));
  auto *v = new QVBoxLayout(content);
  v->setContentsMargins(16, 0, 16, 16);
  v->setSpacing(kGap);
  v->addWidget(breadcrumbWidget(doc, content));
  v->addWidget(detailWidget(doc, content));
  v->addWidget(detailTabs(doc, content));
  v->addWidget(
      relatedWidget(json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("id")), doc, content));
  const QString video = json::text(doc, QStringLiteral("video"));
  if (!video.isEmpty()) v->addWidget(new IframeViewer(video, content));
  v->addWidget(purchaseWidget(doc, content));
  v->addWidget(contentsWidget(doc, content));
  v->addStretch(1);
  return areaOf(content);
}

QWidget *DocumentDetailsScreen::mobileWidget(const QJsonObject &doc, QWidget *parent) {
  QWidget *content = scrolled(parent, QStringLiteral("documentMobile"));
  auto *v = new QVBoxLayout(content);
  v->setContentsMargins(8, 8, 8, 16);
  v->setSpacing(kGap);
  QWidget *card = mobileCard(content);
  auto *c = new QVBoxLayout(card);
  const QMargins m = card->contentsMargins();
  // The card's layout adds 12, 4, 12 and 12 to the card's own margins.
  c->setContentsMargins(m.left() + 12, m.top() + 4, m.right() + 12, m.bottom() + 12);
  c->setSpacing(kGap);
  v->addWidget(card);
  c->addWidget(breadcrumbWidget(doc, card));
  c->addWidget(detailWidgetMobile(doc, card));
  c->addWidget(purchaseWidgetMobile(doc, card));
  c->addWidget(detailTabsMobile(doc, card));
  const QString video = json::text(doc, QStringLiteral("video"));
  if (!video.isEmpty()) c->addWidget(new IframeViewer(video, card));
  // The related books sit outside the white card, directly in the page's column.
  v->addWidget(
      relatedWidget(json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("id")), doc, content));
  v->addStretch(1);
  return areaOf(content);
}

// ---------------------------------------------------------------- cards

QWidget *DocumentDetailsScreen::breadcrumbWidget(const QJsonObject &doc, QWidget *parent) {
  return detailcard::breadcrumbWidget(doc, parent);
}

QWidget *DocumentDetailsScreen::detailWidget(const QJsonObject &doc, QWidget *parent) {
  return detailcard::card(doc, false, state_->isRTL, parent);
}

QWidget *DocumentDetailsScreen::detailWidgetMobile(const QJsonObject &doc, QWidget *parent) {
  return detailcard::card(doc, true, state_->isRTL, parent);
}

QWidget *DocumentDetailsScreen::purchaseWidget(const QJsonObject &doc, QWidget *parent) {
  return new PurchaseCard(state_, doc, false, parent);
}

QWidget *DocumentDetailsScreen::purchaseWidgetMobile(const QJsonObject &doc, QWidget *parent) {
  return new PurchaseCard(state_, doc, true, parent);
}

QWidget *DocumentDetailsScreen::detailTabs(const QJsonObject &doc, QWidget *parent) {
  return new DetailTabs(state_, doc, false, parent);
}

QWidget *DocumentDetailsScreen::detailTabsMobile(const QJsonObject &doc, QWidget *parent) {
  return new DetailTabs(state_, doc, true, parent);
}

QWidget *DocumentDetailsScreen::relatedWidget(const QString &publisherId, const QJsonObject &document, QWidget *parent) {
  return new RelatedSlot(publisherId, document, state_->favourites, parent);
}

QWidget *DocumentDetailsScreen::contentsWidget(const QJsonObject &doc, QWidget *parent) {
  Accordion::Style style;
  style.font = docpage::font("yekan", 16, true);
  auto *accordion = new Accordion(style, parent);
  accordion->setObjectName(QStringLiteral("contentsAccordion"));
  // Contents grow to fit their text; the summary is capped at 320 and scrolls within itself past
  // that.
  accordion->addSection(loc::t("roster"),
                        [](QPainter &p, const QRectF &box, const QColor &c) { paintIcon(p, Icon::Menu, box, c); },
                        DetailTabs::htmlPage(doc, QStringLiteral("contents"), true, true));
  // The summary scrolls in a view of its own past 320.
  QWidget *summary = DetailTabs::htmlPage(doc, QStringLiteral("summary"), true, true, 320);
  accordion->addSection(loc::t("summery"),
                        [](QPainter &p, const QRectF &box, const QColor &c) { paintIcon(p, Icon::Document, box, c); },
                        summary);
  return accordion;
}
