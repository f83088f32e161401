#include "screens/gift_card/cubit/gift_card_cubit.h"

#include "core/api_client.h"
#include "core/json.h"
#include "services/account_watch.h"
#include "services/pref_service.h"
#include "utils/utils.h"

#include <QDebug>
#include <QPointer>

namespace {
// The account's credit as the service holds it now; nullopt when it cannot be read.
QCoro::Task<std::optional<double>> currentCredit(QString token) {
  QCoro::Task<std::optional<QJsonObject>> reading = AccountWatch::fetchUser(std::move(token));
  const std::optional<QJsonObject> user = co_await reading;
  if (!user) co_return std::nullopt;
  co_return json::optionalNumber(user->value(QStringLiteral("credit")));
}
}  // namespace

GiftCardCubit::GiftCardCubit(QObject *parent) : Cubit<GiftCardState>(GiftCardInitial{}, parent) {}

QCoro::Task<void> GiftCardCubit::setGift(QString code) {
  QPointer<GiftCardCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  // Codes are printed with Latin digits; a Persian keyboard types its own.
  ApiRequest request = ApiRequest::postForm(QStringLiteral("/v1/gifts/code"), {{QStringLiteral("code"), Utils::asciiDigits(code)}});
  request.withToken(token.value_or(QString()));
  emit(GiftCardLoadingState{});
  QCoro::Task<std::optional<double>> reading = currentCredit(token.value_or(QString()));
  const std::optional<double> before = co_await reading;
  if (!self) co_return;
  const ApiClient client;
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  if (!self) co_return;
  if (reply.isSuccess() && !reply.unreadableSuccess()) {
    emit(GiftCardSentState{});
    AccountWatch::instance().changed();
    co_return;
  }
  if (!reply.error.isEmpty()) qWarning().noquote() << "GiftCard" << reply.error;
  // A service that failed (5xx) may have failed after redeeming; so may a
  // lost or unreadable answer. A redeemed card raises the credit.
  if (reply.outcomeUnknown()) {
    QCoro::Task<std::optional<double>> rereading = currentCredit(token.value_or(QString()));
    const std::optional<double> after = co_await rereading;
    if (!self) co_return;
    if (before && after && *after > *before) {
      emit(GiftCardSentState{});
      AccountWatch::instance().changed();
    }
    else if (before && after) emit(GiftCardErrorState{QStringLiteral("gift_card_not_redeemed")});
    else emit(GiftCardErrorState{QStringLiteral("gift_card_outcome_unknown")});
    co_return;
  }
  // A refusal is the code's fault; a lost answer is not.
  emit(GiftCardErrorState{reply.hasReply() ? QStringLiteral("wrong_code") : QStringLiteral("an_error_occurred")});
}

void GiftCardCubit::resetState() { emit(GiftCardInitial{}); }
