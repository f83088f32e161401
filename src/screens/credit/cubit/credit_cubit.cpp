/*
 * Loads the credit packages into the holder's state, and through a static path that needs no
 * holder, turns a chosen package into a payment reference and opens the bank's page with it.
 * getData reads the token, emits loading, and then emits the packages only when the reply
 * succeeded with a list body; every other outcome ends in the error state. onChargeSubmit sends a
 * state-changing request and, on each failure it reports, shows a message in the window of its
 * context and yields an empty list. Both coroutines use QPointer guards, so a holder or context
 * destroyed during an await is never touched afterwards.
 */
#include "screens/credit/cubit/credit_cubit.h"

#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "services/message_service.h"
#include "services/payment_gateway.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

CreditCubit::CreditCubit(QObject *parent) : Cubit<CreditState>(CreditInitial{}, parent) { getData(); }

QCoro::Task<void> CreditCubit::getData() {
  // The coroutine can outlive the holder; each check of self after an await stops it before it
  // emits on a destroyed object.
  QPointer<CreditCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  // Loading is emitted only once the token has arrived, so a holder destroyed during the token
  // read emits nothing at all.
  emit(CreditLoadingState{});
  const ApiClient client;
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/credits"));
  request.withToken(token.value_or(QString()));
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  if (!self) co_return;
  // A successful reply whose body is an object or anything other than a list still falls through
  // to the error state below.
  if (reply.isSuccess() && reply.data().isArray()) {
    emit(CreditSuccessState{reply.data().toArray()});
    co_return;
  }
  // The transport error text is logged when there is one, otherwise a note when the status was
  // fine but the body was not a list; a failure with neither is not logged.
  if (!reply.error.isEmpty()) qWarning().noquote() << "Credit" << reply.error;
  else if (reply.isSuccess()) qWarning() << "Credit" << "the packages are not a list";
  emit(CreditErrorState{});
}

// error may be null; the reason is logged whenever opening fails, whether or not the caller asked
// for it.
bool CreditCubit::openPaymentGateway(const QString &refId, QString *error) {
  QString why;
  const bool opened = PaymentGateway::open(refId, &why);
  if (!opened) qWarning().noquote() << why;
  if (error) *error = why;
  return opened;
}

QCoro::Task<QJsonValue> CreditCubit::onChargeSubmit(QString packageId, QWidget *context) {
  // Only the context is guarded: the function is static and touches no holder, so it runs to the
  // end even after the dialog is gone, and a destroyed context only suppresses the messages.
  QPointer<QWidget> ctx(context);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  const ApiClient client;
  // The id is one path segment, whatever it holds.
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1") + QStringLiteral("/credit/") + ApiClient::segment(packageId) +
                                       QStringLiteral("/payment/") + QStringLiteral("1"));
  request.withToken(token.value_or(QString())).changingState();
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  if (!reply.isSuccess()) {
    if (!reply.error.isEmpty()) qWarning().noquote() << "Credit" << reply.error;
    if (ctx) {
      // An unclear outcome, where the answer was lost, gets the "not done" message for outcomeMs;
      // any other failure gets the generic one.
      if (reply.unclear) MessageService::errorMsg(ctx, loc::t("payment_not_done"), MessageService::outcomeMs);
      else MessageService::errorMsg(ctx, loc::t("an_error_occurred"));
    }
    // An empty list is the failure signal the caller receives.
    co_return QJsonArray();
  }
  // A missing refId, or one that is not text, fails the check below and leads to the generic
  // error.
  const QJsonValue refId = json::object(reply.data()).value(QStringLiteral("refId"));
  // No reference, or a bank page that cannot be opened: the tap would go nowhere.
  if (!refId.isString() || (!refId.toString().isEmpty() && !openPaymentGateway(refId.toString()))) {
    if (!refId.isString()) qWarning() << "Credit" << "the reply carries no reference id";
    if (ctx) MessageService::errorMsg(ctx, loc::t("an_error_occurred"));
    co_return QJsonArray();
  }
  co_return reply.object();
}
