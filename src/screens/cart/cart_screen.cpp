/*
 * Builds and drives the cart page. A stacked layout shows one body per cart state. Each success
 * builds a Responsive view, whose mobile or desktop form is put together from the cart column, the
 * invoice and an accordion of three sections. onState copies the success into the page's fields,
 * priceCount derives the payable sum, and refresh pushes the fields into whichever widgets exist
 * now; these are held through QPointer, so rebuilt or deleted widgets are skipped. startRequest
 * and endRequest keep a count of running requests, and busy() reads that count to disable every
 * control that would start another. Before each body swap the focused widget's name is noted, and
 * it is restored once the new view has built its form.
 */
#include "screens/cart/cart_screen.h"

#include "core/app_scope.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/book_details/document_style.h"
#include "screens/cart/cart_widgets.h"
#include "screens/cart/cubit/add_to_cart_cubit.h"
#include "screens/cart/payment_method_dialog.h"
#include "services/account_watch.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/price.h"
#include "utils/utils.h"
#include "widgets/accordion.h"
#include "widgets/error_widget.h"
#include "widgets/loading_widget.h"
#include "widgets/responsive.h"
#include "widgets/state_body.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <array>

using namespace docpage;

namespace {
// A grey rule one pixel high that spans the layout's width; it sits under the cart title.
QWidget *hline(QWidget *parent) {
  auto *line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
  return line;
}

// Wraps content in a frameless area that scrolls only vertically: setWidgetResizable sizes the
// content to the area's width, and with the horizontal bar off nothing can be scrolled sideways.
QScrollArea *scrolling(QWidget *content, QWidget *parent) {
  auto *area = new QScrollArea(parent);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(content);
  plainScrolling(area);
  // It scrolls by the arrows and Page keys once Tab reaches it.
  keyRing(area);
  return area;
}

// The mobile page: the body fills it, the invoice lies over its bottom.
class BottomFixed final : public QWidget {
public:
  // Both widgets become children here, and raise keeps the bottom widget drawn and clickable above
  // the content it overlaps.
  BottomFixed(QWidget *content, QWidget *bottom, QWidget *parent) : QWidget(parent), content_(content), bottom_(bottom) {
    content->setParent(this);
    bottom->setParent(this);
    bottom->raise();
  }

protected:
  // The content gets the whole rect, and the bottom widget keeps its own height, pinned to the
  // lower edge: on a 600-high page with a 120-high invoice, the invoice sits at y 480. The content
  // is not shortened, so whatever lies under the invoice must be able to scroll out from under it.
  void resizeEvent(QResizeEvent *) override {
    content_->setGeometry(rect());
    const int h = bottom_->height();
    bottom_->setGeometry(0, height() - h, width(), h);
  }

private:
  QWidget *content_;
  QWidget *bottom_;
};

// An arrow that points back against the reading direction.
class BackArrow final : public QWidget {
public:
  explicit BackArrow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cartBack"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
  }
  // Called on a release inside the arrow; if it is left empty, a tap does nothing.
  std::function<void()> onTap;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Back is to the right in a right-to-left page: it follows the layout.
    const double dir = layoutDirection() == Qt::RightToLeft ? 1 : -1;
    const QPointF c(width() / 2.0, height() / 2.0);
    // With dir -1 (left to right) the shaft runs from c+9 to c-9, and both barbs meet at c-9, so
    // the head points left; with dir 1 everything mirrors and it points right.
    p.drawLine(c - QPointF(dir * 9, 0), c + QPointF(dir * 9, 0));
    p.drawLine(c + QPointF(dir * 9, 0), c + QPointF(dir * 3, -6));
    p.drawLine(c + QPointF(dir * 9, 0), c + QPointF(dir * 3, 6));
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    // Only a release still over the arrow counts, so pressing and then dragging off cancels the
    // tap.
    if (rect().contains(event->position().toPoint()) && onTap) onTap();
  }
};

// The brand-coloured header of the mobile page.
class BrandBox final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), brand);
  }
};
}  // namespace

CartScreen::CartScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cartScreen"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  isRTL = Utils::isAppDirectionRTL();

  cubit_ = AppScope::instance().get<CartCubit>();
  // With no CartCubit in the app scope, the page shows an empty initial body, never loads, and
  // never subscribes to the account watcher.
  if (!cubit_) {
    showBody(new QWidget(this), "initial");
    return;
  }
  // The listener is tied to this page as its context, and onState is called once by hand so the
  // current state shows before the first change arrives.
  cubit_->listen([this](const CartState &state) { onState(state); }, this);
  onState(cubit_->state());
  // Every opening loads afresh, and so does a return from the bank's page:
  // a document paid there leaves the cart.
  cubit_->getData();
  // A refresh request is ignored while busy(), so a reload cannot rebuild the page under a running
  // payment or charge.
  connect(&AccountWatch::instance(), &AccountWatch::refreshWanted, this, [this] {
    if (cubit_ && !busy()) cubit_->getData();
  });
}

CartScreen::~CartScreen() {
  // Closes a payment dialog still open over the page; once the dialog has gone, the QPointer is
  // null and nothing happens.
  if (dialog_) dialog_->close();
}

void CartScreen::showBody(QWidget *body, const char *state) {
  // Focus is noted before the swap, while the old body still holds it.
  noteFocus_();
  body->setProperty("state", QString::fromLatin1(state));
  // The new body is shown before the old one is scheduled for deletion, so the stack is never
  // empty. deleteLater lets the old body finish any signal it is still handling. Passing the
  // current body again keeps it.
  stack_->addWidget(body);
  stack_->setCurrentWidget(body);
  if (body_ && body_ != body) body_->deleteLater();
  body_ = body;
}

void CartScreen::noteFocus_() {
  const QWidget *focus = QApplication::focusWidget();
  // Only a named, focused widget inside a success body is remembered. In a success, loading,
  // success cycle the name noted when leaving the first success survives the loading body, because
  // a loading body's swap never overwrites it.
  if (focus && body_ && body_->property("state").toString() == QLatin1String("success") && body_->isAncestorOf(focus) &&
      !focus->objectName().isEmpty())
    focusName_ = focus->objectName();
}

void CartScreen::restoreFocus_() {
  // This runs right after a success body is shown and again on each formChanged, because the named
  // target may only exist once Responsive has built its form.
  if (focusName_.isEmpty() || !responsive_ || body_ != responsive_) return;
  // Only while the keyboard is still in this page (or nowhere): a reader who
  // went on elsewhere keeps the focus where they put it.
  const QWidget *focus = QApplication::focusWidget();
  if (focus && !isAncestorOf(focus)) {
    focusName_.clear();
    return;
  }
  auto *target = responsive_->findChild<QWidget *>(focusName_);
  // A hidden or disabled target keeps the name, so a later form change can still try it.
  if (!target || !target->isVisibleTo(responsive_) || !target->isEnabled()) return;
  focusName_.clear();
  target->setFocus(Qt::OtherFocusReason);
}

void CartScreen::onState(const CartState &state) {
  // The direction is read again on every state, so the body built next follows a language change.
  isRTL = Utils::isAppDirectionRTL();
  if (std::holds_alternative<CartInitial>(state)) {
    showBody(statebody::initialView(this), "initial");
  } else if (std::holds_alternative<CartLoadingState>(state)) {
    showBody(new LoadingWidget(this), "loading");
  } else if (std::holds_alternative<CartErrorState>(state)) {
    // The retry holds the cubit through QPointer, so a retry tapped after the cubit has gone does
    // nothing.
    QPointer<CartCubit> cubit(cubit_);
    showBody(new AppErrorWidget([cubit] {
               if (cubit) cubit->getData();
             }, this),
             "error");
  } else if (const auto *success = std::get_if<CartSuccessState>(&state)) {
    // The copy is what the builders and later payments read for the user, the cart and the credit
    // packages.
    success_ = *success;
    // A cart without a "data" array gives an empty list, which counts as nothing to pay for.
    items = success_.cart.value(QStringLiteral("data")).toArray();
    // Nothing left to pay for (paid or emptied elsewhere): no payment is offered.
    if (items.isEmpty() && dialog_) dialog_->close();
    // Responsive gets three builders: the first two make the mobile form and the third the desktop
    // form. Each reads the fields set just above.
    auto *responsive = new Responsive([this] { return mobileWidget(); }, [this] { return mobileWidget(); },
                                      [this] { return desktopWidget(); }, this);
    responsive_ = responsive;
    connect(responsive, &Responsive::formChanged, this, &CartScreen::restoreFocus_);
    showBody(responsive, "success");
    // priceCount refreshes whichever invoice is current, and both form builders call refresh
    // themselves, so the figures reach the new invoice whichever runs first.
    priceCount();
    restoreFocus_();
  }
}

void CartScreen::priceCount() {
  // payableOf gives no value when some price cannot be paid. Then payable is 0, and the invoice is
  // handed nullopt instead of that 0.
  const std::optional<qint64> sum = cartpage::payableOf(items, discountAmount);
  pricesKnown = sum.has_value();
  payable = sum.value_or(0);
  refresh();
}

void CartScreen::refresh() {
  // The invoice receives the item count, the sum (or nullopt when it is unknown), and whether
  // paying is blocked.
  if (invoice_) invoice_->update(int(items.size()), pricesKnown ? std::optional<qint64>(payable) : std::nullopt, busy());
  if (codeConfirm_) {
    // A hidden button hands the keyboard to whatever comes next in the window.
    if (isCodeLoading && codeConfirm_->hasFocus() && codeField_) codeField_->setFocus(Qt::OtherFocusReason);
    codeConfirm_->setVisible(!isCodeLoading);
  }
  if (codeSpinner_) codeSpinner_->setVisible(isCodeLoading);
  if (walletPay_) walletPay_->setEnabled(!busy());
  if (giftButton_) {
    giftButton_->setText(isGift ? loc::t("delete_gift") : loc::t("gift"));
    // Switching the gift mid-payment would change what the running payment is for.
    giftButton_->setEnabled(!busy());
  }
  if (emailBox_) emailBox_->setVisible(contactType == QLatin1String("email"));
  if (phoneBox_) phoneBox_->setVisible(contactType != QLatin1String("email"));
  // Error texts are recomputed only after the first submit, so an untouched form shows no red.
  // From then on, each refresh revalidates the current field texts.
  if (showErrors_) {
    if (emailErrorLabel_) emailErrorLabel_->setText(cartpage::emailError(emailController));
    if (phoneErrorLabel_) phoneErrorLabel_->setText(cartpage::phoneError(phoneController));
    if (nameErrorLabel_) nameErrorLabel_->setText(cartpage::nameError(nameController));
    if (messageErrorLabel_) messageErrorLabel_->setText(cartpage::messageError(messageController));
  }
  // A label is visible only while errors are on and it has text, so a field that passes takes no
  // space for its error.
  for (QLabel *l : {emailErrorLabel_.data(), phoneErrorLabel_.data(), nameErrorLabel_.data(), messageErrorLabel_.data()})
    if (l) l->setVisible(showErrors_ && !l->text().isEmpty());
  // An open payment dialog's panel is told to refresh too, so it can follow busy() and the gift
  // state.
  if (auto *panel = qobject_cast<PaymentMethodDialog *>(dialogPanel_.data())) panel->refresh();
}

void CartScreen::startRequest() {
  ++requestsRunning_;
  refresh();
}

void CartScreen::endRequest() {
  // The count is clamped at 0. An unmatched end would otherwise leave -1, the next start would
  // reach only 0, and busy() would read false during that request.
  requestsRunning_ = std::max(0, requestsRunning_ - 1);
  refresh();
}

void CartScreen::endRequest(const QJsonValue &result, const std::optional<QString> &refusal) {
  // An empty array signals failure. The service's refusal words are shown, and the cart is
  // reloaded through refused; without them the general error is shown. Any other result is silent
  // here.
  if (result.isArray() && result.toArray().isEmpty()) {
    if (refusal) refused(*refusal);
    else MessageService::errorMsg(this, loc::t("an_error_occurred"));
  }
  endRequest();
}

void CartScreen::refused(const QString &message) {
  // An empty refusal from the service falls back to the general error text.
  MessageService::errorMsg(this, message.isEmpty() ? loc::t("an_error_occurred") : message, MessageService::outcomeMs);
  // A refusal often means the cart changed elsewhere (paid, emptied, a price
  // changed): the page shows it as the service has it now.
  if (cubit_) cubit_->getData();
}

// ---------------------------------------------------------------- discount

QCoro::Task<QJsonValue> CartScreen::onCodeSubmit(QString code) {
  // self guards every step after a co_await, since the page may be destroyed while the request is
  // out.
  QPointer<CartScreen> self(this);
  // Setting this first makes refresh swap the confirm button for the spinner before the request
  // leaves.
  isCodeLoading = true;
  refresh();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  // Codes are printed with Latin digits; a Persian keyboard types its own.
  ApiRequest request = ApiRequest::post(QStringLiteral("/v1/gifts/discount"), QJsonObject{{QStringLiteral("code"), Utils::asciiDigits(code)}});
  // Without a stored token, the request carries an empty one.
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  // If the page is gone, an empty list is returned without touching any member.
  if (!self) co_return QJsonArray();

  if (reply.outcomeUnknown()) {
    // The code may have been applied without the answer saying so: the page
    // reloads and says that it cannot tell, keeping the code and the amounts.
    qWarning().noquote() << "related" << reply.error;
    MessageService::infoMsg(this, loc::t("discount_outcome_unknown"), MessageService::outcomeMs);
    isCodeLoading = false;
    refresh();
    if (cubit_) {
      QCoro::Task<void> reload = cubit_->getData();
      co_await reload;
    }
    co_return QJsonArray();
  }
  // Absent counts as 0; anything but a whole amount of 0 or more is refused.
  const QJsonValue raw = reply.object().value(QStringLiteral("discount_amount"));
  // Absent or null gives 0. A value that price::wholeNumber accepts, such as 5000, gives 5000; one
  // it rejects gives nullopt and is refused below. A negative whole number passes here and is
  // refused by the check that follows.
  const std::optional<qint64> amount = raw.isUndefined() || raw.isNull() ? std::optional<qint64>(0) : price::wholeNumber(raw);
  if (!reply.isSuccess() || !amount || *amount < 0) {
    if (reply.isSuccess()) qWarning() << "related" << "the discount amount is not a whole number";
    MessageService::errorMsg(this, loc::t("something_wrong_gift_cart_confirmed"));
    isCodeLoading = false;
    refresh();
    co_return QJsonArray();
  }
  // The new amount replaces any earlier discount instead of adding to it.
  discountAmount = *amount;
  isCodeLoading = false;
  // The stored text is cleared as well as the field, because a rebuilt section starts from
  // codeController, even when no field exists now.
  codeController.clear();
  if (codeField_) codeField_->clear();
  // The new total shows at once, before the reload answers.
  priceCount();
  MessageService::successMsg(this, loc::t("gift_cart_confirmed"));
  if (cubit_) {
    QCoro::Task<void> reload = cubit_->getData();
    co_await reload;
  }
  // Only success returns the reply body; every failure path returns an empty array.
  co_return reply.object();
}

// ---------------------------------------------------------------- gift form

QStringList CartScreen::giftFormErrors() const {
  QStringList errors;
  // Only the contact field of the chosen kind is checked; the other field's text is ignored.
  const QString contact = contactType == QLatin1String("email") ? cartpage::emailError(emailController)
                                                                 : cartpage::phoneError(phoneController);
  for (const QString &e : {contact, cartpage::nameError(nameController), cartpage::messageError(messageController)})
    if (!e.isEmpty()) errors << e;
  return errors;
}

GiftRecord CartScreen::giftRecord() const {
  // Each call stamps the record with the Jalali date and time of that moment.
  return GiftRecord::fromForm(nameController, contactType, emailController, phoneController, messageController,
                              Utils::getCurrentJalaliDateTime());
}

void CartScreen::submitGiftForm() {
  // A tap while busy is dropped. Errors are turned on before validating and stay on. Validation
  // also runs when the tap removes the gift.
  if (busy()) return;
  showErrors_ = true;
  if (!giftFormErrors().isEmpty()) {
    refresh();
    return;
  }
  // Payable prices are required only when the gift is being turned on. Only turning it on opens
  // the payment dialog.
  if (!isGift && !checkoutAllowed()) return;
  isGift = !isGift;
  refresh();
  if (isGift) paymentMethod(success_.user, success_.cart);
}

void CartScreen::chargeWallet() {
  // Needs a chosen package with a non-empty id. runFresh then counts the charge as running until
  // its outcome is known.
  if (busy() || !selectedPackage) return;
  const QString id = json::text(*selectedPackage, QStringLiteral("id"));
  if (id.isEmpty()) return;
  runFresh(Payment::Charge, [id](CartCubit &cubit) { return cubit.onChargeSubmit(id); });
}

// ---------------------------------------------------------------- layouts

QWidget *CartScreen::desktopWidget() {
  auto *page = new QWidget;
  auto *row = new QHBoxLayout(page);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(8);
  // The cart column and side column split the room left after the 16-pixel margins and 8-pixel gap
  // about two to one: 860 spare pixels give roughly 573 and 287.
  row->addWidget(cartWidget(false), 2);
  row->addWidget(sideWidget(), 1);
  // Fills the invoice that sideWidget has just created.
  refresh();
  return page;
}

QWidget *CartScreen::cartWidget(bool mobile) {
  auto *column = new QWidget;
  auto *col = new QVBoxLayout(column);
  col->setContentsMargins(0, mobile ? 12 : 16, 0, 0);
  col->setSpacing(8);
  auto *title = new QLabel(loc::t("cart"), column);
  title->setFont(docpage::font("sans", 20, true));
  if (mobile) {
    auto *line = new QHBoxLayout;
    line->addWidget(title);
    line->addStretch(1);
    auto *back = new BackArrow(column);
    // Back pops the router; with no router, the arrow does nothing.
    back->onTap = [] {
      if (Router *router = Router::instance()) router->pop();
    };
    line->addWidget(back);
    col->addLayout(line);
  } else {
    title->setAlignment(start(isRTL));
    col->addWidget(title);
  }
  col->addWidget(hline(column));

  auto *rows = new QWidget;
  auto *rl = new QVBoxLayout(rows);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(10);
  // One row per cart document. Its remove button asks the AddToCartCubit to delete that id
  // (skipped when none is in scope), and it refreshes the page only while the page still exists.
  for (const QJsonValue &doc : items) {
    auto *row = new cartpage::CartItemRow(doc.toObject(), mobile, isRTL, rows);
    const QString id = row->documentId();
    QPointer<CartScreen> self(this);
    connect(row, &cartpage::CartItemRow::removeTapped, this, [self, row, id] {
      if (auto *operation = AppScope::instance().get<AddToCartCubit>()) operation->deleteFromCart(id, row);
      if (self) self->refresh();
    });
    rl->addWidget(row);
  }
  if (mobile) {
    // The card scrolls as a whole: rows, sections and room for the invoice.
    col->addWidget(rows);
    return column;
  }
  // On desktop a stretch keeps the rows at the top, and they scroll on their own under a fixed
  // title.
  rl->addStretch(1);
  col->addWidget(scrolling(rows, column), 1);
  return column;
}

QWidget *CartScreen::sideWidget() {
  auto *content = new QWidget;
  auto *col = new QVBoxLayout(content);
  col->setContentsMargins(0, 30, 0, 16);
  col->setSpacing(12);
  auto *invoice = new cartpage::CartInvoice(false, isRTL, content);
  invoice_ = invoice;
  // Pay uses the success copied at the last onState, so it pays for the cart as last loaded.
  connect(invoice, &cartpage::CartInvoice::payTapped, this, [this] { purchaseCart(success_.user, success_.cart); });
  col->addWidget(invoice);
  col->addWidget(sections(false));
  col->addStretch(1);
  // The area has no parent; desktopWidget's row layout takes it as a child when it is added.
  return scrolling(content, nullptr);
}

QWidget *CartScreen::mobileHeader() {
  auto *box = new BrandBox;
  box->setObjectName(QStringLiteral("cartMobileHeader"));
  auto *col = new QVBoxLayout(box);
  col->setContentsMargins(16, 10, 16, 12);
  col->setSpacing(8);
  auto *top = new QHBoxLayout;
  auto *logo = new QLabel(box);
  logo->setPixmap(QPixmap(QStringLiteral(":/assets/icons/main_icon2.png")).scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  auto *name = new QLabel(loc::t("lorvenda"), box);
  name->setFont(docpage::font("sans", 18, true));
  name->setStyleSheet(QStringLiteral("color: white;"));
  top->addWidget(logo);
  top->addWidget(name);
  top->addStretch(1);
  auto *trophy = new QLabel(box);
  trophy->setObjectName(QStringLiteral("trophyButton"));
  trophy->setFixedSize(40, 40);
  trophy->setAlignment(Qt::AlignCenter);
  trophy->setStyleSheet(QStringLiteral("background: white; border-radius: 10px;"));
  trophy->setPixmap(QIcon(QStringLiteral(":/assets/icons/trophy_svg.svg")).pixmap(24, 24));
  trophy->setCursor(Qt::PointingHandCursor);
  // The trophy is a label with no clicked signal, so its tap comes through this page's
  // eventFilter, matched by its object name.
  trophy->installEventFilter(this);
  top->addWidget(trophy);
  col->addLayout(top);
  auto *search = new QLineEdit(box);
  search->setObjectName(QStringLiteral("cartSearchField"));
  search->setPlaceholderText(loc::t("search_dots"));
  search->addAction(QIcon(QStringLiteral(":/assets/icons/search_duotone_line.svg")), isRTL ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
  search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border-radius: 10px; padding: 6px 10px; }"));
  search->setFont(docpage::font("sans", 14));
  col->addWidget(search);
  return box;
}

bool CartScreen::eventFilter(QObject *watched, QEvent *event) {
  // Any watched object with this name opens the competitions page. Returning true consumes the
  // release.
  if (watched->objectName() == QLatin1String("trophyButton") && event->type() == QEvent::MouseButtonRelease) {
    // Only the competitions page opens; nothing else is taken off the history.
    if (Router *router = Router::instance()) router->push(QStringLiteral("/competitions"));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QWidget *CartScreen::mobileWidget() {
  auto *page = new QWidget;
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(mobileHeader());

  auto *card = new Panel(20);
  auto *cl = new QVBoxLayout(card);
  cl->setContentsMargins(12, 0, 12, 0);
  cl->setSpacing(12);
  cl->addWidget(cartWidget(true));
  cl->addWidget(sections(true));
  // 220 pixels of room at the end let the last section scroll clear of the invoice that
  // BottomFixed lays over the card's bottom.
  cl->addSpacing(220);
  cl->addStretch(1);

  // The invoice has no parent until BottomFixed adopts it just below.
  auto *invoice = new cartpage::CartInvoice(true, isRTL);
  invoice_ = invoice;
  connect(invoice, &cartpage::CartInvoice::payTapped, this, [this] { purchaseCart(success_.user, success_.cart); });
  col->addWidget(new BottomFixed(scrolling(card, nullptr), invoice, page), 1);
  refresh();
  return page;
}

Accordion *CartScreen::sections(bool mobile) {
  Accordion::Style style;
  style.font = docpage::font("sans", 15, true);
  auto *accordion = new Accordion(style);
  accordion->setObjectName(QStringLiteral("cartSections"));
  auto menu = [](QPainter &p, const QRectF &box, const QColor &color) { paintIcon(p, Icon::Menu, box, color); };
  accordion->addSection(loc::t("charge_wallet"), menu, walletSection());
  accordion->addSection(loc::t("discount_code"), menu, discountSection(mobile));
  accordion->addSection(loc::t("gift_to_others"), menu, giftSection());
  // Their own names let the keyboard find its header again when the page is rebuilt.
  const std::array<const char *, 3> headers{"walletHeader", "discountHeader", "giftHeader"};
  // The accordion holds three sections here, matching the three names; at() throws if a section is
  // added without a name.
  for (int i = 0; i < accordion->count(); ++i) accordion->header(i)->setObjectName(QString::fromLatin1(headers.at(i)));
  // openSection_ survives rebuilds, so the section the reader opened stays open; it starts at -1.
  accordion->setOpenIndex(openSection_);
  connect(accordion, &Accordion::openIndexChanged, this, [this](int index) { openSection_ = index; });
  return accordion;
}
