/*
 * Builds the document page's purchase card and rebuilds it whole each time refresh runs: on
 * construction, on the page's marksChanged and on every new state of the application-wide cart
 * cubit. PurchaseInfo::of works the shown facts out of the document once, in the constructor.
 * refresh writes the favourite and in-cart marks into the page, then build throws the old panel
 * away and assembles a new one from the part builders, in a mobile or a desktop layout. Taps run
 * the actions: the cart operation and the bookmark toggle await their service, then ask the page
 * to reload its cart or favourites. Keyboard focus is carried across each rebuild by object name.
 */
#include "screens/book_details/purchase_card.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/detail_card.h"
#include "screens/book_details/document_page_state.h"
#include "screens/book_details/document_style.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "services/cart_service.h"
#include "services/favorite_service.h"
#include "services/message_service.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/file_downloader.h"
#include "widgets/hover_text.h"
#include "widgets/welcome_loading_animation.h"

#include <QDebug>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

using namespace docpage;

namespace {
// A one-pixel strip in the divider colour, set through the palette's Window role;
// autoFillBackground is what makes the widget paint that role.
QWidget *hairline(QWidget *parent) {
  auto *line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, divider);
  line->setPalette(pal);
  return line;
}

QWidget *hover(QWidget *child, QWidget *parent) {
  // Buttons darken a little under the pointer.
  auto *h = new HoverText(child, QColor(0, 0, 0, 30), parent);
  // The wrapper copies the child's size policy, so it stretches in the layout as the child would
  // have.
  h->setSizePolicy(child->sizePolicy());
  return h;
}

// The cart cubit from the application scope; every caller here checks it for null before use.
AddToCartCubit *cartCubit() { return AppScope::instance().get<AddToCartCubit>(); }
}  // namespace

// ---------------------------------------------------------------- derived values

PurchaseInfo PurchaseInfo::of(const QJsonObject &doc) {
  PurchaseInfo info;
  // pageId is the "id" text after removeLeadingZeros; refresh and the cart and bookmark calls all
  // match and send this form.
  info.pageId = DocumentDetailScreenState::removeLeadingZeros(json::text(doc, QStringLiteral("id")));
  info.bookKey = DocumentDetailScreenState::bookKey(doc);
  // With the unit suffix, one call gives the free flag, the price text and the struck text
  // together.
  const price::Texts prices = price::of(doc, price::Suffix::Unit);
  info.free = prices.free;
  info.priceText = prices.price;
  info.struckText = prices.struck;

  // A missing file_type reads as 0 and, like any value other than 1, 2 or 3, leaves fileTypeLabel
  // empty through the default branch.
  info.fileType = int(json::integer(doc, QStringLiteral("file_type"), 0));
  switch (info.fileType) {
    case 1: info.fileTypeLabel = loc::t("book_type_text"); break;
    case 2: info.fileTypeLabel = QStringLiteral("PDF"); break;
    case 3: info.fileTypeLabel = QStringLiteral("ePUB"); break;
    default: break;
  }
  info.isBought = json::boolean(doc, QStringLiteral("is_bought"));
  info.hasSample = json::boolean(doc, QStringLiteral("has_sample"));
  return info;
}

QString PurchaseInfo::printedEditionUrl(const QJsonObject &doc) {
  // Only a trimmed, non-empty text is returned, and only when it parses in strict mode as a valid
  // URL with a host and an http or https scheme, compared in lower case. Anything else gives an
  // empty string, which tapPrintedEdition takes as no printed edition.
  const QString text = json::text(doc, QStringLiteral("printed_edition")).trimmed();
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return text;
}

// ---------------------------------------------------------------- card

PurchaseCard::PurchaseCard(DocumentDetailScreenState *page, const QJsonObject &doc, bool mobile, QWidget *parent)
    : QWidget(parent), page_(page), doc_(doc), info_(PurchaseInfo::of(doc)), mobile_(mobile) {
  setObjectName(QStringLiteral("purchaseCard"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Without a page there is no marks signal, and the card is built only by the constructor and by
  // cart states.
  if (page_) connect(page_, &DocumentDetailScreenState::marksChanged, this, &PurchaseCard::refresh);
  // Any new cart state, the loading one included, rebuilds the card; that is how mainButton swaps
  // the cart button for the loading sign while an add or remove runs.
  if (AddToCartCubit *cubit = cartCubit()) cubit->listen([this](const AddToCartState &) { refresh(); }, this);
  // The first build; without it the card would stay empty until a mark or a cart state changed.
  refresh();
}

void PurchaseCard::refresh() {
  if (page_) {
    // The marks are written into the page state, where iconsRow, mainButton and tapCartButton read
    // them; with no page nothing is stored, and the card shows not-favourite and not-in-cart.
    page_->isFavorite = FavoriteService::contains(page_->favourites, info_.pageId);
    page_->isInCart = CartService::containsId(page_->cartItems, info_.pageId);
  }
  build();
}

void PurchaseCard::build() {
  // The control that has the keyboard is made anew below: the keyboard
  // goes on to its new self, so a key press does not lose its place. While
  // a control is away (the cart button behind the loading sign) the card
  // itself holds the keyboard for it.
  QString focused;
  // Only a focused widget inside the old panel is remembered, by object name; if the card itself
  // holds focus, the name left in awayFocus_ by the last build is used instead. A focused control
  // with no object name gives an empty name, so its focus is not carried over.
  if (QWidget *f = QApplication::focusWidget(); content_ && content_->isAncestorOf(f)) focused = f->objectName();
  else if (f == this) focused = awayFocus_;
  // Cleared before building; the end of this build sets it again only if the named control is
  // still missing.
  awayFocus_.clear();
  // Held here first: a hidden control would pass the keyboard on down the window.
  if (!focused.isEmpty()) setFocus(Qt::OtherFocusReason);
  // The old panel leaves the layout and is hidden at once, but it is deleted later from the event
  // loop, so a build started from inside one of its own handlers does not delete the widget still
  // handling that event.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // With no page the card lays out right to left.
  const bool rtl = page_ ? page_->isRTL : true;
  // Made in its place: under the style sheet a moved card is styled again.
  Panel *panel = mobile_ ? new Panel(0, 0, QColor(), this) : new Panel(16, 3, QColor(), this);
  panel->setObjectName(QStringLiteral("purchasePanel"));
  // The fixed height is 220 on mobile, else 340 right to left or 360 left to right, plus the
  // panel's own content margins, so the room Panel keeps for its shadow does not eat into the
  // content.
  const int height = mobile_ ? 220 : (rtl ? 340 : 360);
  panel->setFixedHeight(height + panel->contentsMargins().top() + panel->contentsMargins().bottom());
  auto *outer = new QVBoxLayout(panel);
  const QMargins m = panel->contentsMargins();
  // On desktop the inner margins add 14, 10, 14 and 12 pixels to the panel's margins; on mobile
  // they add nothing.
  outer->setContentsMargins(m.left() + (mobile_ ? 0 : 14), m.top() + (mobile_ ? 0 : 10), m.right() + (mobile_ ? 0 : 14),
                            m.bottom() + (mobile_ ? 0 : 12));
  outer->setSpacing(mobile_ ? 8 : 0);

  // upper and lower each take a stretch of 1 in outer, so they split the panel's height in half.
  auto *upper = new QWidget(panel);
  auto *up = new QVBoxLayout(upper);
  up->setContentsMargins(0, 0, 0, 0);
  up->setSpacing(4);
  auto *lower = new QWidget(panel);
  auto *low = new QVBoxLayout(lower);
  low->setContentsMargins(0, 4, 0, 0);
  low->setSpacing(5);

  if (mobile_) {
    // Mobile: a hairline, then the icons beside the price (stretch 7) over the rating row (5);
    // below that, the main button over a row where the sample takes two parts and the printed
    // button three. Without a sample, the printed button fills the row.
    up->addWidget(hairline(upper));
    auto *top = new QWidget(upper);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(iconsRow(top));
    topRow->addWidget(priceRow(top), 1);
    up->addWidget(top, 7);
    up->addWidget(ratingRow(upper), 5);

    low->addWidget(mainButton(lower), 1);
    auto *row = new QWidget(lower);
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(12);
    if (info_.hasSample) r->addWidget(sampleButton(row), 2);
    r->addWidget(printedButton(row), 3);
    low->addWidget(row, 1);
  } else {
    // Desktop: the facts (4) over a hairline and a block of rating (5) over price (7); below that,
    // the main and printed buttons on lines of their own, then the sample and the icons.
    up->addWidget(factsRow(upper), 4);
    up->addWidget(hairline(upper));
    auto *block = new QWidget(upper);
    auto *b = new QVBoxLayout(block);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(2);
    b->addWidget(ratingRow(block), 5);
    b->addWidget(priceRow(block), 7);
    up->addWidget(block, 5);

    low->addWidget(mainButton(lower), 1);
    low->addWidget(printedButton(lower), 1);
    auto *row = new QWidget(lower);
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    // The sample takes half the row; the icons stand at its end.
    if (info_.hasSample) r->addWidget(sampleButton(row), 1);
    auto *icons = new QWidget(row);
    auto *i = new QHBoxLayout(icons);
    i->setContentsMargins(0, 0, 0, 0);
    i->addStretch(1);
    i->addWidget(iconsRow(icons));
    // Without a sample, the icons cell fills the whole row, and its leading stretch still keeps
    // the icons at the row's end.
    r->addWidget(icons, 1);
    low->addWidget(row, 1);
  }
  outer->addWidget(upper, 1);
  outer->addWidget(lower, 1);
  // From here on content_ is the new panel, which the next build removes.
  content_ = panel;
  layout()->addWidget(panel);
  // At once, not from the loop: the card never stands empty for a frame.
  if (isVisible()) panel->show();
  if (focused.isEmpty()) return;
  // The first child of that name takes focus if it accepts any. Otherwise, for example when the
  // cart button stands behind the loading sign, the name stays in awayFocus_, and the card, which
  // took focus above, holds it until a later build finds the control again.
  if (auto *again = panel->findChild<QWidget *>(focused); again && again->focusPolicy() != Qt::NoFocus)
    again->setFocus(Qt::TabFocusReason);
  else
    awayFocus_ = focused;
}

// Three cells of equal width: file type, page count and release date, each a grey heading over a
// bold 15-pixel value, centred between stretches.
QWidget *PurchaseCard::factsRow(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  auto *row = new QWidget(parent);
  row->setObjectName(QStringLiteral("factsRow"));
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 4);
  h->setSpacing(6);
  auto fact = [&](const QString &heading, const QString &value, int headingSize, const char *object) {
    auto *cell = new QWidget(row);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QLabel *head = label(heading, docpage::font(family(rtl), headingSize), grey, cell);
    head->setAlignment(Qt::AlignCenter);
    QLabel *val = label(value, docpage::font(family(rtl), 15, true), ink, cell);
    val->setObjectName(QString::fromLatin1(object));
    val->setAlignment(Qt::AlignCenter);
    v->addStretch(1);
    v->addWidget(head);
    v->addWidget(val);
    v->addStretch(1);
    h->addWidget(cell, 1);
  };
  // An unknown file type shows its heading over an empty value.
  fact(loc::t("book_type"), info_.fileTypeLabel, 14, "fileTypeLabel");
  // The page value is a space, the localised word, a space and the "page" field; its heading is 16
  // pixels right to left and 13 pixels otherwise.
  fact(loc::t("page_amount"),
       QLatin1Char(' ') + loc::t("page") + QLatin1Char(' ') + json::text(doc_, QStringLiteral("page")), rtl ? 16 : 13,
       "pageCount");
  fact(loc::t("release_date"), json::text(doc_, QStringLiteral("publish_date")), 14, "releaseDate");
  return row;
}

// The rating takes one part of four and the tags take three; the rate and its count are shown as
// the document gives them, the count in brackets, for example "(12)".
QWidget *PurchaseCard::ratingRow(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  auto *row = new QWidget(parent);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto *rating = new QWidget(row);
  rating->setObjectName(QStringLiteral("ratingView"));
  auto *r = new QHBoxLayout(rating);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(3);
  // An IconButton used only as a picture: its clicked signal is connected to nothing.
  auto *star = new IconButton(Icon::Star, 18, docpage::star, rating);
  star->setCursor(Qt::ArrowCursor);
  star->setFocusPolicy(Qt::NoFocus);  // a picture here, not a control
  r->addWidget(star);
  QLabel *rate = label(json::text(doc_, QStringLiteral("rate")), docpage::font(family(rtl), 15, true), ink, rating);
  rate->setObjectName(QStringLiteral("rateText"));
  r->addWidget(rate);
  QLabel *count = label(QStringLiteral("(") + json::text(doc_, QStringLiteral("rate_count")) + QStringLiteral(")"),
                        docpage::font(family(rtl), 11), grey, rating);
  count->setObjectName(QStringLiteral("rateCount"));
  r->addWidget(count);
  r->addStretch(1);
  h->addWidget(rating, 1);
  // The tags come from the "data" array inside the document's "tags" object.
  QWidget *tags =
      detailcard::tagWidget(json::array(json::object(doc_, QStringLiteral("tags")), QStringLiteral("data")), row);
  h->addWidget(tags, 3);
  return row;
}

// A bold title, then the amounts, which are smaller on mobile (14 and 16 pixels) than on desktop
// (16 and 22).
QWidget *PurchaseCard::priceRow(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  auto *row = new QWidget(parent);
  row->setObjectName(QStringLiteral("priceRow"));
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  QLabel *title = label(loc::t("price") + QStringLiteral(": "), docpage::font(family(rtl), mobile_ ? 14 : 16, true), ink, row);
  // An amount with a Persian unit would otherwise read in the unit's direction.
  QLabel *struck = label(Utils::inInterfaceDirection(info_.struckText), docpage::font(family(rtl), mobile_ ? 14 : 16), grey, row);
  QFont sf = struck->font();
  sf.setStrikeOut(true);
  struck->setFont(sf);
  struck->setObjectName(QStringLiteral("struckPrice"));
  // The struck label is hidden when there is no struck text, and a hidden widget takes no room in
  // the row.
  struck->setVisible(!info_.struckText.isEmpty());
  QLabel *price = label(Utils::inInterfaceDirection(info_.priceText), docpage::font(family(rtl), mobile_ ? 16 : 22, true), brand, row);
  price->setObjectName(QStringLiteral("priceText"));
  auto *amounts = new QWidget(row);
  auto *a = new QHBoxLayout(amounts);
  a->setContentsMargins(0, 0, 0, 0);
  a->setSpacing(8);
  // Free reads from the start of the line; a price sits at its end.
  if (!info_.free) a->addStretch(1);
  a->addWidget(struck);
  a->addWidget(price);
  if (info_.free) a->addStretch(1);
  // On mobile the title keeps its own width and the amounts take the rest; on desktop the two
  // split the row 1 to 3.
  h->addWidget(title, mobile_ ? 0 : 1);
  h->addWidget(amounts, mobile_ ? 1 : 3);
  return row;
}

// Share and bookmark, 28 pixels each; the bookmark is drawn filled when the page's favourite mark,
// set by refresh before each build, is on.
QWidget *PurchaseCard::iconsRow(QWidget *parent) {
  auto *row = new QWidget(parent);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto *share = new IconButton(Icon::Share, 28, brand, row);
  share->setObjectName(QStringLiteral("shareButton"));
  // The task tapShare returns is not awaited here; the click only starts it.
  connect(share, &IconButton::clicked, this, [this] { tapShare(); });
  h->addWidget(share);
  const bool favorite = page_ && page_->isFavorite;
  auto *bookmark = new IconButton(favorite ? Icon::BookmarkFilled : Icon::Bookmark, 28, brand, row);
  bookmark->setObjectName(QStringLiteral("bookmarkButton"));
  connect(bookmark, &IconButton::clicked, this, [this] { tapBookmark(); });
  h->addWidget(bookmark);
  return row;
}

// Three cases, in this order: while the cubit is loading, a centred loading animation takes the
// button's place, with no control named cartButton; a bought document gets the read button inside
// the downloader; any other gets the cart button, labelled by the in-cart mark.
QWidget *PurchaseCard::mainButton(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  AddToCartCubit *cubit = cartCubit();
  if (cubit && std::holds_alternative<AddToCartLoadingState>(cubit->state())) {
    auto *wait = new QWidget(parent);
    wait->setObjectName(QStringLiteral("cartLoading"));
    auto *h = new QHBoxLayout(wait);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new WelcomeLoadingAnimation(brand, 25, wait), 0, Qt::AlignCenter);
    return wait;
  }
  if (info_.isBought) {
    // Only the outermost wrapper is given parent; the button and the downloader are passed in
    // without one.
    auto *read = new FilledButton(loc::t("view_book"), docpage::font(family(rtl), 15, true));
    read->setObjectName(QStringLiteral("viewBookButton"));
    return hover(downloader(read, false, nullptr), parent);
  }
  const bool inCart = page_ && page_->isInCart;
  auto *cart = new FilledButton(inCart ? loc::t("remove_from_cart") : loc::t("add_to_cart"), docpage::font(family(rtl), 15, true));
  cart->setObjectName(QStringLiteral("cartButton"));
  cart->setProperty("inCart", inCart);
  // The click does not carry a direction: tapCartButton reads the in-cart mark again when it runs.
  connect(cart, &FilledButton::clicked, this, &PurchaseCard::tapCartButton);
  return hover(cart, parent);
}

QWidget *PurchaseCard::downloader(QWidget *button, bool sample, QWidget *parent) {
  // The page names the archive and the address by the id without its "00".
  auto *d = DynamicFileDownloader::forDocument(doc_.toVariantMap(), sample, button, true, parent);
  d->setObjectName(sample ? QStringLiteral("sampleDownloader") : QStringLiteral("viewBookDownloader"));
  // Expanding sideways, so the button it holds fills its cell.
  d->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return d;
}

// A pale brand-tinted fill with brand text; on mobile the downloader goes straight into parent
// with no hover wrapper.
QWidget *PurchaseCard::sampleButton(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  auto *sample = new FilledButton(loc::t("download_sample"), docpage::font(family(rtl), 14, true));
  sample->setObjectName(QStringLiteral("sampleButton"));
  sample->setColors(QColor(0xFFE6F4F2), brand);
  if (mobile_) return downloader(sample, true, parent);
  return hover(downloader(sample, true, nullptr), parent);
}

QWidget *PurchaseCard::printedButton(QWidget *parent) {
  const bool rtl = page_ ? page_->isRTL : true;
  auto *printed = new FilledButton(loc::t("buy_physical_book"), docpage::font(family(rtl), 14, true));
  printed->setObjectName(QStringLiteral("printedButton"));
  printed->setColors(Qt::white, brand);
  printed->setStyleSheet(QString());
  connect(printed, &FilledButton::clicked, this, &PurchaseCard::tapPrintedEdition);
  // The white button sits inside an 8-radius panel outlined in the brand colour; the 1-pixel
  // margins leave that outline showing round the button.
  auto *framed = new Panel(8, 0, brand);
  auto *box = new QVBoxLayout(framed);
  box->setContentsMargins(1, 1, 1, 1);
  box->addWidget(printed);
  framed->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return hover(framed, parent);
}

// ---------------------------------------------------------------- actions

void PurchaseCard::tapCartButton() {
  // busy_ blocks a second tap while this card's own operation runs, and the cubit's loading state
  // blocks one while an operation started anywhere is running.
  if (busy_) return;
  AddToCartCubit *cubit = cartCubit();
  if (!cubit || std::holds_alternative<AddToCartLoadingState>(cubit->state())) return;
  // The direction is read from the mark at tap time: a document in the cart is removed, any other
  // is added.
  runCartOperation(page_ && page_->isInCart);
}

QCoro::Task<void> PurchaseCard::runCartOperation(bool remove) {
  // The card, the page and the cubit may each be gone when an await returns; these guarded
  // pointers are checked before they are used again.
  QPointer<PurchaseCard> self(this);
  QPointer<DocumentDetailScreenState> page = page_;
  QPointer<AddToCartCubit> cubit = cartCubit();
  if (!cubit) co_return;
  // busy_ is set before the first await and cleared after it only if the card still exists.
  busy_ = true;
  QCoro::Task<void> task = remove ? cubit->deleteFromCart(info_.pageId, this) : cubit->addToCart(info_.pageId, this);
  co_await task;
  // The page reload below goes on through its own pointer even if the card is gone.
  if (self) self->busy_ = false;
  // Whatever the outcome, the button follows the copy as it now is.
  if (page) {
    QCoro::Task<void> reload = page->getCart();
    co_await reload;
  }
}

void PurchaseCard::tapPrintedEdition() {
  const QString address = PurchaseInfo::printedEditionUrl(doc_);
  // With no openable address, the user gets a message that the printed edition is not available,
  // sent through successMsg.
  if (address.isEmpty()) {
    MessageService::successMsg(this, loc::t("physical_book_is_not_available"));
    return;
  }
  QString error;
  // A failed launch is only logged, with the error text that launchURL filled in.
  if (!Utils::launchURL(address, &error)) qWarning().noquote() << error;
}

QCoro::Task<void> PurchaseCard::tapBookmark() {
  QPointer<PurchaseCard> self(this);
  QPointer<DocumentDetailScreenState> page = page_;
  const QString id = info_.pageId;
  // A service made for this one call; it lives in the coroutine frame until the call ends.
  // addToFavorite's result is not read, and the page reloads its favourites in every case, as long
  // as the page still exists.
  FavoriteService service;
  QCoro::Task<std::optional<QJsonValue>> toggle = service.addToFavorite(id, this);
  co_await toggle;
  if (!page) co_return;
  QCoro::Task<void> reload = page->getFavorites();
  co_await reload;
}

QCoro::Task<void> PurchaseCard::tapShare() {
  // A missing producer or publisher leaves its box off the card.
  const QString image = json::text(doc_, QStringLiteral("image"));
  const QString title = json::text(doc_, QStringLiteral("title"));
  const QString producer = json::text(json::object(doc_, QStringLiteral("producer")), QStringLiteral("title"));
  const QString publisher = json::text(json::object(doc_, QStringLiteral("publisher")), QStringLiteral("title"));
  const QString webId = json::text(doc_, QStringLiteral("web_id"));
  DynamicImageGenerator spare;
  // With no page, a generator made for this call does the work; as a local of the coroutine it
  // lives until the share ends.
  DynamicImageGenerator &generator = page_ ? page_->imageGenerator : spare;
  QCoro::Task<void> task = generator.generateAndShareImage(this, image, title, producer, publisher, webId);
  co_await task;
}
