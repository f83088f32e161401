// The cart page's purchases: the payment button, the payment-method dialog,
// payment through the bank and from credit, and the free checkout.
//
// Money moves here, so: one tap starts one request (every button that would
// start another is disabled while one runs), success is reported only when
// the service's reply shows the purchase settled, and a reply lost on the way
// is never taken for a failure: the page reloads and says what happened.
#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/router.h"
#include "screens/cart/cart_screen.h"
#include "screens/cart/payment_method_dialog.h"
#include "services/cart_service.h"
#include "services/message_service.h"
#include "services/pref_service.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QSet>
#include <chrono>

QCoro::Task<void> CartScreen::purchaseCart(QJsonObject user, QJsonObject cart) {
  if (busy() || !checkoutAllowed()) co_return;
  if (payable != 0) {
    paymentMethod(std::move(user), std::move(cart));
    co_return;
  }
  if (isGift) {
    // Built from the form's texts as they stand; the form is not checked again.
    const GiftRecord gift = giftRecord();
    QPointer<CartScreen> page(this);
    runFresh(Payment::Gift, [gift, page](CartCubit &cubit) { return cubit.onCartSubmitGift(gift, page); });
    co_return;
  }
  // The free checkout, awaited.
  QPointer<CartScreen> self(this);
  const QStringList ids = documentIds();
  startRequest();
  auto *cubit = new CartCubit;
  QPointer<CartCubit> holder(cubit);
  QCoro::Task<QJsonValue> checkout = cubit->onCartSubmit(this, true);
  const QJsonValue result = co_await checkout;
  const CartCubit::Ending ending = holder ? holder->lastEnding() : CartCubit::Ending{};
  if (holder) holder->deleteLater();
  if (!self) co_return;
  if (ending.unclear) self->endAfterUnclear(Payment::Own, ids);
  else self->endRequest(result, ending.refusal);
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
  if (busy() || !checkoutAllowed()) return;
  if (dialog_) dialog_->close();
  QPointer<CartScreen> page(this);
  if (isGift) {
    const GiftRecord gift = giftRecord();
    runFresh(Payment::Gift, [gift, page](CartCubit &cubit) { return cubit.onCartSubmitGift(gift, page); });
  } else {
    runFresh(Payment::Own, [page](CartCubit &cubit) { return cubit.onCartSubmit(page, false); });
  }
}

bool CartScreen::checkoutAllowed() {
  if (pricesKnown) return true;
  // A price that cannot be paid would make any total a guess.
  MessageService::errorMsg(this, loc::t("cart_prices_unreadable"));
  if (cubit_) cubit_->getData();
  return false;
}

QStringList CartScreen::documentIds() const {
  QStringList ids;
  for (const QJsonValue &doc : items) ids << CartService::normalizeId(json::text(json::object(doc), QStringLiteral("id")));
  return ids;
}

QCoro::Task<void> CartScreen::creditSucceeded(bool gift) {
  QPointer<CartScreen> self(this);
  QCoro::Task<void> settled = CartCubit::purchaseSettled(this, gift);
  co_await settled;
  if (!self) co_return;
  if (dialog_) dialog_->close();
  if (Router *router = Router::instance()) router->push(QStringLiteral("/library"));
}

QCoro::Task<void> CartScreen::paid(QPointer<CartScreen> page, bool gift) {
  // The local copy follows even when the page has gone meanwhile.
  if (!page) {
    QCoro::Task<void> settled = CartCubit::purchaseSettled(nullptr, gift);
    co_await settled;
    co_return;
  }
  QCoro::Task<void> settled = page->creditSucceeded(gift);
  co_await settled;
}

// ---------------------------------------------------------------- lost answers

QCoro::Task<CartScreen::Outcome> CartScreen::learnOutcome(QStringList ids, bool gift) {
  QPointer<CartScreen> self(this);
  QPointer<CartCubit> cubit(cubit_);
  if (!cubit || ids.isEmpty()) co_return ids.isEmpty() ? Outcome::NotDone : Outcome::Unknown;
  QCoro::Task<void> loading = cubit->getData();
  co_await loading;
  // A load started meanwhile answers for this one.
  for (int waits = 0; self && cubit && std::holds_alternative<CartLoadingState>(cubit->state()) && waits < 6; ++waits) {
    auto delivered = qCoro(cubit.data(), &CubitBase::stateDelivered, std::chrono::seconds(10));
    co_await delivered;
  }
  if (!self || !cubit) co_return Outcome::Unknown;
  const auto *success = std::get_if<CartSuccessState>(&cubit->state());
  if (!success) co_return Outcome::Unknown;

  const auto idsOf = [](const QJsonArray &docs) {
    QSet<QString> out;
    for (const QJsonValue &doc : docs) out.insert(CartService::normalizeId(json::text(json::object(doc), QStringLiteral("id"))));
    return out;
  };
  const QSet<QString> inCart = idsOf(success->cart.value(QStringLiteral("data")).toArray());
  if (gift) {
    // A gift takes its documents out of the giver's cart.
    for (const QString &id : ids)
      if (inCart.contains(id)) co_return Outcome::NotDone;
    co_return Outcome::Done;
  }
  // The service buys what its own cart holds, which the page may show out of
  // date (a book taken out elsewhere): the purchase went through when a book
  // of the page has left the cart for the library.
  const QSet<QString> owned = idsOf(json::array(json::object(success->user, QStringLiteral("library")), QStringLiteral("data")));
  for (const QString &id : ids)
    if (owned.contains(id) && !inCart.contains(id)) co_return Outcome::Done;
  co_return Outcome::NotDone;
}

QCoro::Task<void> CartScreen::afterUnclear(Payment payment, QStringList ids) {
  QPointer<CartScreen> self(this);
  // A charge only asks the bank's page for a reference: with no page opened,
  // nothing was paid.
  if (payment == Payment::Charge) {
    MessageService::errorMsg(this, loc::t("payment_not_done"), MessageService::outcomeMs);
    co_return;
  }
  QCoro::Task<Outcome> learning = learnOutcome(ids, payment == Payment::Gift);
  const Outcome outcome = co_await learning;
  if (!self) co_return;
  switch (outcome) {
  case Outcome::Done: {
    QCoro::Task<void> settled = creditSucceeded(payment == Payment::Gift);
    co_await settled;
    break;
  }
  case Outcome::NotDone:
    MessageService::errorMsg(this, loc::t("payment_not_done"), MessageService::outcomeMs);
    break;
  case Outcome::Unknown:
    // The page shows its error view with a retry; the library and the cart
    // tell the outcome once they load.
    MessageService::infoMsg(this, loc::t("payment_outcome_unknown"), MessageService::outcomeMs);
    if (dialog_) dialog_->close();
    break;
  }
}

QCoro::Task<void> CartScreen::endAfterUnclear(Payment payment, QStringList ids) {
  QPointer<CartScreen> self(this);
  QCoro::Task<void> learning = afterUnclear(payment, std::move(ids));
  co_await learning;
  if (self) self->endRequest();
}

// ---------------------------------------------------------------- from credit

QCoro::Task<void> CartScreen::shoppingByCredit(QWidget *) {
  if (busy() || !checkoutAllowed()) co_return;
  QPointer<CartScreen> self(this);
  const QStringList ids = documentIds();
  isPaying = true;
  refresh();

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/cart/credit/1")).changingState();
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;

  if (reply.isSuccess() && !reply.unreadableSuccess()) {
    QCoro::Task<void> settled = paid(self, false);
    co_await settled;
    if (!self) co_return;
  } else if (!self) {
    co_return;
  } else if (reply.outcomeUnknown()) {
    QCoro::Task<void> learning = afterUnclear(Payment::Own, ids);
    co_await learning;
  } else if (reply.hasReply() && reply.status >= 200 && reply.status < 300) {
    MessageService::errorMsg(this, loc::t("an_error_occurred"));
  } else {
    qWarning().noquote() << "Error: " << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    if (reply.hasReply()) refused(reply.message());
    else MessageService::errorMsg(this, loc::t("an_error_occurred"));
  }
  if (!self) co_return;
  isPaying = false;
  refresh();
}

QCoro::Task<void> CartScreen::shoppingGiftByCredit(QWidget *) {
  if (busy() || !checkoutAllowed()) co_return;
  QPointer<CartScreen> self(this);
  const QStringList ids = documentIds();
  isPaying = true;
  refresh();

  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  ApiRequest request = ApiRequest::postForm(QStringLiteral("/v1/cart/payment/gift"), giftRecord().fields());
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;

  if (reply.isSuccess() && !reply.unreadableSuccess()) {
    const std::optional<QString> refId = CartCubit::refIdOf(reply);
    const QJsonValue status = reply.object().value(QStringLiteral("status"));
    if (refId && !refId->isEmpty()) {
      // Not settled: the bank's page takes the payment; nothing is claimed.
      CartCubit::openPaymentGateway(*refId);
      if (self && dialog_) dialog_->close();
    } else if (status.isBool() ? status.toBool() : refId.has_value()) {
      QCoro::Task<void> settled = paid(self, true);
      co_await settled;
    } else if (self) {
      qWarning() << "Error: " << "the gift reply does not show the purchase settled";
      MessageService::errorMsg(this, loc::t("an_error_occurred"));
    }
  } else if (self && reply.outcomeUnknown()) {
    QCoro::Task<void> learning = afterUnclear(Payment::Gift, ids);
    co_await learning;
  } else if (self) {
    const bool answered = reply.hasReply() && reply.status >= 200 && reply.status < 300;
    if (!answered) qWarning().noquote() << "Error: " << (reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error);
    if (reply.hasReply() && !answered) refused(reply.message());
    else MessageService::errorMsg(this, loc::t("an_error_occurred"));
  }
  if (!self) co_return;
  isPaying = false;
  refresh();
}
