#include "screens/gift_card/cubit/gift_card_cubit.h"

#include "core/api_client.h"
#include "services/pref_service.h"

#include <QDebug>
#include <QPointer>

GiftCardCubit::GiftCardCubit(QObject *parent) : Cubit<GiftCardState>(GiftCardInitial{}, parent) {}

QCoro::Task<void> GiftCardCubit::setGift(QString code) {
  QPointer<GiftCardCubit> self(this);
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  if (!self) co_return;
  ApiRequest request = ApiRequest::postForm(QStringLiteral("/v1/gifts/code"), {{QStringLiteral("code"), code}});
  request.withToken(token.value_or(QString()));
  emit(GiftCardLoadingState{});
  const ApiClient client;
  QCoro::Task<ApiResponse> sending = client.send(std::move(request));
  const ApiResponse reply = co_await sending;
  if (!self) co_return;
  if (reply.isSuccess()) {
    emit(GiftCardSentState{});
    co_return;
  }
  if (!reply.error.isEmpty()) qWarning().noquote() << "GiftCard" << reply.error;
  // A refusal is the code's fault; a lost answer is not.
  emit(GiftCardErrorState{reply.hasReply() ? QStringLiteral("wrong_code") : QStringLiteral("an_error_occurred")});
}

void GiftCardCubit::resetState() { emit(GiftCardInitial{}); }
