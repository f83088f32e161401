// The cart page's purchases: the payment button, the payment-method dialog,
// payment through the bank and from credit, and the free checkout.
//
// Money moves here, so: one tap starts one request (every button that would
// start another is disabled while one runs), and success is reported only
// when the service's reply shows the purchase settled.
#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/payment_method_dialog.h"
#include "screens/main_view/main_view_screen.h"
#include "services/cart_service.h"
#include "services/message_service.h"
#include "services/pref_service.h"

#include <QDebug>

QCoro::Task<void> CartScreen::purchaseCart(QJsonObject user, QJsonObject cart) {
  if (busy()) co_return;
  if (payable != 0) {
    paymentMethod(std::move(user), std::move(cart));
    co_return;
  }
  if (isGift) {
    // Built from the form's texts as they stand; the form is not checked again.
    const GiftRecord gift = giftRecord();
    runFresh([gift](CartCubit &cubit) { return cubit.onCartSubmitGift(gift); });
    co_return;
  }
  // The free checkout, awaited.
  QPointer<CartScreen> self(this);
  startRequest();
  auto *cubit = new CartCubit;
  QPointer<CartCubit> holder(cubit);
  QCoro::Task<QJsonValue> checkout = cubit->onCartSubmit(this, true);
  co_await checkout;
  if (holder) holder->deleteLater();
  if (self) self->endRequest();
}

void CartScreen::paymentMethod(QJsonObject user, QJsonObject) {
  if (dialog_ && dialog_->isOpen()) return;
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return;
  auto *panel = new PaymentMethodDialog(this, std::move(user));
  DialogOptions options;
  options.radius = 16;
  dialog_ = overlay->showDialog(panel, options);
  dialogPanel_ = panel;
}

void CartScreen::deleteGift() {
  if (busy()) return;
  isGift = false;
  refresh();
}

void CartScreen::payFromBank() {
  if (busy()) return;
  if (dialog_) dialog_->close();
  if (isGift) {
    const GiftRecord gift = giftRecord();
    runFresh([gift](CartCubit &cubit) { return cubit.onCartSubmitGift(gift); });
  } else {
    QPointer<CartScreen> page(this);
    runFresh([page](CartCubit &cubit) { return cubit.onCartSubmit(page, false); });
  }
}

namespace {
// What a paid cart leaves behind in this program: no local cart, a fresh badge.
QCoro::Task<void> emptyLocalCart() {
  CartService service;
  QCoro::Task<void> write = service.setCart({});
  co_await write;
  if (MainViewScreen *shell = MainViewScreen::globalKey) shell->cartHandler();
}
}  // namespace

void CartScreen::creditSucceeded(QWidget *) {
  MessageService::successMsg(this, loc::t("book_added_to_library"));
  if (dialog_) dialog_->close();
  if (Router *router = Router::instance()) router->push(QStringLiteral("/library"));
}

QCoro::Task<void> CartScreen::shoppingByCredit(QWidget *dialogContext) {
  if (busy()) co_return;
  QPointer<CartScreen> self(this);
  QPointer<QWidget> dialog(dialogContext);
  isPaying = true;
  refresh();

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/cart/credit/1")).changingState();
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;

  if (reply.isSuccess()) {
    // Paid: the local copy follows even when the page has gone meanwhile.
    QCoro::Task<void> emptied = emptyLocalCart();
    co_await emptied;
    if (!self) co_return;
    creditSucceeded(dialog);
  } else if (!self) {
    co_return;
  } else if (reply.hasReply() && reply.status >= 200 && reply.status < 300) {
    MessageService::errorMsg(this, loc::t("an_error_occurred"));
  } else {
    qWarning().noquote() << "Error: " << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    // The service's own words where it sent them.
    const QString message = reply.hasReply() ? reply.message() : QString();
    MessageService::errorMsg(this, message.isEmpty() ? loc::t("an_error_occurred") : message);
  }
  isPaying = false;
  refresh();
}

QCoro::Task<void> CartScreen::shoppingGiftByCredit(QWidget *dialogContext) {
  if (busy()) co_return;
  QPointer<CartScreen> self(this);
  QPointer<QWidget> dialog(dialogContext);
  isPaying = true;
  refresh();

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  ApiRequest request = ApiRequest::postForm(QStringLiteral("/v1/cart/payment/gift"), giftRecord().fields());
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;

  if (reply.isSuccess()) {
    const std::optional<QString> refId = CartCubit::refIdOf(reply);
    const QJsonValue status = reply.object().value(QStringLiteral("status"));
    if (refId && !refId->isEmpty()) {
      // Not settled: the bank's page takes the payment; nothing is claimed.
      CartCubit::openPaymentGateway(*refId);
      if (self && dialog_) dialog_->close();
    } else if (status.isBool() ? status.toBool() : refId.has_value()) {
      QCoro::Task<void> emptied = emptyLocalCart();
      co_await emptied;
      if (!self) co_return;
      creditSucceeded(dialog);
    } else if (self) {
      qWarning() << "Error: " << "the gift reply does not show the purchase settled";
      MessageService::errorMsg(this, loc::t("an_error_occurred"));
    }
  } else if (self) {
    if (!(reply.hasReply() && reply.status >= 200 && reply.status < 300))
      qWarning().noquote() << "Error: " << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    MessageService::errorMsg(this, loc::t("an_error_occurred"));
  }
  if (!self) co_return;
  isPaying = false;
  refresh();
}
